/*
 * Turns a tile's textual properties into typed user values, flags and an optional animation, then
 * merges the values of several tiles into one block. read_tile_values offers each property to
 * read_user, then read_flag, then the animation names, and warns about whatever none of them
 * claims. A value that is missing or refused stays an empty optional, which apply_values reads as
 * "ask the next tile", so a refusal here never turns into a 0 that hides another layer's value.
 */
#include "tile_values.h"

#include <charconv>
#include <string_view>

namespace fmp::tiled {

namespace {

struct UserRange {
    const char *name;
    std::int64_t lowest, highest;
};

// The position in this table is also the index into TileValues::users, and apply_values hands the
// entries out by that index, so the order must not change. The ranges also keep the later
// narrowing to int lossless.
constexpr UserRange kUsers[kUserValues] = {{"user1", -2147483648LL, 2147483647LL},
                                           {"user2", -2147483648LL, 2147483647LL},
                                           {"user3", 0, 65535},
                                           {"user4", 0, 65535},
                                           {"user5", 0, 255},
                                           {"user6", 0, 255},
                                           {"user7", 0, 255}};

// Properties that describe an animation Tiled cannot play.
constexpr std::string_view kOnceProperties[] = {"animation", "delay", "frames"};

// The whole text must be the number: std::from_chars skips no blanks and takes no plus sign, so
// "", " 5" and "+5" fail. "5px" stops early and is caught by the comparison with the end, and a
// number too big for 64 bits comes back as an error.
std::optional<std::int64_t> whole_number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reports a property that is left out.
struct Reporter {
    const Tileset &tileset;
    int id;
    Warnings &warnings;

    void left_out(const Property &p, const std::string &why) const {
        warnings.add(message(tileset.file, tileset.what(),
                             "tile " + std::to_string(id) + ": the property \"" + p.name + "\" " +
                                 why + ": left out"));
    }
};

// The result says whether the name belongs to a user value, not whether the value was stored. A
// refused value still returns true, so the caller adds no second warning about an unknown
// property.
bool read_user(const Property &p, TileValues &values, const Reporter &report) {
    for (int u = 0; u < kUserValues; ++u) {
        if (p.name != kUsers[u].name) continue;
        const std::optional<std::int64_t> v = whole_number(p.value);
        if (p.type != "int" || !v)
            report.left_out(p, "is " + with_article(p.type) + " \"" + p.value + "\", not an int");
        else if (*v < kUsers[u].lowest || *v > kUsers[u].highest)
            report.left_out(p, "is " + p.value + ", outside " + std::to_string(kUsers[u].lowest) +
                                   " to " + std::to_string(kUsers[u].highest));
        else
            values.users[std::size_t(u)] = *v;
        return true;
    }
    return false;
}

bool read_flag(const Property &p, TileValues &values, const Reporter &report) {
    for (int f = 0; f < kFlagBits; ++f) {
        if (p.name != kFlagNames[f]) continue;
        // Only the exact words "true" and "false" count; "True" or "1" is reported and the flag
        // stays unset.
        if (p.type != "bool" || (p.value != "true" && p.value != "false"))
            report.left_out(p, "is " + with_article(p.type) + " \"" + p.value + "\", not a bool");
        else
            values.flags[std::size_t(f)] = p.value == "true";
        return true;
    }
    return false;
}

const Property *find_property(const std::vector<Property> &properties, std::string_view name) {
    for (const Property &p : properties)
        if (p.name == name) return &p;
    return nullptr;
}

// Reads "3,4,5" as {3, 4, 5}. One bad entry refuses the whole list, and so does a blank after a
// comma, as in "3, 4".
std::optional<std::vector<int>> frame_list(const std::string &text) {
    std::vector<int> frames;
    // With <= an empty text or a trailing comma still gets a round with an empty entry, which
    // whole_number refuses; with < "3," would pass as {3}.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto id = whole_number(std::string_view(text).substr(start, comma - start));
        if (!id || *id < 0 || *id > 0x0FFFFFFF) return std::nullopt;
        frames.push_back(int(*id));
        start = comma + 1;
    }
    return frames;
}

std::optional<OnceAnimation> read_once(const std::vector<Property> &properties,
                                       const Reporter &report) {
    const Property *kind = find_property(properties, "animation");
    if (!kind) return std::nullopt;
    const Property *delay = find_property(properties, "delay");
    const Property *frames = find_property(properties, "frames");
    // A missing delay and an unreadable one both become -1, so the range check below covers them
    // together.
    const std::int64_t d = delay ? whole_number(delay->value).value_or(-1) : -1;
    const auto list = frames ? frame_list(frames->value) : std::nullopt;
    const int type = kind->value == "once" ? 3 : kind->value == "once-hold" ? 4 : 0;
    if (type == 0 || d < 0 || d > 255 || !list) {
        report.left_out(*kind,
                        "with \"delay\" and \"frames\" is not an animation of "
                        "once or once-hold, a delay of 0 to 255 and tile ids");
        return std::nullopt;
    }
    // The frame ids are checked for range only, not for whether the tileset has such tiles.
    return OnceAnimation{type, int(d), *list};
}

bool is_once_property(const std::string &name) {
    for (const std::string_view once : kOnceProperties)
        if (name == once) return true;
    return false;
}

}  // namespace

TileValues read_tile_values(const Tileset &tileset, int id, const TileInfo *info,
                            Warnings &warnings) {
    TileValues values;
    if (!info) return values;
    const Reporter report{tileset, id, warnings};
    for (const Property &p : info->properties)
        if (!read_user(p, values, report) && !read_flag(p, values, report) &&
            !is_once_property(p.name))
            warnings.add(
                message(tileset.file, tileset.what(),
                        "the property \"" + p.name + "\" has no place in an FMP block: left out"));
    // This waits until after the loop because the animation is judged from three properties
    // together, in whatever order they come.
    values.once = read_once(info->properties, report);
    return values;
}

// Null entries are skipped. A flag set to false counts as set: with false in the lowest layer and
// true in the next, the bit stays 0.
void apply_values(fmp::Block &block, std::span<const TileValues *const> tiles) {
    std::array<std::int64_t, kUserValues> users{};
    for (int u = 0; u < kUserValues; ++u)
        for (const TileValues *t : tiles)
            if (t && t->users[std::size_t(u)]) {
                users[std::size_t(u)] = *t->users[std::size_t(u)];
                break;
            }
    // Flags the block held before are dropped, since the loop only adds bits: flag0 and flag2 true
    // give 1 | 4 = 5.
    block.flags = 0;
    for (int f = 0; f < kFlagBits; ++f)
        for (const TileValues *t : tiles)
            if (t && t->flags[std::size_t(f)]) {
                block.flags |= *t->flags[std::size_t(f)] ? 1 << f : 0;
                break;
            }
    block.user1 = users[0], block.user2 = users[1];
    block.user3 = int(users[2]), block.user4 = int(users[3]);
    block.user5 = int(users[4]), block.user6 = int(users[5]), block.user7 = int(users[6]);
}

}  // namespace fmp::tiled
