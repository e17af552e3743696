// Raw layer files: mapwidth x mapheight little-endian cells, no header.
#include <cerrno>
#include <cstring>

#include "file.h"
#include "internal.h"

using namespace tilemap;

namespace {

size_t layer_cells() {
    return mapwidth > 0 && mapheight > 0 ? size_t(mapwidth) * mapheight : 0;
}

// Older images hold byte offsets: 32 bytes a block record, 16 an animation
// record.  An image is taken for that form when every cell is a multiple of 16.
void convert_offsets(short *cells, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (cells[i] & 15) return;
    for (size_t i = 0; i < count; ++i)
        cells[i] = short(cells[i] >= 0 ? cells[i] / 32 : cells[i] / 16);
}

int check_layer_number(const char *call, int layer) {
    if (layer >= 0 && layer < MAP_LAYERS) return 0;
    return explain("%s: layer %d, only 0 to %d exist", call, layer, MAP_LAYERS - 1);
}

}  // namespace

int MapDecodeMAR(const unsigned char *image, int layer) {
    if (check_layer_number("MapDecodeMAR", layer) != 0) return -1;
    if (!image) return explain("MapDecodeMAR: no image (a null pointer)");
    const size_t count = layer_cells();
    Owned<short> cells(allocate<short>(count));
    if (!cells) return explain("MapDecodeMAR: no memory for a layer of %zu cells", count);
    for (size_t i = 0; i < count; ++i) cells.get()[i] = short(image[2 * i] | image[2 * i + 1] << 8);
    convert_offsets(cells.get(), count);
    if (check_cells(cells.get(), count, layer, Report::kText) != 0) return -1;
    install_layer(std::move(cells), count, layer);
    return 0;
}

int MapLoadMAR(const char *name, int layer) {
    if (check_layer_number("MapLoadMAR", layer) != 0) return -1;
    if (!name) return explain("MapLoadMAR: no file name (a null pointer)");
    // A directory does not open, as for a map: Allegro would open it and read
    // nothing, which would be reported as a file too short for the layer.
    if (const int fd = fmp::file::open_for_reading(name); fd >= 0)
        fmp::file::close_file(fd);
    else if (errno == EISDIR)
        return explain("MapLoadMAR: cannot open \"%s\": %s", name, std::strerror(errno));
    errno = 0;
    PACKFILE *file = pack_fopen(name, "rp");
    if (!file) file = pack_fopen(name, "r");
    if (!file)
        return explain("MapLoadMAR: cannot open \"%s\": %s", name,
                       errno ? std::strerror(errno) : "no such file");
    const size_t size = 2 * layer_cells();
    Owned<unsigned char> image(allocate<unsigned char>(size));
    const long got = image ? pack_fread(image.get(), long(size), file) : 0;
    pack_fclose(file);
    if (!image) return explain("MapLoadMAR: no memory for the %zu bytes of a layer", size);
    if (got != long(size))
        return explain("MapLoadMAR: \"%s\" holds %ld bytes, a layer of %d x %d cells needs %zu",
                       name, got < 0 ? 0L : got, mapwidth, mapheight, size);
    return MapDecodeMAR(image.get(), layer);
}
