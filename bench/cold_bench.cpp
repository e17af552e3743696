// A program's first load, the one players wait for: every sample runs in a
// process of its own, started for it, so that all the memory the load
// touches is fresh.  Three kinds of sample, taken in turn:
//   reference  the file read into fresh memory and copied once
//   reader     fmp_open_file, then every graphic as RGBA into one buffer
//   module     MapLoad for a 32-bit screen
// of the large map (256 x 256 cells in 8 layers, 2048 graphics of 32 x 32 at
// 24 bits).  Each sample is the CPU time of that work alone in its process
// (Allegro's start-up before it is not counted); the medians are compared.
//
//   cold_bench [SAMPLES]        SAMPLES of each kind (default 15)
//   cold_bench --one KIND FILE  one sample in this process: prints its seconds
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "allegro_headless.h"
#include "fmp.h"
#include "large_map.h"
#include "tilemap.h"

extern char **environ;

namespace {

constexpr const char *kKinds[] = {"reference", "reader", "module"};

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

[[noreturn]] void die(const std::string &what) {
    std::fprintf(stderr, "cold_bench: %s\n", what.c_str());
    std::exit(1);
}

void reference(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) die(std::string("cannot open ") + path);
    std::fseek(f, 0, SEEK_END);
    const size_t size = size_t(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    auto *data = static_cast<unsigned char *>(std::malloc(size));
    auto *copy = static_cast<unsigned char *>(std::malloc(size));
    if (!data || !copy || std::fread(data, 1, size, f) != size) die("cannot read the map");
    std::fclose(f);
    std::memcpy(copy, data, size);
    volatile unsigned char sink = copy[size / 2];
    (void)sink;
    std::free(copy);
    std::free(data);
}

void reader(const char *path) {
    fmp_error error;
    fmp_map *map = fmp_open_file(path, &error);
    if (!map) die(error.text);
    std::vector<uint8_t> rgba(fmp_get_graphic_bytes(map));
    unsigned sum = 0;
    for (int g = 0; g < fmp_get_header(map)->graphic_count; ++g) {
        fmp_get_graphic_rgba(map, g, rgba.data());
        sum += rgba[g % rgba.size()];
    }
    volatile unsigned sink = sum;
    (void)sink;
    fmp_close(map);
}

void module(const char *path) {
    if (MapLoad(path) != 0) die(MapErrorText());
    MapFreeMem();
}

// One sample in this process.
int one(const std::string &kind, const char *path) {
    if (kind == "module" && (!headless::start() || !headless::make_screen(32, 64, 64)))
        die("Allegro does not start");
    const double start = cpu_seconds();
    if (kind == "reference")
        reference(path);
    else if (kind == "reader")
        reader(path);
    else if (kind == "module")
        module(path);
    else
        die("no kind " + kind);
    std::printf("%.9f\n", cpu_seconds() - start);
    return 0;
}

// Runs `--one kind path` in a fresh process and reads its seconds.
double sample(const char *self, const char *kind, const char *path) {
    int out[2];
    if (pipe(out) != 0) die("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char *argv[] = {self, "--one", kind, path, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, &actions, nullptr, const_cast<char **>(argv), environ) != 0)
        die("cannot start a sample");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char text[64] = "";
    const ssize_t got = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(std::string("a sample of ") + kind + " failed");
    return std::strtod(text, nullptr);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) return one(argv[2], argv[3]);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 15;
    if (samples < 1) die("usage: cold_bench [SAMPLES]");
    const bench::MapFile file("cold", bench::make_map(256, 2048, 2, 24).build());
    std::vector<double> seconds[std::size(kKinds)];
    // In turn, so that every kind sees the machine in the same states.
    for (int s = 0; s < samples; ++s)
        for (size_t k = 0; k < std::size(kKinds); ++k)
            seconds[k].push_back(sample("/proc/self/exe", kKinds[k], file.path()));
    std::printf("first load in a fresh process, %d samples each, median CPU time:\n", samples);
    const double base = median(seconds[0]);
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        const double m = median(seconds[k]);
        std::printf("  %-10s %8.2f ms  %5.2f x reference", kKinds[k], m * 1e3, m / base);
        if (k > 0) std::printf("   goal at most 1.50: %s", m / base <= 1.5 ? "met" : "MISSED");
        std::printf("\n");
    }
    return 0;
}
