// The small map that the fuzz targets start from, in every shape they need.
#pragma once

#include "fmpwriter.h"

namespace fuzz {

struct Shape {
    int map_type, depth, lsb;
    int stagger = 0, click_mask = 0, header_size = 38;
};

// 6 x 5 cells of 4 x 4 pixels: blocks with every kind of graphic and flag,
// animations of several types, layers 0, 1 and 7, a palette where the map
// needs one and a "NOVC" text.
fmp::Map sample(const Shape &shape);
constexpr int kSampleWidth = 6, kSampleHeight = 5;

}  // namespace fuzz
