// The options of maptool render, read and checked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "args.h"

namespace maptool {

enum class PictureFormat { kPng, kBmp };
enum class Background { kOpaque, kSeeThrough, kNone };

struct WindowRect {
    int x, y, w, h;  // scroll position, then size in pixels
};

struct LayerFile {
    std::string path;
    int layer;
};

struct Rgb {
    int r, g, b;
};

struct RenderOptions {
    std::string map, out;
    PictureFormat format = PictureFormat::kPng;
    int layer = 0;
    std::optional<WindowRect> window;  // none: the whole map
    int depth = 32;
    Background bg = Background::kOpaque;
    std::optional<int> fg = 0;  // MapDrawFG's selector; none: no foregrounds
    bool rows = false;
    bool all = false;      // every foreground, fg then fg2 then fg3, each whole
    std::string parallax;  // picture file, or empty
    int ticks = 0;
    std::vector<LayerFile> layer_files;
    Rgb fill = {0, 0, 0};
};

// The largest picture side, and pixel count, render makes.
constexpr int kMaxSide = 32768;
constexpr long long kMaxPixels = 1LL << 26;

// Declares render's options and its map on `app`, read into `o`.  Once the
// app has parsed its words, `o` is whole and checked: the parse throws a
// UsageError for anything missing, out of range or not fitting together.
void add_render_options(CLI::App &app, RenderOptions &o);

}  // namespace maptool
