// The maps' sources (level.txt, showcase.txt): a legend in comment lines
// naming the graphics of each block, then rows of blocks, one character a
// block, in layers; and the FMP maps made of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fmpwriter.h"

namespace assets {

struct LegendEntry {
    char symbol = '?';
    std::vector<int> frames;       // background graphics: one, or an animation's frames
    int ticks = 0;                 // an animation's ticks a frame
    std::vector<int> foregrounds;  // fg, fg2, fg3 in order; fewer when unused
    bool solid = false;
    bool see_through = false;
};

struct Size {
    int columns, rows;
};

struct Level {
    std::vector<LegendEntry> legend;  // block i is legend[i]
    Size size = {0, 0};
    std::vector<std::vector<int>> layers;  // legend indices, row by row
};

// Reads and checks the map source at `path`: a Failure "FILE:LINE: what is
// wrong" for anything malformed.  Every layer has exactly `size` rows and
// columns when given; otherwise as many as layer 0 has, and as many blocks
// a row as its first row.
Level read_level(const std::string &path, std::optional<Size> size);

// The FMP map of a level, with 24-bit block graphics.  Legend entries become
// block records in order; an animated entry's record shows its first frame,
// and each frame gets a record of its own after them, which the entry's
// animation steps through.  Its cells refer to the animation.
fmp::Bytes build_map(const Level &level);

}  // namespace assets
