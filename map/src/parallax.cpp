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
    const int c0 = scrollx / bw, r0 = scrolly / bh, qx = scrollx % bw, qy = scrolly % bh;
    const int x0 = destx - qx, y0 = desty - qy;
    const int first_row = std::max(0, -r0), first_column = std::max(0, -c0);
    const int rows = std::min(steps_before(y0, desty + desth, bh), mapheight - r0);
    const int columns = std::min(steps_before(x0, destx + destw, bw), mapwidth - c0);
    // Picture corners of the first cells drawn, one piece per cell from there.
    const int tx0 = int((picture_offset(scrollx, qx, pw) + int64_t(first_column) * bw) % pw);
    int ty = int((picture_offset(scrolly, qy, ph) + int64_t(first_row) * bh) % ph);
    for (int i = first_row; i < rows; ++i) {
        const short *cells = mappt + size_t(r0 + i) * mapwidth;
        int tx = tx0;
        for (int j = first_column; j < columns; ++j) {
            if (resolve_cell(cells[c0 + j])->see_through)
                blit(parallax, dest, tx, ty, x0 + j * bw, y0 + i * bh, bw, bh);
            if ((tx += bw) >= pw) tx -= pw;
        }
        if ((ty += bh) >= ph) ty -= ph;
    }
}
