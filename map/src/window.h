// The window convention shared by the drawing calls: a rectangle of a
// destination bitmap showing the current layer from a scroll position.
#pragma once

#include <algorithm>

#include "internal.h"

namespace tilemap {

struct Window {
    BITMAP *dest;
    int x, y, w, h;
};

inline bool staggered() {
    return mapblockstaggerx != 0 || mapblockstaggery != 0;
}

// Positions beyond this many pixels are nonsense for a bitmap; refusing them
// keeps every position the drawing works out inside an int.
constexpr int kFarthest = 1 << 29;

inline bool sane(int v) {
    return v > -kFarthest && v < kFarthest;
}

// Whether the window shows some of its destination, with every position
// within reach.
inline bool window_shows(const Window &win, int scrollx, int scrolly) {
    return win.dest && sane(win.x) && sane(win.y) && sane(win.w) && sane(win.h) && sane(scrollx) &&
           sane(scrolly) && win.w > 0 && win.h > 0 && win.x < win.dest->w && win.y < win.dest->h &&
           win.x + win.w > 0 && win.y + win.h > 0;
}

// Whether the block graphics can be drawn into the window: a map is loaded
// and has a current layer, and the destination has the graphics' depth
// (masked copies need it).
inline bool can_draw(const Window &win, int scrollx, int scrolly) {
    return mapgfxinbitmaps != 0 && map_loaded() && mappt && mapblockgapx > 0 && mapblockgapy > 0 &&
           window_shows(win, scrollx, scrolly) && bitmap_color_depth(win.dest) == mapdepth;
}

// Makes the window the destination's clip rectangle for its lifetime, then
// puts the caller's rectangle and clipping state back exactly.
class ClipToWindow {
  public:
    explicit ClipToWindow(const Window &win)
        : dest_(win.dest),
          cl_(dest_->cl),
          ct_(dest_->ct),
          cr_(dest_->cr),
          cb_(dest_->cb),
          on_(get_clip_state(dest_)) {
        set_clip_rect(dest_, win.x, win.y, win.x + win.w - 1, win.y + win.h - 1);
        set_clip_state(dest_, TRUE);
    }
    ~ClipToWindow() {
        set_clip_rect(dest_, cl_, ct_, cr_ - 1, cb_ - 1);
        set_clip_state(dest_, on_);
    }
    ClipToWindow(const ClipToWindow &) = delete;
    ClipToWindow &operator=(const ClipToWindow &) = delete;

  private:
    BITMAP *dest_;
    int cl_, ct_, cr_, cb_, on_;
};

// How many of start, start + step, ... lie before end.
inline int steps_before(int start, int end, int step) {
    return start < end ? (end - start + step - 1) / step : 0;
}

// Calls visit(cell, column, row, x, y) for the cells of map row `row` from
// column c0 on, the first at x0, one gap apart, while x stays left of
// `right`; cells outside the layer are passed over.
template <class Visit>
void visit_row(int row, int c0, int x0, int y, int right, Visit &visit) {
    if (row < 0 || row >= mapheight) return;
    const int first = std::max(0, -c0);
    const int last = std::min(steps_before(x0, right, mapblockgapx), mapwidth - c0);
    const short *cells = mappt + size_t(row) * mapwidth;
    for (int j = first; j < last; ++j) visit(cells[c0 + j], c0 + j, row, x0 + j * mapblockgapx, y);
}

// Visits every cell of the layer that the window shows, in drawing order:
// rows top to bottom, cells left to right, and on a staggered map each pass
// an even row, then the odd row below it.
template <class Visit>
void for_each_visible_cell(const Window &win, int scrollx, int scrolly, Visit visit) {
    const int gx = mapblockgapx, gy = mapblockgapy;
    const int right = win.x + win.w, bottom = win.y + win.h;
    if (!staggered()) {
        const int c0 = scrollx / gx, r0 = scrolly / gy;
        const int x0 = win.x - scrollx % gx, y0 = win.y - scrolly % gy;
        const int last = std::min(steps_before(y0, bottom, gy), mapheight - r0);
        for (int i = std::max(0, -r0); i < last; ++i)
            visit_row(r0 + i, c0, x0, y0 + i * gy, right, visit);
        return;
    }
    const int sx = scrollx - mapblockstaggerx, sy = scrolly - mapblockstaggery;
    const int c0 = sx / gx, p0 = sy / gy;
    const int x0 = win.x - sx % gx - gx, y0 = win.y - sy % gy - gy;
    const int last = std::min(steps_before(y0, bottom, gy), (mapheight + 1) / 2 - p0);
    for (int i = std::max(0, -p0); i < last; ++i) {
        const int y = y0 + i * gy, row = 2 * (p0 + i);
        visit_row(row, c0, x0, y, right, visit);
        visit_row(row + 1, c0, x0 + mapblockstaggerx, y + mapblockstaggery, right, visit);
    }
}

}  // namespace tilemap
