/*
 * Runs the import in two stages, reading the Tiled map into a model and converting that to an FMP
 * map, and words the result's summary line.
 */
#include "import.h"

#include "read_map.h"
#include "to_fmp.h"

namespace fmp::tiled {

fmp::Map import_map(const std::string &path, const ReadOptions &options, Warnings &warnings) {
    return to_fmp(read_map(path, warnings, options), warnings, options);
}

std::string import_summary(const std::string &path, const fmp::Map &map) {
    int layers = 0;
    for (const auto &layer : map.layers) layers += layer.empty() ? 0 : 1;
    // Graphics are stored as 3 bytes a pixel, so 32 x 32 blocks take 3072 bytes each and 30720
    // bytes of gfx count as 10 graphics.
    const std::size_t graphic_bytes =
        3 * std::size_t(map.header.block_width) * std::size_t(map.header.block_height);
    return path + ": " + std::to_string(map.header.width) + " x " +
           std::to_string(map.header.height) + " cells, " + std::to_string(layers) +
           (layers == 1 ? " layer, " : " layers, ") + std::to_string(map.blocks.size()) +
           " blocks, " + std::to_string(map.gfx.size() / graphic_bytes) + " graphics, " +
           std::to_string(map.anims.size()) + " animations";
}

}  // namespace fmp::tiled
