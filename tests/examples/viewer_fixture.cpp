// Writes the maps that the viewer's window test opens besides the showcase:
//
//   viewer_fixture OUT_DIR
//
//   staggered.FMP  6 x 10 cells of 64 x 32 diamonds, pitch 64 x 32, odd rows
//                  shifted 32 x 16; cell (c, r) shows block r * 6 + c.
//   cut.FMP        the staggered map cut short in its block graphics.
//   busy.FMP       the same layout at 16 bits with more to draw: graphic 0
//                  a solid colour (never to be seen: the empty block as a
//                  background on a staggered map, none as a foreground),
//                  cells with a foreground over a diamond or over nothing,
//                  and an animation between two diamonds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fmpwriter.h"

namespace {

constexpr int kWidth = 6, kHeight = 10, kBlockW = 64, kBlockH = 32;

// A diamond that fills its block's rectangle corner to corner; the mask
// colour around it.
std::vector<fmp::Rgb> diamond(fmp::Rgb colour) {
    std::vector<fmp::Rgb> pixels;
    for (int y = 0; y < kBlockH; ++y)
        for (int x = 0; x < kBlockW; ++x) {
            const int dx = 2 * x + 1 - kBlockW, dy = 2 * y + 1 - kBlockH;
            const bool inside =
                std::abs(dx) * kBlockH + std::abs(dy) * kBlockW <= kBlockW * kBlockH;
            pixels.push_back(inside ? colour : fmp::Rgb{255, 0, 255});
        }
    return pixels;
}

// A ring of `colour` in the middle of its block; the mask colour elsewhere.
std::vector<fmp::Rgb> ring(fmp::Rgb colour) {
    std::vector<fmp::Rgb> pixels;
    for (int y = 0; y < kBlockH; ++y)
        for (int x = 0; x < kBlockW; ++x) {
            const int dx = 2 * x + 1 - kBlockW, dy = 2 * (2 * y + 1 - kBlockH);
            const int d2 = dx * dx + dy * dy;
            pixels.push_back(d2 >= 16 * 16 && d2 <= 28 * 28 ? colour : fmp::Rgb{255, 0, 255});
        }
    return pixels;
}

// The header of a map of kWidth x kHeight diamonds, odd rows shifted by
// half a block.
fmp::Map staggered_layout(int depth) {
    fmp::Map map;
    map.header.map_type = 1;
    map.header.width = kWidth;
    map.header.height = kHeight;
    map.header.block_width = kBlockW;
    map.header.block_height = kBlockH;
    map.header.depth = depth;
    map.header.gap_x = kBlockW;
    map.header.gap_y = kBlockH;
    map.header.stagger_x = kBlockW / 2;
    map.header.stagger_y = kBlockH / 2;
    return map;
}

fmp::Map staggered() {
    fmp::Map map = staggered_layout(24);
    map.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(kBlockW * kBlockH, fmp::Rgb{0, 0, 0}),
                                 diamond({90, 170, 90}), diamond({200, 180, 110})});
    for (int cell = 0; cell < kWidth * kHeight; ++cell) {
        fmp::Block block;
        block.bg = 1 + (cell / kWidth + cell % kWidth) % 2;
        map.blocks.push_back(block);
        map.layers[0].push_back(cell);
    }
    return map;
}

fmp::Map busy() {
    fmp::Map map = staggered_layout(16);
    map.gfx =
        fmp::graphics(16, {std::vector<fmp::Rgb>(kBlockW * kBlockH, fmp::Rgb{220, 40, 40}),
                           diamond({90, 170, 90}), diamond({200, 180, 110}), ring({250, 250, 250}),
                           diamond({40, 90, 200}), diamond({20, 40, 120})});
    // Blocks: 0 nothing, 1 and 2 diamonds, 3 a ring over a diamond, 4 a
    // ring alone, 5 and 6 the animation's frames.
    const int backgrounds[] = {0, 1, 2, 1, 0, 4, 5};
    for (int i = 0; i < 7; ++i) {
        fmp::Block block;
        block.bg = backgrounds[i];
        block.fg = i == 3 || i == 4 ? 3 : 0;
        map.blocks.push_back(block);
    }
    map.sequence = {5, 6};
    fmp::Anim anim;
    anim.type = 1;  // forward in a loop, a frame every 4 ticks
    anim.delay = anim.counter = 3;
    anim.start = anim.cur = 0;
    anim.end = 2;
    map.anims = {anim};
    // Cell (c, r) by (c + 2r) mod 7: the animation (-1) or one of the blocks.
    const int cells[] = {0, 1, 2, 3, 4, -1, 2};
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) map.layers[0].push_back(cells[(c + 2 * r) % 7]);
    return map;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewer_fixture OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const fmp::Bytes whole = staggered().build();
    const fmp::Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    if (!fmp::write_file(dir + "/staggered.FMP", whole) ||
        !fmp::write_file(dir + "/cut.FMP", cut) ||
        !fmp::write_file(dir + "/busy.FMP", busy().build())) {
        std::fprintf(stderr, "viewer_fixture: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
