/*
 * Turns an open FMP map into a TMX file and two tileset pictures beside it. The file names come
 * first, because the tilesets have to name their pictures. The tiles are built next, and then the
 * map, whose cells take their gids from those tiles. Both steps add to one list of warnings, which
 * is passed on before the three files are written as one set.
 */
#include "export.h"

#include <filesystem>

#include "export_tiles.h"
#include "pending_files.h"
#include "tile_values.h"
#include "tmx_writer.h"

namespace fmp::tiled {

namespace {

constexpr std::string_view kTmxExtension = ".tmx";

struct OutputNames {
    std::string tmx, blocks, graphics;       // paths
    std::string blocks_file, graphics_file;  // the pictures' names as the map gives them
};

// "maps/a.tmx" gives the paths "maps/a-blocks.png" and "maps/a-graphics.png" and the bare names
// "a-blocks.png" and "a-graphics.png".
OutputNames output_names(const std::string &out) {
    // Has to come before the substr below: a name shorter than the extension would make the
    // unsigned subtraction wrap.
    check_tmx_name(out);
    const std::string stem = out.substr(0, out.size() - kTmxExtension.size());
    OutputNames names{out, stem + "-blocks.png", stem + "-graphics.png", "", ""};
    names.blocks_file = std::filesystem::path(names.blocks).filename().string();
    names.graphics_file = std::filesystem::path(names.graphics).filename().string();
    return names;
}

// ---- Layers -----------------------------------------------------------

int highest_layer(const fmp_map &map) {
    for (int layer = FMP_LAYERS - 1; layer >= 0; --layer)
        if (fmp_get_layer(&map, layer)) return layer;
    // No layer at all: the loop in tmx_map then does not run and the map gets no tile layers.
    return -1;
}

// One map layer becomes a background layer and one layer for each foreground field, bottom up. A
// layer the map lacks gives a null `cell`, so its gids stay 0, which TMX reads as empty cells.
std::vector<TmxLayer> layers_of(const fmp_map &map, int layer, const ExportedTiles &tiles) {
    static const char *const kParts[1 + kForegrounds] = {"bg", "fg", "fg2", "fg3"};
    const fmp_header &h = *fmp_get_header(&map);
    std::vector<TmxLayer> out;
    const std::size_t cells = std::size_t(h.width) * std::size_t(h.height);
    const std::int16_t *cell = fmp_get_layer(&map, layer);
    for (int part = 0; part < 1 + kForegrounds; ++part) {
        TmxLayer l;
        l.name = "layer " + std::to_string(layer) + " " + kParts[part];
        // Just the background and first foreground of layer 0 start visible; the others are hidden
        // and carry a property that says so.
        l.visible = layer == 0 && part < 2 && cell;
        if (!l.visible) l.properties.push_back({kKeptHidden, "bool", "true"});
        l.gids.assign(cells, 0);
        for (std::size_t i = 0; cell && i < cells; ++i)
            l.gids[i] =
                part == 0 ? tiles.background_gid(cell[i]) : tiles.foreground_gid(cell[i], part - 1);
        out.push_back(std::move(l));
    }
    return out;
}

TmxMap tmx_map(const fmp_map &map, const ExportedTiles &tiles, std::vector<std::string> &warnings) {
    const fmp_header &h = *fmp_get_header(&map);
    TmxMap m;
    m.width = h.width;
    m.height = h.height;
    m.tile_width = h.gap_x;
    m.tile_height = h.gap_y;
    m.staggered = is_staggered(h);
    // Doubling the stagger avoids the cut of an integer half: a gap of 33 with a stagger of 16 is
    // warned of, since 32 is not 33.
    if (m.staggered && (2 * h.stagger_x != h.gap_x || 2 * h.stagger_y != h.gap_y))
        warnings.push_back("the staggers (" + std::to_string(h.stagger_x) + ", " +
                           std::to_string(h.stagger_y) + ") are not half the gaps (" +
                           std::to_string(h.gap_x) + ", " + std::to_string(h.gap_y) +
                           "): Tiled places the rows differently");
    // Blocks before graphics, in the order of their firstgids.
    m.tilesets = {tiles.blocks().tileset, tiles.graphics().tileset};
    // Runs up to the highest layer present, so a gap keeps its place: with layers 0 and 2, layer 1
    // is still written, empty.
    for (int layer = 0; layer <= highest_layer(map); ++layer) {
        if (!fmp_get_layer(&map, layer))
            warnings.push_back("the map has no layer " + std::to_string(layer) +
                               ": it becomes four empty layers");
        for (TmxLayer &l : layers_of(map, layer, tiles)) m.layers.push_back(std::move(l));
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
    if (!tmx_document(map, encoding).save_file(tmx.c_str(), "  "))
        throw Error(FMP_TILED_ERR_WRITE, names.tmx + ": cannot be written");
    // An Error thrown above skips this, and none of the files takes its place.
    files.commit();
}

}  // namespace

void check_tmx_name(const std::string &out) {
    // The `<=` refuses a bare ".tmx", which would leave an empty stem. The comparison minds case,
    // so "a.TMX" is refused too.
    if (out.size() <= kTmxExtension.size() || !out.ends_with(kTmxExtension))
        throw Error(FMP_TILED_ERR_USAGE, "the map to write, \"" + out + "\", must end in .tmx");
}

std::string export_map(const fmp_map &map, const std::string &out, LayerEncoding encoding,
                       const std::function<void(const std::string &)> &warn) {
    const OutputNames names = output_names(out);
    std::vector<std::string> warnings;
    const ExportedTiles tiles(map, names.blocks_file, names.graphics_file, warnings);
    const TmxMap tmx = tmx_map(map, tiles, warnings);
    // An Error from either step above leaves before this, without any warning passed on.
    for (const std::string &w : warnings) warn(w);
    write_all(names, tiles, tmx, encoding);
    return names.tmx + ": " + std::to_string(tmx.width) + " x " + std::to_string(tmx.height) +
           " cells in " + std::to_string(tmx.layers.size()) + " tile layers, tilesets " +
           names.blocks + " and " + names.graphics;
}

}  // namespace fmp::tiled
