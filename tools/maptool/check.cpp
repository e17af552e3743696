// maptool check: loads maps and says, per map, whether it is sound.
#include <iostream>

#include "commands.h"
#include "headless.h"

namespace maptool {

namespace {

// Loads each map named on the command line at one colour depth and prints a verdict for it.
// Parsing fills this struct through references that add_check_args hands to CLI11, and run_check
// reads it afterwards.
struct CheckArgs {
    std::vector<std::string> maps;
    int depth = 32;
};

void add_check_args(CLI::App &app, CheckArgs &args) {
    app.add_option("MAP", args.maps);
    add_depth(app, args.depth);
}

int run_check(const CheckArgs &args) {
    // MAP is not declared as required, so an empty list gets this far and is refused before
    // Allegro starts.
    if (args.maps.empty()) throw UsageError("check needs at least one map");
    Headless allegro;
    allegro.use_depth(args.depth);
    int status = 0;
    for (const std::string &path : args.maps) {
        const LoadResult result = load_map(path);
        std::cout << path << ": " << (result.ok ? "sound" : describe_failure(result)) << "\n";
        // A bad map does not end the loop: if the second of three fails, three lines are still
        // printed and the status stays 1.
        if (!result.ok) status = 1;
    }
    MapFreeMem();
    return status;
}

}  // namespace

const Command kCheckCommand = {
    "check",
    "loads maps and says whether each is sound",
    "maptool check MAP... [--depth D]",
    "Loads each map in turn and prints one line per map: \"MAP: sound\", or the\n"
    "loader's sentence about what is wrong: what failed, then where and why\n"
    "(which chunk, at which byte, and which limit it breaks; the system's reason\n"
    "for a file that does not open).\n",
    "Exit status: 0 when every map is sound, 1 when any is not, 2 for a usage\n"
    "error.\n",
    declared(add_check_args, run_check),
};

}  // namespace maptool
