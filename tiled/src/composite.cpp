#include "composite.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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

bool opaque_mask_colour(const std::uint8_t *p) {
    return p[3] == 255 && p[0] == kMask[0] && p[1] == kMask[1] && p[2] == kMask[2];
}

// ---- Tiled's picture: straight 8-bit pixels, blended in 16 bits ----------
//
// tmxrasterizer's picture holds straight (not premultiplied) 8-bit
// pixels, which the painter blends 16 bits a channel: a tile's row is
// fetched premultiplied (the picture's pixels in groups of eight, the way
// its AVX2 code does, the rest as its plain code does), blended, and
// stored straight again (in groups of four, as its SSE4.1 code does).

using Pixel16 = std::array<std::uint32_t, 4>;  // premultiplied r, g, b, a

constexpr std::uint32_t div65535(std::uint64_t x) {
    return std::uint32_t((x + (x >> 16) + 0x8000) >> 16);
}

constexpr std::uint32_t mul65535(std::uint32_t x, std::uint32_t a) {
    return div65535(std::uint64_t(x) * a);
}

constexpr std::uint8_t div257(std::uint32_t x) {
    const std::uint32_t y = x + 128;
    return std::uint8_t((y - (y >> 8)) >> 8);
}

Pixel16 widened(const std::uint8_t *p) {
    return {p[0] * 257u, p[1] * 257u, p[2] * 257u, p[3] * 257u};
}

// One straight pixel premultiplied, as the painter's plain code does it.
Pixel16 fetched_alone(const std::uint8_t *p) {
    Pixel16 w = widened(p);
    if (p[3] == 255) return w;
    if (p[3] == 0) return {0, 0, 0, 0};
    for (int c = 0; c < 3; ++c) w[std::size_t(c)] = mul65535(w[std::size_t(c)], w[3]);
    return w;
}

// `count` straight pixels from `p` premultiplied together, as the
// painter's vector code does: a group with any pixel neither opaque nor
// clear takes every pixel through the high half of a 16-bit product.
void fetched_together(const std::uint8_t *p, int count, Pixel16 *out) {
    bool all_clear = true, all_opaque = true;
    for (int i = 0; i < count; ++i) {
        all_clear = all_clear && p[i * 4 + 3] == 0;
        all_opaque = all_opaque && p[i * 4 + 3] == 255;
    }
    for (int i = 0; i < count; ++i) {
        const Pixel16 w = widened(p + i * 4);
        if (all_clear)
            out[i] = {0, 0, 0, 0};
        else if (all_opaque)
            out[i] = w;
        else {
            out[i] = w;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t high = (w[std::size_t(c)] * w[3]) >> 16;
                out[i][std::size_t(c)] = (high + (high >> 15)) & 0xffff;
            }
        }
    }
}

void fetch_row(const std::uint8_t *row, int width, Pixel16 *out) {
    int i = 0;
    for (; i + 8 <= width; i += 8) fetched_together(row + i * 4, 8, out + i);
    if (i < width) {
        fetched_together(row + i * 4, width - i, out + i);
        for (int k = 0; k < 3 && i < width; ++k, ++i) out[i] = fetched_alone(row + i * 4);
    }
}

void stored_alone(const Pixel16 &p, std::uint8_t *out) {
    const std::uint32_t a = p[3];
    if (a == 0xffff || a == 0) {
        for (int c = 0; c < 4; ++c) out[c] = div257(p[std::size_t(c)]);
        return;
    }
    const std::uint64_t scale = (0xffff00008000ull + a / 2) / a;
    for (int c = 0; c < 3; ++c)
        out[c] = div257(std::uint32_t((p[std::size_t(c)] * scale + 0x80000000ull) >> 32));
    out[3] = div257(a);
}

// The processor's estimate of 1 / a, which the painter refines by one
// Newton-Raphson step; elsewhere the exact reciprocal stands in for it.
float approximate_reciprocal(float a) {
#if defined(__SSE__) || defined(_M_X64)
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(a)));
#else
    return 1.0f / a;
#endif
}

// Four pixels made straight together, as the painter's vector code does:
// by a reciprocal of the alpha in single precision.
void stored_together(const Pixel16 *p, std::uint8_t *out) {
    bool all_clear = true, all_opaque = true;
    for (int i = 0; i < 4; ++i) {
        all_clear = all_clear && p[i][3] == 0;
        all_opaque = all_opaque && p[i][3] == 0xffff;
    }
    for (int i = 0; i < 4; ++i) {
        std::uint8_t *o = out + i * 4;
        if (all_clear || all_opaque) {
            for (int c = 0; c < 4; ++c) o[c] = all_clear ? 0 : div257(p[i][std::size_t(c)]);
            continue;
        }
        const float a = float(p[i][3]);
        float inverse = approximate_reciprocal(a);
        inverse = (inverse + inverse) - inverse * (inverse * a);
        inverse *= 255.0f;
        for (int c = 0; c < 3; ++c) {
            const float v = std::nearbyint(float(p[i][std::size_t(c)]) * inverse);
            o[c] = p[i][3] == 0 ? 0 : std::uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
        o[3] = div257(p[i][3]);
    }
}

void store_row(const Pixel16 *row, int width, std::uint8_t *out) {
    int i = 0;
    for (; i + 4 <= width; i += 4) stored_together(row + i, out + i * 4);
    for (; i < width; ++i) stored_alone(row[i], out + i * 4);
}

// Masked graphics `from` .. end (Tiled's straight pictures) laid over one
// another, then `top` over them.
Rgba laid_over(std::span<const Rgba> from, const DrawnTile &top) {
    Rgba out = from.front();
    for (std::size_t i = 1; i < from.size(); ++i) source_over(out, from[i]);
    top.draw_onto(out);
    return out;
}

constexpr std::size_t kGraphicsInACell = 4;

// The painter's whole-number opacity for a layer of `opacity`: 256ths, 0
// to 256, cut, not rounded, as the painter does.
int painter_opacity(double opacity) {
    const double clamped = std::isnan(opacity) ? 1 : std::fmin(std::fmax(opacity, 0.0), 1.0);
    return int(clamped * 256);
}

}  // namespace

