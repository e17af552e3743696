// An open map's blocks and graphics as two Tiled tilesets: their pictures,
// the tiles' properties and animations, and the tile each cell shows in
// each of a layer's four tile layers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "animation.h"
#include "fmp.h"
#include "png_file.h"
#include "tmx_writer.h"

namespace fmp::tiled {

// The graphic tiles a layer shows besides the background.
constexpr int kForegrounds = 3;  // fg, fg2, fg3

// Whether the map lays its rows out staggered.
bool is_staggered(const fmp_header &h);

struct ExportedTileset {
    TmxTileset tileset;
    Rgba picture;
};

// One animation record of the loaded map as Tiled will play it.
struct ExportedAnim {
    AnimSteps steps;
    AnimPlay play = AnimPlay::kStill;
    std::vector<int> blocks;        // the block of each frame of a cycle (one when not looping)
    std::vector<int> durations_ms;  // each frame's, when looping
    std::vector<int> once_blocks;   // the block of each frame, when it runs once
};

class ExportedTiles {
  public:
    // Reads `map`, which must outlive this.  Adds a line to `warnings` for
    // each thing Tiled cannot show as the module does.
    ExportedTiles(const fmp_map &map, const std::string &blocks_image,
                  const std::string &graphics_image, std::vector<std::string> &warnings);

    const ExportedTileset &blocks() const { return blocks_; }
    const ExportedTileset &graphics() const { return graphics_; }

    // The gid a cell shows in its layer's background tile layer, and in
    // foreground k's (0 for fg, 1 fg2, 2 fg3): 0 where it shows nothing.
    std::uint32_t background_gid(int cell) const;
    std::uint32_t foreground_gid(int cell, int k) const;

  private:
    bool is_graphic(int graphic) const { return graphic >= 0 && graphic < header_.graphic_count; }
    int foreground_graphic(int block, int k) const;  // -1 for none
    int drawn_background(int block) const;           // -1: nothing drawn
    int anim_of(int cell) const;                     // the animation a negative cell names
    int empty_graphic_tile() const { return header_.graphic_count; }
    int anim_graphic_tile(int anim, int k) const {
        return empty_graphic_tile() + 1 + kForegrounds * anim + k;
    }
    bool anim_has_foreground(int anim, int k) const;
    // Foreground k's graphic tile of each block (the empty tile for none).
    std::vector<int> foreground_tiles(const std::vector<int> &blocks, int k) const;

    void load_animations(std::vector<std::string> &warnings);
    ExportedTileset make_blocks(const std::string &image) const;
    ExportedTileset make_graphics(const std::string &image) const;
    // A tileset of block-sized tiles showing `graphics` in order (-1: a
    // tile all of the mask colour), laid out nearly square.
    ExportedTileset laid_out(const std::string &name, const std::string &image,
                             const std::vector<int> &graphics) const;

    const fmp_map &map_;
    const fmp_header &header_;
    std::span<const fmp_block> records_;
    std::vector<ExportedAnim> anims_;
    ExportedTileset blocks_, graphics_;
};

}  // namespace fmp::tiled
