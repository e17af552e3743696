// One pass of the game's loop as the game runs it (logic, drawing into
// buffer, composing the picture, presenting the rows that changed), beside a
// full-window blit measured in the same run, with the game's own data files.
// Headless: the screen is a memory bitmap, so the display server's part is
// not counted (scripts/game-cpu measures the running game).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "allegro_headless.h"
#include "game.h"
#include "ratio_reporter.h"

namespace {

void Blit(benchmark::State &state) {
    for (auto _ : state) blit(frame, screen, 0, 0, 0, 0, kScreenW, kScreenH);
}

// The player walks 60 passes right, then 60 left, so that the rows around
// the player change every pass; standing (no key held) nothing changes once
// the ice cube has come to rest.
void GamePass(benchmark::State &state) {
    const bool walking = state.range(0) != 0;
    reset_game_state();
    for (int i = 0; i < 600; ++i) run_pass();
    BITMAP *shown = create_bitmap(kScreenW, kScreenH);
    int pass = 0;
    for (auto _ : state) {
        const bool right = (pass++ / 60) % 2 == 0;
        key[KEY_RIGHT] = walking && right;
        key[KEY_LEFT] = walking && !right;
        run_pass();
        compose_frame(frame);
        present_changes(frame, shown, screen);
    }
    key[KEY_RIGHT] = 0;
    key[KEY_LEFT] = 0;
    destroy_bitmap(shown);
}

BENCHMARK(Blit);
BENCHMARK(GamePass)->ArgName("walking")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char **argv) {
    if (!headless::start() || !headless::make_screen(32, kScreenW, kScreenH)) return 1;
    char why[256];
    if (chdir(GAME_DIR) != 0 || load_game_data(why, sizeof why) != 0) {
        std::fprintf(stderr, "cannot load the game's data in %s: %s\n", GAME_DIR, why);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios({{"GamePass/walking:0", "Blit"}, {"GamePass/walking:1", "Blit"}});
    release_game_data();
    headless::drop_screen();
    benchmark::Shutdown();
    return 0;
}
