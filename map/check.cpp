// Checks a decoded map against itself before it is made drawable, so that
// lookups and drawing, which trust the map, never read outside it.
#include <algorithm>
#include <cstdio>

#include "internal.h"

using namespace tilemap;

namespace {

// check_map tests in order of dependence: dimensions, block records, animation records, then the
// cells of each layer present. Sequence entries and cells are compared with the block count, and
// cells also with the animation count, so those counts must be settled first. The first failing
// test records its reason and ends the run.
int check_blocks() {
    if (mapnumblockstr != state.extents.blocks)
        return fail(MAPERR_READ, "the header announces %d block records, %d were decoded",
                    mapnumblockstr, state.extents.blocks);
    return 0;
}

// Every record's sequence lies inside the sequence array, including the
// start position that an empty sequence keeps showing, and names blocks.
int check_anims() {
    // Record 0 is the terminator that MapDecodeANDT stores first; it has no sequence.
    for (int i = 1; i < state.extents.anims; ++i) {
        const ANIMREC &a = mapanimstrpt[i];
        // With 4 records stored, record 3 is cell value -1 and record 1 is -3.
        const int record = i - state.extents.anims;  // the cell value that shows it
        if (a.start < 0 || a.start > a.end || a.end > state.extents.sequence ||
            a.start >= state.extents.sequence)
            return fail(MAPERR_READ,
                        "animation %d runs from position %d to %d, the sequence has %d entries",
                        record, a.start, a.end, state.extents.sequence);
        // Start and end both 2 still checks position 2; 2 to 5 checks 2, 3 and 4.
        for (int32_t p = a.start; p < std::max(a.end, a.start + 1); ++p) {
            const int block = mapanimseqpt[p];
            if (block < 0 || block >= mapnumblockstr)
                return fail(MAPERR_READ, "animation %d shows block %d, the map has %d", record,
                            block, mapnumblockstr);
        }
    }
    return 0;
}

int check_layer(int layer) {
    // check_map has already refused negative dimensions, which these casts would turn into huge
    // counts.
    const size_t cells = size_t(mapwidth) * size_t(mapheight);
    if (state.extents.layer_cells[layer] != cells)
        return fail(MAPERR_READ, "layer %d holds %zu cells, a map of %d x %d blocks has %zu", layer,
                    state.extents.layer_cells[layer], mapwidth, mapheight, cells);
    return check_cells(mapmappt[layer], cells, layer, Report::kLoad);
}

}  // namespace

int tilemap::animation_count() {
    // The terminator is not counted, so 4 stored records allow the cell values -1 to -3.
    return mapanimstrpt && state.extents.anims > 0 ? state.extents.anims - 1 : 0;
}

size_t tilemap::find_bad_cell(const short *cells, size_t count) {
    const int blocks = mapblockstrpt ? state.extents.blocks : 0, anims = animation_count();
    // With 10 blocks and 3 animations, 9 and -3 pass while 10 and -4 are bad. The negation happens
    // in int, so -32768 cannot overflow.
    for (size_t i = 0; i < count; ++i)
        if (cells[i] >= blocks || -cells[i] > anims) return i;
    return count;
}

int tilemap::check_cells(const short *cells, size_t count, int layer, Report report) {
    // A result equal to count means no bad cell, so an empty array passes.
    const size_t bad = find_bad_cell(cells, count);
    if (bad == count) return 0;
    const int v = cells[bad];
    char text[200];
    std::snprintf(text, sizeof text,
                  "cell %zu of layer %d shows %s %d, the map has %d block records and %d "
                  "animation records",
                  bad, layer, v >= 0 ? "block" : "animation", v,
                  mapblockstrpt ? state.extents.blocks : 0, animation_count());
    return report == Report::kLoad ? fail(MAPERR_READ, "%s", text) : explain("%s", text);
}

int tilemap::check_map() {
    if (mapwidth < 0 || mapheight < 0)
        return fail(MAPERR_READ, "a map of %d x %d blocks", mapwidth, mapheight);
    if (check_blocks() != 0 || check_anims() != 0) return -1;
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mapmappt[layer] && check_layer(layer) != 0) return -1;
    return 0;
}
