// The game's start-up, frame loop and shutdown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "game.h"

namespace {

constexpr int kPassesPerSecond = 60;

using Clock = std::chrono::steady_clock;
constexpr Clock::duration kPass =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / kPassesPerSecond;

// When the next pass is due.
Clock::time_point next_pass;
// What the window shows, once the first pass has shown everything.
BITMAP *shown;
bool shown_once = false;

// Why the last Allegro call failed: Allegro's own reason when it gives one
// (its X11 start-up gives none when there is no display to open).  A copy,
// since fail() leaves the graphics mode, which clears allegro_error.
const char *allegro_reason() {
    static char reason[ALLEGRO_ERROR_SIZE + 64];
    const char *display = std::getenv("DISPLAY");
    if (allegro_error[0])
        std::snprintf(reason, sizeof reason, "%s", allegro_error);
    else if (!display || !*display)
        std::snprintf(reason, sizeof reason, "no X display (DISPLAY is not set)");
    else
        std::snprintf(reason, sizeof reason, "no reason given (is the X display \"%s\" running?)",
                      display);
    return reason;
}

int fail(const char *what, const char *detail) {
    if (screen) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    std::fprintf(stderr, "game: %s%s%s\n", what, *detail ? ": " : "", detail);
    return -1;
}

int start_up() {
    if (allegro_init() != 0) return fail("cannot start Allegro", allegro_reason());
    if (install_timer() != 0) return fail("cannot start the timer", allegro_reason());
    if (install_keyboard() != 0) return fail("cannot read the keyboard", allegro_reason());
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, kScreenW, kScreenH, 0, 0) != 0)
        return fail("cannot open a 640 x 480 window at 32 bits", allegro_reason());
    char why[256];
    if (load_game_data(why, sizeof why) != 0) return fail(why, "");
    shown = create_bitmap(kScreenW, kScreenH);
    if (!shown) return fail("out of memory for the picture shown", "");
    next_pass = Clock::now();
    return 0;
}

// Sleeps until the next pass is due: one wake-up a pass, not one a
// millisecond.
void wait_for_pass() {
    next_pass += kPass;
    const Clock::time_point now = Clock::now();
    // A machine that fell behind does not race to catch up.
    if (next_pass < now) next_pass = now;
    std::this_thread::sleep_until(next_pass);
}

void show_pass() {
    compose_frame(frame);
    acquire_screen();
    if (shown_once) {
        present_changes(frame, shown, screen);
    } else {
        blit(frame, screen, 0, 0, 0, 0, kScreenW, kScreenH);
        blit(frame, shown, 0, 0, 0, 0, kScreenW, kScreenH);
        shown_once = true;
    }
    release_screen();
}

void shut_down() {
    if (shown) destroy_bitmap(shown);
    shown = nullptr;
    release_game_data();
    allegro_exit();
}

}  // namespace

int main() {
    if (start_up() != 0) {
        shut_down();
        return 1;
    }
    reset_game_state();
    while (!key[KEY_ESC]) {
        wait_for_pass();
        run_pass();
        show_pass();
    }
    shut_down();
    return 0;
}
END_OF_MAIN()
