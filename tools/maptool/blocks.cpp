// maptool blocks: the block records as a table.
#include <iostream>

#include "commands.h"
#include "headless.h"
#include "json.h"
#include "loaded.h"
#include "table.h"

namespace maptool {

namespace {

// The four graphics of a record as graphic numbers, -1 for none.
std::vector<int> graphics_of(const BLOCKREC &b) {
    // Both printers rely on this order: bg, fg, fg2, fg3.
    return {graphic_index(b.bg.bitmap), graphic_index(b.fg.bitmap), graphic_index(b.fg2.bitmap),
            graphic_index(b.fg3.bitmap)};
}

// The position gives the name: element 0 is shown as user1 and element 6 as user7, in the table
// and in the JSON alike. Reordering this list would put values under wrong headings without any
// error.
std::vector<long long> users_of(const BLOCKREC &b) {
    return {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7};
}

// The comma goes in only once the text holds something, so flag0 and see_through give
// "flag0,see_through" with no comma at either end.
std::string joined(const std::vector<std::string> &names) {
    if (names.empty()) return "-";
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

void print_table(std::ostream &out) {
    // Thirteen columns: the index, four graphics, seven user values and the flags (1 + 4 + 7 + 1).
    // A column added to the heading needs its cell in the row loop and this count raised too.
    std::vector<Align> aligns(13, Align::kRight);
    aligns.back() = Align::kLeft;
    Table table(aligns);
    table.add_row({"block", "bg", "fg", "fg2", "fg3", "user1", "user2", "user3", "user4", "user5",
                   "user6", "user7", "flags"});
    // The count and the records are the module's globals, so a map must be loaded before this
    // runs.
    for (int i = 0; i < mapnumblockstr; ++i) {
        const BLOCKREC &b = mapblockstrpt[i];
        std::vector<std::string> row = {std::to_string(i)};
        for (const int g : graphics_of(b)) row.push_back(g < 0 ? "-" : std::to_string(g));
        for (const long long u : users_of(b)) row.push_back(std::to_string(u));
        row.push_back(joined(block_flag_names(b)));
        table.add_row(row);
    }
    table.print(out);
}

Json json_block(int index, const BLOCKREC &b) {
    // Same order as graphics_of, since the loop below pairs the two by position.
    static const char *const kGraphicKeys[4] = {"bg", "fg", "fg2", "fg3"};
    Json block = {{"index", index}};
    const std::vector<int> graphics = graphics_of(b);
    // A negative graphic number becomes a default Json, which is null, so the key is present in
    // each block.
    for (size_t k = 0; k < 4; ++k)
        block[kGraphicKeys[k]] = graphics[k] < 0 ? Json() : Json(graphics[k]);
    const std::vector<long long> users = users_of(b);
    // u counts from 0 and the key from 1: users[0] goes to "user1".
    for (size_t u = 0; u < users.size(); ++u) block["user" + std::to_string(u + 1)] = users[u];
    block["flags"] = block_flag_names(b);
    return block;
}

Json json_blocks() {
    // Starting from an array makes a map without block records print as [] and not as null.
    Json blocks = Json::array();
    for (int i = 0; i < mapnumblockstr; ++i) blocks.push_back(json_block(i, mapblockstrpt[i]));
    return {{"blocks", blocks}};
}

struct BlocksArgs {
    // A list, so that a missing or surplus map reaches run_blocks, which answers with its own
    // message.
    std::vector<std::string> maps;
    bool json = false;
};

void add_blocks_args(CLI::App &app, BlocksArgs &args) {
    app.add_option("MAP", args.maps);
    add_flag(app, "--json", args.json,
             "{\"blocks\": [{\"index\", \"bg\", \"fg\", \"fg2\", \"fg3\" (null for\n"
             "none), \"user1\" ... \"user7\", \"flags\": [names]}, ...]}");
}

int run_blocks(const BlocksArgs &args) {
    if (args.maps.size() != 1) throw UsageError("blocks takes exactly one map");
    // Must outlive the printing: its destructor frees the map that both printers read.
    Headless allegro;
    // Comes before the load, because use_depth frees whatever map is loaded.
    allegro.use_depth(32);
    load_or_fail(args.maps[0]);
    if (args.json)
        print_json(std::cout, json_blocks());
    else
        print_table(std::cout);
    return 0;
}

}  // namespace

// The extern declaration in commands.h gives this object external linkage; a const at namespace
// scope would otherwise be local to its file.
const Command kBlocksCommand = {
    "blocks",
    "the block records as a table",
    "maptool blocks MAP [--json]",
    "Prints one line per block record: its index, the graphic numbers of its\n"
    "background and three foregrounds (\"-\" for none), user1 to user7 and the\n"
    "names of the flags it has set (flag0 to flag3, see_through, stack_next,\n"
    "left_half, right_half; \"-\" for none).\n",
    "Exit status: 0 on success, 1 when the map does not load, 2 for a usage error.\n",
    declared(add_blocks_args, run_blocks),
};

}  // namespace maptool
