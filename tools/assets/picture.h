// A picture as make_assets paints and reads it: 24-bit colours, row by row.
#pragma once

#include <cstddef>
#include <vector>

#include "fmpwriter.h"

namespace assets {

using fmp::Rgb;

// Allegro's mask colour: transparent in foreground graphics, see-through
// backgrounds and sprite pictures.
constexpr Rgb kMask = {255, 0, 255};

struct Picture {
    int width, height;
    std::vector<Rgb> pixels;  // row by row

    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb &at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb &at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void set(int x, int y, Rgb c) {
        if (contains(x, y)) at(x, y) = c;
    }
    void fill_rect(int x0, int y0, int x1, int y1, Rgb c) {  // corners included
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void fill_disc(double cx, double cy, double r, Rgb c) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) at(x, y) = c;
    }
    Picture crop(int x0, int y0, int w, int h) const {
        Picture out(w, h, kMask);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.at(x, y) = at(x0 + x, y0 + y);
        return out;
    }
};

}  // namespace assets
