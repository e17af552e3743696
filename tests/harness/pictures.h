// Bitmaps as the drawing tests see them: owned bitmaps, whole pictures
// compared pixel for pixel, clip rectangles, and the window a drawing call
// covers.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include <allegro.h>

namespace harness {

struct BitmapDeleter {
    void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

// A memory bitmap of `depth` bits (0: the current colour depth) and w x h,
// filled with the colour (r, g, b) at that depth.  Null when there is no
// memory.
Bitmap FilledBitmap(int depth, int w, int h, int r, int g, int b);

// Every pixel of a bitmap, row after row, as a test expects it.
struct Picture {
    int w = 0, h = 0;
    std::vector<int> px;
    int &at(int x, int y) { return px[std::size_t(y) * w + x]; }
    int at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

// The pixels `bmp` holds now.
Picture PictureOf(BITMAP *bmp);

// A letter for each pixel value of interest, to draw a picture in a failure
// message; other values show as '?'.
using Legend = std::map<int, char>;

// Success when `bmp` has the size of `want` and holds it pixel for pixel.
// A failure tells how many pixels differ and where the first few are; with
// a legend it also draws both, the expected picture on the left.
::testing::AssertionResult Matches(BITMAP *bmp, const Picture &want, const Legend &legend = {});

// A bitmap's clip rectangle as Allegro keeps it (right and bottom edges
// exclusive) and whether clipping is on: what a drawing call must leave as
// it found it.
struct Clip {
    int cl, ct, cr, cb, on;
    bool operator==(const Clip &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Clip &c);
Clip ClipOf(BITMAP *b);

// A clip that a caller may have set before a drawing call: the rectangle
// (x1, y1) to (x2, y2) as set_clip_rect takes it, and whether clipping is on.
struct CallerClip {
    const char *name;
    int x1, y1, x2, y2;
    bool on;
};
void PrintTo(const CallerClip &c, std::ostream *os);  // its name
void SetClip(BITMAP *b, const CallerClip &c);

// The caller clips that a drawing test tries on a w x h destination: a
// rectangle with clipping on and off, the whole bitmap with clipping off,
// and 1 x 1 at the origin (which Allegro's older set_clip took for "off")
// on and off.  Names fit test names.
std::vector<CallerClip> CallerClips(int w, int h);

// A drawing call's scroll position (the map pixel shown at the window's
// top-left corner) and its window in the destination.
struct View {
    int scrollx, scrolly, x, y, w, h;
};
std::ostream &operator<<(std::ostream &os, const View &v);

}  // namespace harness
