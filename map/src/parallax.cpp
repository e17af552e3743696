// A repeating picture behind see-through blocks, scrolling at half speed.
#include "internal.h"
#include "window.h"

using namespace tilemap;

namespace {

// The picture position, 0 to size - 1, of the cell at the window's edge:
// the picture moves one pixel for every two the map scrolls.
int picture_offset(int scroll, int phase, int size) {
    const int offset = (scroll - phase) % size - scroll / 2 % size;
    return offset < 0 ? offset + size : offset;
}

}  // namespace

BITMAP *MapMakeParallaxBitmap(BITMAP *source, int invideo) {
    auto refuse = [](const char *why) {
        explain("MapMakeParallaxBitmap: %s", why);
        return nullptr;
    };
    if (!map_loaded() || !mappt) return refuse("no map with a current layer is loaded");
    if (!source) return refuse("no source picture (a null pointer)");
    if (invideo != 0 && invideo != 1) return refuse("invideo is neither 0 nor 1");
    const int bw = mapblockwidth, bh = mapblockheight, pw = source->w, ph = source->h;
    if (pw < bw || ph < bh) return refuse("the picture is smaller than one block");
    // Without a graphics mode there is no video memory to ask for.
    if (invideo == 1 && !gfx_driver) return refuse("no graphics mode for video memory");
    BITMAP *bmp = invideo ? create_video_bitmap(pw + bw, ph + bh) : create_bitmap(pw + bw, ph + bh);
    if (!bmp) return refuse("no memory for the bitmap");
    blit(source, bmp, 0, 0, 0, 0, pw, ph);
    blit(source, bmp, 0, 0, 0, ph, pw, bh);
    blit(bmp, bmp, 0, 0, pw, 0, bw, ph + bh);
    return bmp;
}

void MapDrawParallax(BITMAP *dest, BITMAP *parallax, int scrollx, int scrolly, int destx, int desty,
                     int destw, int desth) {
    if (staggered() || !parallax || !map_loaded() || !mappt) return;
    const int bw = mapblockwidth, bh = mapblockheight;
    const int pw = parallax->w - bw, ph = parallax->h - bh;
    const Window win{dest, destx, desty, destw, desth};
    if (pw < bw || ph < bh || !window_shows(win, scrollx, scrolly) ||
        bitmap_color_depth(dest) != mapdepth)
        return;

    const ClipToWindow clip(win);
    // The picture repeats cell by cell on a plain grid of blocks, whatever
    // the map's gaps.
    const fmp::geometry::Grid blocks{mapwidth, mapheight, bw, bh, bw, bh, 0, 0};
    const int c0 = fmp::geometry::first_column(blocks, scrollx);
    const int r0 = fmp::geometry::first_map_row(blocks, scrolly);
    const int tx0 = picture_offset(scrollx, scrollx % bw, pw);
    const int ty0 = picture_offset(scrolly, scrolly % bh, ph);
    const fmp::geometry::Window view{destx, desty, destw, desth, scrollx, scrolly};
    fmp::geometry::for_each_visible_run(blocks, view, [&](const fmp::geometry::Run &run) {
        // Picture corners of the run's first cell, one piece per cell from there.
        int tx = int((tx0 + int64_t(run.column - c0) * bw) % pw);
        const int ty = int((ty0 + int64_t(run.row - r0) * bh) % ph);
        const short *cells = mappt + size_t(run.row) * mapwidth + run.column;
        for (int j = 0; j < run.count; ++j) {
            if (resolve_cell(cells[j])->see_through)
                blit(parallax, dest, tx, ty, run.x + j * bw, run.y, bw, bh);
            if ((tx += bw) >= pw) tx -= pw;
        }
    });
}
