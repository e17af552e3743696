// The graphics' colour rules for the reader's other parts: the atlas and
// the click mask read pixels through them.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmp.h"

namespace fmp::rgba {

// Writes `count` pixels of graphic `graphic` (which the map has), from
// pixel `first` counted row by row, to `out` as RGBA, by the rules of
// fmp_get_graphic_rgba.  The pixels must lie within the graphic.
void convert_pixels(const fmp_map &map, int graphic, size_t first, size_t count, uint8_t *out);

}  // namespace fmp::rgba
