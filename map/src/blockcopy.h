// Copies of whole block graphics into memory bitmaps, without the per-call
// work of Allegro's blit and masked_blit (vtable, checks, a call per line):
// the drawing loops copy hundreds of small blocks per window.
#pragma once

#include <algorithm>
#include <cstring>

#include "clones.h"
#include "internal.h"

namespace tilemap {

enum class Copy { kOpaque, kMasked };

// Copies `w` pixels of 1, 2 or 4 bytes, leaving the destination pixel where
// the source pixel is the mask colour.  Written so that the compiler can
// vectorise it: every destination pixel is stored, with its own value or the
// source's.
template <class Pixel>
void masked_row(Pixel *to, const Pixel *from, int w, Pixel mask) {
    for (int x = 0; x < w; ++x) to[x] = from[x] == mask ? to[x] : from[x];
}

// 32 bytes moved as one value (one register where the processor has them).
// Rows start anywhere in a bitmap, so the value is loaded and stored only
// through memcpy, which every compiler takes as unaligned and turns into
// single unaligned moves.  An aligned(1) attribute on the type is not
// enough: clang ignores it on an alias and emits aligned moves.
typedef char Bytes32 __attribute__((vector_size(32)));

inline void copy_32_bytes(unsigned char *to, const unsigned char *from) {
    Bytes32 v;
    std::memcpy(&v, from, sizeof v);
    std::memcpy(to, &v, sizeof v);
}

// Copies rows of `bytes` bytes; lines of 32 x 32 blocks at 32 bits are 128.
inline void opaque_row(unsigned char *to, const unsigned char *from, int bytes) {
    if (bytes == 128) {
        for (int i = 0; i < 128; i += 32) copy_32_bytes(to + i, from + i);
        return;
    }
    std::memcpy(to, from, size_t(bytes));
}

// Whether the fast copies can draw `gfx` into `dest`: memory bitmaps of one
// depth, and no masked copy at 24 bits (3-byte pixels).
inline bool fast_copy_applies(BITMAP *gfx, BITMAP *dest, Copy how) {
    const int depth = bitmap_color_depth(dest);
    return is_memory_bitmap(dest) && is_memory_bitmap(gfx) && bitmap_color_depth(gfx) == depth &&
           !(how == Copy::kMasked && depth == 24);
}

// Copies line `line` of `gfx`, pixels from `sx` on, to `to`.
inline void copy_line(unsigned char *to, BITMAP *gfx, int line, int sx, int w, int bpp, Copy how) {
    const unsigned char *from = gfx->line[line] + size_t(sx) * bpp;
    if (how == Copy::kOpaque) {
        opaque_row(to, from, w * bpp);
    } else if (bpp == 1) {
        masked_row(to, from, w, static_cast<unsigned char>(bitmap_mask_color(gfx)));
    } else if (bpp == 2) {
        masked_row(reinterpret_cast<uint16_t *>(to), reinterpret_cast<const uint16_t *>(from), w,
                   static_cast<uint16_t>(bitmap_mask_color(gfx)));
    } else {
        masked_row(reinterpret_cast<uint32_t *>(to), reinterpret_cast<const uint32_t *>(from), w,
                   static_cast<uint32_t>(bitmap_mask_color(gfx)));
    }
}

// A block's part of a row of blocks, clipped: its pixels from `sx` on, `w`
// of them, go to the destination from `left` on.
struct Span {
    BITMAP *gfx;
    int left, sx, w;
    Copy how;
};

// Copies lines `top` to `bottom` - 1 of the destination from the opaque
// spans of blocks whose top is at `y`.  Built also for AVX2, chosen when the
// processor has it: the copies are short and many, and wider moves halve
// their count.
TILEMAP_CLONES void copy_opaque_spans(BITMAP *dest, const Span *spans, int n, int top, int bottom,
                                      int y, int bpp);
// The same for spans that may also be masked.
TILEMAP_CLONES void copy_spans(BITMAP *dest, const Span *spans, int n, int top, int bottom, int y,
                               int bpp);

// The blocks of one row of cells (one y), drawn together scanline by
// scanline: the destination is then written line after line, as one blit
// writes it, instead of 32 lines at a time in 30 places.  Within a scanline
// the blocks keep their order, so overlapping blocks cover each other as
// when drawn one by one.
class RowOfBlocks {
  public:
    // Draws what was added for another row, then adds this block.
    template <class Fallback>
    void add(BITMAP *gfx, BITMAP *dest, int x, int y, Copy how, Fallback &fallback) {
        if (count_ && y != y_) flush(dest, fallback);
        if (count_ == kMax) flush(dest, fallback);
        y_ = y;
        fast_ = (count_ == 0 || (fast_ && gfx->h == blocks_[0].gfx->h)) &&
                fast_copy_applies(gfx, dest, how);
        opaque_ = (count_ == 0 || opaque_) && how == Copy::kOpaque;
        blocks_[count_++] = {gfx, x, how};
    }

    // Draws the blocks added; `fallback(gfx, x, y, how)` draws one block
    // with Allegro's calls when the fast copies do not apply.
    template <class Fallback>
    void flush(BITMAP *dest, Fallback &fallback) {
        if (!fast_) {
            for (int i = 0; i < count_; ++i)
                fallback(blocks_[i].gfx, blocks_[i].x, y_, blocks_[i].how);
        } else if (opaque_) {
            draw_scanlines<true>(dest);
        } else {
            draw_scanlines<false>(dest);
        }
        count_ = 0;
    }

  private:
    struct Block {
        BITMAP *gfx;
        int x;
        Copy how;
    };
    static constexpr int kMax = 256;

    // Every block has the same height (checked as they are added).
    template <bool AllOpaque>
    void draw_scanlines(BITMAP *dest) {
        const int cl = dest->clip ? dest->cl : 0, cr = dest->clip ? dest->cr : dest->w;
        const int ct = dest->clip ? dest->ct : 0, cb = dest->clip ? dest->cb : dest->h;
        const int bpp = (bitmap_color_depth(dest) + 1) / 8;
        // Clip each block once; blocks wholly outside drop out.
        Span spans[kMax];
        int n = 0;
        for (int i = 0; i < count_; ++i) {
            const Block &b = blocks_[i];
            const int left = std::max(b.x, cl), right = std::min(b.x + b.gfx->w, cr);
            if (left < right) spans[n++] = {b.gfx, left, left - b.x, right - left, b.how};
        }
        const int top = std::max(y_, ct), bottom = std::min(y_ + blocks_[0].gfx->h, cb);
        if constexpr (AllOpaque)
            copy_opaque_spans(dest, spans, n, top, bottom, y_, bpp);
        else
            copy_spans(dest, spans, n, top, bottom, y_, bpp);
    }

    Block blocks_[kMax];
    int count_ = 0, y_ = 0;
    bool fast_ = false, opaque_ = false;
};

}  // namespace tilemap
