#include "render_options.h"

#include <algorithm>
#include <cctype>

namespace maptool {

namespace {

// Scroll positions stay well inside what the drawing calls accept.
constexpr long long kFarthest = (1LL << 29) - 1;

std::string lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

WindowRect parse_window(const std::string &text) {
    const auto v = parse_numbers("--window", text, 4, -kFarthest, kFarthest);
    if (v[2] < 1 || v[3] < 1 || v[2] > kMaxSide || v[3] > kMaxSide)
        throw UsageError("--window: the width and height must be 1 to " + std::to_string(kMaxSide) +
                         ", not " + std::to_string(v[2]) + " and " + std::to_string(v[3]));
    if (v[2] * v[3] > kMaxPixels)
        throw UsageError("--window: " + std::to_string(v[2]) + " x " + std::to_string(v[3]) +
                         " pixels are more than the " + std::to_string(kMaxPixels) +
                         " a picture may have");
    return {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

Background parse_background_mode(const std::string &text) {
    if (text == "opaque") return Background::kOpaque;
    if (text == "see-through") return Background::kSeeThrough;
    if (text == "none") return Background::kNone;
    throw UsageError("--bg: " + quoted(text) + " is not one of opaque, see-through and none");
}

std::optional<int> parse_foreground(const std::string &text) {
    if (text == "none") return std::nullopt;
    if (text == "0" || text == "1" || text == "2") return text[0] - '0';
    throw UsageError("--fg: " + quoted(text) + " is not one of 0, 1, 2 and none");
}

LayerFile parse_layer_file(const std::string &text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError("--mar: " + quoted(text) + " is not FILE:LAYER");
    return {text.substr(0, colon), int(parse_number("--mar layer", text.substr(colon + 1), 0, 7))};
}

Rgb parse_colour(const std::string &text) {
    const auto v = parse_numbers("--background", text, 3, 0, 255);
    return {int(v[0]), int(v[1]), int(v[2])};
}

void read_positionals(const Parsed &args, RenderOptions &o) {
    if (args.positionals.empty()) throw UsageError("render needs a map");
    if (args.positionals.size() > 1)
        throw UsageError("render takes one map, not " + std::to_string(args.positionals.size()) +
                         " (give the picture with -o)");
    o.map = args.positionals[0];
    const auto out = args.value("-o");
    if (!out) throw UsageError("render needs the picture to write: -o OUT.png or -o OUT.bmp");
    o.out = *out;
    o.format = format_of(o.out);
}

// Options that only make sense together, or not at all together.
void check_combinations(const Parsed &args, RenderOptions &o) {
    if (o.rows && args.has("--fg"))
        throw UsageError("--rows draws every foreground of the stacked blocks; leave out --fg");
    if (o.parallax.empty()) return;
    if (!args.has("--bg")) o.bg = Background::kSeeThrough;
    if (o.bg == Background::kOpaque)
        throw UsageError(
            "--parallax shows only behind see-through blocks: use --bg see-through "
            "(the default with --parallax) or --bg none");
}

}  // namespace

PictureFormat format_of(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? ""
                                : lower(path.substr(dot));
    if (ext == ".png") return PictureFormat::kPng;
    if (ext == ".bmp") return PictureFormat::kBmp;
    throw UsageError("-o: " + quoted(path) + " ends neither in .png nor in .bmp");
}

RenderOptions parse_render_options(const Parsed &args) {
    RenderOptions o;
    read_positionals(args, o);
    if (auto v = args.value("--layer")) o.layer = int(parse_number("--layer", *v, 0, 7));
    if (auto v = args.value("--window")) o.window = parse_window(*v);
    if (auto v = args.value("--depth")) o.depth = parse_depth(*v);
    if (auto v = args.value("--bg")) o.bg = parse_background_mode(*v);
    if (auto v = args.value("--fg")) o.fg = parse_foreground(*v);
    o.rows = args.has("--rows");
    if (auto v = args.value("--parallax")) {
        if (v->empty()) throw UsageError("--parallax needs a picture file");
        o.parallax = *v;
    }
    if (auto v = args.value("--ticks")) o.ticks = int(parse_number("--ticks", *v, 0, 10000000));
    for (const std::string &v : args.values("--mar")) o.layer_files.push_back(parse_layer_file(v));
    if (auto v = args.value("--background")) o.fill = parse_colour(*v);
    check_combinations(args, o);
    return o;
}

}  // namespace maptool
