// Drawing windows of the current layer: backgrounds, see-through
// backgrounds, foregrounds and rows of stacked blocks.
#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

enum class Copy { kOpaque, kMasked };

// Copies one whole block from the graphic's top-left corner; the masked form skips pixels of the
// mask colour.
void copy_block(BITMAP *gfx, BITMAP *dest, int x, int y, Copy how) {
    if (how == Copy::kOpaque)
        blit(gfx, dest, 0, 0, x, y, mapblockwidth, mapblockheight);
    else
        masked_blit(gfx, dest, 0, 0, x, y, mapblockwidth, mapblockheight);
}

// Background of one cell.  Graphic 0 is left undrawn wherever the copy is
// masked: it is the map's empty block.
void draw_background(const BLOCKREC *b, BITMAP *dest, int x, int y, Copy how) {
    BITMAP *gfx = b->bg.bitmap;
    // The null test comes first, so abmTiles is not read for a block without a background.
    // Comparing pointers finds graphic 0 because block records point at the bitmaps of abmTiles.
    if (!gfx || (how == Copy::kMasked && gfx == abmTiles[0])) return;
    copy_block(gfx, dest, x, y, how);
}

// Any select other than 0 or 1, negative ones included, gives fg3; the result may be null.
BITMAP *foreground(const BLOCKREC *b, int select) {
    return select == 0 ? b->fg.bitmap : select == 1 ? b->fg2.bitmap : b->fg3.bitmap;
}

template <class DrawCell>
void draw_layer(const Window &win, int scrollx, int scrolly, DrawCell draw_cell) {
    // Cells are resolved as they are drawn, so an animation cell shows its current block.
    for_each_visible_cell(win, scrollx, scrolly, [&](short cell, int, int, int x, int y) {
        draw_cell(resolve_cell(cell), x, y);
    });
}

}  // namespace

void MapDrawBG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth) {
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    // Must stay a named object: a temporary would end with this statement, before any cell is
    // drawn.
    const ClipToWindow clip(win);
    // Staggered blocks can overlap ones already drawn, which an opaque copy would overwrite.
    const Copy how = staggered() ? Copy::kMasked : Copy::kOpaque;
    draw_layer(win, scrollx, scrolly,
               [&](const BLOCKREC *b, int x, int y) { draw_background(b, dest, x, y, how); });
}

void MapDrawBGT(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw,
                int desth) {
    if (staggered()) return MapDrawBG(dest, scrollx, scrolly, destx, desty, destw, desth);
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    const ClipToWindow clip(win);
    draw_layer(win, scrollx, scrolly, [&](const BLOCKREC *b, int x, int y) {
        // Chosen cell by cell: graphic 0 draws nothing in a see_through cell but is copied whole
        // in any other.
        draw_background(b, dest, x, y, b->see_through ? Copy::kMasked : Copy::kOpaque);
    });
}

void MapDrawFG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
               int fgselect) {
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    const ClipToWindow clip(win);
    draw_layer(win, scrollx, scrolly, [&](const BLOCKREC *b, int x, int y) {
        if (BITMAP *gfx = foreground(b, fgselect)) copy_block(gfx, dest, x, y, Copy::kMasked);
    });
}
