/*
 * Builds synthetic maps in memory and puts their bytes in temporary files for load timings.
 * make_map derives its palette, blocks, pixels and cells from loop indices alone, so equal
 * arguments give equal maps. The caller builds the map into bytes, and MapFile keeps them on disk
 * for its own lifetime.
 */
#include "large_map.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace bench {
namespace {

// `count` graphics of 32 x 32 pixels at `depth`, each with a few pixels of
// the mask colour.
fmp::Bytes graphics_body(int depth, int count) {
    if (depth == 8) {
        std::vector<std::vector<uint8_t>> indices(static_cast<size_t>(count));
        // The sum wraps at 256, so the 1024 pixels of a picture use each palette index four times.
        for (int g = 0; g < count; ++g)
            for (int i = 0; i < kBlock * kBlock; ++i) indices[size_t(g)].push_back(uint8_t(g + i));
        return fmp::graphics8(indices);
    }
    std::vector<std::vector<fmp::Rgb>> pictures(static_cast<size_t>(count));
    for (int g = 0; g < count; ++g)
        for (int i = 0; i < kBlock * kBlock; ++i)
            pictures[size_t(g)].push_back(
                i % 11 == 0 ? fmp::Rgb{255, 0, 255}
                            : fmp::Rgb{uint8_t(g), uint8_t(i * 3), uint8_t(i >> 2)});
    return fmp::graphics(depth, pictures);
}

}  // namespace

fmp::Map make_map(int side, int graphics, int map_type, int depth) {
    fmp::Map m;
    m.header.map_type = map_type;
    m.header.width = m.header.height = side;
    m.header.block_width = m.header.block_height = kBlock;
    m.header.depth = depth;
    if (depth == 8) {
        for (int i = 0; i < 256; ++i)
            m.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 5)});
    }
    for (int g = 0; g < graphics; ++g) {
        fmp::Block block;
        block.bg = g;
        // With 2048 graphics, block 3 gets foreground 4 and block 4 gets 0; the modulo keeps the
        // last block's foreground in range.
        block.fg = g % 3 == 0 ? (g + 1) % graphics : 0;
        m.blocks.push_back(block);
    }
    m.gfx = graphics_body(depth, graphics);
    for (int layer = 0; layer < 8; ++layer)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Patches are 16 cells wide and 4 high: in layer 0, x 0 to 15 of row 0 is plain, x
                // 16 to 47 varied. Plain cells store the layer number unreduced, so `graphics`
                // must be at least 8.
                const bool plain = (x / 16 + y / 4 + layer) % 3 == 0;
                m.layers[layer].push_back(plain ? layer : (x * 7 + y * 13 + layer) % graphics);
            }
    return m;
}

// The process id keeps concurrent runs apart, the tag the files of one process.
MapFile::MapFile(const std::string &tag, const fmp::Bytes &bytes)
    : path_(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/load_bench_" +
            std::to_string(getpid()) + "_" + tag + ".fmp"),
      size_(bytes.size()) {
    if (!fmp::write_file(path_, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path_.c_str());
        std::exit(1);
    }
}

MapFile::~MapFile() {
    std::remove(path_.c_str());
}

}  // namespace bench
