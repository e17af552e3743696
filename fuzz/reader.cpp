// The reader on any bytes, with no Allegro: fmp_open_memory of the input,
// and for a map that opens, everything read from it through a few ticks.
// A map that opens must be safe to read whole: every cell of every layer
// shows one of the map's block records, and every graphic converts.  A map
// that does not open must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fmp.h"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Cells checked per layer at most, spread over the layer: a few bytes of
// runs can make layers of millions of cells.
constexpr long long kMostCells = 1 << 14;

void check_cells(fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    int blocks = 0;
    fmp_get_blocks(map, &blocks);
    const long long cells = (long long)h.width * h.height;
    const long long step = cells > kMostCells ? cells / kMostCells : 1;
    for (int layer = 0; layer < FMP_LAYERS; ++layer) {
        const bool present = fmp_get_layer(map, layer) != nullptr;
        for (long long i = 0; i < cells; i += step) {
            const int x = int(i % h.width), y = int(i / h.width);
            const int block = fmp_get_shown_block(map, layer, x, y);
            if (present ? block < 0 || block >= blocks : block != -1)
                broken("a cell shows no block record of the map");
            if (present && fmp_get_cell(map, layer, x, y) != fmp_get_layer(map, layer)[i])
                broken("fmp_get_cell differs from the layer");
        }
        if (fmp_get_shown_block(map, layer, h.width, 0) != -1 ||
            fmp_get_shown_block(map, layer, 0, -1) != -1)
            broken("a cell outside the map shows a block");
    }
}

void check_graphics(fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    std::vector<uint8_t> rgba(fmp_get_graphic_bytes(map));
    for (int g = 0; g < h.graphic_count; ++g) {
        if (fmp_get_graphic_rgba(map, g, rgba.data()) != 0)
            broken("a graphic of the map is refused");
        for (size_t p = 3; p < rgba.size(); p += 4)
            if (rgba[p] != 0 && rgba[p] != 255) broken("a pixel is neither clear nor opaque");
    }
    if (fmp_get_graphic_rgba(map, h.graphic_count, rgba.data()) != -1)
        broken("a graphic past the last is given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fmp_error error;
    fmp_map *map = fmp_open_memory(data, size, &error);
    if (!map) {
        if (error.code == FMP_ERR_NONE || !error.text[0]) broken("a failure without a reason");
        return 0;
    }
    if (error.code != FMP_ERR_NONE || error.text[0]) broken("a success with a reason");
    check_graphics(map);
    for (int tick = 0; tick < 4; ++tick) {
        check_cells(map);
        for (int t = 0; t <= tick * 7; ++t) fmp_tick_anims(map);
    }
    fmp_reset_anims(map);
    check_cells(map);
    fmp_close(map);
    return 0;
}