Rgba premultiplied(const Rgba &straight) {
    Rgba out = straight;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = byte_mul(out.pixels[i + c], out.pixels[i + 3]);
    return out;
}

DrawnTile as_drawn(const Rgba &premultiplied_tile, const LayerLookInPixels &look, bool flipped) {
    DrawnTile drawn{premultiplied_tile, painter_opacity(look.opacity),
                    wholly_opaque(premultiplied_tile),
                    premultiplied_tile.width == 1 && premultiplied_tile.height == 1};
    drawn.copied = drawn.opaque_source && look.tint[3] != 255 && drawn.fade == 256 &&
                   !drawn.one_pixel && !flipped;
    if (look.tint != kNoTint)
        for (std::size_t i = 0; i < drawn.tinted.pixels.size(); i += 4)
            tint_pixel(&drawn.tinted.pixels[i], look.tint, drawn.opaque_source && !drawn.copied);
    return drawn;
}

Rgba DrawnTile::alone() const {
    Rgba out = blank_rgba(tinted.width, tinted.height);
    draw_onto(out);
    return out;
}

// How the painter lays one pixel of a tile down.
Pixel16 blended(const DrawnTile &tile, const std::uint8_t *premultiplied_source, Pixel16 d) {
    Pixel16 s = widened(premultiplied_source);
    const std::uint32_t alpha = (255u * unsigned(tile.fade)) >> 8;  // 0 to 255
    if (tile.opaque_source) {
        // A tile without alpha replaces what lies below, mixed by the
        // opacity.
        if (alpha == 255) return s;
        Pixel16 out;
        for (std::size_t c = 0; c < 4; ++c)
            out[c] = mul65535(s[c], alpha * 257) + mul65535(d[c], (255 - alpha) * 257);
        return out;
    } else if (alpha == 255) {
        if (s[3] == 0xffff) return s;
        if (s[3] == 0) return d;
    } else {
        for (std::uint32_t &c : s) c = mul65535(c, alpha * 257);
    }
    const std::uint32_t left = 0xffff - s[3];
    for (std::size_t c = 0; c < 4; ++c) d[c] = (s[c] + mul65535(d[c], left)) & 0xffff;
    return d;
}

// A picture of one pixel the painter fills as a colour, 8 bits a channel:
// faded in 256ths (halves rounded down), laid over the premultiplied
// pixel below, which is stored straight again with halves rounded down.
void fill_one_pixel(const DrawnTile &tile, std::uint8_t *d) {
    const std::uint8_t *s = tile.tinted.pixels.data();
    std::uint8_t faded[4], below[4];
    for (int c = 0; c < 4; ++c) faded[c] = std::uint8_t((s[c] * unsigned(tile.fade) + 127) >> 8);
    for (int c = 0; c < 3; ++c) below[c] = byte_mul(d[c], d[3]);
    below[3] = d[3];
    const unsigned left = 255u - faded[3];
    for (int c = 0; c < 4; ++c) below[c] = std::uint8_t(faded[c] + byte_mul(below[c], left));
    const unsigned a = below[3];
    for (int c = 0; c < 3; ++c)
        d[c] = a == 0     ? 0
               : a == 255 ? below[c]
                          : std::uint8_t(std::min(255u, (2 * 255 * below[c] + a - 1) / (2 * a)));
    d[3] = below[3];
}

void DrawnTile::draw_onto(Rgba &below) const {
    if (fade == 0) return;
    if (one_pixel) return fill_one_pixel(*this, below.pixels.data());
    if (copied) {
        below.pixels = tinted.pixels;
        return;
    }
    std::vector<Pixel16> row(std::size_t(below.width));
    for (int y = 0; y < below.height; ++y) {
        fetch_row(below.at(0, y), below.width, row.data());
        for (int x = 0; x < below.width; ++x)
            row[std::size_t(x)] = blended(*this, tinted.at(x, y), row[std::size_t(x)]);
        store_row(row.data(), below.width, below.at(0, y));
    }
}

void source_over(Rgba &below, const Rgba &top) {
    DrawnTile{top, 256, wholly_opaque(top), top.width == 1 && top.height == 1}.draw_onto(below);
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
