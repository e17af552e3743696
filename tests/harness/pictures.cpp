/*
 * Creates filled bitmaps, reads bitmaps back into plain pixel arrays and compares them with
 * expected pictures, and sets and reads clip state around drawing calls. Matches checks sizes
 * first, then takes the pixels through PictureOf and words the failure, with a drawing when the
 * caller gave a legend. Pixels are compared as raw values at the bitmap's own depth, so expected
 * values must be made for that depth.
 */
#include "harness/pictures.h"

#include <sstream>
#include <string>

namespace harness {

Bitmap FilledBitmap(int depth, int w, int h, int r, int g, int b) {
    if (depth == 0) depth = get_color_depth();
    Bitmap bmp(create_bitmap_ex(depth, w, h));
    // The colour is made for the bitmap's depth, which can differ from the current one.
    if (bmp) clear_to_color(bmp.get(), makecol_depth(depth, r, g, b));
    return bmp;
}

Picture PictureOf(BITMAP *bmp) {
    Picture p{bmp->w, bmp->h, {}};
    p.px.reserve(std::size_t(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) p.px.push_back(getpixel(bmp, x, y));
    return p;
}

namespace {

// Both pictures side by side, a letter a pixel.
std::string Drawing(const Picture &want, const Picture &got, const Legend &legend) {
    // Values missing from the legend become '?', so a stray colour still shows.
    auto letter = [&](int v) {
        const auto it = legend.find(v);
        return it == legend.end() ? '?' : it->second;
    };
    std::string out = "want | got\n";
    // The height of `want` serves for both pictures, so they must be of equal size; Matches has
    // checked that before it calls.
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.w; ++x) out += letter(want.at(x, y));
        out += " | ";
        for (int x = 0; x < got.w; ++x) out += letter(got.at(x, y));
        out += "\n";
    }
    return out;
}

}  // namespace

::testing::AssertionResult Matches(BITMAP *bmp, const Picture &want, const Legend &legend) {
    // Picture::at does no range check, so a hand-built picture with too few pixels has to be
    // caught before the comparison.
    if (want.px.size() != std::size_t(want.w) * want.h)
        return ::testing::AssertionFailure() << "the expected picture has " << want.px.size()
                                             << " pixels, not " << want.w << " x " << want.h;
    if (bmp->w != want.w || bmp->h != want.h)
        return ::testing::AssertionFailure() << "the bitmap is " << bmp->w << " x " << bmp->h
                                             << ", not " << want.w << " x " << want.h;
    const Picture got = PictureOf(bmp);
    int bad = 0;
    std::ostringstream first;
    for (int y = 0; y < want.h; ++y)
        for (int x = 0; x < want.w; ++x) {
            if (got.at(x, y) == want.at(x, y)) continue;
            // Each mismatch is counted, but only the first four are listed, which keeps the
            // message short when a whole picture is off.
            if (bad++ < 4)
                first << " (" << x << "," << y << ") got 0x" << std::hex << got.at(x, y)
                      << " want 0x" << want.at(x, y) << std::dec << ";";
        }
    if (bad == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << bad << " pixels differ:" << first.str();
    if (!legend.empty()) failure << "\n" << Drawing(want, got, legend);
    return failure;
}

std::ostream &operator<<(std::ostream &os, const Clip &c) {
    return os << "(" << c.cl << ", " << c.ct << ") to (" << c.cr << ", " << c.cb << ") "
              << (c.on ? "on" : "off");
}

Clip ClipOf(BITMAP *b) {
    return {b->cl, b->ct, b->cr, b->cb, get_clip_state(b)};
}

void PrintTo(const CallerClip &c, std::ostream *os) {
    *os << c.name;
}

void SetClip(BITMAP *b, const CallerClip &c) {
    // set_clip_rect takes inclusive corners while Allegro stores exclusive ones: 5, 4, 40, 30
    // reads back through ClipOf as cr = 41 and cb = 31 on a bitmap large enough to hold it.
    set_clip_rect(b, c.x1, c.y1, c.x2, c.y2);
    set_clip_state(b, c.on);
}

// Corners are inclusive, hence w - 1 and h - 1. The first rectangle needs a destination of at
// least 41 x 31 to stay unclamped.
std::vector<CallerClip> CallerClips(int w, int h) {
    return {{"RectangleOn", 5, 4, 40, 30, true},
            {"WholeBitmapOff", 0, 0, w - 1, h - 1, false},
            {"RectangleOff", 2, 3, 10, 11, false},
            {"OnePixelAtOriginOn", 0, 0, 0, 0, true},
            {"OnePixelAtOriginOff", 0, 0, 0, 0, false}};
}

std::ostream &operator<<(std::ostream &os, const View &v) {
    return os << "scroll (" << v.scrollx << ", " << v.scrolly << "), window (" << v.x << ", " << v.y
              << ") " << v.w << " x " << v.h;
}

}  // namespace harness
