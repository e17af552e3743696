// What a tile's custom properties give an FMP block: the user values and
// flags, named as the export names them, and the animations Tiled
// cannot play ("animation" once / once-hold with "delay" and "frames").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fmpwriter.h"
#include "model.h"

namespace fmp::tiled {

inline constexpr int kUserValues = 7;
inline constexpr int kFlagBits = 8;
// The names of the flag bits, bit 0 first, as properties of both ways.
// The property of a tile layer that the export hides only so that Tiled
// shows what the module draws (every layer past the first's background and
// foreground): the import keeps such a layer, hidden as it is.
inline constexpr const char *kKeptHidden = "fmp_kept_hidden";

inline constexpr const char *kFlagNames[kFlagBits] = {
    "flag0", "flag1", "flag2", "flag3", "see_through", "stack_next", "left_half", "right_half"};

// An FMP animation that plays once: type 3 ("once", back to the first
// frame) or 4 ("once-hold", stays on the last).
struct OnceAnimation {
    int type = 0;
    int delay = 0;
    std::vector<int> frames;  // local tile ids of the same tileset
};

struct TileValues {
    std::array<std::optional<std::int64_t>, kUserValues> users;
    std::array<std::optional<bool>, kFlagBits> flags;
    std::optional<OnceAnimation> once;
};

// The values of tile `id` of `tileset` from its properties (`info` null:
// none).  Properties of another type, out of range or unknown warn and are
// left out.
TileValues read_tile_values(const Tileset &tileset, int id, const TileInfo *info,
                            Warnings &warnings);

// Sets the block's user values and flags: each from the first of `tiles`
// (lowest layer first) that has it; 0 when none has.
void apply_values(fmp::Block &block, std::span<const TileValues *const> tiles);

}  // namespace fmp::tiled
