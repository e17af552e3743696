// The map palette on 8-bit screens, and refilling block bitmaps.
#include "internal.h"

void MapSetPal8(void) {
    if (tilemap::map_loaded() && screen && bitmap_color_depth(screen) == 8 && mapdepth == 8)
        set_palette(mapcmap6bit);
}

void MapCorrectColours(void) {}

// fill_bitmap moves src past each graphic it reads, so the slots must follow the order of the
// pixels at mapblockgfxpt; the null slot ends the walk.
void MapRestore(void) {
    if (mapgfxinbitmaps != 1 || !abmTiles || !mapblockgfxpt) return;
    const unsigned char *src = mapblockgfxpt;
    for (BITMAP **slot = abmTiles; *slot; ++slot) {
        acquire_bitmap(*slot);
        tilemap::fill_bitmap(*slot, src);
        release_bitmap(*slot);
    }
}
