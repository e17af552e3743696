// The export to Tiled: an open FMP map as a Tiled map (TMX) with two
// tileset pictures, drawn by Tiled as the module draws the map.
#pragma once

#include <functional>
#include <string>

#include "fmp.h"
#include "layer_data.h"

namespace fmp::tiled {

// Throws an Error of FMP_TILED_ERR_USAGE unless `out` names a TMX file
// to export to: something, then ".tmx".
void check_tmx_name(const std::string &out);

// Writes OUT.tmx, STEM-blocks.png and STEM-graphics.png (STEM: OUT without
// ".tmx") all together or none of them.  Once the Tiled map is made, and
// before any file is written, calls `warn` with each thing Tiled cannot
// show as the module does.  Returns the summary line; throws an Error.
std::string export_map(const fmp_map &map, const std::string &out, LayerEncoding encoding,
                       const std::function<void(const std::string &)> &warn);

}  // namespace fmp::tiled
