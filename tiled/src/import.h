// The import from Tiled: a map made in Tiled (TMX or JSON) made into an
// FMP map.
#pragma once

#include <string>

#include "fmpwriter.h"
#include "model.h"

namespace fmp::tiled {

// The FMP map of the Tiled map in file `path`; an Error when it cannot
// be made.  What is left out is added to `warnings`.
fmp::Map import_map(const std::string &path, const ReadOptions &options, Warnings &warnings);

// "OUT: W x H cells, N layers, B blocks, G graphics, A animations".
std::string import_summary(const std::string &path, const fmp::Map &map);

}  // namespace fmp::tiled
