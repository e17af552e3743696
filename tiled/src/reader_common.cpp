// What the TMX and JSON readers share: files, paths, the choice between
// the two forms and the checks of what they read.
#include <cctype>
#include <filesystem>
#include <string_view>

#include "error.h"
#include "read_file.h"
#include "read_map.h"

namespace fmp::tiled {

namespace {

// The first character that is not white space or a byte order mark.
char first_character(const std::string &text) {
    std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i < text.size() ? text[i] : '\0';
}

bool is_hex(const std::string &text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

void Warnings::add(const std::string &text) {
    if (seen_.insert(text).second) messages_.push_back(text);
}

std::string message(const std::string &file, const std::string &what, const std::string &problem) {
    return file + ": " + (what.empty() ? "" : what + ": ") + problem;
}

std::string with_article(const std::string &word) {
    const bool vowel =
        !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + word;
}

std::string read_text_file(const std::string &path, const std::string &named_by) {
    try {
        return read_whole_file(path);
    } catch (const Error &e) {
        const std::string by = named_by.empty() ? "" : " (named by " + named_by + ")";
        throw Error(e.code(), e.what() + by);
    }
}

std::string beside(const std::string &file, const std::string &name) {
    const std::filesystem::path p(name);
    if (p.is_absolute()) return name;
    return (std::filesystem::path(file).parent_path() / p).lexically_normal().string();
}

Map read_map(const std::string &path, Warnings &warnings, const ReadOptions &options) {
    return read_map_text(read_text_file(path), path, warnings, options);
}

Map read_map_text(const std::string &text, const std::string &path, Warnings &warnings,
                  const ReadOptions &options) {
    const char first = first_character(text);
    if (first == '<') return read_tmx(text, path, warnings, options);
    if (first == '{') return read_tmj(text, path, warnings, options);
    throw Error(FMP_TILED_ERR_CONTENT, path + ": neither a TMX map (XML) nor a JSON map");
}

Tileset read_external_tileset(const std::string &from, const std::string &source,
                              Warnings &warnings) {
    const std::string path = beside(from, source);
    const std::string text = read_text_file(path, from);
    const char first = first_character(text);
    if (first == '<') return read_tsx(text, path, warnings);
    if (first == '{') return read_tsj(text, path, warnings);
    throw Error(FMP_TILED_ERR_CONTENT, path + ": neither a TSX tileset (XML) nor a JSON tileset");
}

void warn_about_look(const std::string &file, const std::string &what, const LayerLook &look,
                     Warnings &warnings) {
    const auto warn = [&](const std::string &problem) {
        warnings.add(message(file, what, problem + ": FMP draws layers opaque and in place"));
    };
    if (look.opacity < 1) warn("its opacity is left out");
    if (!look.tint.empty()) warn("its tint colour is left out");
    if (look.offset_x != 0 || look.offset_y != 0) warn("its offset is left out");
    if (look.parallax_x != 1 || look.parallax_y != 1) warn("its parallax factor is left out");
}

void check_map_size(const Map &map) {
    const auto out_of_range = [](int v) { return v < 1 || v > kMaxSide; };
    if (out_of_range(map.width) || out_of_range(map.height))
        throw Error(
            FMP_TILED_ERR_CONTENT,
            message(map.file, "",
                    "a map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                        " tiles; FMP maps have 1 to " + std::to_string(kMaxSide) + " on a side"));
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
    const auto fail = [&](const std::string &problem) {
        return Error(FMP_TILED_ERR_CONTENT, message(map.file, "", problem), true);
    };
    if (map.orientation == "orthogonal") return;
    if (map.orientation != "staggered")
        throw fail(with_article(map.orientation) +
                   " map; FMP draws orthogonal maps and staggered ones (axis y, index odd)");
    if (map.stagger_axis != "y" || map.stagger_index != "odd")
        throw fail("a staggered map of axis \"" + map.stagger_axis + "\" and index \"" +
                   map.stagger_index + "\"; FMP staggers only axis y, index odd");
}

bool leave_out_hidden(const Map &map, const std::string &what, bool hidden,
                      const ReadOptions &options, Warnings &warnings) {
    if (!left_out_as_hidden(hidden, options)) return false;
    warnings.add(message(map.file, what, "hidden in Tiled, left out"));
    return true;
}

Error infinite_map(const std::string &file) {
    return Error(FMP_TILED_ERR_CONTENT,
                 message(file, "",
                         "an infinite map; FMP maps have a fixed size (untick \"Infinite\" "
                         "in Tiled's map properties first)"),
                 true);
}

void check_layer_size(long long w, long long h, const Map &map, const std::string &what) {
    if (w != map.width || h != map.height)
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map.file, what,
                            "the layer is " + std::to_string(w) + " x " + std::to_string(h) +
                                " tiles, the map " + std::to_string(map.width) + " x " +
                                std::to_string(map.height)));
}

void check_group_depth(int depth, const Map &map) {
    if (depth > kMaxGroupDepth)
        throw Error(FMP_TILED_ERR_CONTENT, message(map.file, "",
                                                   "groups nest deeper than " +
                                                       std::to_string(kMaxGroupDepth) + " levels"));
}

void read_tileset_numbers(Tileset &tileset,
                          const std::function<int(const char *, int, int)> &number) {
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
