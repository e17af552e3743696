// The picture that repeats behind the showcase's see-through blocks.
#pragma once

#include "picture.h"

namespace assets {

// A 384 x 256 picture of a distant landscape that repeats side by side and
// top to bottom: a sky that pales toward the horizon, a sun, a range of
// mountains and hills in front of it.  Every outline is a sum of waves that
// fit the width a whole number of times, so that the right edge meets the
// left one.
Picture paint_parallax();

}  // namespace assets
