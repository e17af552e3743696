// Tiled's own command-line tools (tmxrasterizer, tiled --export-map) run
// headless, and the PNG pictures they and maptool write, compared.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "process.h"

namespace harness {

// Runs one of Tiled's programs with Qt's offscreen platform and a fresh
// HOME and XDG_RUNTIME_DIR (Tiled writes its settings there and loads
// scripts from there).
ProgramRun run_tiled_tool(const std::string &program, const std::vector<std::string> &args);

// A PNG file's pixels as 8-bit RGBA, row by row.
struct RgbaPicture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // 4 bytes a pixel
};
// The picture, or a test failure and an empty picture when it cannot be read.
RgbaPicture read_png_rgba(const std::string &path);

// Success when both pictures have one size and the same colours once each
// is laid over black (alpha 255 keeps a colour, 0 gives black, anything
// between mixes), as tmxrasterizer's transparent picture shows on a black
// fill.  A failure counts the pixels that differ and shows the first few.
::testing::AssertionResult SameOnBlack(const RgbaPicture &got, const RgbaPicture &want);

// How many pixels differ once each picture is laid over black, as
// SameOnBlack compares them (every pixel when the sizes differ).
std::size_t PixelsDifferingOnBlack(const RgbaPicture &a, const RgbaPicture &b);

}  // namespace harness
