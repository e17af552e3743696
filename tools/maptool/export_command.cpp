// maptool export: the command line of the export to Tiled.
#include "commands.h"
#include "tiled/export.h"

namespace maptool {

namespace {

ExportRequest export_request(const Parsed &args) {
    if (args.positionals.size() != 2)
        throw UsageError("export takes a map and the TMX file to write");
    ExportRequest request{args.positionals[0], args.positionals[1]};
    if (const std::optional<std::string> name = args.value("--encoding")) {
        const std::optional<LayerEncoding> encoding = layer_encoding_named(*name);
        if (!encoding)
            throw UsageError("--encoding " + quoted(*name) +
                             " is none of csv, base64, zlib, gzip, zstd");
        request.encoding = *encoding;
    }
    return request;
}

int run_export_command(const Parsed &args) {
    return run_export(export_request(args));
}

}  // namespace

const Command kExportCommand = {
    "export",
    "writes the map as a Tiled map (TMX) with its tileset pictures",
    "maptool export MAP OUT.tmx [--encoding csv|base64|zlib|gzip|zstd]",
    "Writes OUT.tmx and beside it STEM-blocks.png and STEM-graphics.png (STEM\n"
    "is OUT without .tmx), which Tiled opens and draws as maptool render draws\n"
    "the map.  Tileset \"blocks\" holds each block's background, then one tile\n"
    "per animation; tileset \"graphics\" each graphic, an empty tile, then three\n"
    "tiles per animation (its fg, fg2, fg3).  Every layer N of the map becomes\n"
    "four tile layers, \"layer N bg\", \"layer N fg\", \"layer N fg2\" and\n"
    "\"layer N fg3\"; only \"layer 0 bg\" and \"layer 0 fg\" are visible.  Block\n"
    "tiles carry the user values and flags that are set as properties.\n"
    "Animations loop in Tiled at the map's 60 ticks a second; those that run\n"
    "once stay on their first frame, with properties \"animation\", \"delay\"\n"
    "and \"frames\" (a warning names them).\n"
    "\n"
    "Options:\n"
    "  --encoding E  the layers' data: csv (default), base64 (uncompressed),\n"
    "                zlib, gzip or zstd (compressed, then base64)\n"
    "\n"
    "Exit status: 0 when all three files are written, 1 when the map does not\n"
    "load or a file cannot be written (then none is), 2 for a usage error.\n",
    {{"--encoding", true}},
    run_export_command,
};

}  // namespace maptool
