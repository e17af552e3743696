#include "allegro_headless.h"

#include <cerrno>
#include <cstdlib>

namespace headless {

bool start(bool exit_at_end) {
    int (*register_exit)(void (*)()) = nullptr;
    if (exit_at_end) register_exit = std::atexit;
    return install_allegro(SYSTEM_NONE, &errno, register_exit) == 0;
}

void set_layout(Layout layout) {
    // Per depth: the shift variables, green's shift and the shift of the
    // colour in the high bits.  Green stays in the middle either way.
    struct Shifts {
        int *r, *g, *b;
        int green, high;
    };
    const Shifts depths[] = {
        {&_rgb_r_shift_15, &_rgb_g_shift_15, &_rgb_b_shift_15, 5, 10},
        {&_rgb_r_shift_16, &_rgb_g_shift_16, &_rgb_b_shift_16, 5, 11},
        {&_rgb_r_shift_24, &_rgb_g_shift_24, &_rgb_b_shift_24, 8, 16},
        {&_rgb_r_shift_32, &_rgb_g_shift_32, &_rgb_b_shift_32, 8, 16},
    };
    const bool red_high = layout == Layout::kRedHigh;
    for (const Shifts &s : depths) {
        *s.r = red_high ? s.high : 0;
        *s.g = s.green;
        *s.b = red_high ? 0 : s.high;
    }
}

BITMAP *make_screen(int depth, int w, int h, const RGB *palette) {
    set_color_depth(depth);
    if (palette) set_palette(palette);
    screen = create_bitmap(w, h);
    return screen;
}

void drop_screen() {
    if (screen) destroy_bitmap(screen);
    screen = nullptr;
}

}  // namespace headless
