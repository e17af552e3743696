// Writes the maps that the viewer's window test opens besides the showcase:
//
//   viewer_fixture OUT_DIR
//
//   staggered.FMP  6 x 10 cells of 64 x 32 diamonds, pitch 64 x 32, odd rows
//                  shifted 32 x 16; cell (c, r) shows block r * 6 + c.
//   cut.FMP        the staggered map cut short in its block graphics.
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

fmp::Map staggered() {
    fmp::Map map;
    map.header.map_type = 1;
    map.header.width = kWidth;
    map.header.height = kHeight;
    map.header.block_width = kBlockW;
    map.header.block_height = kBlockH;
    map.header.depth = 24;
    map.header.gap_x = kBlockW;
    map.header.gap_y = kBlockH;
    map.header.stagger_x = kBlockW / 2;
    map.header.stagger_y = kBlockH / 2;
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
        !fmp::write_file(dir + "/cut.FMP", cut)) {
        std::fprintf(stderr, "viewer_fixture: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
