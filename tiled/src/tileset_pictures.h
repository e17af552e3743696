// A tileset's picture cut into its tiles, as Tiled cuts it.
#pragma once

#include <vector>

#include "model.h"
#include "png_file.h"

namespace fmp::tiled {

// Tiles left to right, top to bottom: `margin` pixels in from the top-left
// corner, `spacing` pixels apart, as many as fit whole.  Pixels of the
// `trans` colour become transparent.
std::vector<Rgba> cut_tiles(const Tileset &tileset, const Rgba &picture);

// The `w` x `h` pixels of `picture` from (`x0`, `y0`), which lie inside it.
Rgba tile_at(const Rgba &picture, int x0, int y0, int w, int h);

// Pixels of colour `c` made transparent.
void clear_colour(Rgba &tile, const Colour &c);

// The tileset's picture (any format read_picture reads), cut; an Error
// naming the tileset when it has none, it cannot be read or it holds no
// tile.
std::vector<Rgba> load_tiles(const Tileset &tileset);

}  // namespace fmp::tiled
