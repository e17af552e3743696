/*
 * Puts several looping animations on one shared clock. combine takes the greatest common divisor
 * of all frame lengths as its step, finds how many steps pass before every animation is back at
 * its start, and looks up each animation's frame at every step. Frame lengths must be positive,
 * which frame_ticks ensures when it turns milliseconds into ticks.
 */
#include "timeline.h"

#include <algorithm>
#include <numeric>

namespace fmp::tiled {

namespace {

// An entry lasts 1 to 129 ticks (delays 0 to 128).
constexpr std::int64_t kLongestEntry = 129;

std::int64_t cycle_of(const std::vector<int> &ticks) {
    return std::accumulate(ticks.begin(), ticks.end(), std::int64_t(0));
}

std::int64_t common_step(const std::vector<std::vector<int>> &ticks) {
    std::int64_t step = 0;
    for (const auto &frames : ticks)
        for (const int t : frames) step = std::gcd(step, std::int64_t(t));
    // With no frames at all the divisor is still 0, and the callers divide by it.
    return std::max<std::int64_t>(step, 1);
}

// The least common multiple of the cycles, in steps; nothing past `limit`.
std::optional<std::int64_t> steps_in_period(const std::vector<std::vector<int>> &ticks,
                                            std::int64_t step, std::int64_t limit) {
    std::int64_t period = 1;  // in steps
    for (const auto &frames : ticks) {
        if (frames.empty()) continue;
        const std::int64_t cycle = cycle_of(frames) / step;
        period = period / std::gcd(period, cycle) * cycle;
        // Checked after each cycle, so the running multiple is still small when the next cycle
        // multiplies it.
        if (period > limit) return std::nullopt;
    }
    return period;
}

int frame_at(const std::vector<int> &frames, std::int64_t tick) {
    if (frames.empty()) return 0;
    tick %= cycle_of(frames);
    int frame = 0;
    for (std::int64_t end = frames[0]; end <= tick; end += frames[std::size_t(++frame)]) {
    }
    return frame;
}

std::int64_t longest_divisor_up_to(std::int64_t n, std::int64_t most) {
    for (std::int64_t d = std::min(n, most); d > 1; --d)
        if (n % d == 0) return d;
    return 1;
}

}  // namespace

int frame_ticks(int duration_ms) {
    // Adding 500 rounds to the nearest tick: 100 ms gives 6500 / 1000 = 6.
    return std::max(1, int((std::int64_t(duration_ms) * 60 + 500) / 1000));
}

std::optional<Timeline> combine(const std::vector<std::vector<int>> &ticks) {
    const std::int64_t step = common_step(ticks);
    const std::int64_t entry_ticks = longest_divisor_up_to(step, kLongestEntry);
    // A step of 200 ticks gives entries of 100 ticks and a repeat of 2.
    const std::int64_t repeat = step / entry_ticks;
    const auto steps = steps_in_period(ticks, step, kMaxTimelineEntries / repeat);
    if (!steps || *steps * repeat > kMaxTimelineEntries) return std::nullopt;
    Timeline timeline;
    timeline.delay = int(entry_ticks - 1);
    for (std::int64_t e = 0; e < *steps * repeat; ++e) {
        std::vector<int> shown;
        // Dividing first gives all entries of a split step the same tick.
        for (const auto &frames : ticks) shown.push_back(frame_at(frames, e / repeat * step));
        timeline.shown.push_back(std::move(shown));
    }
    return timeline;
}

}  // namespace fmp::tiled
