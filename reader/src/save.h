// A map made into FMP bytes again: every chunk the reader interprets
// encoded afresh from what the handle holds, at the map type and byte order
// asked for, and every other chunk kept byte for byte, in its place.
// Internal: fmp_save_memory and fmp_save_file call it.
#pragma once

#include <cstdint>
#include <vector>

#include "core.h"
#include "map.h"

namespace fmp::save {

// How the saved file stores what it holds.
struct Form {
    int map_type = 1;  // 0 to 3
    bool lsb = false;  // little-endian numbers in the chunk bodies
};

// The FMP bytes of `map` in `form`, into `out` (replacing what it held).
// Chunks appear in the order the map's own file had them, each that the
// reader interprets once (the header, palette, block records, animations,
// graphics, text, layers: the state the handle holds, which a later chunk
// of the same kind decided), the others as they were; what the map gained
// that its file lacked comes after them.  Animations are saved in their
// starting state.  Returns 0, or -1 with the reason in `error` (FMP_ERR_READ
// for a map that `form` cannot hold, such as byte offsets of map type 0
// that do not fit; FMP_ERR_OUTOFMEM), `out` then empty.
int serialize(const fmp_map &map, const Form &form, std::vector<std::uint8_t> &out,
              core::Error &error);

}  // namespace fmp::save
