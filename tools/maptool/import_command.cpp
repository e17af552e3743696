// maptool import: the command's words; the bridge to Tiled imports and
// writes the FMP map whole or not at all.
#include "commands.h"
#include "tiled_report.h"

namespace maptool {

namespace {

struct ImportArgs {
    std::vector<std::string> files;
    bool keep_hidden = false;
};

void add_import_args(CLI::App &app, ImportArgs &args) {
    app.add_option("FILE", args.files);
    add_flag(app, "--keep-hidden", args.keep_hidden,
             "keep the tile layers hidden in Tiled, in their place\n"
             "(by default they are left out, as Tiled draws the map)");
}

int run_import_command(const ImportArgs &args) {
    if (args.files.size() != 2)
        throw UsageError("import takes the Tiled map and the FMP map to write");
    const fmp_tiled_report report = tiled_report(kImportCommand);
    fmp_tiled_error error;
    const unsigned flags = args.keep_hidden ? FMP_TILED_KEEP_HIDDEN : 0;
    if (fmp_tiled_import_file_with(args.files[0].c_str(), args.files[1].c_str(), flags, &report,
                                   &error) != 0)
        throw_tiled_error(error);
    return 0;
}

}  // namespace

const Command kImportCommand = {
    "import",
    "writes a map made in Tiled (TMX or JSON) as an FMP map",
    "maptool import IN.tmx|IN.tmj OUT.fmp [--keep-hidden]",
    "Reads a map made in Tiled, as TMX (XML) or JSON, with its tilesets (embedded\n"
    "or in .tsx/.tsj files) and their PNG pictures, and writes it as an FMP map\n"
    "(24-bit graphics) that draws the same.  Tile layers, bottom up, go four to\n"
    "an FMP layer: background, foreground, second and third foreground of layer\n"
    "0, then of layer 1, and so on.  Each distinct tile becomes a graphic, each\n"
    "distinct cell a block; the tile properties user1 to user7 and the flag\n"
    "names (flag0 to flag3, see_through, stack_next, left_half, right_half) give\n"
    "its values.  Animated tiles become FMP animations at 60 ticks a second.\n"
    "What FMP cannot hold (object and image layers, opacity, other properties)\n"
    "is left out with a warning, and so are the tile layers hidden in Tiled\n"
    "unless --keep-hidden is given.  A map refused as a whole (infinite,\n"
    "isometric or hexagonal, tiles of another size) is refused before\n"
    "anything is warned.\n",
    "Exit status: 0 when the map is written, 1 when the Tiled map cannot be read\n"
    "or made into an FMP map (OUT.fmp is then not written), 2 for a usage error.\n",
    declared(add_import_args, run_import_command),
};

}  // namespace maptool
