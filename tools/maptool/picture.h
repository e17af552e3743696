// Pictures in and out: loading a picture at the current colour depth and
// writing a bitmap as PNG or BMP.
#pragma once

#include <allegro.h>

#include <memory>
#include <string>

#include "render_options.h"

namespace maptool {

struct BitmapDeleter {
    void operator()(BITMAP *bmp) const {
        if (bmp) destroy_bitmap(bmp);
    }
};
using BitmapPtr = std::unique_ptr<BITMAP, BitmapDeleter>;

// A memory bitmap of the current colour depth, or a Failure.
BitmapPtr make_bitmap(int w, int h, const std::string &what);

// The picture file `path` (any format load_bitmap reads) at the current
// colour depth; at 8 bits its colours are matched to the current palette.
// A Failure when it cannot be read.
BitmapPtr load_picture(const std::string &path);

// Writes `bmp` in `format`; `palette` gives the colours of an 8-bit bitmap.
// A Failure when the file cannot be written.
void save_picture(const std::string &path, PictureFormat format, BITMAP *bmp, const RGB *palette);

}  // namespace maptool
