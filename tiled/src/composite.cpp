#include "composite.h"

#include <algorithm>
#include <cmath>

namespace fmp::tiled {

namespace {

constexpr std::uint8_t kMask[3] = {255, 0, 255};

// The tint's first step: the painter multiplies each pixel by the tint
// colour made opaque, which leaves every pixel opaque (the next steps put
// the alpha back).
std::uint8_t multiplied(unsigned tint, unsigned colour, unsigned alpha) {
    const unsigned x = tint * colour + tint * (255 - alpha);
    return std::uint8_t((x + (x >> 8) + 0x80) >> 8);
}

// `opaque_tile`: Tiled holds a tile with no transparent pixel in a picture
// without alpha, which the tint's alpha then darkens but cannot make
// transparent.
void tint_pixel(std::uint8_t *p, const Tint &tint, bool opaque_tile) {
    const std::uint8_t alpha = p[3];
    for (int c = 0; c < 3; ++c) p[c] = multiplied(tint[std::size_t(c)], p[c], alpha);
    p[3] = 255;
    // The tile's own alpha, then the tint's, taken in as the painter's
    // "destination in" does: every channel scaled.
    for (int c = 0; c < 4; ++c) p[c] = byte_mul(byte_mul(p[c], alpha), tint[3]);
    if (opaque_tile) p[3] = 255;
}

bool wholly_opaque(const Rgba &picture) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i] != 255) return false;
    return true;
}

// Tiled's picture keeps straight colours: the painter makes each pixel it
// blends straight again, rounding halves down, and premultiplies it when
// it blends the next layer.
void stored_straight(std::uint8_t *p) {
    const unsigned a = p[3];
    if (a == 0 || a == 255) return;
    for (int c = 0; c < 3; ++c) {
        const unsigned straight = std::min(255u, (2 * 255 * p[c] + a - 1) / (2 * a));
        p[c] = byte_mul(straight, a);
    }
}

bool opaque_mask_colour(const std::uint8_t *p) {
    return p[3] == 255 && p[0] == kMask[0] && p[1] == kMask[1] && p[2] == kMask[2];
}

// Masked graphics `from` .. end laid over one another, then `top` over them.
Rgba laid_over(std::span<const Rgba> from, const DrawnTile &top) {
    Rgba out = from.front();
    for (std::size_t i = 1; i < from.size(); ++i) source_over(out, from[i]);
    top.draw_onto(out);
    return out;
}

// x / 255, rounded to the nearest.
constexpr std::uint8_t div255_rounded(unsigned x) {
    return std::uint8_t((x + 127) / 255);
}

constexpr std::size_t kGraphicsInACell = 4;

}  // namespace

int painter_opacity(double opacity) {
    const double clamped = std::isnan(opacity) ? 1 : std::fmin(std::fmax(opacity, 0.0), 1.0);
    return int(clamped * 256);  // cut, not rounded, as the painter does
}

Rgba premultiplied(const Rgba &straight) {
    Rgba out = straight;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = byte_mul(out.pixels[i + c], out.pixels[i + 3]);
    return out;
}

DrawnTile as_drawn(const Rgba &premultiplied_tile, const LayerLookInPixels &look) {
    DrawnTile drawn{premultiplied_tile, painter_opacity(look.opacity),
                    wholly_opaque(premultiplied_tile),
                    premultiplied_tile.width == 1 && premultiplied_tile.height == 1};
    if (look.tint != kNoTint)
        for (std::size_t i = 0; i < drawn.tinted.pixels.size(); i += 4)
            tint_pixel(&drawn.tinted.pixels[i], look.tint, drawn.opaque_source);
    return drawn;
}

Rgba DrawnTile::alone() const {
    Rgba out = blank_rgba(tinted.width, tinted.height);
    draw_onto(out);
    return out;
}

// The painter fades a layer three ways: a tile of one pixel as a colour
// (in 256ths, halves rounded down), a tile without alpha by mixing it with
// what lies below, any other tile by scaling it before it is laid over.
void DrawnTile::draw_onto(Rgba &below) const {
    if (fade == 256) return source_over(below, tinted);
    const unsigned alpha = (255u * unsigned(fade)) >> 8;
    for (std::size_t i = 0; i < below.pixels.size(); i += 4) {
        const std::uint8_t *s = &tinted.pixels[i];
        std::uint8_t *d = &below.pixels[i];
        std::uint8_t faded[4];
        if (one_pixel) {
            for (int c = 0; c < 4; ++c) faded[c] = std::uint8_t((s[c] * unsigned(fade) + 127) >> 8);
        } else if (opaque_source) {
            for (int c = 0; c < 4; ++c) d[c] = div255_rounded(s[c] * alpha + d[c] * (255 - alpha));
            stored_straight(d);
            continue;
        } else {
            for (int c = 0; c < 4; ++c) faded[c] = byte_mul(s[c], alpha);
        }
        const unsigned left = 255u - faded[3];
        for (int c = 0; c < 4; ++c) d[c] = std::uint8_t(faded[c] + byte_mul(d[c], left));
        stored_straight(d);
    }
}

void source_over(Rgba &below, const Rgba &top) {
    for (std::size_t i = 0; i < below.pixels.size(); i += 4) {
        const std::uint8_t *s = &top.pixels[i];
        std::uint8_t *d = &below.pixels[i];
        const unsigned left = 255u - s[3];
        for (int c = 0; c < 4; ++c) d[c] = std::uint8_t(s[c] + byte_mul(d[c], left));
        stored_straight(d);
    }
}

bool fits_masked(const Rgba &picture) {
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        const std::uint8_t *p = &picture.pixels[i];
        if ((p[3] != 0 && p[3] != 255) || opaque_mask_colour(p)) return false;
    }
    return true;
}

CellGraphics cell_graphics(std::span<const DrawnTile> layers) {
    CellGraphics cell;
    std::vector<Rgba> &graphics = cell.graphics;
    for (const DrawnTile &layer : layers) {
        Rgba alone = layer.alone();
        const bool room = graphics.size() < kGraphicsInACell;
        const bool apart = graphics.empty() || (room && fits_masked(alone));
        cell.merged.push_back(!apart);
        if (apart) {
            graphics.push_back(std::move(alone));
            continue;
        }
        // Onto the fewest graphics below that give a graphic that holds it,
        // down to the first one, which takes whatever comes.
        for (std::size_t from = graphics.size(); from-- > 0;) {
            Rgba merged = laid_over(std::span(graphics).subspan(from), layer);
            if (from == 0 || fits_masked(merged)) {
                graphics.resize(from);
                graphics.push_back(std::move(merged));
                break;
            }
        }
    }
    return cell;
}

}  // namespace fmp::tiled
