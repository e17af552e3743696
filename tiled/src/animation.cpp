#include "animation.h"

namespace fmp::tiled {

namespace {

// The record types, as the module numbers them (tilemap.h's ANIM_*), kept
// here so that this file needs no Allegro.
enum Type {
    kLoopForward = 1,
    kLoopBack = 2,
    kOnce = 3,
    kOnceHold = 4,
    kBounceForward = 5,
    kBounceBack = 6,
    kBounceBackReturn = 7,
    kBounceForwardReturn = 8,
    kOnceDone = 9,
};

constexpr int kTicksPerSecond = 60;
constexpr int kLongestDelay = 128;  // above it, a step every tick

bool starts_at_end(int type) {
    return type == kLoopBack || type == kBounceBack || type == kBounceBackReturn;
}

void append_range(std::vector<int> &out, int from, int to) {  // both included
    for (int p = from; from <= to ? p <= to : p >= to; p += from <= to ? 1 : -1) out.push_back(p);
}

// The end of tick count `ticks` in whole ms.  A tick is 50/3 ms, so the
// fraction is never one half and rounding has one answer.
long long rounded_ms(long long ticks) {
    return (ticks * 1000 + kTicksPerSecond / 2) / kTicksPerSecond;
}

}  // namespace

AnimPlay play_of(const AnimSteps &a) {
    if (a.start == a.end) return AnimPlay::kStill;
    switch (a.type) {
        case kLoopForward:
        case kLoopBack:
        case kBounceForward:
        case kBounceBack:
        case kBounceBackReturn:
        case kBounceForwardReturn:
            return AnimPlay::kLooping;
        case kOnce:
        case kOnceHold:
        case kOnceDone:
            return AnimPlay::kOnce;
    }
    return AnimPlay::kStill;
}

int first_position(const AnimSteps &a) {
    return starts_at_end(a.type) && a.start != a.end ? a.end - 1 : a.start;
}

std::vector<int> cycle_positions(const AnimSteps &a) {
    if (play_of(a) != AnimPlay::kLooping) return {first_position(a)};
    const int s = a.start, last = a.end - 1;
    std::vector<int> positions;
    switch (a.type) {
        case kLoopForward:
            append_range(positions, s, last);
            break;
        case kLoopBack:
            append_range(positions, last, s);
            break;
        case kBounceForward:
        case kBounceForwardReturn:
            append_range(positions, s, last);
            if (last - 1 >= s + 1) append_range(positions, last - 1, s + 1);
            break;
        default:  // bouncing, starting backward
            append_range(positions, last, s);
            if (s + 1 <= last - 1) append_range(positions, s + 1, last - 1);
            break;
    }
    return positions;
}

int ticks_per_frame(int delay) {
    return delay <= kLongestDelay ? delay + 1 : 1;
}

std::vector<int> frame_durations_ms(int frames, int ticks) {
    std::vector<int> durations;
    for (long long j = 0; j < frames; ++j)
        durations.push_back(int(rounded_ms((j + 1) * ticks) - rounded_ms(j * ticks)));
    return durations;
}

const char *once_name(int type) {
    return type == kOnceHold ? "once-hold" : "once";
}

}  // namespace fmp::tiled
