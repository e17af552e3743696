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

// The sample narrowed to its first three columns, with one animation of
// every type and 8-bit graphics beside its own (an "AGFX" chunk after the
// layers): its chunks mixed with the whole sample's make layers of another
// size than the header's, and an 8-bit screen takes the 8-bit graphics.
fmp::Map narrowed_sample(const Shape &shape);

// The map's animations replaced by one of every type, from "none" to a
// finished one-shot; cells -1 to -3 show the last three.
void animate_every_way(fmp::Map &map);

}  // namespace fuzz
