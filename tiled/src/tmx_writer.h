// A Tiled map in memory, as export builds it, and its TMX document.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "layer_data.h"

namespace fmp::tiled {

struct TmxProperty {
    std::string name, type, value;  // type: "int", "bool", "string"
};

struct TmxFrame {
    int tile;  // local id in the same tileset
    int duration_ms;
};

// What a tile carries besides its picture.
struct TmxTile {
    std::vector<TmxProperty> properties;
    std::vector<TmxFrame> animation;  // empty: not animated
};

struct TmxTileset {
    std::string name;
    int firstgid = 1;
    int tile_width = 0, tile_height = 0;
    int tile_count = 0, columns = 1;
    int offset_y = 0;   // <tileoffset>, written when not 0
    std::string image;  // file name, relative to the map
    int image_width = 0, image_height = 0;
    bool masked = false;           // trans="ff00ff"
    std::map<int, TmxTile> tiles;  // by local id; only tiles with something to say
};

struct TmxLayer {
    std::string name;
    bool visible = true;
    std::vector<TmxProperty> properties;
    std::vector<std::uint32_t> gids;  // width x height, row by row; 0 is empty
};

struct TmxMap {
    int width = 0, height = 0;            // cells
    int tile_width = 0, tile_height = 0;  // the grid's pitch
    bool staggered = false;               // staggered, axis y, odd rows shifted
    std::vector<TmxTileset> tilesets;
    std::vector<TmxLayer> layers;  // bottom up
};

// The TMX document, tilesets embedded, layer data in `encoding`.
pugi::xml_document tmx_document(const TmxMap &map, LayerEncoding encoding);

}  // namespace fmp::tiled
