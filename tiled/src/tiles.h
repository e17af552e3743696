// The tiles a map's cells name: each gid found in its tileset, with the
// tile's picture and what Tiled says of it.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model.h"
#include "png_file.h"

namespace fmp::tiled {

// The flip bits of a gid.  The hexagonal rotation bit means nothing on the
// maps imported and is dropped.
inline constexpr std::uint32_t kFlipHorizontal = 0x80000000u;
inline constexpr std::uint32_t kFlipVertical = 0x40000000u;
inline constexpr std::uint32_t kFlipDiagonal = 0x20000000u;
inline constexpr std::uint32_t kRotateHexagonal = 0x10000000u;
inline constexpr std::uint32_t kFlipBits = kFlipHorizontal | kFlipVertical | kFlipDiagonal;

// A tile as a cell shows it; `set` -1 is an empty cell.
struct TileRef {
    int set = -1;  // index into Map::tilesets
    int id = 0;    // local to the tileset
    std::uint32_t flips = 0;

    bool empty() const { return set < 0; }
    auto operator<=>(const TileRef &) const = default;
};

class TileSource {
  public:
    // Reads the pictures of the tilesets the tile layers use and checks
    // that all the tiles they use have one size that FMP can place (see the
    // tile size rules in the importer's notes).  A tileset no layer uses is
    // left out with a warning: neither its picture nor its size matters.
    TileSource(const Map &map, Warnings &warnings);

    // The tile of `gid` in the layer `what`; an Error when no tileset
    // holds it, or a diagonal flip meets tiles that are not square.
    TileRef resolve(std::uint32_t gid, const std::string &what) const;
    // The same tile with another local id (an animation frame).
    TileRef with_id(const TileRef &tile, int id) const;
    bool has_tile(int set, int id) const;

    // A collection's tile is read when first asked for, and refused when
    // its size differs from the tiles' size.
    const Rgba &picture(const TileRef &tile) const;
    const TileInfo *info(const TileRef &tile) const;  // null when Tiled says nothing of it
    const Tileset &tileset(int set) const { return map_.tilesets[std::size_t(set)]; }
    const std::string &map_file() const { return map_.file; }
    int tile_width() const { return tile_width_; }
    int tile_height() const { return tile_height_; }

  private:
    using UsedIds = std::vector<std::set<int>>;  // by tileset
    UsedIds used_by_layers() const;
    void load(const UsedIds &used, Warnings &warnings);
    void check_placing(int set, int width, int height, Warnings &warnings);
    void check_same_size(int set, int id, int width, int height) const;
    const Rgba &load_collection_tile(int set, int id) const;
    int tileset_of(std::uint32_t gid) const;  // -1: none
    int tile_count(int set) const;

    const Map &map_;
    int tile_width_, tile_height_;
    bool size_known_ = false;                  // tile_width_ and tile_height_ come from a used tile
    std::vector<std::vector<Rgba>> pictures_;  // by tileset, by local id (tilesets of one picture)
    mutable std::map<std::pair<int, int>, Rgba> collection_;  // by tileset and local id
    std::vector<int> by_firstgid_;  // tileset indices, firstgid descending
};

}  // namespace fmp::tiled
