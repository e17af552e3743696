// Finding and changing the block at a cell or a map pixel, the current
// layer, row tables and the search by user value.
#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

int clamp_to(int64_t v, int count) {
    return v < 0 ? 0 : v >= count ? count - 1 : int(v);
}

// Floor division, for the positions of cells left of and above the map.
int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

bool names_a_graphic(int g) {
    return abmTiles && g >= 0 && g < mapnumblockgfx;
}

bool has_click_mask() {
    return mapclickmask != 0 && names_a_graphic(mapclickmask);
}

// Without gaps there is no pixel-to-cell arithmetic: nothing is loaded.
bool has_geometry() {
    return mapblockgapx > 0 && mapblockgapy > 0 && mapwidth > 0 && mapheight > 0;
}

// On a staggered map without a click mask: the cell whose block the drawing
// puts on top at map pixel (x, y), taking blocks as rectangles.  Cell (c, m)
// of map row m = 2r + p lies at ((c - 1) gapx + (p + 1) staggerx,
// (r - 1) gapy + (p + 1) staggery); later rows, and later cells of a row,
// are drawn over earlier ones.  A pixel that no block covers gets the cell
// of its gap cell's even row.
struct Cell {
    int64_t column, row;
};
Cell covering_cell(int64_t x, int64_t y) {
    const int64_t gx = mapblockgapx, gy = mapblockgapy, bw = mapblockwidth, bh = mapblockheight;
    int64_t top_row = -1;  // highest map row whose band of pixels holds y
    for (int p = 0; p < 2; ++p)
        top_row = std::max(top_row, 2 * (floor_div(y - (p + 1) * mapblockstaggery, gy) + 1) + p);
    // Rows further up can reach down to y only while their blocks are tall enough.
    const int64_t reach = 2 * (bh / gy + 2);
    for (int64_t m = std::min<int64_t>(top_row, mapheight - 1); m >= 0 && m > top_row - reach;
         --m) {
        const int p = int(m & 1);
        const int64_t r = m >> 1;
        const int64_t top = (r - 1) * gy + (p + 1) * mapblockstaggery;
        if (y < top || y >= top + bh) continue;
        const int64_t c =
            std::min<int64_t>(floor_div(x - (p + 1) * mapblockstaggerx, gx) + 1, mapwidth - 1);
        const int64_t left = (c - 1) * gx + (p + 1) * mapblockstaggerx;
        if (c >= 0 && x >= left && x < left + bw) return {c, m};
    }
    return {(x + mapblockstaggerx) / gx, 2 * ((y + mapblockstaggery) / gy)};
}

short *cell_at(int column, int row) {
    return maparraypt ? &maparraypt[row][column] : &mappt[column + size_t(row) * mapwidth];
}

// Whether cell (column, row) of the current layer of a loaded map exists.
bool has_cell(int column, int row) {
    return map_loaded() && mappt && column >= 0 && row >= 0 && column < mapwidth && row < mapheight;
}

bool inside_in_pixels(int x, int y) {
    return map_loaded() && mappt && x >= 0 && y >= 0 &&
           int64_t(x) < int64_t(mapwidth) * mapblockwidth &&
           int64_t(y) < int64_t(mapheight) * mapblockheight;
}

// Stores `value` in a cell when it names a block record or an animation.
void set_cell(short *cell, int value) {
    const short v = short(value);
    if (find_bad_cell(&v, 1) == 0)
        explain(
            "cell value %d names no block or animation: the map has %d block records and %d "
            "animation records",
            v, state.extents.blocks, animation_count());
    else
        *cell = v;
}

int current_layer() {
    for (int i = 0; i < MAP_LAYERS; ++i)
        if (mappt && mappt == mapmappt[i]) return i;
    return -1;
}

}  // namespace

int MEClickmask(int x, int y, int axis) {
    if (!has_click_mask() || mapblockgapx <= 0 || mapblockgapy <= 0) return 0;
    const int px = x % mapblockgapx, py = y % mapblockgapy;
    if (px >= mapblockwidth) return axis == 1 ? (py < mapblockstaggery ? -1 : 1) : 0;
    if (py >= mapblockheight) return axis == 1 ? 1 : axis == 0 && px < mapblockstaggerx ? -1 : 0;
    const int transparent = mapdepth == 8 ? 0 : makecol_depth(mapdepth, 255, 0, 255);
    if (getpixel(abmTiles[mapclickmask], px, py) != transparent) return 0;
    if (axis == 0) return px < mapblockwidth / 2 ? -1 : 0;
    if (axis == 1) return py < mapblockheight / 2 ? -1 : 1;
    return 0;
}

