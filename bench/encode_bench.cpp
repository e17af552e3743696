// Encoding the 8 layers of a 256 x 256 map at each map type, beside copying
// the same number of bytes with memcpy (the least that writing them out can
// cost), measured in the same run.  The writer's goal is a save at most 2
// times as long as writing its bytes: the ratios say how much of that the
// layers take.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "large_map.h"
#include "layer_encode.h"
#include "ratio_reporter.h"

namespace {

constexpr int kSide = 256;
constexpr int kRecordSize = 32;
// Blocks 0..1023: offsets up to 1023 x 32 still fit in 16 bits on type 0.
constexpr int kBlocks = 1024;

using Layers = std::vector<std::vector<std::int16_t>>;

const Layers &layers() {
    static const Layers cells = [] {
        const fmp::Map map = bench::make_map(kSide, kBlocks, 1, 8);
        Layers out;
        for (const auto &layer : map.layers) out.emplace_back(layer.begin(), layer.end());
        return out;
    }();
    return cells;
}

fmp::encode::LayerForm form_of(int map_type) {
    return {kSide, kSide, map_type, true, kRecordSize};
}

void encode_all(int map_type, std::vector<std::vector<std::uint8_t>> &bodies) {
    bodies.resize(layers().size());
    std::string why;
    for (size_t i = 0; i < layers().size(); ++i)
        if (!fmp::encode::encode_layer(layers()[i], form_of(map_type), bodies[i], why)) {
            std::fprintf(stderr, "cannot encode layer %zu: %s\n", i, why.c_str());
            std::exit(1);
        }
}

size_t encoded_bytes(int map_type) {
    std::vector<std::vector<std::uint8_t>> bodies;
    encode_all(map_type, bodies);
    size_t total = 0;
    for (const auto &body : bodies) total += body.size();
    return total;
}

void Encode(benchmark::State &state) {
    const int map_type = int(state.range(0));
    std::vector<std::vector<std::uint8_t>> bodies;
    for (auto _ : state) {
        encode_all(map_type, bodies);
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(layers().size()) * kSide * kSide);
    state.counters["bytes"] = double(encoded_bytes(map_type));
}

// The reference: the encoded bytes of all 8 layers copied once, into a
// buffer made for them as the encoder makes its own.
void Copy(benchmark::State &state) {
    const size_t size = encoded_bytes(int(state.range(0)));
    const std::vector<std::uint8_t> from(size, 0x5A);
    for (auto _ : state) {
        std::vector<std::uint8_t> to(size);
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Copy)->ArgName("type")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Encode)->ArgName("type")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Plain cells are a copy in effect: at most twice one.  Runs have no
    // goal of their own: their search is the cost of the shortest form.
    std::vector<Comparison> pairs;
    for (int type = 0; type <= 3; ++type) {
        const std::string arg = "/type:" + std::to_string(type);
        pairs.push_back({"Encode" + arg, "Copy" + arg, type <= 1 ? 2.0 : 0.0});
    }
    reporter.print_ratios(pairs);
    std::vector<std::string> names;
    for (int type = 0; type <= 3; ++type) names.push_back("Encode/type:" + std::to_string(type));
    reporter.print_per_item(names, "cell");
    return 0;
}
