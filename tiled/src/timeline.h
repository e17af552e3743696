// Tiled's animated tiles, each looping on its own clock, put together as
// one FMP animation that loops forward: the frames they show at each step.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fmp::tiled {

// FMP animations step at 60 ticks a second.  A frame lasts at least a tick.
int frame_ticks(int duration_ms);

// The longest FMP animation the importer makes.
inline constexpr int kMaxTimelineEntries = 4096;

struct Timeline {
    int delay = 0;  // FMP's: an entry lasts delay + 1 ticks
    // shown[e][k]: the frame that animation k shows during entry e.
    std::vector<std::vector<int>> shown;
};

// `ticks[k]` lists animation k's frame lengths in ticks (an empty list: not
// animated, always frame 0).  The timeline runs over the least common
// multiple of the cycles, in steps of the greatest common divisor of every
// frame length; a step longer than FMP's longest delay is split into equal
// entries.  Nothing when it would take more than kMaxTimelineEntries.
std::optional<Timeline> combine(const std::vector<std::vector<int>> &ticks);

}  // namespace fmp::tiled
