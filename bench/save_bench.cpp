// Saving the large map with the reader, beside writing the same number of
// bytes to a file with plain write calls, at each map type; and saving into
// memory, which leaves out the file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fmp.h"
#include "large_map.h"
#include "ratio_reporter.h"

namespace {

// The large map of the load benchmarks (256 x 256 cells in 8 layers, 2048
// graphics of 32 x 32 at 24 bits), opened once.
fmp_map *large_map() {
    static fmp_map *map = [] {
        const fmp::Bytes bytes = bench::make_map(256, 2048, 2, 24).build();
        fmp_error error;
        fmp_map *m = fmp_open_memory(bytes.data(), bytes.size(), &error);
        if (!m) {
            std::fprintf(stderr, "the large map does not open: %s\n", error.text);
            std::exit(1);
        }
        return m;
    }();
    return map;
}

std::string path_for(const char *what) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/save-bench-" + what + "-" +
           std::to_string(getpid()) + ".fmp";
}

size_t saved_size(int map_type) {
    const fmp_save_options options{map_type, -1};
    void *data = nullptr;
    size_t size = 0;
    fmp_error error;
    if (fmp_save_memory(large_map(), &options, &data, &size, &error) != 0) {
        std::fprintf(stderr, "the large map does not save: %s\n", error.text);
        std::exit(1);
    }
    fmp_free(data);
    return size;
}

void SaveFile(benchmark::State &state) {
    const fmp_save_options options{int(state.range(0)), -1};
    const std::string path = path_for("save");
    for (auto _ : state) {
        fmp_error error;
        if (fmp_save_file(large_map(), path.c_str(), &options, &error) != 0) {
            state.SkipWithError(error.text);
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(SaveFile)->ArgName("type")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// The reference: as many bytes as the save writes, put into a new file of
// the same folder with plain write calls of 64 KiB.
void WriteSameBytes(benchmark::State &state) {
    const std::vector<unsigned char> bytes(saved_size(int(state.range(0))), 0x5a);
    const std::string path = path_for("write");
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0) std::abort();
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n =
                write(fd, bytes.data() + at, std::min<size_t>(65536, bytes.size() - at));
            if (n <= 0) std::abort();
            at += size_t(n);
        }
        close(fd);
    }
    std::remove(path.c_str());
}
BENCHMARK(WriteSameBytes)->ArgName("type")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void SaveMemory(benchmark::State &state) {
    const fmp_save_options options{int(state.range(0)), -1};
    for (auto _ : state) {
        void *data = nullptr;
        size_t size = 0;
        if (fmp_save_memory(large_map(), &options, &data, &size, nullptr) != 0) std::abort();
        benchmark::DoNotOptimize(data);
        fmp_free(data);
    }
}
BENCHMARK(SaveMemory)->ArgName("type")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"SaveFile/type:1", "WriteSameBytes/type:1", 2},
                           {"SaveFile/type:2", "WriteSameBytes/type:2", 2},
                           {"SaveFile/type:3", "WriteSameBytes/type:3", 2},
                           {"SaveMemory/type:3", "WriteSameBytes/type:3"}});
    benchmark::Shutdown();
    return 0;
}
