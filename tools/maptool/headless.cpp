#include "headless.h"

#include <loadpng.h>

#include <cerrno>

#include "args.h"

namespace maptool {

namespace {

void set_red_high() {
    _rgb_r_shift_15 = 10, _rgb_g_shift_15 = 5, _rgb_b_shift_15 = 0;
    _rgb_r_shift_16 = 11, _rgb_g_shift_16 = 5, _rgb_b_shift_16 = 0;
    _rgb_r_shift_24 = 16, _rgb_g_shift_24 = 8, _rgb_b_shift_24 = 0;
    _rgb_r_shift_32 = 16, _rgb_g_shift_32 = 8, _rgb_b_shift_32 = 0;
}

void drop_screen() {
    if (screen) destroy_bitmap(screen);
    screen = nullptr;
}

}  // namespace

Headless::Headless() {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        throw Failure("Allegro does not start without a display");
    register_png_file_type();
}

Headless::~Headless() {
    MapFreeMem();
    drop_screen();
    allegro_exit();
}

void Headless::use_depth(int depth) {
    MapFreeMem();
    drop_screen();
    set_red_high();
    set_color_depth(depth);
    screen = create_bitmap(16, 16);
    if (!screen) throw Failure("no memory for a screen of " + std::to_string(depth) + " bits");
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
    std::string text = error_name(result.code) + " (" + std::to_string(result.code) + ")";
    if (!result.text.empty()) text += ": " + result.text;
    return text;
}

int animation_count() {
    if (!mapanimstrpt || !mapanimstrendpt) return 0;
    return int(mapanimstrendpt - mapanimstrpt) - 1;
}

}  // namespace maptool
