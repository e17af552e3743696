// maptool check: loads maps and says, per map, whether it is sound.
#include <iostream>

#include "commands.h"
#include "headless.h"

namespace maptool {

namespace {

int run_check(const Parsed &args) {
    if (args.positionals.empty()) throw UsageError("check needs at least one map");
    const int depth = args.has("--depth") ? parse_depth(*args.value("--depth")) : 32;
    Headless allegro;
    allegro.use_depth(depth);
    int status = 0;
    for (const std::string &path : args.positionals) {
        const LoadResult result = load_map(path);
        std::cout << path << ": " << (result.ok ? "sound" : describe_failure(result)) << "\n";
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
    "error code's name and number and the loader's sentence about what is wrong\n"
    "(which chunk, at which byte, and which limit it breaks).\n"
    "\n"
    "Options:\n"
    "  --depth D    the screen depth to load at: 8, 15, 16, 24 or 32 (default 32)\n"
    "\n"
    "Exit status: 0 when every map is sound, 1 when any is not, 2 for a usage\n"
    "error.\n",
    {{"--depth", true}},
    run_check,
};

}  // namespace maptool
