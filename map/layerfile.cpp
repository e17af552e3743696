// Raw layer files: mapwidth x mapheight little-endian cells, no header.
#include <cstring>

#include "internal.h"

using namespace tilemap;

namespace {

// A map with a side of 0 or less counts as an empty layer of 0 cells.
size_t layer_cells() {
    return mapwidth > 0 && mapheight > 0 ? size_t(mapwidth) * mapheight : 0;
}

// Older images hold byte offsets: 32 bytes a block record, 16 an animation
// record.  An image is taken for that form when every cell is a multiple of 16.
void convert_offsets(short *cells, size_t count) {
    // The whole image is tested before a cell is written, so one cell such as 5 leaves an index
    // image untouched. In the offset form 64 becomes block 2 and -16 becomes animation reference
    // -1.
    for (size_t i = 0; i < count; ++i)
        if (cells[i] & 15) return;
    for (size_t i = 0; i < count; ++i)
        cells[i] = short(cells[i] >= 0 ? cells[i] / 32 : cells[i] / 16);
}

// Puts checked cells into the layer: into its own array when it exists, so
// that its row table stays valid, or as a new layer.
int install(Owned<short> cells, size_t count, int layer) {
    if (find_bad_cell(cells.get(), count) < count) return -1;
    if (mapmappt[layer]) {
        std::memcpy(mapmappt[layer], cells.get(), count * sizeof(short));
    } else {
        mapmappt[layer] = cells.release();
        extents.layer_cells[layer] = count;
    }
    return 0;
}

}  // namespace

int MapDecodeMAR(const unsigned char *image, int layer) {
    if (layer < 0 || layer >= MAP_LAYERS || !image) return -1;
    const size_t count = layer_cells();
    Owned<short> cells(allocate<short>(count));
    if (!cells) return -1;
    for (size_t i = 0; i < count; ++i) cells.get()[i] = short(image[2 * i] | image[2 * i + 1] << 8);
    convert_offsets(cells.get(), count);
    return install(std::move(cells), count, layer);
}

int MapLoadMAR(const char *name, int layer) {
    if (layer < 0 || layer >= MAP_LAYERS || !name) return -1;
    PACKFILE *file = pack_fopen(name, "rp");
    if (!file) file = pack_fopen(name, "r");
    if (!file) return -1;
    const size_t size = 2 * layer_cells();
    Owned<unsigned char> image(allocate<unsigned char>(size));
    const bool whole = image && pack_fread(image.get(), long(size), file) == long(size);
    pack_fclose(file);
    return whole ? MapDecodeMAR(image.get(), layer) : -1;
}
