// The graphics as 32-bit RGBA, with the module's colour rules: 15- and
// 16-bit components widened by repeating their top bits, 32-bit pixels
// read from their last three bytes, and the map's transparent pixels
// (index 0 at 8 bits, and the colour 255, 0, 255, which the module's
// drawing leaves out at any depth above 8) clear.
#include <cstring>

#include "map.h"
#include "rgba.h"

namespace {

using fmp::core::expand5;
using fmp::core::expand6;

// Stores one pixel; the key colour 255, 0, 255 becomes clear.
inline unsigned char *store(unsigned char *out, int r, int g, int b) {
    if (r == 255 && g == 0 && b == 255) {
        std::memset(out, 0, 4);
    } else {
        out[0] = uint8_t(r), out[1] = uint8_t(g), out[2] = uint8_t(b), out[3] = 255;
    }
    return out + 4;
}

void convert(const fmp_map &map, const unsigned char *in, size_t pixels, unsigned char *out) {
    switch (map.header.depth) {
        case 8:
            for (size_t i = 0; i < pixels; ++i, out += 4) {
                if (in[i] == 0) {
                    std::memset(out, 0, 4);
                    continue;
                }
                const uint8_t *c = map.palette + 3 * size_t(in[i]);
                store(out, c[0], c[1], c[2]);
            }
            return;
        case 15:
            for (size_t i = 0; i < pixels; ++i, in += 2) {
                const int v = in[0] << 8 | in[1];
                out = store(out, expand5(v >> 10 & 31), expand5(v >> 5 & 31), expand5(v & 31));
            }
            return;
        case 16:
            for (size_t i = 0; i < pixels; ++i, in += 2) {
                const int v = in[0] << 8 | in[1];
                out = store(out, expand5(v >> 11 & 31), expand6(v >> 5 & 63), expand5(v & 31));
            }
            return;
        case 24:
        case 32: {
            const size_t step = size_t(map.header.depth) / 8, first = step - 3;
            for (size_t i = 0; i < pixels; ++i, in += step)
                out = store(out, in[first], in[first + 1], in[first + 2]);
            return;
        }
    }
    // Pixels of any other depth read as 0: black.
    for (size_t i = 0; i < pixels; ++i, out += 4) out[0] = out[1] = out[2] = 0, out[3] = 255;
}

size_t graphic_pixels(const fmp_map &map) {
    return size_t(map.header.block_width) * size_t(map.header.block_height);
}

}  // namespace

void fmp::rgba::convert_pixels(const fmp_map &map, int graphic, size_t first, size_t count,
                               uint8_t *out) {
    const size_t bytes = size_t(fmp::core::file_bytes_per_pixel(map.header.depth));
    convert(map, map.graphics + (size_t(graphic) * graphic_pixels(map) + first) * bytes, count,
            out);
}

extern "C" {

size_t fmp_get_graphic_bytes(const fmp_map *map) {
    return map ? graphic_pixels(*map) * 4 : 0;
}

int fmp_get_graphic_rgba(const fmp_map *map, int graphic, uint8_t *rgba) {
    if (!map || graphic < 0 || graphic >= map->header.graphics || !rgba) return -1;
    const size_t pixels = graphic_pixels(*map);
    const size_t bytes = size_t(fmp::core::file_bytes_per_pixel(map->header.depth));
    convert(*map, map->graphics + size_t(graphic) * pixels * bytes, pixels, rgba);
    return 0;
}

}  // extern "C"
