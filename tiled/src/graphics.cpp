/*
 * Builds the list of distinct graphics for an FMP map out of RGBA pictures. A tile is flipped, its
 * pixels are reduced to plain RGB (laid over black or masked), and the result is looked up by
 * content, so equal pictures share one number. A tile met before skips all of this through a
 * second lookup by reference. What the masking loses is noted pixel by pixel and reported once per
 * converted picture.
 */
#include "graphics.h"

#include <cstring>

namespace fmp::tiled {

namespace {

constexpr fmp::Rgb kMask{255, 0, 255};

// What a masked graphic could not keep as it was.
struct PixelNotes {
    bool partial_alpha = false;
    bool opaque_mask_colour = false;
};

// Adding 127 before dividing rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) /
// 255 = 100. Alpha 255 returns the colour unchanged and alpha 0 gives 0.
std::uint8_t on_black(std::uint8_t c, std::uint8_t alpha) {
    return std::uint8_t((c * alpha + 127) / 255);
}

fmp::Rgb opaque_pixel(const std::uint8_t *p) {
    return {on_black(p[0], p[3]), on_black(p[1], p[3]), on_black(p[2], p[3])};
}

// Alpha 128 and above counts as opaque, below as transparent.
fmp::Rgb masked_pixel(const std::uint8_t *p, PixelNotes &notes) {
    if (p[3] != 0 && p[3] != 255) notes.partial_alpha = true;
    // Returns before the colour test below, so a transparent pixel that happens to be stored as
    // 255, 0, 255 raises no warning.
    if (p[3] < 128) return kMask;
    const fmp::Rgb c{p[0], p[1], p[2]};
    if (c == kMask) notes.opaque_mask_colour = true;
    return c;
}

// A straight RGBA picture (a tile, or Tiled's picture of a composite) as
// an FMP graphic holds it: laid over black in an opaque graphic, opaque or
// masked in a masked one.
std::vector<fmp::Rgb> fmp_pixels(const Rgba &tile, Drawn drawn, PixelNotes &notes) {
    std::vector<fmp::Rgb> pixels;
    pixels.reserve(tile.pixels.size() / 4);
    for (std::size_t i = 0; i < tile.pixels.size(); i += 4) {
        const std::uint8_t *p = &tile.pixels[i];
        pixels.push_back(drawn == Drawn::kOpaque ? opaque_pixel(p) : masked_pixel(p, notes));
    }
    return pixels;
}

void warn_about(const PixelNotes &notes, const std::string &file, const std::string &what,
                Warnings &warnings) {
    if (notes.partial_alpha)
        warnings.add(message(file, what,
                             "pixels of partial alpha in a masked (foreground) graphic: FMP "
                             "draws alpha 128 and above opaque, the rest not at all"));
    if (notes.opaque_mask_colour)
        warnings.add(message(file, what,
                             "opaque pixels of 255, 0, 255 in a masked (foreground) graphic: FMP "
                             "leaves that colour out"));
}

// Three raw bytes a pixel, zeros included, which std::string holds because it keeps its own
// length. The key carries no width or height.
std::string content_key(const std::vector<fmp::Rgb> &pixels) {
    std::string key(pixels.size() * 3, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        key[i * 3] = char(pixels[i].r);
        key[i * 3 + 1] = char(pixels[i].g);
        key[i * 3 + 2] = char(pixels[i].b);
    }
    return key;
}

}  // namespace

Rgba flipped(const Rgba &tile, std::uint32_t flips) {
    // Works backwards from each output pixel: the mirrorings are undone first and the x/y swap
    // last, the reverse of the order in which the flips apply. With diagonal and horizontal on a
    // 16 x 16 tile, output (0, 0) reads source (0, 15), a clockwise quarter turn.
    const bool diagonal = flips & kFlipDiagonal;
    Rgba out = blank_rgba(diagonal ? tile.height : tile.width, diagonal ? tile.width : tile.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int fx = flips & kFlipHorizontal ? out.width - 1 - x : x;
            const int fy = flips & kFlipVertical ? out.height - 1 - y : y;
            const std::uint8_t *from = diagonal ? tile.at(fy, fx) : tile.at(fx, fy);
            std::memcpy(out.at(x, y), from, 4);
        }
    return out;
}

GraphicTable::GraphicTable(int width, int height) {
    // Entered in pictures_ but deliberately not in by_content_: an all-black tile then finds no
    // match and gets a number of its own, which as a foreground still draws.
    pictures_.emplace_back(std::size_t(width) * height, fmp::Rgb{0, 0, 0});
}

int GraphicTable::graphic_of(const TileRef &tile, Drawn drawn, const TileSource &tiles,
                             Warnings &warnings) {
    // `drawn` is part of the key because one tile can be wanted both opaque and masked, with
    // different pixels. A hit returns before the warnings, so they are not raised again.
    const auto key = std::make_tuple(tile, drawn);
    if (const auto it = by_tile_.find(key); it != by_tile_.end()) return it->second;
    PixelNotes notes;
    const int graphic = add(fmp_pixels(flipped(tiles.picture(tile), tile.flips), drawn, notes));
    const Tileset &tileset = tiles.tileset(tile.set);
    warn_about(notes, tileset.file, tileset.what(), warnings);
    by_tile_.emplace(key, graphic);
    return graphic;
}

int GraphicTable::graphic_of_composite(const Rgba &picture, Drawn drawn, const std::string &file,
                                       const std::string &what, Warnings &warnings) {
    PixelNotes notes;
    const int graphic = add(fmp_pixels(picture, drawn, notes));
    warn_about(notes, file, what, warnings);
    return graphic;
}

int GraphicTable::add(std::vector<fmp::Rgb> pixels) {
    // The number offered is the index that push_back is about to fill. When the content is already
    // known, emplace changes nothing and the older number is returned.
    const auto [it, added] = by_content_.emplace(content_key(pixels), int(pictures_.size()));
    if (added) pictures_.push_back(std::move(pixels));
    return it->second;
}

}  // namespace fmp::tiled
