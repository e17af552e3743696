// Checks a decoded map against itself before it is made drawable, so that
// lookups and drawing, which trust the map, never read outside it.  The
// checks are the reader's (fmp::core), run on the module's globals.
#include "internal.h"

using namespace tilemap;

namespace {

int decoded_blocks() {
    return mapblockstrpt ? state.extents.blocks : 0;
}

int check_layer(int layer) {
    const fmp::core::Header h = current_header();
    if (fmp::core::check_layer_size(layer, state.extents.layer_cells[layer], h, state.errors) != 0)
        return failed();
    return check_cells(mapmappt[layer], state.extents.layer_cells[layer], layer, Report::kLoad);
}

}  // namespace

int tilemap::animation_count() {
    return fmp::core::animation_count(mapanimstrpt, state.extents.anims);
}

size_t tilemap::find_bad_cell(const short *cells, size_t count) {
    return fmp::core::find_bad_cell(cells, count, decoded_blocks(), animation_count());
}

int tilemap::check_cells(const short *cells, size_t count, int layer, Report report) {
    const bool text_only = report == Report::kText;
    if (fmp::core::check_cells(cells, count, layer, decoded_blocks(), animation_count(), text_only,
                               state.errors) == 0)
        return 0;
    return text_only ? -1 : failed();
}

int tilemap::check_map() {
    const fmp::core::Header h = current_header();
    if (h.width < 0 || h.height < 0)
        return fail(MAPERR_READ, "a map of %d x %d blocks", h.width, h.height);
    if (fmp::core::check_block_count(h, state.extents.blocks, state.errors) != 0 ||
        fmp::core::check_anims(mapanimstrpt, state.extents.anims, mapanimseqpt,
                               state.extents.sequence, mapnumblockstr, state.errors) != 0)
        return failed();
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mapmappt[layer] && check_layer(layer) != 0) return -1;
    return 0;
}
