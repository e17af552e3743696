// A map made in Tiled as the importer sees it, whether it was read from TMX
// (XML) or from JSON: only what an FMP map can hold, plus what is needed to
// say what is left out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "composite.h"
#include "error.h"

namespace fmp::tiled {

// Something in the input that cannot be imported is an Error of
// FMP_TILED_ERR_CONTENT: the message names the file and the layer or
// tileset, the import stops and writes nothing.

// What is left out or changed on the way; each message is kept once, in
// the order first met.
class Warnings {
  public:
    void add(const std::string &message);
    const std::vector<std::string> &all() const { return messages_; }
    void clear() { messages_.clear(), seen_.clear(); }

  private:
    std::vector<std::string> messages_;
    std::set<std::string> seen_;
};

// A custom property; every value is kept as text ("true", "12", "#ff00ff")
// whatever the file's form, with Tiled's type name ("string" when none).
struct Property {
    std::string name, type, value;
};

struct Frame {
    int tile_id = 0;  // local to the tileset
    int duration_ms = 0;
};

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The picture of a tile in a collection: a file of its own, or a rectangle
// of one that Tiled 1.9 lets each tile take (width 0: the whole picture).
struct TileImage {
    std::string file;  // already relative to the process
    std::optional<Colour> trans;
    int x = 0, y = 0, width = 0, height = 0;
};

struct TileInfo {
    std::vector<Property> properties;
    std::vector<Frame> animation;    // empty: not animated
    std::optional<TileImage> image;  // a collection's tiles only
};

struct Tileset {
    std::string file;  // the file that defines it (a .tsx/.tsj, or the map)
    std::string name;
    std::uint32_t firstgid = 0;
    int tile_width = 0, tile_height = 0;
    int margin = 0, spacing = 0;
    int tilecount = 0;         // as declared; 0 when not given
    std::string image;         // the picture's path, already relative to the process
    bool tile_images = false;  // tiles with pictures of their own (a collection)
    std::optional<Colour> trans;
    int offset_x = 0, offset_y = 0;
    std::map<int, TileInfo> tiles;  // by local id

    std::string what() const { return "tileset \"" + name + "\""; }
};

struct TileLayer {
    std::string name;
    std::vector<std::uint32_t> gids;  // width * height of the map, row by row
    LayerLookInPixels look;           // its opacity and tint, its groups' taken in

    std::string what() const { return "layer \"" + name + "\""; }
};

struct Map {
    std::string file;
    std::string orientation = "orthogonal";
    std::string stagger_axis, stagger_index;
    int width = 0, height = 0;
    int tile_width = 0, tile_height = 0;
    std::vector<Tileset> tilesets;  // in file order
    std::vector<TileLayer> layers;  // tile layers, bottom up, groups flattened
};

// The choices of an import that change what it reads.
struct ReadOptions {
    // Tiled does not draw a hidden tile layer (nor the layers of a hidden
    // group): left out unless kept, so that the FMP map draws what Tiled
    // shows.
    bool keep_hidden = false;
    // Draw what FMP cannot hold as it stands (opacity, tint, pixels of
    // partial alpha, more tile layers than a cell holds) into graphics of
    // its own, composited onto the layers below as Tiled draws them: every
    // tile layer goes into FMP layer 0, which then draws what Tiled draws.
    bool exact = false;
};

// The limits a map must keep to: the FMP header's 16-bit fields, and a
// layer size that fits in memory however the data is compressed.
inline constexpr int kMaxSide = 32767;
inline constexpr long long kMaxCells = 1LL << 24;
// Tile layers an FMP map takes: four to each of its eight layers.
inline constexpr int kMaxTileLayers = 32;

// "FILE: WHAT: PROBLEM", the form of every message.
std::string message(const std::string &file, const std::string &what, const std::string &problem);

// `word` after "a" or "an", as it is spoken: "an isometric", "a hexagonal".
std::string with_article(const std::string &word);

}  // namespace fmp::tiled
