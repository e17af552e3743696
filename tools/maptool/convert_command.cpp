// maptool convert: a map saved again by the format library, at another map
// type or byte order, whole or not at all.
#include "commands.h"
#include "opened_map.h"

namespace maptool {

namespace {

// The parsed words of one convert run: add_convert_args binds the options to these fields,
// run_convert_command reads them.
struct ConvertArgs {
    std::vector<std::string> files;
    int map_type = -1;  // -1: the map's own
    // Takes 0 for big and 1 for little from read_byte_order; -1, like a map type of -1, means the
    // option was not given.
    int little_endian = -1;
};

// Turns the word after --byte-order into the number stored in little_endian. The match is exact,
// so "Big" is refused with a UsageError, which ends the program with status 2.
int read_byte_order(const std::string &text) {
    if (text == "big") return 0;
    if (text == "little") return 1;
    throw UsageError(in_quotes(text) + " is neither big nor little");
}

void add_convert_args(CLI::App &app, ConvertArgs &args) {
    app.add_option("FILE", args.files);
    add_value(app, "--map-type", "T", args.map_type, number_in(0, 3),
              "how OUT stores the cells: 0 and 1 a number a cell (0 as byte\n"
              "offsets), 2 runs with fills, 3 runs with copies (default: IN's)");
    add_value(app, "--byte-order", "ORDER", args.little_endian, read_byte_order,
              "big or little: the order of OUT's numbers (default: IN's)");
}

int run_convert_command(const ConvertArgs &args) {
    // FILE collects its words in a vector, so a wrong number of them is caught here, before any
    // file is opened.
    if (args.files.size() != 2) throw UsageError("convert takes the map and the map to write");
    const std::string &input = args.files[0], &output = args.files[1];
    const OpenedMap map = open_map(input);
    // The order of the values is that of the struct's members. A -1 is passed on as it is: the
    // library, not this code, puts IN's own setting in its place.
    const fmp_save_options options{args.map_type, args.little_endian};
    fmp_error error;
    // Only a write error is blamed on OUT; any other code, such as a map type that cannot hold the
    // blocks, is reported under IN's name.
    if (fmp_save_file(map.get(), output.c_str(), &options, &error) != 0)
        throw Failure((error.code == FMP_ERR_WRITE ? output : input) + ": " + error.text);
    return 0;
}

}  // namespace

const Command kConvertCommand = {
    "convert",
    "saves the map again, at another map type or byte order",
    "maptool convert IN.fmp OUT.fmp [--map-type T] [--byte-order big|little]",
    "Opens the map IN and saves it as OUT, at the map type and byte order\n"
    "asked for (by default IN's own).  Map types 2 and 3 store each row as runs,\n"
    "in as few bytes as the form allows.  What the map holds stays as it is:\n"
    "header, block records, animations (in their starting state), every layer,\n"
    "every graphic, palette and text; chunks maptool does not interpret (an\n"
    "editor's own) are kept byte for byte, in their places.  OUT is written\n"
    "whole or not at all: a failure leaves a file already there as it was.\n"
    "OUT may be IN.\n",
    "Exit status: 0 when OUT is written, 1 when IN does not open or cannot be\n"
    "saved as asked (map type 0 holds only as many blocks as its offsets\n"
    "reach) or OUT cannot be written, 2 for a usage error.\n",
    declared(add_convert_args, run_convert_command),
};

}  // namespace maptool
