// Shared by the fuzz targets: Allegro without a display, a memory bitmap
// standing in as `screen` at each depth, a scratch file, and the checks a
// target makes after every call it fuzzes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tilemap.h"

namespace fuzz {

constexpr int kDepths[] = {8, 15, 16, 24, 32};

// Starts Allegro once per process (no display, no driver).
void start_allegro();

// Makes `screen` a memory bitmap of `depth` (kept for the process).
void use_screen(int depth);

// A per-process file for the targets that load from a file.
const std::string &scratch_path();
void write_scratch(const uint8_t *data, size_t size);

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

// After a load that succeeded (and anything done with the map since): every
// cell of every layer names a block record, every record's bitmaps are
// abmTiles entries, maperror is 0.  Right after the load (`just_loaded`),
// layer 0 is also the current layer and MapErrorText is empty.
void check_loaded(bool just_loaded = true);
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

  private:
    const uint8_t *p_;
    size_t left_;
};

}  // namespace fuzz
