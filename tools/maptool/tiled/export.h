// maptool export: an FMP map as a Tiled map (TMX) with two tileset
// pictures, drawn by Tiled as the module draws it.
#pragma once

#include <string>

#include "tiled/layer_data.h"

namespace maptool {

struct ExportRequest {
    std::string map;  // the FMP file
    std::string out;  // OUT.tmx; the pictures go beside it
    LayerEncoding encoding = LayerEncoding::kCsv;
};

// Writes OUT.tmx, STEM-blocks.png and STEM-graphics.png (STEM: OUT without
// ".tmx") all together or none of them, prints what it wrote and warns on
// standard error of what Tiled cannot show as the module does.  Returns
// the exit status 0; throws UsageError for an OUT that does not end in
// ".tmx", Failure for a map that does not load or files that cannot be
// written.
int run_export(const ExportRequest &request);

}  // namespace maptool
