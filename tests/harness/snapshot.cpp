/*
 * Copies the map's global state into three vectors: numbers, addresses and the bytes behind them.
 * The bytes are appended one buffer after another without separators, and the counts recorded in
 * `numbers` tell most of their lengths. Nothing is modified, so snapshots can be taken around any
 * call.
 */
#include "harness/snapshot.h"

#include <algorithm>
#include <cstddef>

#include "tilemap.h"

namespace harness {
namespace {

// Copies n elements as raw bytes, and skips a null pointer whatever n says.
template <class T>
void append(std::vector<std::uint8_t> &out, const T *p, std::size_t n) {
    if (!p) return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(p);
    out.insert(out.end(), bytes, bytes + n * sizeof(T));
}

}  // namespace

MapSnapshot TakeSnapshot() {
    MapSnapshot s;
    s.numbers = {mapwidth,     mapheight,        mapblockwidth,     mapblockheight,   mapdepth,
                 mapaltdepth,  mapblockstrsize,  mapnumblockstr,    mapnumblockgfx,   mapblockgapx,
                 mapblockgapy, mapblockstaggerx, mapblockstaggery,  mapclickmask,     mapislsb,
                 maptype,      mapgfxinbitmaps,  mapblocksinvidmem, mapblocksinsysmem};
    s.pointers = {mapcmappt,       mapblockgfxpt, mapblockstrpt, mapanimseqpt, mapanimstrpt,
                  mapanimstrendpt, mappt,         maparraypt,    abmTiles};
    // With no map, or a size that is not positive, the layers add no bytes. The cast comes before
    // the multiplication, so the product is formed in size_t rather than int.
    const std::size_t cells = mapwidth > 0 && mapheight > 0 ? std::size_t(mapwidth) * mapheight : 0;
    for (int i = 0; i < MAP_LAYERS; ++i) {
        s.pointers.push_back(mapmappt[i]);
        s.pointers.push_back(mapmaparraypt[i]);
        append(s.contents, mapmappt[i], cells);
        append(s.contents, mapmaparraypt[i], mapmaparraypt[i] ? std::size_t(mapheight) : 0);
    }
    append(s.contents, mapblockstrpt, mapblockstrpt ? std::size_t(mapnumblockstr) : 0);
    if (mapanimstrpt) {
        const auto records = std::size_t(mapanimstrendpt - mapanimstrpt);
        append(s.contents, mapanimstrpt, records);
        // The sequence positions that the records can show.
        std::int32_t last = -1;
        // The sequence's length is worked out from the records, starting at index 1. One record
        // with start 2 and end 6 gives last = 5, so entries 0 to 5 are copied.
        for (std::size_t i = 1; i < records; ++i)
            last = std::max({last, mapanimstrpt[i].end - 1, mapanimstrpt[i].start});
        append(s.contents, mapanimseqpt, std::size_t(last + 1));
    }
    append(s.contents, mapcmappt, mapcmappt ? std::size_t(768) : 0);
    // The last factor is bytes per pixel: (15 + 1) / 8 = 2, and (16 + 1) / 8 is also 2 by integer
    // division.
    append(s.contents, mapblockgfxpt,
           std::size_t(mapblockwidth) * mapblockheight * mapnumblockgfx * ((mapdepth + 1) / 8));
    append(s.contents, mapcmap6bit, PAL_SIZE);
    // The loop needs the null entry that ends the table; redrawing inside a tile bitmap does not
    // show here, since only its address is kept.
    if (abmTiles)
        for (BITMAP **b = abmTiles; *b; ++b) s.pointers.push_back(*b);
    append(s.contents, mapnovctext, sizeof mapnovctext);
    return s;
}

}  // namespace harness
