/*
 * Turns the words of the render command line into a checked RenderOptions. Each reader converts
 * one option's text and throws UsageError for a bad value; add_render_options binds the readers to
 * their options. Rules that involve several options wait for check_whole, which runs as the
 * parser's callback once the values are in place. It also fills in what depends on other options:
 * the picture format and the background mode that goes with a parallax picture.
 */
#include "render_options.h"

#include <algorithm>
#include <cctype>

namespace maptool {

namespace {

// Scroll positions stay well inside what the drawing calls accept.
constexpr long long kFarthest = (1LL << 29) - 1;

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can be.
std::string lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads X,Y,W,H. The position may be negative, which puts the window's corner outside the map, but
// the size must be at least 1 x 1.
WindowRect read_window(const std::string &text) {
    const auto v = read_numbers(text, 4, -kFarthest, kFarthest);
    if (v[2] < 1 || v[3] < 1 || v[2] > kMaxSide || v[3] > kMaxSide)
        throw UsageError("the width and height must be 1 to " + std::to_string(kMaxSide) +
                         ", not " + std::to_string(v[2]) + " and " + std::to_string(v[3]));
    // Both sides may be in range and the area still too large: 32768 x 2048 is exactly the limit,
    // 32768 x 2049 is over it.
    if (v[2] * v[3] > kMaxPixels)
        throw UsageError(std::to_string(v[2]) + " x " + std::to_string(v[3]) +
                         " pixels are more than the " + std::to_string(kMaxPixels) +
                         " a picture may have");
    // The checks above keep all four values within int.
    return {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
}

// The words are matched exactly, so "Opaque" is refused.
Background read_background_mode(const std::string &text) {
    if (text == "opaque") return Background::kOpaque;
    if (text == "see-through") return Background::kSeeThrough;
    if (text == "none") return Background::kNone;
    throw UsageError(in_quotes(text) + " is not one of opaque, see-through and none");
}

// An empty result means no foreground at all, which differs from 0, the first foreground.
// Comparing whole strings first means that the digit arithmetic sees a single character: "2" gives
// 2, while "02" is refused.
std::optional<int> read_foreground(const std::string &text) {
    if (text == "none") return std::nullopt;
    if (text == "0" || text == "1" || text == "2") return text[0] - '0';
    throw UsageError(in_quotes(text) + " is not one of 0, 1, 2 and none");
}

// Splits at the last colon, so the file name may hold colons itself: "a:b.mar:3" is the file
// "a:b.mar" for layer 3. A colon in first place would leave no file name.
LayerFile read_layer_file(const std::string &text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError(in_quotes(text) + " is not FILE:LAYER");
    try {
        return {text.substr(0, colon), int(read_number(text.substr(colon + 1), 0, 7))};
    } catch (const UsageError &e) {
        // Says which half of FILE:LAYER was wrong, as the number's own message does not.
        throw UsageError(std::string("layer ") + e.what());
    }
}

// The three components are bounded to 0 to 255 here, so run_render can hand them to makecol as
// they are.
Rgb read_colour(const std::string &text) {
    const auto v = read_numbers(text, 3, 0, 255);
    return {int(v[0]), int(v[1]), int(v[2])};
}

// The picture format that `path`'s extension names (.png or .bmp, any
// letter case), or a UsageError.
PictureFormat format_of(const std::string &path) {
    // A dot before the last slash belongs to a directory: "out.d/map" has no extension and is
    // refused, while "out.d/map.PNG" gives ".png".
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                ? ""
                                : lower(path.substr(dot));
    if (ext == ".png") return PictureFormat::kPng;
    if (ext == ".bmp") return PictureFormat::kBmp;
    throw UsageError(in_quotes(path) + " ends neither in .png nor in .bmp");
}

// Calls format_of just for its UsageError, so a bad extension is reported while -o itself is read.
// The format is stored later, by check_whole.
std::string read_picture_path(const std::string &text) {
    format_of(text);
    return text;
}

std::string read_parallax_path(const std::string &text) {
    if (text.empty()) throw UsageError("needs a picture file");
    return text;
}

// Accepts a list so that a second name gets a message of its own, with a hint for those who gave
// the picture without -o.
void read_maps(const std::vector<std::string> &maps, RenderOptions &o) {
    if (maps.size() > 1)
        throw UsageError("render takes one map, not " + std::to_string(maps.size()) +
                         " (give the picture with -o)");
    o.map = maps.at(0);
}

// What can only be checked once every option is read: the map and the
// picture are there, and the options fit together.
void check_whole(RenderOptions &o, bool fg_given, bool bg_given) {
    // The map and the picture default to empty strings, so empty here means not given.
    if (o.map.empty()) throw UsageError("render needs a map");
    if (o.out.empty())
        throw UsageError("render needs the picture to write: -o OUT.png or -o OUT.bmp");
    o.format = format_of(o.out);
    // `fg_given` is needed because `o.fg` starts as 0 and so cannot show whether --fg was on the
    // command line.
    if (o.rows && fg_given)
        throw UsageError("--rows draws every foreground of the stacked blocks; leave out --fg");
    if (o.all && (fg_given || o.rows))
        throw UsageError("--all draws every foreground in turn; leave out --fg and --rows");
    if (o.parallax.empty()) return;
    // The default must change before the test below; otherwise --parallax alone would be refused
    // for the opaque default. With this order, only an explicit --bg opaque fails.
    if (!bg_given) o.bg = Background::kSeeThrough;
    if (o.bg == Background::kOpaque)
        throw UsageError(
            "--parallax shows only behind see-through blocks: use --bg see-through "
            "(the default with --parallax) or --bg none");
}

}  // namespace

// The callbacks keep a reference to `o`, so it must outlive the parsing by `app`.
void add_render_options(CLI::App &app, RenderOptions &o) {
    app.add_option_function<std::vector<std::string>>(
        "MAP", [&o](const std::vector<std::string> &maps) { read_maps(maps, o); });
    add_value(app, "-o", "FILE", o.out, read_picture_path,
              "the picture to write, FILE.png or FILE.bmp (required)");
    add_value(app, "--layer", "N", o.layer, number_in(0, 7),
              "the layer to draw, 0 to 7 (default 0)");
    add_value(app, "--window", "X,Y,W,H", o.window, read_window,
              "the map pixel (X, Y) at the picture's top-left corner,\n"
              "and the picture's size (default: the whole map)");
    add_depth(app, o.depth,
              "8, 15, 16, 24 or 32 bits (default 32); at 8 bits the\n"
              "map's palette is used (Allegro's default palette for a\n"
              "map without one) and written with the picture");
    // The pointers to --bg and --fg are kept so that the final callback can ask whether they were
    // given.
    CLI::Option *bg = add_value(app, "--bg", "MODE", o.bg, read_background_mode,
                                "backgrounds: opaque (default), see-through (blocks marked\n"
                                "see_through drawn masked) or none");
    CLI::Option *fg = add_value(app, "--fg", "SEL", o.fg, read_foreground,
                                "foregrounds: 0 (fg, default), 1 (fg2), 2 (fg3) or none");
    add_flag(app, "--rows", o.rows,
             "draw the foregrounds row by row instead, with blocks\n"
             "stacked upward (fg, fg2, fg3 and the records that\n"
             "stack_next chains on); not with --fg");
    add_flag(app, "--all", o.all,
             "draw every foreground in turn over the backgrounds:\n"
             "fg, then fg2, then fg3, in the order in which Tiled\n"
             "stacks the tile layers; not with --fg or --rows");
    add_value(app, "--parallax", "PICTURE", o.parallax, read_parallax_path,
              "draw PICTURE, repeated and scrolling at half speed,\n"
              "behind see-through blocks; --bg is then see-through\n"
              "unless given as none");
    // The upper bound limits the loop in run_render, which makes one call per tick.
    add_value(app, "--ticks", "N", o.ticks, number_in(0, 10000000),
              "advance the block animations N ticks first (default 0)");
    add_values(app, "--mar", "FILE:LAYER", o.layer_files, read_layer_file,
               "fill LAYER (0 to 7) from the raw layer file FILE first;\n"
               "may be given more than once, applied in order");
    add_value(app, "--background", "R,G,B", o.fill, read_colour,
              "the colour the picture is filled with before drawing,\n"
              "each 0 to 255 (default 0,0,0)");
    // Captures the option pointers by value, as the locals are gone when the callback runs; the
    // options themselves belong to `app`.
    app.callback([&o, fg, bg] { check_whole(o, fg->count() > 0, bg->count() > 0); });
}

}  // namespace maptool
