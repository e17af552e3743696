// The window convention shared by the drawing calls: a rectangle of a
// destination bitmap showing the current layer from a scroll position.
#pragma once

#include <algorithm>

#include "geometry.h"
#include "internal.h"

namespace tilemap {

struct Window {
    BITMAP *dest;
    int x, y, w, h;
};

// The loaded map's geometry, from the globals.
inline fmp::geometry::Grid grid() {
    return {mapwidth,     mapheight,    mapblockwidth,    mapblockheight,
            mapblockgapx, mapblockgapy, mapblockstaggerx, mapblockstaggery};
}

inline bool staggered() {
    return grid().staggered();
}

using fmp::geometry::sane;

// Whether a map is loaded with a current layer whose cells have a pitch:
// what every walk of a window over the layer needs.
inline bool layer_has_cells() {
    return map_loaded() && mappt && grid().has_pitch();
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
    return mapgfxinbitmaps != 0 && layer_has_cells() && window_shows(win, scrollx, scrolly) &&
           bitmap_color_depth(win.dest) == mapdepth;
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

// Calls visit(cell, column, row, x, y) for the cells of `run`, which lies
// in the current layer.
template <class Visit>
inline void visit_cells(const fmp::geometry::Run &run, Visit &visit) {
    const int gx = mapblockgapx;
    const short *cells = mappt + size_t(run.row) * mapwidth + run.column;
    for (int j = 0; j < run.count; ++j)
        visit(cells[j], run.column + j, run.row, run.x + j * gx, run.y);
}

// Visits every cell of the layer that the window shows, in drawing order
// (see fmp::geometry::for_each_visible_run).
template <class Visit>
void for_each_visible_cell(const Window &win, int scrollx, int scrolly, Visit visit) {
    const fmp::geometry::Window view{win.x, win.y, win.w, win.h, scrollx, scrolly};
    fmp::geometry::for_each_visible_run(
        grid(), view, [&](const fmp::geometry::Run &run) { visit_cells(run, visit); });
}

}  // namespace tilemap
