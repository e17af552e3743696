/*
 * Cuts a tileset's single picture into tiles whose place in the returned vector is their local id.
 * load_tiles reads the picture and passes it to cut_tiles, which copies each rectangle with
 * tile_at and then applies the transparent colour, if there is one, with clear_colour.
 */
#include "tileset_pictures.h"

#include <algorithm>
#include <cstring>

#include "picture_file.h"

namespace fmp::tiled {

namespace {

// How many tiles of `size` fit along `length` pixels.
int tiles_along(int length, int size, int margin, int spacing) {
    // The last tile needs no spacing after it, so one spacing is added before dividing. Length
    // 101, size 32, margin 1 and spacing 2 give 102 / 34 = 3 tiles; length 100 gives 2. A margin
    // beyond the length gives 0.
    return std::max(0, (length - margin + spacing) / (size + spacing));
}

}  // namespace

// Nothing is clipped or checked here: the caller must make sure that the rectangle lies inside the
// picture.
Rgba tile_at(const Rgba &picture, int x0, int y0, int w, int h) {
    Rgba tile = blank_rgba(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(tile.at(0, y), picture.at(x0, y0 + y), std::size_t(w) * 4);
    return tile;
}

void clear_colour(Rgba &tile, const Colour &c) {
    for (std::size_t i = 0; i < tile.pixels.size(); i += 4) {
        std::uint8_t *p = &tile.pixels[i];
        // Only alpha changes, and only on an exact match of red, green and blue.
        if (p[0] == c.r && p[1] == c.g && p[2] == c.b) p[3] = 0;
    }
}

std::vector<Rgba> cut_tiles(const Tileset &t, const Rgba &picture) {
    const int columns = tiles_along(picture.width, t.tile_width, t.margin, t.spacing);
    const int rows = tiles_along(picture.height, t.tile_height, t.margin, t.spacing);
    std::vector<Rgba> tiles;
    // Rows go outside and columns inside, so a tile's id is row * columns + column: with 4
    // columns, row 1, column 2 is tile 6.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            tiles.push_back(tile_at(picture, t.margin + column * (t.tile_width + t.spacing),
                                    t.margin + row * (t.tile_height + t.spacing), t.tile_width,
                                    t.tile_height));
            if (t.trans) clear_colour(tiles.back(), *t.trans);
        }
    return tiles;
}

std::vector<Rgba> load_tiles(const Tileset &tileset) {
    const auto fail = [&](const std::string &problem) {
        return Error(FMP_TILED_ERR_CONTENT, message(tileset.file, tileset.what(), problem));
    };
    if (tileset.tile_images)
        throw fail(
            "its tiles have pictures of their own; only tilesets of one picture are imported");
    if (tileset.image.empty()) throw fail("it has no picture");
    Rgba picture;
    try {
        picture = read_picture(tileset.image);
    } catch (const Error &e) {
        // The picture's own failure, said of the tileset, of the same kind.
        throw Error(e.code(), message(tileset.file, tileset.what(), e.what()));
    }
    std::vector<Rgba> tiles = cut_tiles(tileset, picture);
    // A picture smaller than one tile is refused here, so a returned vector is never empty.
    if (tiles.empty())
        throw fail("its picture of " + std::to_string(picture.width) + " x " +
                   std::to_string(picture.height) + " pixels holds no tile of " +
                   std::to_string(tileset.tile_width) + " x " +
                   std::to_string(tileset.tile_height));
    return tiles;
}

}  // namespace fmp::tiled
