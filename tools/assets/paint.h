// The block graphics of the maps, painted in code: flat or textured
// kBlock x kBlock pictures.  Background graphics cover their whole block;
// foreground graphics are kMask wherever the background shows through.
#pragma once

#include <span>
#include <string>

#include "picture.h"

namespace assets {

constexpr int kBlock = 32;  // block width and height in pixels

struct Graphic {
    const char *name;
    bool foreground;  // drawn masked over a background
    Picture (*paint)();
};

// The maps' graphics, in graphic number order, as a legend names them.
// Graphic 0 is the sky, the maps' empty block.
extern const std::span<const Graphic> kGraphics;

// The names of the foreground (or background) graphics, comma-separated,
// for messages.
std::string graphic_names(bool foreground);

}  // namespace assets
