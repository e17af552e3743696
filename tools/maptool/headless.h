// Allegro without a display, a memory bitmap standing in as the screen, and
// loading a map through the module.
#pragma once

#include <string>

#include "tilemap.h"

namespace maptool {

// While alive: Allegro started without a display, PNG files known to
// load_bitmap and save_bitmap, and (after use_depth) `screen` a memory
// bitmap.  Releases the map, the screen and Allegro afterwards.
class Headless {
  public:
    Headless();  // throws Failure when Allegro does not start
    ~Headless();
    Headless(const Headless &) = delete;
    Headless &operator=(const Headless &) = delete;

    // Colour depth `depth` with red in the high bits at every depth (the
    // display-less driver packs it low, which saved pictures would show as
    // swapped colours), and a fresh `screen` of that depth.
    void use_depth(int depth);
};

// The outcome of one load.
struct LoadResult {
    bool ok = false;
    int code = MAPERR_NONE;  // maperror
    std::string text;        // MapErrorText()
};
LoadResult load_map(const std::string &path);

// "MAPERR_READ" and so on; "unknown" for a code the module does not define.
std::string error_name(int code);
// What went wrong with a failed load, in one sentence that names neither
// the file nor the code: "not an FMP map: the file is empty".
std::string describe_failure(const LoadResult &result);

// Animation records a cell can name (the terminator not counted).
int animation_count();

}  // namespace maptool
