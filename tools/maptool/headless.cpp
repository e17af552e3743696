/*
 * Runs Allegro without a display for as long as a Headless object lives, and loads maps into the
 * module's globals. The order is to construct the object, call use_depth for a screen, then
 * load_map, whose result copies the module's error state. The map itself stays in the globals, so
 * animation_count and the like must be asked before the object goes.
 */
#include "headless.h"

#include <loadpng.h>

#include "allegro_headless.h"
#include "core.h"
#include "errors.h"

namespace maptool {

Headless::Headless() {
    if (!headless::start()) throw Failure("Allegro does not start without a display");
    register_png_file_type();
}

// The map's and screen's bitmaps are released while Allegro still runs; allegro_exit comes last.
Headless::~Headless() {
    MapFreeMem();
    headless::drop_screen();
    allegro_exit();
}

// Drops a loaded map too, so a map must be loaded again after each change of depth.
void Headless::use_depth(int depth) {
    MapFreeMem();
    headless::drop_screen();
    headless::set_layout(headless::Layout::kRedHigh);
    if (!headless::make_screen(depth, 16, 16))
        throw Failure("no memory for a screen of " + std::to_string(depth) + " bits");
}

LoadResult load_map(const std::string &path) {
    LoadResult result;
    result.ok = MapLoad(path.c_str()) == 0;
    result.code = maperror;
    result.text = MapErrorText();
    return result;
}

std::string error_name(int code) {
    switch (code) {
        case MAPERR_NONE:
            return "MAPERR_NONE";
        case MAPERR_OUTOFMEM:
            return "MAPERR_OUTOFMEM";
        case MAPERR_READ:
            return "MAPERR_READ";
        case MAPERR_OPEN:
            return "MAPERR_OPEN";
        case MAPERR_NOSCREEN:
            return "MAPERR_NOSCREEN";
        case MAPERR_BITMAP:
            return "MAPERR_BITMAP";
        case MAPERR_VERSION:
            return "MAPERR_VERSION";
    }
    return "unknown";
}

std::string describe_failure(const LoadResult &result) {
    return result.text.empty() ? "the map does not load" : result.text;
}

// Without both ends of the table there is nothing to measure, and the answer is 0.
int animation_count() {
    if (!mapanimstrpt || !mapanimstrendpt) return 0;
    return fmp::core::animation_count(mapanimstrpt, mapanimstrendpt - mapanimstrpt);
}

}  // namespace maptool
