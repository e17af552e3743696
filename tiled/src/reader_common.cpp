// What the TMX and JSON readers share: files, paths, the choice between
// the two forms and the checks of what they read.
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "error.h"
#include "read_file.h"
#include "read_map.h"

namespace fmp::tiled {

namespace {

// The first character that is not white space or a byte order mark.
char first_character(const std::string &text) {
    // A UTF-8 byte order mark is three bytes and is not white space to isspace, so it is stepped
    // over first; text shorter than that simply compares unequal.
    std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Empty or all-blank text gives '\0', which matches neither '<' nor '{', so the callers end in
    // their "neither" error.
    return i < text.size() ? text[i] : '\0';
}

// True for an empty string too, so the caller checks the length as well.
bool is_hex(const std::string &text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

void Warnings::add(const std::string &text) {
    // The set decides whether the text is new, and the vector keeps the order; a repeated message
    // changes neither.
    if (seen_.insert(text).second) messages_.push_back(text);
}

std::string message(const std::string &file, const std::string &what, const std::string &problem) {
    // An empty `what` drops its part and its colon, giving "FILE: PROBLEM" for what concerns the
    // whole map.
    return file + ": " + (what.empty() ? "" : what + ": ") + problem;
}

std::string with_article(const std::string &word) {
    // Goes by the first letter alone, not by sound; an empty word gets "a ".
    const bool vowel =
        !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + word;
}

std::string read_text_file(const std::string &path, const std::string &named_by) {
    try {
        return read_whole_file(path);
    } catch (const Error &e) {
        const std::string by = named_by.empty() ? "" : " (named by " + named_by + ")";
        // Keeps the error code and adds which file asked for this one, since a missing tileset's
        // path alone does not show which map refers to it.
        throw Error(e.code(), e.what() + by);
    }
}

std::string beside(const std::string &file, const std::string &name) {
    const std::filesystem::path p(name);
    if (p.is_absolute()) return name;
    // Normalised by text alone, without touching the disk: "../tiles/a.tsx" named in
    // "maps/level.tmx" becomes "tiles/a.tsx".
    return (std::filesystem::path(file).parent_path() / p).lexically_normal().string();
}

// A file compressed with gzip (as Debian ships Tiled's larger examples),
// which Tiled does not open either: the user is told to unpack it.
void refuse_if_gzipped(const std::string &text, const std::string &path) {
    if (text.size() >= 2 && text[0] == '\x1f' && text[1] == '\x8b')
        throw Error(FMP_TILED_ERR_CONTENT,
                    path +
                        ": a file compressed with gzip, which Tiled does not open either: "
                        "unpack it first (gunzip)");
}

Map read_map(const std::string &path, Warnings &warnings, const ReadOptions &options) {
    return read_map_text(read_text_file(path), path, warnings, options);
}

Map read_map_text(const std::string &text, const std::string &path, Warnings &warnings,
                  const ReadOptions &options) {
    // Has to come before the choice by first character, which would refuse compressed data with
    // the less helpful "neither" message.
    refuse_if_gzipped(text, path);
    const char first = first_character(text);
    if (first == '<') return read_tmx(text, path, warnings, options);
    if (first == '{') return read_tmj(text, path, warnings, options);
    throw Error(FMP_TILED_ERR_CONTENT, path + ": neither a TMX map (XML) nor a JSON map");
}

Tileset read_external_tileset(const std::string &from, const std::string &source,
                              Warnings &warnings) {
    // The tileset's own path, not the map's, goes on to the reader, so that names inside the
    // tileset resolve from its own directory.
    const std::string path = beside(from, source);
    const std::string text = read_text_file(path, from);
    refuse_if_gzipped(text, path);
    const char first = first_character(text);
    if (first == '<') return read_tsx(text, path, warnings);
    if (first == '{') return read_tsj(text, path, warnings);
    throw Error(FMP_TILED_ERR_CONTENT, path + ": neither a TSX tileset (XML) nor a JSON tileset");
}

void warn_about_look(const std::string &file, const std::string &what, const LayerLook &look,
                     const ReadOptions &options, Warnings &warnings) {
    const auto warn = [&](const std::string &problem) {
        warnings.add(message(file, what, problem + ": FMP draws layers opaque and in place"));
    };
    // A tint that cannot be read warns even with `exact`, since there is then no colour to draw. A
    // readable one warns only without `exact`. The two are exclusive, so a layer gets at most one
    // tint warning.
    if (!look.tint.empty() && !read_tint(look.tint))
        warnings.add(message(file, what,
                             "its tint colour \"" + look.tint +
                                 "\" is not one Tiled reads (#rrggbb or #aarrggbb): left out, as "
                                 "Tiled leaves it out"));
    else if (!look.tint.empty() && !options.exact)
        warn("its tint colour is left out");
    if (look.opacity < 1 && !options.exact) warn("its opacity is left out");
    // Offset and parallax do not look at `exact`: look_in_pixels carries only opacity and tint
    // into the pixels, so these two are lost either way.
    if (look.offset_x != 0 || look.offset_y != 0) warn("its offset is left out");
    if (look.parallax_x != 1 || look.parallax_y != 1) warn("its parallax factor is left out");
}

namespace {

// Gives -1 for anything but a hex digit, which read_tint takes as a refusal of the whole text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Tiled keeps a colour's channels in 16 bits (8-bit values times 257) and
// multiplies a layer's tint by its groups' as fractions of 65535.
using Tint16 = std::array<std::uint16_t, 4>;

Tint16 tint16(const Tint &tint) {
    Tint16 out;
    // Times 257 spreads 0..255 over exactly 0..65535: 255 becomes 65535 and 128 becomes 32896.
    for (std::size_t c = 0; c < 4; ++c) out[c] = std::uint16_t(tint[c] * 257);
    return out;
}

// Channel by channel, rounded to the nearest: 32896 by 32896 gives 16512.502, kept as 16513. A
// full channel of 65535 leaves the other unchanged.
Tint16 multiplied(const Tint16 &a, const Tint16 &b) {
    Tint16 out;
    for (std::size_t c = 0; c < 4; ++c)
        out[c] = std::uint16_t(std::lround(a[c] / 65535.0 * (b[c] / 65535.0) * 65535));
    return out;
}

// Undoes the times 257 exactly: subtracting the high byte of v * 257 leaves v * 256, and 0x80
// rounds to the nearest. For 65535 that is 65408 >> 8 = 255; without the subtraction the sum would
// reach 256 and wrap to 0. The product 16513 comes back as 64.
Tint tint8(const Tint16 &tint) {
    Tint out;
    for (std::size_t c = 0; c < 4; ++c)
        out[c] = std::uint8_t((tint[c] - (tint[c] >> 8) + 0x80) >> 8);
    return out;
}

}  // namespace

std::optional<Tint> read_tint(const std::string &text) {
    // Wraps to a huge value for empty text, which is harmless because the next test checks for
    // empty before it uses anything else.
    const std::size_t digits = text.size() - 1;
    if (text.empty() || text[0] != '#' || (digits != 3 && digits != 6 && digits != 8))
        return std::nullopt;
    std::vector<int> values;
    for (std::size_t i = 1; i < text.size(); ++i) {
        values.push_back(hex_digit(text[i]));
        if (values.back() < 0) return std::nullopt;
    }
    // Each single digit stands for itself doubled, and d * 17 is d * 16 + d: "#f80" gives 255,
    // 136, 0, with full alpha.
    if (digits == 3)
        return Tint{std::uint8_t(values[0] * 17), std::uint8_t(values[1] * 17),
                    std::uint8_t(values[2] * 17), 255};
    // Byte k comes from the digit pair at 2k and 2k + 1, counted without the '#'.
    const auto byte = [&](std::size_t k) {
        return std::uint8_t(values[2 * k] * 16 + values[2 * k + 1]);
    };
    if (digits == 6) return Tint{byte(0), byte(1), byte(2), 255};
    // The file puts alpha first and Tint keeps it last: "#80ff0000" becomes 255, 0, 0, 128.
    return Tint{byte(1), byte(2), byte(3), byte(0)};  // #aarrggbb
}

// Works on a copy, so the layers beside the group keep their own place. Appending keeps the groups
// outermost first, the order look_in_pixels relies on. `hidden` is carried over as it was: a
// LayerLook says nothing of visibility, so the caller has to set it for a hidden group.
LayerPlace inside(const LayerPlace &place, const LayerLook &look) {
    LayerPlace in = place;
    in.depth += 1;
    in.groups.push_back(look);
    return in;
}

LayerLookInPixels look_in_pixels(const LayerLook &own, const LayerPlace &place) {
    double opacity = own.opacity;
    Tint16 tint = tint16(read_tint(own.tint).value_or(kNoTint));
    // Runs from the innermost group outwards. Every tint product is rounded, so another order
    // could change a channel slightly. A layer of opacity 0.5 in groups of 0.5 and 0.8 ends at
    // 0.2.
    for (auto group = place.groups.rbegin(); group != place.groups.rend(); ++group) {
        opacity *= group->opacity;
        // A group whose tint is missing or unreadable leaves the product as it is, just as the
        // layer's own falls back to kNoTint.
        if (const std::optional<Tint> t = read_tint(group->tint))
            tint = multiplied(tint, tint16(*t));
    }
    // Brought down to 8 bits only here, so that the loss does not build up from group to group.
    return {opacity, tint8(tint)};
}

void check_map_size(const Map &map) {
    const auto out_of_range = [](int v) { return v < 1 || v > kMaxSide; };
    if (out_of_range(map.width) || out_of_range(map.height))
        throw Error(
            FMP_TILED_ERR_CONTENT,
            message(map.file, "",
                    "a map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                        " tiles; FMP maps have 1 to " + std::to_string(kMaxSide) + " on a side"));
    // Both sides can be in range and still give too many cells: 4096 x 4096 is exactly the 2^24
    // allowed, 4097 x 4096 is refused.
    if (1LL * map.width * map.height > kMaxCells)
        throw Error(FMP_TILED_ERR_CONTENT, message(map.file, "",
                                                   "a map of " + std::to_string(map.width) + " x " +
                                                       std::to_string(map.height) +
                                                       " tiles is larger than this tool imports"));
    if (out_of_range(map.tile_width) || out_of_range(map.tile_height))
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map.file, "",
                            "a tile size of " + std::to_string(map.tile_width) + " x " +
                                std::to_string(map.tile_height) + " pixels"));
}

void check_orientation(const Map &map) {
    // Builds the error and leaves the throw to the caller.
    const auto fail = [&](const std::string &problem) {
        return Error(FMP_TILED_ERR_CONTENT, message(map.file, "", problem), true);
    };
    if (map.orientation == "orthogonal") return;
    if (map.orientation != "staggered")
        throw fail(with_article(map.orientation) +
                   " map; FMP draws orthogonal maps and staggered ones (axis y, index odd)");
    // The stagger settings are looked at only for staggered maps; an orthogonal map has returned
    // by now, whatever it says there.
    if (map.stagger_axis != "y" || map.stagger_index != "odd")
        throw fail("a staggered map of axis \"" + map.stagger_axis + "\" and index \"" +
                   map.stagger_index + "\"; FMP staggers only axis y, index odd");
}

bool leave_out_hidden(const Map &map, const std::string &what, bool hidden,
                      const ReadOptions &options, Warnings &warnings) {
    // The result tells the caller to skip the layer. A hidden layer that is kept gives false and
    // no warning.
    if (!left_out_as_hidden(hidden, options)) return false;
    warnings.add(message(map.file, what, "hidden in Tiled, left out"));
    return true;
}

// Returned, not thrown, so that each reader throws it at the point where it finds the map
// infinite.
Error infinite_map(const std::string &file) {
    return Error(FMP_TILED_ERR_CONTENT,
                 message(file, "",
                         "an infinite map; FMP maps have a fixed size (untick \"Infinite\" "
                         "in Tiled's map properties first)"),
                 true);
}

// Takes the sizes as long long, so that a number too large for int is compared as the file gives
// it. TileLayer's rule of width * height gids for the map rests on this match.
void check_layer_size(long long w, long long h, const Map &map, const std::string &what) {
    if (w != map.width || h != map.height)
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map.file, what,
                            "the layer is " + std::to_string(w) + " x " + std::to_string(h) +
                                " tiles, the map " + std::to_string(map.width) + " x " +
                                std::to_string(map.height)));
}

void check_group_depth(int depth, const Map &map) {
    // Depth 64 still passes and 65 is refused; inside() adds one for each group entered.
    if (depth > kMaxGroupDepth)
        throw Error(FMP_TILED_ERR_CONTENT, message(map.file, "",
                                                   "groups nest deeper than " +
                                                       std::to_string(kMaxGroupDepth) + " levels"));
}

void read_tileset_numbers(Tileset &tileset,
                          const std::function<int(const char *, int, int)> &number) {
    // The fallback 0 lies below the lowest value 1, so a 0 here means that the file gave no size,
    // and the test below reports it. Margin, spacing and tilecount may be missing, and then stay
    // 0.
    tileset.tile_width = number("tilewidth", 0, 1);
    tileset.tile_height = number("tileheight", 0, 1);
    tileset.margin = number("margin", 0, 0);
    tileset.spacing = number("spacing", 0, 0);
    tileset.tilecount = number("tilecount", 0, 0);
    if (tileset.tile_width < 1 || tileset.tile_height < 1)
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(tileset.file, tileset.what(), "its tile size is not given"));
    // Pictures are at most 32768 pixels on a side: larger sizes and gaps
    // cannot hold a tile, and would overflow the sums that cut the picture.
    for (const int size :
         {tileset.tile_width, tileset.tile_height, tileset.margin, tileset.spacing})
        if (size > kMaxSide)
            throw Error(FMP_TILED_ERR_CONTENT,
                        message(tileset.file, tileset.what(),
                                "a tile size, margin or spacing of " + std::to_string(size) +
                                    " pixels, more than " + std::to_string(kMaxSide)));
}

// Reads the last six digits as red, green and blue: "ff00ff" starts at 0, and "#80ff00ff" starts
// at 2 and drops the 80. The digits are checked before std::stoi sees them, so a bad value gives
// the error naming the file, not an exception from stoi.
Colour parse_colour(const std::string &text, const std::string &file, const std::string &what) {
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if ((hex.size() != 6 && hex.size() != 8) || !is_hex(hex))
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(file, what, "\"" + text + "\" is not a colour like ff00ff"));
    const std::size_t rgb = hex.size() - 6;  // #aarrggbb carries alpha first
    const auto byte = [&](std::size_t at) {
        return std::uint8_t(std::stoi(hex.substr(rgb + at, 2), nullptr, 16));
    };
    return Colour{byte(0), byte(2), byte(4)};
}

}  // namespace fmp::tiled
