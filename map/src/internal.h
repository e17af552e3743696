// Module-private state and helpers shared by the sources of the map module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core.h"
#include "file.h"
#include "tilemap.h"

namespace tilemap {

// ---- The module's own state ----

// How much each buffer of the map state holds.  The public globals give the
// map's declared geometry; these give what was actually decoded, so that a
// load can check the one against the other before anything trusts them.
struct Extents {
    size_t cmap_bytes = 0;                // bytes at mapcmappt
    size_t gfx_bytes = 0;                 // bytes at mapblockgfxpt, or at lent_gfx while lent
    int blocks = 0;                       // records in mapblockstrpt
    int sequence = 0;                     // entries in mapanimseqpt
    int anims = 0;                        // records in mapanimstrpt, the terminator included
    size_t layer_cells[MAP_LAYERS] = {};  // cells in mapmappt[i]
    // The graphics chunk's pixels where the chunk loop lent them (see
    // LendGraphics), in place of a copy in mapblockgfxpt.
    const unsigned char *lent_gfx = nullptr;
    // The memory bitmap that the block bitmaps of a map in memory bitmaps
    // are sub-bitmaps of, one graphic below the other; null when each has
    // its own (video bitmaps).  Destroyed after them.
    BITMAP *sheet = nullptr;
    // MapRelocate2 finished: every check of a load passed, the block records
    // point at the bitmaps of abmTiles, and lookups and drawing may trust the
    // cells.  Until then a map is being assembled chunk by chunk, its records
    // hold graphic indices and nothing but the load steps may look at it.
    bool loaded = false;
};

// Everything the module keeps beside the public globals of tilemap.h, in
// the one instance `state`.  Its invariants:
//  - `extents` describes the buffers behind the public map globals and is
//    reset with them (release_map).  While `extents.loaded` holds, the map
//    passed check_map, abmTiles holds mapnumblockgfx bitmaps and a null
//    (sub-bitmaps of `extents.sheet` when that is set),
//    every record's graphics are those bitmaps (fg, fg2, fg3 may be null),
//    every layer has mapwidth x mapheight cells naming records or
//    animations, every animation shows sequence entries naming records,
//    mappt is null or one of mapmappt and maparraypt null or its row table.
//    Every call that changes a loaded map keeps all of this or refuses.
//  - `lending` holds only inside the chunk loop over an image that stays in
//    memory until the conversion has read it; `extents.lent_gfx` is set only
//    then, and only while mapblockgfxpt is null.
//  - `file` outlives loads: only MapFreeMem releases it, and no pointer into
//    it survives the load that read it.
//  - `errors.text` (what MapErrorText shows) is always a terminated string;
//    every load empties it.  `errors.code` holds the reader's codes only:
//    after a failure that fmp::core reported, maperror is the module's code
//    for it (maperror_of); the module's own failures (no screen, no bitmap)
//    set maperror and the text and leave `errors.code` alone.
struct State {
    Extents extents;
    bool lending = false;
    // The bytes of the last plain map file read, kept from one load to the
    // next so that a load of the same size finds its memory ready.
    fmp::file::Buffer file;
    fmp::core::Error errors;
};
extern State state;

// Whether a map is loaded and may be looked at (see Extents::loaded).
inline bool map_loaded() {
    return state.extents.loaded;
}

// Releases the map as MapFreeMem does, but keeps the file buffer, which a
// load in progress may be decoding from.
void release_map();

// While alive, the graphics decoders keep a pointer to their chunk's pixels
// instead of copying them: the chunk loop holds the whole image until the
// conversion has read them, and converting where they lie saves a copy of
// the largest chunk.
class LendGraphics {
  public:
    LendGraphics() { state.lending = true; }
    ~LendGraphics() {
        state.lending = false;
        state.extents.lent_gfx = nullptr;
    }
    LendGraphics(const LendGraphics &) = delete;
    LendGraphics &operator=(const LendGraphics &) = delete;
};

// The graphics as decoded: lent or copied.
inline const unsigned char *decoded_graphics() {
    return mapblockgfxpt ? mapblockgfxpt : state.extents.lent_gfx;
}

// ---- Errors ----

// Sets maperror to `code` (MAPERR_*) and the sentence of MapErrorText to
// the code's meaning (the reader's, or the module's own for its own
// codes), the chunk being decoded (if any) and `detail` (printf-style, may
// be null).  Returns -1 so that callers can `return fail(...)`.
int fail(int code, const char *detail, ...) __attribute__((format(printf, 2, 3)));
// As fail, after releasing the map (release_map).
int release_and_fail(int code, const char *detail, ...) __attribute__((format(printf, 2, 3)));
// Sets the sentence of MapErrorText alone (printf-style), for calls outside
// the load path, which leave maperror as it is.  Returns -1.
int explain(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Refuses `call` on a loaded map, whose records point at bitmaps made from
// its graphics: new records or graphics, or a second conversion, would leave
// the one or the other pointing at nothing.  Returns -1.
int refuse_when_loaded(const char *call);
// Starts a load: maperror 0, no text, no chunk.
void clear_error();
// After a decoder of fmp::core failed into state.errors: maperror as it
// says.  Returns -1.
int failed();
// The module's MAPERR_ code for one of the reader's FMP_ERR_ codes (the one
// place where the two meet).
int maperror_of(int reader_code);

// The header the decoders read the other chunks by: the map's globals.
fmp::core::Header current_header();

// ---- Chunks ----

using fmp::core::Body;
inline Body view_chunk(const unsigned char *chunk) {
    return fmp::core::body_of(chunk);
}

// ---- Memory ----

// malloc for n elements of T (at least one byte, so a null result always
// means failure); null when the size overflows or no memory is left.
template <class T>
T *allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(std::malloc(n ? n * sizeof(T) : 1));
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// Frees *p and sets it to null.
template <class T>
void release(T *&p) {
    std::free(p);
    p = nullptr;
}

// ---- Cells ----

// The block record a cell shows: a block index, or an animation reference
// through the animation's current sequence entry.
inline BLOCKREC *resolve_cell(short cell) {
    if (cell >= 0) return mapblockstrpt + cell;
    return mapblockstrpt + mapanimseqpt[mapanimstrendpt[cell].cur];
}

// Animation records that cells can name: all but the terminator.
int animation_count();

// The index of the first of `count` cells that names a block record or an
// animation the map lacks, or `count` when every cell is sound.
size_t find_bad_cell(const short *cells, size_t count);

// How a check reports what it found: as a load failure (maperror and the
// text) or, for calls outside the load path, in the text alone.
enum class Report { kLoad, kText };

// Returns 0 when every one of `count` cells meant for `layer` names a block
// record or an animation of the map, or -1 reporting the first that does not.
int check_cells(const short *cells, size_t count, int layer, Report report);

// Puts `count` checked cells into layer `layer`: into the layer's own array
// when it has as many, so that its row table and the current layer stay
// valid, or in place of it.
void install_layer(Owned<short> cells, size_t count, int layer);

// ---- Loading steps ----

// Checks the decoded map against itself: layer sizes, cell references,
// animation positions and sequence entries.  Returns 0, or fails with
// MAPERR_READ.
int check_map();

// Writes one converted graphic (mapdepth layout, read from *src, which moves
// on past it) into `bmp`.
void fill_bitmap(BITMAP *bmp, const unsigned char *&src);

}  // namespace tilemap