int MapGetXOffset(int x, int y) {
    if (!has_geometry()) return 0;
    int64_t column;
    if (!staggered()) {
        column = x / mapblockgapx;
    } else if (!has_click_mask()) {
        column = covering_cell(x, y).column;
    } else {
        const int64_t sx = int64_t(x) + mapblockstaggerx, sy = int64_t(y) + mapblockstaggery;
        column = sx / mapblockgapx + MEClickmask(int(sx), int(sy), 0);
    }
    return clamp_to(column, mapwidth);
}

int MapGetYOffset(int x, int y) {
    if (!has_geometry()) return 0;
    int64_t row;
    if (!staggered()) {
        row = y / mapblockgapy;
    } else if (!has_click_mask()) {
        row = covering_cell(x, y).row;
    } else {
        const int64_t sx = int64_t(x) + mapblockstaggerx, sy = int64_t(y) + mapblockstaggery;
        row = 2 * (sy / mapblockgapy) + MEClickmask(int(sx), int(sy), 1);
    }
    return clamp_to(row, mapheight);
}

BLOCKREC *MapGetBlockInPixels(int x, int y) {
    if (!inside_in_pixels(x, y)) return nullptr;
    return resolve_cell(*cell_at(MapGetXOffset(x, y), MapGetYOffset(x, y)));
}

void MapSetBlockInPixels(int x, int y, int value) {
    if (inside_in_pixels(x, y)) set_cell(cell_at(MapGetXOffset(x, y), MapGetYOffset(x, y)), value);
}

BLOCKREC *MapGetBlock(int column, int row) {
    return has_cell(column, row) ? resolve_cell(*cell_at(column, row)) : nullptr;
}

void MapSetBlock(int column, int row, int value) {
    if (has_cell(column, row))
        set_cell(cell_at(column, row), value);
    else
        explain("MapSetBlock: no cell (%d, %d) in a loaded map's current layer", column, row);
}

int MapChangeLayer(int layer) {
    if (layer < 0 || layer >= MAP_LAYERS || !mapmappt[layer])
        return explain("MapChangeLayer: the map has no layer %d", layer);
    mappt = mapmappt[layer];
    maparraypt = mapmaparraypt[layer];
    return layer;
}

int MapGenerateYLookup(void) {
    // Every table is made before any is replaced, so that running out of
    // memory leaves the old ones.
    short **made[MAP_LAYERS] = {};
    for (int i = 0; i < MAP_LAYERS; ++i) {
        if (!mapmappt[i]) continue;
        made[i] = allocate<short *>(size_t(std::max<short>(mapheight, 0)));
        if (!made[i]) {
            for (auto &rows : made) release(rows);
            return explain("MapGenerateYLookup: no memory for the row table of layer %d", i);
        }
        for (int r = 0; r < mapheight; ++r) made[i][r] = mapmappt[i] + size_t(r) * mapwidth;
    }
    for (int i = 0; i < MAP_LAYERS; ++i) {
        std::free(mapmaparraypt[i]);
        mapmaparraypt[i] = made[i];
    }
    const int current = current_layer();
    maparraypt = current >= 0 ? mapmaparraypt[current] : nullptr;
    return 0;
}

int MapGetBlockID(int value, int userfield) {
    if (userfield < 1 || userfield > 7)
        return explain("MapGetBlockID: user field %d, only 1 to 7 exist", userfield);
    if (!mapblockstrpt) return -1;
    for (int i = 0; i < state.extents.blocks; ++i) {
        const BLOCKREC &b = mapblockstrpt[i];
        bool equal;
        switch (userfield) {
            case 1:
                equal = b.user1 == value;
                break;
            case 2:
                equal = b.user2 == value;
                break;
            case 3:
                equal = b.user3 == value;
                break;
            case 4:
                equal = b.user4 == value;
                break;
            case 5:
                equal = b.user5 == value;
                break;
            case 6:
                equal = b.user6 == value;
                break;
            case 7:
                equal = b.user7 == value;
                break;
            default:
                return -1;
        }
        if (equal) return i;
    }
    return -1;
}
