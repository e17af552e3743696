// The options of maptool render, checked.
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
    std::string parallax;  // picture file, or empty
    int ticks = 0;
    std::vector<LayerFile> layer_files;
    Rgb fill = {0, 0, 0};
};

// The largest picture side, and pixel count, render makes.
constexpr int kMaxSide = 32768;
constexpr long long kMaxPixels = 1LL << 26;

// Throws UsageError for anything missing, unknown or out of range.
RenderOptions parse_render_options(const Parsed &args);

// The picture format that `path`'s extension names (.png or .bmp, any
// letter case), or a UsageError.
PictureFormat format_of(const std::string &path);

}  // namespace maptool
