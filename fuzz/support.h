// Shared by the fuzz targets: Allegro without a display, a memory bitmap
// standing in as `screen` at each depth, a scratch file, the checks a target
// makes after every call it fuzzes, and drawing into a window with the
// checks that drawing keeps to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tilemap.h"

namespace fuzz {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Starts Allegro once per process (no display, no driver).
void start_allegro();

// Makes `screen` a memory bitmap of `depth` (kept for the process).
void use_screen(int depth);

// A per-process file for the targets that load from a file, written plain
// or in Allegro's packed form.
const std::string &scratch_path();
void write_scratch(const uint8_t *data, size_t size, bool packed = false);

// A heap copy of `size` bytes, zero-padded to `at_least`, in a block of
// exactly that many bytes: a read one byte past it is caught.
std::unique_ptr<unsigned char[]> exact_copy(const uint8_t *data, size_t size, size_t at_least = 0);

// MapDecode (or `decode`) of `size` bytes held in a buffer of exactly their
// size, with a form length that the bytes hold (cut to them when it says
// more).
int decode_bytes(const uint8_t *data, size_t size,
                 int (*decode)(const unsigned char *) = MapDecode);

// Stops the run with a report: the harness found a broken promise.
[[noreturn]] void broken(const char *what);

// A loaded map holds together: abmTiles holds mapnumblockgfx bitmaps, then
// null; every record's bitmaps are abmTiles entries (the background one
// wherever there are graphics); every cell of every layer names a block
// record or an animation, and MapGetBlock gives the record the cell shows;
// the current layer and its row table are among the layers' own; every row
// table points at its layer's rows; every animation stands inside its part
// of the sequence, which names block records only.  The current layer is the
// same afterwards.
void check_sound_map();
// The row tables alone: each belongs to a layer and points at its rows, and
// the current one is the current layer's.
void check_row_tables();
// The block record that a cell of a loaded map shows: a block index, or an
// animation reference through the animation's current sequence entry.
const BLOCKREC *shown_by(short cell);
// After a load that succeeded (and anything done with the map since): the
// map is sound and maperror is 0.  Right after the load (`just_loaded`),
// layer 0 is also the current layer and MapErrorText is empty.
void check_loaded(bool just_loaded = true);
// Nothing of a map is held: no layer, row table, record, graphic or palette.
void check_empty();
// After a load that failed: an error code and text, and nothing left loaded.
void check_released();

// Hands out the bytes of an input one at a time; 0 once they run out.
class Reader {
  public:
    Reader(const uint8_t *data, size_t size) : p_(data), left_(size) {}
    uint8_t byte() { return left_ ? (--left_, *p_++) : 0; }
    int between(int lo, int hi);  // lo..hi from two bytes
    size_t left() const { return left_; }
    const uint8_t *rest() const { return p_; }
    // The next `n` bytes, or as many as are left.
    std::vector<uint8_t> take(size_t n);

  private:
    const uint8_t *p_;
    size_t left_;
};

// ---- Drawing ----

struct BitmapDeleter {
    void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

// A map pixel: mostly on or near the map, sometimes anywhere a program
// could pass, including past the limits that drawing refuses.
int coordinate(Reader &in);

// One of the drawing calls, as `in` picks it, over a window of any position
// and size in a fresh memory bitmap (at the map's depth mostly, or in a
// sub-bitmap of a larger one): drawing keeps to the window and puts the
// destination's clip rectangle back as it was.  `map_shown` says that a
// loaded map has a current layer; without one, or into a bitmap of another
// depth than mapdepth, nothing at all is drawn, and MapMakeParallaxBitmap
// gives null (with a reason) without one.
void draw_window(Reader &in, bool map_shown);

}  // namespace fuzz
