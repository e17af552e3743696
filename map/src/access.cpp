// Finding and changing the block at a cell or a map pixel, the current
// layer, row tables and the search by user value.
#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

bool names_a_graphic(int g) {
    return abmTiles && g >= 0 && g < mapnumblockgfx;
}

bool has_click_mask() {
    return mapclickmask != 0 && names_a_graphic(mapclickmask);
}

// Without gaps there is no pixel-to-cell arithmetic: nothing is loaded.
bool has_geometry() {
    return grid().has_cells();
}

// Whether pixel (px, py) of the click mask graphic shows the mask colour of
// the graphics' depth (getpixel gives -1, no colour, outside it).
bool mask_pixel_is_clear(int px, int py) {
    const int transparent = mapdepth == 8 ? 0 : makecol_depth(mapdepth, 255, 0, 255);
    return getpixel(abmTiles[mapclickmask], px, py) == transparent;
}

// The cell of map pixel (x, y), kept within the map.
fmp::geometry::Cell cell_in_pixels(int x, int y) {
    const auto is_clear = [](int px, int py) { return mask_pixel_is_clear(px, py); };
    return fmp::geometry::cell_at_pixel(grid(), x, y, has_click_mask() ? &is_clear : nullptr);
}

short *cell_at(int column, int row) {
    return maparraypt ? &maparraypt[row][column] : &mappt[column + size_t(row) * mapwidth];
}

// Whether cell (column, row) of the current layer of a loaded map exists.
bool has_cell(int column, int row) {
    return map_loaded() && mappt && column >= 0 && row >= 0 && column < mapwidth && row < mapheight;
}

bool inside_in_pixels(int x, int y) {
    return map_loaded() && mappt && fmp::geometry::finds_a_cell(grid(), x, y);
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
    if (!has_click_mask() || !grid().has_pitch()) return 0;
    const fmp::geometry::Step step =
        fmp::geometry::click_mask_step(grid(), x, y, mask_pixel_is_clear);
    return axis == 0 ? step.column : axis == 1 ? step.row : 0;
}

int MapGetXOffset(int x, int y) {
    return has_geometry() ? int(cell_in_pixels(x, y).column) : 0;
}

int MapGetYOffset(int x, int y) {
    return has_geometry() ? int(cell_in_pixels(x, y).row) : 0;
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
