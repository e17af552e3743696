// FMP block animations as Tiled can play them: Tiled loops every animation
// from its first frame, frame durations in whole milliseconds.
#pragma once

#include <vector>

namespace fmp::tiled {

// What an animation record holds that decides what it shows when.
struct AnimSteps {
    int type = 0;   // ANIM_* (ANIM_LOOP_FWD, ...)
    int delay = 0;  // 0 to 255
    int start = 0;  // first sequence position
    int end = 0;    // one past the last
};

enum class AnimPlay {
    kStill,    // never moves: types 0, 10 and above, or start == end
    kLooping,  // repeats one cycle for ever: types 1, 2 and 5 to 8
    kOnce,     // runs once and stops: types 3, 4 and 9, which Tiled cannot play
};
AnimPlay play_of(const AnimSteps &a);

// The sequence position shown at tick 0, right after the map loads.
int first_position(const AnimSteps &a);

// The positions of one cycle in order, from the tick-0 position on, for a
// looping animation; just the tick-0 position for the others.
std::vector<int> cycle_positions(const AnimSteps &a);

// Ticks (of 60 a second) that each position stays on screen.
int ticks_per_frame(int delay);

// The durations in ms of `frames` frames of `ticks` ticks each, rounded so
// that frame j ends exactly at round((j + 1) * ticks * 1000 / 60) ms: the
// rounding never adds up over a cycle.
std::vector<int> frame_durations_ms(int frames, int ticks);

// The name a run-once animation is kept under ("once", "once-hold"), for
// types 3, 4 and 9.
const char *once_name(int type);

}  // namespace fmp::tiled
