// The layer encoder for the writer: a layer's cells as the body of a "BODY"
// or "LYR1".."LYR7" chunk, in the form that the map type stores and that
// decode_layer (core.h) reads back.  Runs (types 2 and 3) are always as few
// bytes as the form allows.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fmp::encode {

// The longest run a control number can announce, and how far back a copy
// (map type 3) can reach: the distance is a negative 16-bit number.
inline constexpr int kLongestRun = 32767;
inline constexpr int kFarthestCopy = 32768;
// Animation cell -k is stored as -k times this on map type 0.
inline constexpr int kAnimOffsetUnit = 16;

// What the header says about the layer being encoded.
struct LayerForm {
    int width = 0;        // cells a row, 0 to 32767 (a header field)
    int height = 0;       // rows, 0 to 32767
    int map_type = 0;     // 0 to 3: 0 and 1 a number a cell, 2 fills, 3 copies
    bool lsb = false;     // the header's byte order: true for little-endian
    int record_size = 0;  // block record bytes; map type 0 only, above 0 there
};

// Encodes `cells` (block index b >= 0, animation -k < 0; width x height of
// them, row by row) into `out`, replacing what it held.  On map type 0 a
// block b is stored as b * record_size and an animation -k as -k * 16.
// Returns true; or false with `out` empty and the reason in `why` when:
// the width or height lies outside 0..32767, the cell count is not width x
// height, the map type lies outside 0..3, or (type 0) the record size is
// not above 0 or some cell's offset does not fit in 16 bits.
bool encode_layer(std::span<const std::int16_t> cells, const LayerForm &form,
                  std::vector<std::uint8_t> &out, std::string &why);

// The longest earlier match at a cell: `length` cells from it equal the
// cells `distance` back (which may overlap them), or length 0 for none.
struct Match {
    std::uint16_t length = 0;    // 0 to 32767
    std::uint16_t distance = 0;  // 1 to 32768 (0 with length 0)
};
// For each cell of a layer `width` cells wide (cells.size() a multiple of
// it, above 0), the longest match at a distance 1..32768 that stays inside
// the cell's row and within 32767 cells, found exactly.  Among matches of
// that length, which one is given is fixed by the cells alone.
std::vector<Match> longest_matches(std::span<const std::int16_t> cells, int width);

}  // namespace fmp::encode
