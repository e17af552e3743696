// Tile layers laid over one another as Tiled draws them.  Tiled's raster
// painter tints a tile in 8 bits a channel and blends it onto its straight
// 8-bit picture in 16 bits; the pictures here repeat that arithmetic step
// for step, with the rounding of the painter's vector code on an x86-64
// processor with AVX2, so that a composite is the picture tmxrasterizer
// draws there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "png_file.h"

namespace fmp::tiled {

// A layer's tint (Tiled's "tintcolor", groups' tints multiplied in):
// red, green, blue, alpha.  White and opaque is no tint.
using Tint = std::array<std::uint8_t, 4>;
inline constexpr Tint kNoTint{255, 255, 255, 255};

// How a tile layer's pixels reach the picture: its opacity (groups'
// opacities multiplied in) and tint.
struct LayerLookInPixels {
    double opacity = 1;
    Tint tint = kNoTint;

    auto operator<=>(const LayerLookInPixels &) const = default;
};

// x * a / 255 rounded as the painter rounds it.
constexpr std::uint8_t byte_mul(unsigned x, unsigned a) {
    const unsigned t = x * a;
    return std::uint8_t((t + (t >> 8) + 0x80) >> 8);
}

// The tile's straight RGBA as the painter holds it: premultiplied.
Rgba premultiplied(const Rgba &straight);

// A tile as a layer lays it down: tinted (premultiplied), and how the
// painter fades it by the layer's opacity, which depends on the picture
// Tiled holds the tile in.
struct DrawnTile {
    Rgba tinted;
    int fade = 256;              // the opacity in 256ths (256: none)
    bool opaque_source = false;  // no transparent pixel: held without alpha
    bool one_pixel = false;      // a 1 x 1 tile, which the painter fills as a colour
    // A tile without alpha whose tint is partly transparent, drawn unfaded
    // and unflipped: the painter copies the tinted bytes as they are, alpha
    // and all, over whatever lay below.
    bool copied = false;

    // What it lays over nothing, as Tiled's picture holds it (straight).
    Rgba alone() const;
    // Lays it over `below` (Tiled's straight picture, the same size).
    void draw_onto(Rgba &below) const;
};
DrawnTile as_drawn(const Rgba &premultiplied_tile, const LayerLookInPixels &look, bool flipped);

// `top` laid over `below`, both Tiled's straight pictures of one size.
void source_over(Rgba &below, const Rgba &top);

// What an FMP graphic can hold as it stands: a masked (foreground) graphic
// shows each pixel opaque or not at all, and cannot show 255, 0, 255.
bool fits_masked(const Rgba &picture);

// The tiles a cell's tile layers lay down, bottom up, made into at most
// four graphics (Tiled's straight pictures) that draw the same: each kept apart where a
// masked graphic holds it as it stands, and otherwise laid onto the fewest
// graphics below it that make the result one that can be held.  The first
// graphic takes whatever comes to it: drawn opaque over black, as FMP draws
// the backgrounds of plain maps, it holds anything (over the black of an
// empty picture, as Tiled's transparent picture shows on black).
// `merged[i]` says whether layer i was laid onto a graphic below it.
struct CellGraphics {
    std::vector<Rgba> graphics;  // bottom up, at most 4
    std::vector<bool> merged;    // by input layer
};
CellGraphics cell_graphics(std::span<const DrawnTile> layers);

}  // namespace fmp::tiled
