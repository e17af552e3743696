// Pixel art as text (tavrin.txt, ice_cube.txt): colours first ('c' R G B
// [-- text]), then rows of pixels, one character a pixel.  Pictures of
// several frames start each frame with "frame N".
#pragma once

#include <string>

#include "picture.h"

namespace assets {

// Reads and checks the pixel art at `path`: `frames` frames of frame_w x
// frame_h pixels, of which one may go without its "frame 0" line, laid side
// by side.  A Failure "FILE:LINE: what is wrong" for anything malformed.
Picture read_pixel_art(const std::string &path, int frame_w, int frame_h, int frames);

}  // namespace assets
