// A Tiled map made into an FMP map: tile layers four to an FMP layer, tiles
// into graphics and blocks, animated tiles into animations.
#pragma once

#include "fmpwriter.h"
#include "model.h"

namespace fmp::tiled {

// The FMP map (version 1, map type 1, 24-bit graphics, big-endian) that
// draws as Tiled draws `map`.  Throws an Error for what FMP cannot hold;
// warns of what it leaves out.  `options.exact` composites what FMP cannot
// hold apart (see ReadOptions).
fmp::Map to_fmp(const Map &map, Warnings &warnings, const ReadOptions &options = {});

}  // namespace fmp::tiled
