// maptool export: the command line of the export to Tiled.
#include "commands.h"
#include "opened_map.h"
#include "tiled_report.h"

namespace maptool {

namespace {

// Filled by the options that add_export_args declares; an encoding not given stays CSV.
struct ExportArgs {
    std::vector<std::string> files;
    int encoding = FMP_TILED_CSV;
};

// Leaves the list of names to the Tiled bridge, which answers with a negative number for one it
// does not know. The names in the message are written out by hand, so they have to be kept in step
// with the bridge's.
int read_encoding(const std::string &name) {
    const int encoding = fmp_tiled_encoding_named(name.c_str());
    if (encoding < 0)
        throw UsageError(in_quotes(name) + " is none of csv, base64, zlib, gzip, zstd");
    return encoding;
}

void add_export_args(CLI::App &app, ExportArgs &args) {
    app.add_option("FILE", args.files);
    add_value(app, "--encoding", "E", args.encoding, read_encoding,
              "the layers' data: csv (default), base64 (uncompressed),\n"
              "zlib, gzip or zstd (compressed, then base64)");
}

int run_export_command(const ExportArgs &args) {
    // Any number of words fits the vector behind FILE, so the count is checked here, ahead of the
    // check of OUT's name.
    if (args.files.size() != 2) throw UsageError("export takes a map and the TMX file to write");
    const std::string &input = args.files[0], &output = args.files[1];
    fmp_tiled_error error;
    // A wrong name is the user's mistake, whether or not the map opens.
    if (fmp_tiled_check_tmx_path(output.c_str(), &error) != 0) throw_tiled_error(error);
    const auto map = open_map(input);
    // Stays in a local because the export takes its address and needs it for the whole call.
    const fmp_tiled_report report = tiled_report(kExportCommand);
    // The map, the report and the error all outlive this call. On a nonzero result the error it
    // filled in goes to throw_tiled_error.
    if (fmp_tiled_export(map.get(), output.c_str(), args.encoding, &report, &error) != 0)
        throw_tiled_error(error);
    return 0;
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
    "and \"frames\" (a warning names them).\n",
    "Exit status: 0 when all three files are written, 1 when the map does not\n"
    "load or a file cannot be written (then none is), 2 for a usage error.\n",
    declared(add_export_args, run_export_command),
};

}  // namespace maptool
