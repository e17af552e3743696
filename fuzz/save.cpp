// Saving any map that opens: fmp_open_memory of the input, and for a map
// that opens, fmp_save_memory at every map type and byte order, opened
// again and compared with the map it came from.  A save succeeds, or (map
// type 0 only, whose byte offsets may not fit) refuses with a reason; what
// it saves opens as the same map, and saves again to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fmp.h"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Layers larger than this are not saved eight times over: a few bytes of
// runs can make layers of millions of cells.
constexpr long long kMostCells = 1 << 16;

struct Saved {
    int result;
    std::vector<uint8_t> bytes;
    fmp_error error;
};

Saved save(const fmp_map *map, int type, int lsb) {
    const fmp_save_options options{type, lsb};
    Saved s{};
    void *data = nullptr;
    size_t size = 0;
    s.result = fmp_save_memory(map, &options, &data, &size, &s.error);
    if (s.result == 0 && !data) broken("a save gave no bytes");
    if (s.result != 0 && (data || size)) broken("a failed save gave bytes");
    if (data) s.bytes.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    fmp_free(data);
    return s;
}

template <class T>
bool same_array(const T *a, int na, const T *b, int nb) {
    return na == nb && (na == 0 || std::memcmp(a, b, sizeof(T) * size_t(na)) == 0);
}

void check_same(fmp_map *a, fmp_map *b) {
    fmp_header ha = *fmp_get_header(a), hb = *fmp_get_header(b);
    ha.map_type = hb.map_type = ha.little_endian = hb.little_endian = 0;
    if (std::memcmp(&ha, &hb, sizeof ha) != 0) broken("the header changed");
    int na = 0, nb = 0;
    const fmp_block *ba = fmp_get_blocks(a, &na), *bb = fmp_get_blocks(b, &nb);
    if (!same_array(ba, na, bb, nb)) broken("the block records changed");
    fmp_reset_anims(a);
    fmp_reset_anims(b);
    const fmp_anim *aa = fmp_get_anims(a, &na), *ab = fmp_get_anims(b, &nb);
    if (!same_array(aa, na, ab, nb)) broken("the animations changed");
    const int32_t *sa = fmp_get_sequence(a, &na), *sb = fmp_get_sequence(b, &nb);
    if (!same_array(sa, na, sb, nb)) broken("the sequence changed");
    const int cells = ha.width * ha.height;
    for (int layer = 0; layer < FMP_LAYERS; ++layer) {
        const int16_t *la = fmp_get_layer(a, layer), *lb = fmp_get_layer(b, layer);
        if (!la != !lb || (la && !same_array(la, cells, lb, cells))) broken("a layer changed");
    }
    // A map without graphics may still have blocks of gigabytes.
    const size_t graphic = ha.graphic_count > 0 ? fmp_get_graphic_bytes(a) : 0;
    std::vector<uint8_t> ga(graphic), gb(graphic);
    for (int g = 0; g < ha.graphic_count; ++g) {
        fmp_get_graphic_rgba(a, g, ga.data());
        fmp_get_graphic_rgba(b, g, gb.data());
        if (ga != gb) broken("a graphic changed");
    }
    const uint8_t *pa = fmp_get_palette(a), *pb = fmp_get_palette(b);
    if (!pa != !pb || (pa && std::memcmp(pa, pb, 768) != 0)) broken("the palette changed");
    if (std::strcmp(fmp_get_text(a), fmp_get_text(b)) != 0) broken("the text changed");
}

void save_every_way(fmp_map *map) {
    for (int type = 0; type <= 3; ++type)
        for (int lsb = 0; lsb <= 1; ++lsb) {
            const Saved saved = save(map, type, lsb);
            if (saved.result != 0) {
                if (type != 0 || saved.error.code != FMP_ERR_READ || !saved.error.text[0])
                    broken("a save failed without a reason of map type 0");
                continue;
            }
            fmp_error error;
            fmp_map *again = fmp_open_memory(saved.bytes.data(), saved.bytes.size(), &error);
            if (!again) broken("a saved map does not open");
            check_same(map, again);
            if (save(again, type, lsb).bytes != saved.bytes) broken("saving again differs");
            fmp_close(again);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fmp_map *map = fmp_open_memory(data, size, nullptr);
    if (!map) return 0;
    const fmp_header &h = *fmp_get_header(map);
    if (static_cast<long long>(h.width) * h.height <= kMostCells) save_every_way(map);
    fmp_close(map);
    return 0;
}
