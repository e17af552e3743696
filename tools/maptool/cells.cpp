// maptool cells: one layer's cells as a grid.
#include <algorithm>
#include <iostream>

#include "commands.h"
#include "headless.h"
#include "json.h"
#include "loaded.h"
#include "table.h"

namespace maptool {

namespace {

// Every cell column as wide as the widest number in the grid.
size_t cell_width() {
    // Begins with the last column number, the longest of the headings: a map 100 wide starts at 2
    // for "99", and a cell of -12 then raises it to 3.
    size_t width = std::to_string(mapwidth - 1).size();
    for (int row = 0; row < mapheight; ++row)
        for (int column = 0; column < mapwidth; ++column)
            width = std::max(width, std::to_string(cell_at(column, row)).size());
    return width;
}

// Pads on the left: 7 at width 3 becomes two spaces and "7". Taking the minimum keeps the unsigned
// subtraction from wrapping when the number is longer than the width; it then comes out unpadded.
std::string padded(long long number, size_t width) {
    const std::string text = std::to_string(number);
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

void print_grid(std::ostream &out, int layer) {
    out << "layer " << layer << ": " << mapwidth << " x " << mapheight << " cells\n";
    // Stops before a grid without cells; a negative mapwidth would also turn into a huge column
    // count in the size_t conversion below.
    if (mapwidth <= 0 || mapheight <= 0) return;
    const size_t width = cell_width();
    // Two columns more than the map has, for the row number and the bar.
    Table grid(std::vector<Align>(size_t(mapwidth) + 2, Align::kRight));
    std::vector<std::string> heading = {"row", "|"};
    // Headings are padded to the common width too, so that column 5 is as wide as column 50 even
    // where its cells are short.
    for (int column = 0; column < mapwidth; ++column) heading.push_back(padded(column, width));
    grid.add_row(heading);
    for (int row = 0; row < mapheight; ++row) {
        std::vector<std::string> line = {std::to_string(row), "|"};
        for (int column = 0; column < mapwidth; ++column)
            line.push_back(padded(cell_at(column, row), width));
        grid.add_row(line);
    }
    grid.print(out, 0, 1);
}

Json json_cells(int layer) {
    Json rows = Json::array();
    for (int row = 0; row < mapheight; ++row) {
        // The reference points into rows and holds only until the next emplace_back, which may
        // move the elements; each row is therefore filled before the next is added.
        Json &cells = rows.emplace_back(Json::array());
        for (int column = 0; column < mapwidth; ++column) cells.push_back(cell_at(column, row));
    }
    return {{"layer", layer}, {"width", mapwidth}, {"height", mapheight}, {"rows", rows}};
}

struct CellsArgs {
    std::vector<std::string> maps;
    int layer = 0;
    bool json = false;
};

void add_cells_args(CLI::App &app, CellsArgs &args) {
    app.add_option("MAP", args.maps);
    // The range follows MAP_LAYERS but the help text spells out 0 to 7, so a change of the
    // constant needs the text changed as well.
    add_value(app, "--layer", "N", args.layer, number_in(0, MAP_LAYERS - 1),
              "the layer, 0 (\"BODY\", the default) to 7 (\"LYR7\")");
    add_flag(app, "--json", args.json,
             "{\"layer\", \"width\", \"height\", \"rows\": [[cells of row 0], ...]}");
}

int run_cells(const CellsArgs &args) {
    if (args.maps.size() != 1) throw UsageError("cells takes exactly one map");
    const std::string &path = args.maps[0];
    Headless allegro;
    // Frees any loaded map, hence before the load.
    allegro.use_depth(32);
    load_or_fail(path);
    // cell_at takes no layer and reads the one selected, so this belongs between the load and the
    // printing. The layer number handed to the printers below is only shown, and does not choose
    // the cells.
    select_layer(path, args.layer);
    if (args.json)
        print_json(std::cout, json_cells(args.layer));
    else
        print_grid(std::cout, args.layer);
    return 0;
}

}  // namespace

const Command kCellsCommand = {
    "cells",
    "a layer's cells as a grid",
    "maptool cells MAP [--layer N] [--json]",
    "Prints the cells of one layer, row by row, in aligned columns headed by the\n"
    "column numbers.  A cell of 0 or more is a block index; a negative cell names\n"
    "an animation (-1 the last animation record, -2 the one before it).\n",
    "Exit status: 0 on success, 1 when the map does not load or lacks the layer,\n"
    "2 for a usage error.\n",
    declared(add_cells_args, run_cells),
};

}  // namespace maptool
