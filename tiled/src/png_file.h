// PNG pictures as 8-bit RGBA in memory, read and written through libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fmp::tiled {

// A picture: `width` x `height` pixels, row by row, 4 bytes each (red,
// green, blue, alpha).
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t *at(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t *at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

// A blank picture (every pixel 0, 0, 0, 0) of the given size.
Rgba blank_rgba(int width, int height);

// The largest picture read or written, in any format: a side of 32768
// pixels (Qt and libpng both read it) and 256 M pixels in all keep every
// byte count well inside size_t and the decoders' own limits, and keep a
// forged header from making a decoder allocate gigabytes.
constexpr int kMaxPictureSide = 32768;
constexpr std::size_t kMaxPicturePixels = std::size_t(1) << 28;

// Throws an Error naming `path` when a picture of `width` x `height`
// pixels is empty or larger than the limit above; called before anything
// of that size is allocated.
void check_picture_size(const std::string &path, unsigned long width, unsigned long height);

// The PNG file `path` in any of PNG's colour types and depths, as RGBA (a
// picture without alpha is opaque).  Throws an Error naming the file and
// what is wrong.
Rgba read_png(const std::string &path);

// Writes `picture` as a PNG file with alpha.  Throws an Error when it cannot.
void write_png(const std::string &path, const Rgba &picture);

}  // namespace fmp::tiled
