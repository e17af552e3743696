// Drawing one window row with blocks stacked upward.
#include <algorithm>

#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

// A graphic of block record b at (x, y), whole or one half by b's flags.
void draw_slot(BITMAP *gfx, const BLOCKREC *b, BITMAP *dest, int x, int y) {
    if (!gfx) return;
    int from = 0, width = mapblockwidth;
    if (b->left_half != b->right_half) {
        width = mapblockwidth / 2;
        if (b->right_half) from = width;
    }
    masked_blit(gfx, dest, from, 0, x, y, width, mapblockheight);
}

// The cell's foregrounds, then the records that stack_next chains above
// them, one block height a slot; slots above the window are not visited.
void draw_stack(const BLOCKREC *b, BITMAP *dest, int x, int y, int window_top) {
    const BLOCKREC *const last = mapblockstrpt + state.extents.blocks - 1;
    int64_t top = y;
    auto slot = [&](BITMAP *gfx) {
        if (top + mapblockheight > window_top) draw_slot(gfx, b, dest, x, int(top));
        top -= mapblockheight;
    };
    slot(b->fg.bitmap);
    slot(b->fg2.bitmap);
    slot(b->fg3.bitmap);
    while (b->stack_next && b < last && top + mapblockheight > window_top) {
        ++b;
        slot(b->bg.bitmap);
        slot(b->fg.bitmap);
        slot(b->fg2.bitmap);
        slot(b->fg3.bitmap);
    }
}

}  // namespace

void MapDrawRow(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
                int row, void (*cellcallback)(int, int, int, int)) {
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly) || row < 0 || !sane(row)) return;
    const fmp::geometry::Grid g = grid();
    if (row >= fmp::geometry::window_rows(g, scrolly)) return;

    const ClipToWindow clip(win);
    const fmp::geometry::Window view{destx, desty, destw, desth, scrollx, scrolly};
    const int map_row = fmp::geometry::first_map_row(g, scrolly) + row;
    const int first = fmp::geometry::first_column(g, scrollx);
    const fmp::geometry::Point at = fmp::geometry::window_position(g, view, first, map_row);
    auto draw_cell = [&](short cell, int column, int cell_row, int cell_x, int cell_y) {
        if (cellcallback) cellcallback(column, cell_row, cell_x, cell_y);
        draw_stack(resolve_cell(cell), dest, cell_x, cell_y, desty);
    };
    fmp::geometry::visit_run(g, map_row, first, int(at.x), int(at.y), destx + destw,
                             [&](const fmp::geometry::Run &run) { visit_cells(run, draw_cell); });
}

int MapRowsInWindow(int scrolly) {
    if (!layer_has_cells() || !sane(scrolly)) return 0;
    return std::max(0, fmp::geometry::window_rows(grid(), scrolly));
}
