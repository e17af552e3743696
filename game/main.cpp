// The game's start-up, frame loop and shutdown.
#include <atomic>
#include <cstdio>

#include "game.h"

namespace {

constexpr int kPassesPerSecond = 60;

// Passes due: the timer adds one every 1/60 s, the loop takes them.
std::atomic<int> passes_due{0};
void count_pass() {
    ++passes_due;
}
END_OF_FUNCTION(count_pass)

int fail(const char *what, const char *detail) {
    if (screen) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    std::fprintf(stderr, "game: %s%s%s\n", what, *detail ? ": " : "", detail);
    return -1;
}

int start_up() {
    if (allegro_init() != 0) return fail("cannot start Allegro", allegro_error);
    if (install_timer() != 0) return fail("cannot start the timer", allegro_error);
    if (install_keyboard() != 0) return fail("cannot read the keyboard", allegro_error);
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, kScreenW, kScreenH, 0, 0) != 0)
        return fail("cannot open a 640 x 480 window at 32 bits", allegro_error);
    char why[256];
    if (load_game_data(why, sizeof why) != 0) return fail(why, "");
    LOCK_FUNCTION(count_pass);
    if (install_int_ex(count_pass, BPS_TO_TIMER(kPassesPerSecond)) != 0)
        return fail("cannot install the pass timer", "");
    return 0;
}

// Waits, without spinning, until the next pass is due.
void wait_for_pass() {
    while (passes_due.load() == 0) rest(1);
    // A machine that fell behind does not race to catch up.
    passes_due.store(0);
}

void show_pass() {
    compose_frame(frame);
    acquire_screen();
    blit(frame, screen, 0, 0, 0, 0, kScreenW, kScreenH);
    release_screen();
}

}  // namespace

int main() {
    if (start_up() != 0) {
        release_game_data();
        allegro_exit();
        return 1;
    }
    reset_game_state();
    while (!key[KEY_ESC]) {
        wait_for_pass();
        run_pass();
        show_pass();
    }
    release_game_data();
    allegro_exit();
    return 0;
}
END_OF_MAIN()
