// maptool import: the command's words; the bridge to Tiled imports and
// writes the FMP map whole or not at all.
#include "commands.h"
#include "tiled_report.h"

namespace maptool {

namespace {

// What the command line asked for; both switches start off, which gives the bridge flags of 0.
struct ImportArgs {
    std::vector<std::string> files;
    // Set, it brings in the tile layers that Tiled hides, which are otherwise left out with a
    // warning.
    bool keep_hidden = false;
    // Set, it has the bridge composite what FMP has no fields for into new graphics, at the price
    // of putting every tile layer into FMP layer 0.
    bool exact = false;
};

void add_import_args(CLI::App &app, ImportArgs &args) {
    app.add_option("FILE", args.files);
    add_flag(app, "--keep-hidden", args.keep_hidden,
             "keep the tile layers hidden in Tiled, in their place\n"
             "(by default they are left out, as Tiled draws the map)");
    add_flag(app, "--exact", args.exact,
             "draw opacity, tint, partly transparent pixels and more than four\n"
             "tile layers into graphics of their own, as Tiled draws them; every\n"
             "tile layer then goes into FMP layer 0");
}

// Hands both paths straight to the bridge: unlike convert and export, it opens no FMP map first,
// since the input is Tiled's.
int run_import_command(const ImportArgs &args) {
    // The first word is the input and the second the output; with one word or three the bridge is
    // not called, so nothing is read or written.
    if (args.files.size() != 2)
        throw UsageError("import takes the Tiled map and the FMP map to write");
    // Built for this command before the import starts, and kept in a local because the bridge is
    // given its address.
    const fmp_tiled_report report = tiled_report(kImportCommand);
    fmp_tiled_error error;
    // Each switch adds its own bit and the two are independent: --exact alone gives
    // FMP_TILED_EXACT, both together give the two bits joined by the or.
    const unsigned flags =
        (args.keep_hidden ? FMP_TILED_KEEP_HIDDEN : 0) | (args.exact ? FMP_TILED_EXACT : 0);
    // A nonzero result means that no map was written, and the reason is in the error the bridge
    // filled in. Warnings are no failure: an import that leaves things out still returns 0.
    if (fmp_tiled_import_file_with(args.files[0].c_str(), args.files[1].c_str(), flags, &report,
                                   &error) != 0)
        throw_tiled_error(error);
    return 0;
}

}  // namespace

// The last member ties the two functions above together: the options are declared on an
// ImportArgs, and the same ImportArgs is what the run function reads. The help lists the options
// from their declarations, between the description and the exit statuses, so their text belongs in
// add_import_args and not here.
const Command kImportCommand = {
    "import",
    "writes a map made in Tiled (TMX or JSON) as an FMP map",
    "maptool import IN.tmx|IN.tmj OUT.fmp [--keep-hidden] [--exact]",
    "Reads a map made in Tiled, as TMX (XML) or JSON, with its tilesets (embedded\n"
    "or in .tsx/.tsj files) and their pictures (PNG, JPEG, GIF, BMP or TGA), and\n"
    "writes it as an FMP map (24-bit graphics) that draws the same.  Tile layers,\n"
    "bottom up, go four to an FMP layer: background, foreground, second and\n"
    "third foreground of layer 0, then of layer 1, and so on.  Each distinct\n"
    "tile becomes a graphic, each distinct cell a block; the tile properties\n"
    "user1 to user7 and the flag names (flag0 to flag3, see_through,\n"
    "stack_next, left_half, right_half) give its values.  Animated tiles become\n"
    "FMP animations at 60 ticks a second.  Only the tilesets the tile layers\n"
    "use count.  What FMP cannot hold (object and image layers, opacity, other\n"
    "properties) is left out with a warning, and so are the tile layers hidden\n"
    "in Tiled (but those maptool export hid) unless --keep-hidden is given.\n"
    "With --exact, what FMP cannot hold apart (opacity, tint, pixels of partial\n"
    "alpha, more than four tile layers with tiles in a cell) is drawn into\n"
    "graphics of its own, composited as Tiled draws it, and every tile layer\n"
    "goes into FMP layer 0: on an orthogonal map of one tile size, maptool\n"
    "render --all then draws what tmxrasterizer draws.  A\n"
    "map refused as a whole (infinite, isometric or hexagonal, used tiles of\n"
    "another size) is refused alone, with no warning.\n",
    "Exit status: 0 when the map is written, 1 when the Tiled map cannot be read\n"
    "or made into an FMP map (OUT.fmp is then not written), 2 for a usage error.\n",
    declared(add_import_args, run_import_command),
};

}  // namespace maptool
