// Decoding of the layer chunks "BODY" and "LYR1" to "LYR7".
#include <algorithm>
#include <cstring>

#include "internal.h"

using namespace tilemap;

namespace {

// Reads the shorts of a layer body without ever passing its end.
class ShortReader {
  public:
    explicit ShortReader(ChunkView c) : p_(c.body), left_(c.size / 2) {}
    bool next(int &value) {
        if (left_ == 0) return false;
        value = MapGetshort(p_);
        p_ += 2;
        --left_;
        return true;
    }
    // Writes the next `n` shorts, or as many as are left, to `out`; returns
    // how many it wrote.
    uint32_t copy(short *out, uint32_t n) {
        n = std::min(n, left_);
        if (mapislsb)
            for (uint32_t i = 0; i < n; ++i) out[i] = short(p_[2 * i + 1] << 8 | p_[2 * i]);
        else
            for (uint32_t i = 0; i < n; ++i) out[i] = short(p_[2 * i] << 8 | p_[2 * i + 1]);
        p_ += 2 * size_t(n);
        left_ -= n;
        return n;
    }

  private:
    const unsigned char *p_;
    uint32_t left_;
};

// Copies `count` cells, one at a time in effect, from `distance` cells
// before `to` (an overlapping source repeats its pattern).
void copy_back(short *to, int distance, int count) {
    const short *from = to - distance;
    if (distance == 1) return std::fill(to, to + count, from[0]);
    if (distance >= count) return void(std::memcpy(to, from, sizeof(short) * size_t(count)));
    for (int i = 0; i < count; ++i) to[i] = from[i];
}

int cut_short(size_t done, size_t cells) {
    return fail(MAPERR_READ, "the body ends after %zu of %zu cells", done, cells);
}

// Map types 0 and 1: one short per cell; type 0 stores byte offsets.
int decode_plain(ShortReader in, short *cells, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int v;
        if (!in.next(v)) return cut_short(i, count);
        if (maptype == 0) v = v >= 0 ? v / mapblockstrsize : v / fmp::layout::anim::kSize;
        cells[i] = short(v);
    }
    return 0;
}

// Map types 2 and 3: runs, each inside its row.
int decode_runs(ShortReader in, short *cells, int width, int height) {
    const bool copies = maptype == 3;
    size_t at = 0;
    for (int row = 0; row < height; ++row) {
        for (int filled = 0; filled < width;) {
            int control, value;
            if (!in.next(control)) return cut_short(at, size_t(width) * height);
            if (control == 0) continue;
            const int count = control > 0 ? control : -control;
            if (count > width - filled)
                return fail(MAPERR_READ, "a run of %d cells in row %d passes the row's end", count,
                            row);
            if (control > 0) {
                if (const uint32_t got = in.copy(cells + at, uint32_t(count));
                    got < uint32_t(count))
                    return cut_short(at + got, size_t(width) * height);
            } else {
                if (!in.next(value)) return cut_short(at, size_t(width) * height);
                if (copies && (value >= 0 || size_t(-value) > at))
                    return fail(MAPERR_READ,
                                "a copy from %d cells back in row %d, where %zu cells are written",
                                -value, row, at);
                if (copies)
                    copy_back(cells + at, -value, count);
                else
                    std::fill(cells + at, cells + at + count, short(value));
            }
            at += size_t(count);
            filled += count;
        }
    }
    return 0;
}

// The fewest body bytes that can fill a layer, known before any memory is
// obtained for it: a short per cell, or per row at least one run (a control
// short and a value) for every 32768 cells.
uint64_t least_body(int width, int height) {
    if (maptype <= 1) return 2 * uint64_t(width) * uint64_t(height);
    return width > 0 ? 4 * uint64_t(height) * ((uint64_t(width) + 32767) / 32768) : 0;
}

}  // namespace

int MapDecodeLayer(const unsigned char *chunk, int layer) {
    if (layer < 0 || layer >= MAP_LAYERS)
        return fail(MAPERR_READ, "layer %d, only 0 to %d exist", layer, MAP_LAYERS - 1);
    if (mapwidth < 0 || mapheight < 0)
        return fail(MAPERR_READ, "a map of %d x %d blocks", mapwidth, mapheight);
    if (maptype == 0 && mapblockstrsize == 0)
        return fail(MAPERR_READ, "cell offsets cannot be read with block records of 0 bytes");
    const size_t count = size_t(mapwidth) * size_t(mapheight);
    const ChunkView body = view_chunk(chunk);
    if (body.size < least_body(mapwidth, mapheight))
        return fail(MAPERR_READ, "%u bytes cannot hold a layer of %d x %d cells", body.size,
                    mapwidth, mapheight);
    Owned<short> cells(allocate<short>(count));
    if (!cells) return fail(MAPERR_OUTOFMEM, "no memory for a layer of %zu cells", count);

    const ShortReader in(body);
    const int result = maptype <= 1 ? decode_plain(in, cells.get(), count)
                                    : decode_runs(in, cells.get(), mapwidth, mapheight);
    if (result != 0) return result;
    // A map being assembled is checked whole at its end; a loaded one is
    // trusted by lookups and drawing from now on.
    if (map_loaded() && check_cells(cells.get(), count, layer, Report::kLoad) != 0) return -1;
    install_layer(std::move(cells), count, layer);
    if (layer == 0) MapChangeLayer(0);
    return 0;
}

void tilemap::install_layer(Owned<short> cells, size_t count, int layer) {
    if (mapmappt[layer] && state.extents.layer_cells[layer] == count) {
        std::memcpy(mapmappt[layer], cells.get(), count * sizeof(short));
        return;
    }
    const bool current = mappt && mappt == mapmappt[layer];
    if (maparraypt && maparraypt == mapmaparraypt[layer]) maparraypt = nullptr;
    release(mapmaparraypt[layer]);
    std::free(mapmappt[layer]);
    mapmappt[layer] = cells.release();
    state.extents.layer_cells[layer] = count;
    if (current) mappt = mapmappt[layer];
}
