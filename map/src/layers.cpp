// Decoding of the layer chunks "BODY" and "LYR1" to "LYR7".
#include <cstring>

#include "internal.h"

using namespace tilemap;

int MapDecodeLayer(const unsigned char *chunk, int layer) {
    if (layer < 0 || layer >= MAP_LAYERS)
        return fail(MAPERR_READ, "layer %d, only 0 to %d exist", layer, MAP_LAYERS - 1);
    const fmp::core::Header h = current_header();
    const Body body = view_chunk(chunk);
    if (fmp::core::check_layer_chunk(body, h, state.errors) != 0) return failed();
    const size_t count = size_t(h.width) * size_t(h.height);
    Owned<short> cells(allocate<short>(count));
    if (!cells) return fail(MAPERR_OUTOFMEM, "a layer of %zu cells", count);
    if (fmp::core::decode_layer(body, h, cells.get(), state.errors) != 0) return failed();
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
