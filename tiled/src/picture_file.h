// Tileset pictures in each format Tiled's level designers use: PNG through
// libpng (png_file.h), JPEG, GIF (its first frame), BMP and TGA through
// stb_image.  The format is told by the file's bytes, never by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "png_file.h"

namespace fmp::tiled {

// The formats read, for the messages that list them.
inline constexpr const char *kPictureFormats = "PNG, JPEG, GIF, BMP or TGA";

// The picture file `path` as RGBA (a picture without alpha is opaque).
// Throws an Error naming the file when it does not open, is no picture of
// a format read, is cut short, is larger than check_picture_size allows
// or cannot be decoded.
Rgba read_picture(const std::string &path);

// A JPEG, GIF, BMP or TGA picture's bytes as RGBA, `name` naming it in
// errors, as read_picture reads those formats.  A caller that wants only
// smaller pictures (the fuzz target, quick on every input) lowers
// `max_pixels` below the limit that always holds.
Rgba decode_picture(std::span<const std::uint8_t> bytes, const std::string &name,
                    std::size_t max_pixels = kMaxPicturePixels);

}  // namespace fmp::tiled
