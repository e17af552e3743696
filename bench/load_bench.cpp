// Loading large maps from a file, beside reading the same file into memory
// and copying it once; opening them with the reader and getting every
// graphic as RGBA, beside the same reference; load time at two map sizes a
// factor 4 apart; and the conversion cost per pixel for every source depth
// on a 32-bit and a 16-bit screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "allegro_headless.h"
#include "fmp.h"
#include "large_map.h"
#include "fmpwriter.h"
#include "ratio_reporter.h"
#include "tilemap.h"

namespace {

using bench::kBlock;
using bench::make_map;
using bench::MapFile;

// Large maps: 256 x 256 cells, 2048 graphics; the small one a quarter of
// both.
const MapFile &large(int map_type) {
    static const MapFile type2("large2", make_map(256, 2048, 2, 24).build());
    static const MapFile type3("large3", make_map(256, 2048, 3, 24).build());
    return map_type == 2 ? type2 : type3;
}
const MapFile &small(int map_type) {
    static const MapFile type2("small2", make_map(128, 512, 2, 24).build());
    static const MapFile type3("small3", make_map(128, 512, 3, 24).build());
    return map_type == 2 ? type2 : type3;
}

// The reference: the whole file read into memory and copied once.
void read_and_copy(const MapFile &file) {
    std::vector<unsigned char> data(file.size()), copy(file.size());
    std::FILE *f = std::fopen(file.path(), "rb");
    if (!f || std::fread(data.data(), 1, data.size(), f) != data.size()) std::abort();
    std::fclose(f);
    std::memcpy(copy.data(), data.data(), data.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
}

void load(const MapFile &file) {
    if (MapLoad(file.path()) != 0) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.path(), MapErrorText());
        std::exit(1);
    }
    benchmark::DoNotOptimize(mappt);
    MapFreeMem();
}

// The reader: the map opened, and every graphic converted to RGBA into one
// graphic's buffer, as a program uploading them one by one does.
void open_with_rgba(const MapFile &file, std::vector<uint8_t> &rgba) {
    fmp_error error;
    fmp_map *map = fmp_open_file(file.path(), &error);
    if (!map) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.path(), error.text);
        std::exit(1);
    }
    rgba.resize(fmp_get_graphic_bytes(map));
    for (int g = 0; g < fmp_get_header(map)->graphic_count; ++g) {
        fmp_get_graphic_rgba(map, g, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    fmp_close(map);
}

void ReadAndCopy(benchmark::State &state) {
    const MapFile &file = large(int(state.range(0)));
    for (auto _ : state) read_and_copy(file);
}
void Load(benchmark::State &state) {
    const MapFile &file = large(int(state.range(0)));
    for (auto _ : state) load(file);
}
void OpenRgba(benchmark::State &state) {
    const MapFile &file = large(int(state.range(0)));
    std::vector<uint8_t> rgba;
    for (auto _ : state) open_with_rgba(file, rgba);
}
void LoadQuarter(benchmark::State &state) {
    const MapFile &file = small(int(state.range(0)));
    for (auto _ : state) load(file);
}

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The large map and the quarter one loaded in turn, each pass timed on its
// own: both see the same machine and the same state of the memory
// allocator, which separate benchmarks on a shared machine do not.  The
// counter "growth" is the large map's time over the quarter's.
void Growth(benchmark::State &state) {
    const MapFile &big = large(int(state.range(0))), &quarter = small(int(state.range(0)));
    double big_seconds = 0, quarter_seconds = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        load(big);
        const double t1 = cpu_seconds();
        load(quarter);
        big_seconds += t1 - t0;
        quarter_seconds += cpu_seconds() - t1;
    }
    state.counters["growth"] = big_seconds / quarter_seconds;
}

// Conversion: a map that is nearly all graphics (a 1 x 1 layer), decoded
// from memory, so that the figure per pixel is the conversion's.
void Convert(benchmark::State &state) {
    const int from = int(state.range(0)), to = int(state.range(1));
    constexpr int kGraphics = 512;
    fmp::Map m = make_map(1, kGraphics, 1, from);
    const fmp::Bytes bytes = m.build();
    BITMAP *const saved = screen;
    headless::make_screen(to, 64, 64);
    for (auto _ : state) {
        if (MapDecode(bytes.data()) != 0) {
            state.SkipWithError(MapErrorText());
            break;
        }
        MapFreeMem();
    }
    headless::drop_screen();
    screen = saved;
    set_color_depth(32);
    state.SetItemsProcessed(state.iterations() * int64_t(kGraphics) * kBlock * kBlock);
}

BENCHMARK(ReadAndCopy)->ArgName("type")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->ArgName("type")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRgba)->ArgName("type")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadQuarter)->ArgName("type")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Growth)->ArgName("type")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Convert)
    ->ArgNames({"from", "screen"})
    ->ArgsProduct({{8, 15, 16, 24, 32}, {32, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    if (!headless::start() || !headless::make_screen(32, 640, 480)) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"Load/type:2", "ReadAndCopy/type:2", 4},
                           {"Load/type:3", "ReadAndCopy/type:3", 4},
                           {"OpenRgba/type:2", "ReadAndCopy/type:2", 3},
                           {"OpenRgba/type:3", "ReadAndCopy/type:3", 3},
                           {"Load/type:2", "LoadQuarter/type:2"},
                           {"Load/type:3", "LoadQuarter/type:3"}});
    reporter.print_counters(
        {{"Growth/type:2", "growth", 4.4, 3.6}, {"Growth/type:3", "growth", 4.4, 3.6}});
    std::vector<std::string> conversions;
    for (int to : {32, 16})
        for (int from : {8, 15, 16, 24, 32})
            conversions.push_back("Convert/from:" + std::to_string(from) +
                                  "/screen:" + std::to_string(to));
    reporter.print_per_item(conversions, "pixel");
    headless::drop_screen();
    benchmark::Shutdown();
    return 0;
}
