// Drawing windows of the current layer: backgrounds, see-through
// backgrounds, foregrounds and rows of stacked blocks.
#include "blockcopy.h"
#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

// Calls copy(destination pixel, span, line of the span's graphic) for each
// span on each destination line from `top` to `bottom` - 1.
template <class CopyLine>
inline void for_each_span_line(BITMAP *dest, const Span *spans, int n, int top, int bottom, int y,
                               int bpp, CopyLine copy) {
    for (int dy = top; dy < bottom; ++dy) {
        unsigned char *line = dest->line[dy];
        for (int i = 0; i < n; ++i) copy(line + size_t(spans[i].left) * bpp, spans[i], dy - y);
    }
}

}  // namespace

void tilemap::copy_opaque_spans(BITMAP *dest, const Span *spans, int n, int top, int bottom, int y,
                                int bpp) {
    for_each_span_line(dest, spans, n, top, bottom, y, bpp,
                       [bpp](unsigned char *to, const Span &s, int line) {
                           opaque_row(to, s.gfx->line[line] + size_t(s.sx) * bpp, s.w * bpp);
                       });
}

void tilemap::copy_spans(BITMAP *dest, const Span *spans, int n, int top, int bottom, int y,
                         int bpp) {
    for_each_span_line(dest, spans, n, top, bottom, y, bpp,
                       [bpp](unsigned char *to, const Span &s, int line) {
                           copy_line(to, s.gfx, line, s.sx, s.w, bpp, s.how);
                       });
}

namespace {

void copy_block(BITMAP *gfx, BITMAP *dest, int x, int y, Copy how) {
    if (how == Copy::kOpaque)
        blit(gfx, dest, 0, 0, x, y, mapblockwidth, mapblockheight);
    else
        masked_blit(gfx, dest, 0, 0, x, y, mapblockwidth, mapblockheight);
}

BITMAP *foreground(const BLOCKREC *b, int select) {
    return select == 0 ? b->fg.bitmap : select == 1 ? b->fg2.bitmap : b->fg3.bitmap;
}

// Draws the graphic that `pick` chooses for each visible cell (null: none),
// copied as `how` says, a row of cells at a time.
template <class Pick>
void draw_layer(const Window &win, int scrollx, int scrolly, Pick pick) {
    RowOfBlocks row;
    auto fallback = [&](BITMAP *gfx, int x, int y, Copy how) {
        copy_block(gfx, win.dest, x, y, how);
    };
    for_each_visible_cell(win, scrollx, scrolly, [&](short cell, int, int, int x, int y) {
        Copy how;
        if (BITMAP *gfx = pick(resolve_cell(cell), how))
            row.add(gfx, win.dest, x, y, how, fallback);
    });
    row.flush(win.dest, fallback);
}

// The background graphic of a cell.  Graphic 0 is left undrawn wherever the
// copy is masked: it is the map's empty block.
BITMAP *background(const BLOCKREC *b, Copy how) {
    BITMAP *gfx = b->bg.bitmap;
    return how == Copy::kMasked && gfx == abmTiles[0] ? nullptr : gfx;
}

}  // namespace

void MapDrawBG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth) {
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    const ClipToWindow clip(win);
    const Copy how = staggered() ? Copy::kMasked : Copy::kOpaque;
    draw_layer(win, scrollx, scrolly, [&](const BLOCKREC *b, Copy &copy) {
        copy = how;
        return background(b, how);
    });
}

void MapDrawBGT(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw,
                int desth) {
    if (staggered()) return MapDrawBG(dest, scrollx, scrolly, destx, desty, destw, desth);
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    const ClipToWindow clip(win);
    draw_layer(win, scrollx, scrolly, [&](const BLOCKREC *b, Copy &copy) {
        copy = b->see_through ? Copy::kMasked : Copy::kOpaque;
        return background(b, copy);
    });
}

void MapDrawFG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
               int fgselect) {
    const Window win{dest, destx, desty, destw, desth};
    if (!can_draw(win, scrollx, scrolly)) return;
    const ClipToWindow clip(win);
    draw_layer(win, scrollx, scrolly, [&](const BLOCKREC *b, Copy &copy) {
        copy = Copy::kMasked;
        return foreground(b, fgselect);
    });
}
