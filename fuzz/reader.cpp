// The reader on any bytes, with no Allegro: fmp_open_memory of the input,
// and for a map that opens, everything read from it through a few ticks;
// and the survey of the chunks, which never fails, over the same bytes.
// A map that opens must be safe to read whole: every cell of every layer
// shows one of the map's block records, and every graphic converts.  A map
// that does not open must say why.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "fmp.h"
#include "survey.h"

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

// Where cells lie: every call answers within the map, or refuses.
void check_geometry(fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    fmp_rect whole{}, cell{};
    if (fmp_get_map_rect(map, &whole) != 0) {
        if (h.width > 0 && h.height > 0) broken("a map of cells covers no rectangle");
        return;
    }
    if (fmp_get_cell_rect(map, h.width - 1, h.height - 1, &cell) != 0 ||
        fmp_get_cell_rect(map, h.width, 0, &cell) != -1)
        broken("a cell rectangle inside the map is refused, or one outside is given");
    const int probes[][2] = {{0, 0},
                             {whole.x + whole.w / 2, whole.y + whole.h / 2},
                             {h.width * h.block_width - 1, h.height * h.block_height - 1},
                             {-1, 0},
                             {whole.x + whole.w, whole.y + whole.h}};
    for (const auto &p : probes) {
        int column = -1, row = -1;
        if (fmp_get_cell_at_pixel(map, p[0], p[1], &column, &row) == 0 &&
            (column < 0 || column >= h.width || row < 0 || row >= h.height))
            broken("the cell under a pixel lies outside the map");
    }
    std::vector<fmp_window_cell> cells(64);
    int count = 0;
    if (fmp_get_window_cells(map, whole.x, whole.y, 640, 480, cells.data(), int(cells.size()),
                             &count) != 0 ||
        count < 0 || (long long)count > (long long)h.width * h.height)
        broken("a window's cells are refused or too many");
    for (int i = 0; i < count && i < int(cells.size()); ++i)
        if (cells[size_t(i)].column < 0 || cells[size_t(i)].column >= h.width ||
            cells[size_t(i)].row < 0 || cells[size_t(i)].row >= h.height)
            broken("a window shows a cell outside the map");
}

// The atlas holds every graphic where its rectangle says, as fmp_get_graphic_rgba
// gives it; pictures too big for a fuzzing run are only laid out.
void check_atlas(fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    fmp_atlas_layout layout{};
    if (fmp_get_atlas_layout(map, 0, &layout) != 0) return;
    if (layout.columns * layout.rows < h.graphic_count) broken("the atlas has too few places");
    if (layout.bytes > (size_t(1) << 24)) return;
    std::vector<uint8_t> picture(layout.bytes), graphic(fmp_get_graphic_bytes(map));
    if (fmp_get_atlas_rgba(map, &layout, picture.data()) != 0) broken("the atlas is refused");
    for (int g = 0; g < h.graphic_count; ++g) {
        fmp_rect r{};
        if (fmp_get_atlas_rect(map, &layout, g, &r) != 0 || r.x < 0 || r.y < 0 ||
            r.x + r.w > layout.width || r.y + r.h > layout.height)
            broken("a graphic lies outside the atlas");
        fmp_get_graphic_rgba(map, g, graphic.data());
        for (int y = 0; y < r.h; ++y)
            if (std::memcmp(&picture[(size_t(r.y + y) * size_t(layout.width) + size_t(r.x)) * 4],
                            &graphic[size_t(y) * size_t(r.w) * 4], size_t(r.w) * 4) != 0)
                broken("the atlas differs from the graphic");
    }
}

// The survey keeps inside the bytes and agrees with the
// opening: a map that opens is a container, and the header the walk reads
// (a form of unknown chunks alone opens without one) is the map's.
void check_survey(const uint8_t *data, size_t size, const fmp_map *map) {
    const fmp::survey::Bytes bytes(data, size);
    const fmp::survey::Container container = fmp::survey::walk(bytes);
    for (const fmp::survey::Chunk &c : container.chunks) {
        if (c.offset < 0 || std::uint64_t(c.offset) > size) broken("a chunk lies past the bytes");
        const unsigned char *body = fmp::survey::body_of(bytes, c);
        if (c.whole != (body != nullptr)) broken("a whole chunk without a body, or the reverse");
        if (body && std::uint64_t(body - data) + c.length > size)
            broken("a chunk's body reaches past the bytes");
    }
    const std::optional<fmp::survey::Header> header = fmp::survey::header(bytes, container);
    fmp::survey::palette(bytes, container);
    if (!map) return;
    if (!container.is_fmp) broken("a map that opens is no container to look into");
    const fmp_header &h = *fmp_get_header(map);
    if (header && (header->width != h.width || header->height != h.height ||
                   header->block_width != h.block_width || header->block_height != h.block_height))
        broken("the walk reads another header than the map's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fmp_error error;
    fmp_map *map = fmp_open_memory(data, size, &error);
    check_survey(data, size, map);
    if (!map) {
        if (error.code == FMP_ERR_NONE || !error.text[0]) broken("a failure without a reason");
        return 0;
    }
    if (error.code != FMP_ERR_NONE || error.text[0]) broken("a success with a reason");
    check_graphics(map);
    check_geometry(map);
    check_atlas(map);
    for (int tick = 0; tick < 4; ++tick) {
        check_cells(map);
        for (int t = 0; t <= tick * 7; ++t) fmp_tick_anims(map);
    }
    fmp_reset_anims(map);
    check_cells(map);
    fmp_close(map);
    return 0;
}
