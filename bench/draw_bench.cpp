// Drawing a 640 x 480 window of 32 x 32 blocks at 32 bits, beside a plain
// full-window blit and masked_blit measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "allegro_headless.h"
#include "fmpwriter.h"
#include "ratio_reporter.h"
#include "tilemap.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kBlock = 32, kGraphics = 16;

// A map of 64 x 64 cells cycling through 16 graphics, each with a few
// transparent pixels, every block with a foreground and every fourth one
// see-through.  Staggered maps shift odd rows by half a block both ways, as
// a diamond map does.
fmp::Bytes make_map(bool staggered) {
    fmp::Map m;
    m.header.width = 64;
    m.header.height = 64;
    m.header.block_width = m.header.block_height = kBlock;
    m.header.depth = 24;
    if (staggered) {
        m.header.stagger_x = kBlock / 2;
        m.header.stagger_y = kBlock / 2;
    }
    std::vector<std::vector<fmp::Rgb>> pictures;
    for (int g = 0; g < kGraphics; ++g) {
        std::vector<fmp::Rgb> p;
        for (int i = 0; i < kBlock * kBlock; ++i)
            p.push_back(i % 7 == 0 ? fmp::Rgb{255, 0, 255}
                                   : fmp::Rgb{uint8_t(g * 16), uint8_t(i), uint8_t(i >> 5)});
        pictures.push_back(p);
    }
    m.gfx = fmp::graphics(24, pictures);
    for (int b = 0; b < kGraphics; ++b) {
        fmp::Block block;
        block.bg = b;
        block.fg = (b + 1) % kGraphics;
        block.flags = b % 4 == 0 ? fmp::kSeeThrough : 0;
        m.blocks.push_back(block);
    }
    for (int i = 0; i < 64 * 64; ++i) m.layers[0].push_back((i * 7 + i / 64) % kGraphics);
    return m.build();
}

struct Scene {
    BITMAP *dest = nullptr, *window = nullptr;
    explicit Scene(bool staggered) {
        const fmp::Bytes map = make_map(staggered);
        if (MapDecode(map.data()) != 0) {
            std::fprintf(stderr, "cannot load the benchmark map: %s\n", MapErrorText());
            std::exit(1);
        }
        dest = create_bitmap(kWidth, kHeight);
        window = create_bitmap(kWidth, kHeight);
        clear_to_color(window, makecol(40, 80, 120));
        putpixel(window, 5, 5, makecol(255, 0, 255));
    }
    ~Scene() {
        destroy_bitmap(dest);
        destroy_bitmap(window);
        MapFreeMem();
    }
};

void Blit(benchmark::State &state) {
    Scene scene(false);
    for (auto _ : state) blit(scene.window, scene.dest, 0, 0, 0, 0, kWidth, kHeight);
}

void MaskedBlit(benchmark::State &state) {
    Scene scene(false);
    for (auto _ : state) masked_blit(scene.window, scene.dest, 0, 0, 0, 0, kWidth, kHeight);
}

// Scrolls a little every pass, so that the window does not sit on cell edges.
template <void (*Draw)(BITMAP *, int, int)>
void DrawMap(benchmark::State &state) {
    Scene scene(state.range(0) != 0);
    int step = 0;
    for (auto _ : state) {
        const int scroll = 40 + (step++ & 63);
        Draw(scene.dest, scroll, scroll);
    }
}

void bg(BITMAP *d, int x, int y) {
    MapDrawBG(d, x, y, 0, 0, kWidth, kHeight);
}
void bgt(BITMAP *d, int x, int y) {
    MapDrawBGT(d, x, y, 0, 0, kWidth, kHeight);
}
void fg(BITMAP *d, int x, int y) {
    MapDrawFG(d, x, y, 0, 0, kWidth, kHeight, 0);
}

BENCHMARK(Blit);
BENCHMARK(MaskedBlit);
BENCHMARK(DrawMap<bg>)->Name("MapDrawBG")->ArgName("staggered")->Arg(0)->Arg(1);
BENCHMARK(DrawMap<bgt>)->Name("MapDrawBGT")->ArgName("staggered")->Arg(0)->Arg(1);
BENCHMARK(DrawMap<fg>)->Name("MapDrawFG")->ArgName("staggered")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char **argv) {
    if (!headless::start() || !headless::make_screen(32, kWidth, kHeight)) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"MapDrawBG/staggered:0", "Blit", 1.3},
                           {"MapDrawBG/staggered:1", "Blit"},
                           {"MapDrawBGT/staggered:0", "Blit"},
                           {"MapDrawBGT/staggered:1", "Blit"},
                           {"MapDrawFG/staggered:0", "MaskedBlit", 1.5},
                           {"MapDrawFG/staggered:1", "MaskedBlit"}});
    headless::drop_screen();
    benchmark::Shutdown();
    return 0;
}
