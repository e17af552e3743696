/*
 * Turns one FMP map into a TMX file and two tileset pictures. The map is loaded into the module's
 * globals, which the later steps read, so loading has to come before the tilesets and layers are
 * built. The tilesets come next because the cells of each layer are numbers into them. Warnings
 * gather in one list on the way and are printed before the files are written.
 */
#include "export.h"

#include <filesystem>
#include <iostream>

#include "args.h"
#include "commands.h"
#include "headless.h"
#include "loaded.h"
#include "tiled/export_tiles.h"
#include "tiled/pending_files.h"
#include "tiled/tmx_writer.h"

namespace maptool {

namespace {

constexpr std::string_view kTmxExtension = ".tmx";

struct OutputNames {
    std::string tmx, blocks, graphics;       // paths
    std::string blocks_file, graphics_file;  // the pictures' names as the map gives them
};

OutputNames output_names(const std::string &out) {
    // A bare ".tmx" is refused too, as it would leave an empty stem. "maps/town.tmx" gives
    // "maps/town-blocks.png" to write and "town-blocks.png" as the name inside the map, which lies
    // in the same directory.
    if (out.size() <= kTmxExtension.size() || !out.ends_with(kTmxExtension))
        throw UsageError("the map to write, " + in_quotes(out) + ", must end in .tmx");
    const std::string stem = out.substr(0, out.size() - kTmxExtension.size());
    OutputNames names{out, stem + "-blocks.png", stem + "-graphics.png", "", ""};
    names.blocks_file = std::filesystem::path(names.blocks).filename().string();
    names.graphics_file = std::filesystem::path(names.graphics).filename().string();
    return names;
}

// ---- Layers -----------------------------------------------------------

int highest_layer() {
    const std::vector<int> layers = present_layers();
    // With no layers, -1 keeps the loop in tmx_map from running at all. Taking the last entry
    // relies on present_layers listing them in ascending order.
    return layers.empty() ? -1 : layers.back();
}

// Splits one map layer into a background and three foreground layers. A layer that is not there
// still gives all four, filled with gid 0.
std::vector<TmxLayer> layers_of(int layer, const ExportedTiles &tiles) {
    static const char *const kParts[1 + kForegrounds] = {"bg", "fg", "fg2", "fg3"};
    std::vector<TmxLayer> out;
    const std::size_t cells = std::size_t(mapwidth) * std::size_t(mapheight);
    const short *map = mapmappt[layer];
    for (int part = 0; part < 1 + kForegrounds; ++part) {
        TmxLayer l;
        l.name = "layer " + std::to_string(layer) + " " + kParts[part];
        // Layer 0's background and first foreground start out visible; the rest are there but
        // hidden.
        l.visible = layer == 0 && part < 2 && map;
        l.gids.assign(cells, 0);
        for (std::size_t i = 0; map && i < cells; ++i)
            l.gids[i] =
                part == 0 ? tiles.background_gid(map[i]) : tiles.foreground_gid(map[i], part - 1);
        out.push_back(std::move(l));
    }
    return out;
}

TmxMap tmx_map(const ExportedTiles &tiles, std::vector<std::string> &warnings) {
    TmxMap m;
    m.width = mapwidth;
    m.height = mapheight;
    m.tile_width = mapblockgapx;
    m.tile_height = mapblockgapy;
    m.staggered = map_is_staggered();
    // Doubling the stagger avoids a rounded division: a gap of 31 with a stagger of 15 is caught,
    // where 31 / 2 would look equal.
    if (m.staggered &&
        (2 * mapblockstaggerx != mapblockgapx || 2 * mapblockstaggery != mapblockgapy))
        warnings.push_back("the staggers (" + std::to_string(mapblockstaggerx) + ", " +
                           std::to_string(mapblockstaggery) + ") are not half the gaps (" +
                           std::to_string(mapblockgapx) + ", " + std::to_string(mapblockgapy) +
                           "): Tiled places the rows differently");
    // The order follows the gids: the graphics tileset starts where the blocks end.
    m.tilesets = {tiles.blocks().tileset, tiles.graphics().tileset};
    // Gaps are kept, so layer n takes positions 4n to 4n + 3. A map with layers 0 and 2 gives
    // twelve layers, the middle four empty.
    for (int layer = 0; layer <= highest_layer(); ++layer) {
        if (!mapmappt[layer])
            warnings.push_back("the map has no layer " + std::to_string(layer) +
                               ": it becomes four empty layers");
        for (TmxLayer &l : layers_of(layer, tiles)) m.layers.push_back(std::move(l));
    }
    return m;
}

// ---- Files ------------------------------------------------------------

void write_all(const OutputNames &names, const ExportedTiles &tiles, const TmxMap &map,
               LayerEncoding encoding) {
    PendingFiles files;
    // The map first: where it cannot take its place, the pictures do not
    // take theirs either.
    const std::string tmx = files.add(names.tmx);
    write_png(files.add(names.blocks), tiles.blocks().picture);
    write_png(files.add(names.graphics), tiles.graphics().picture);
    // save_file reports trouble through its result alone; throwing here keeps the commit from
    // being reached.
    if (!tmx_document(map, encoding).save_file(tmx.c_str(), "  "))
        throw Failure(names.tmx + ": cannot be written");
    files.commit();
}

}  // namespace

int run_export(const ExportRequest &request) {
    // Checked first, so a bad name fails before Allegro starts or the map is read.
    const OutputNames names = output_names(request.out);
    Headless allegro;
    // The depth is set before loading because the tileset code takes the graphics' colours apart
    // as 32-bit pixels.
    allegro.use_depth(32);
    load_or_fail(request.map);
    std::vector<std::string> warnings;
    const ExportedTiles tiles(names.blocks_file, names.graphics_file, warnings);
    const TmxMap map = tmx_map(tiles, warnings);
    for (const std::string &w : warnings) warn(kExportCommand, w);
    write_all(names, tiles, map, request.encoding);
    std::cout << names.tmx << ": " << map.width << " x " << map.height << " cells in "
              << map.layers.size() << " tile layers, tilesets " << names.blocks << " and "
              << names.graphics << "\n";
    return 0;
}

}  // namespace maptool
