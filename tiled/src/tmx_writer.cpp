/*
 * Builds the XML tree of a map held in memory: a declaration, then one map element with its
 * tilesets ahead of its layers. tmx_document sets the map's own attributes and calls the helpers,
 * each of which appends to the node it is handed, so the order of the calls is the order of the
 * elements. The layer encoding passes through untouched to data_attributes and encode_layer, which
 * have to be given the same one for the attributes to match the text.
 */
#include "tmx_writer.h"

namespace fmp::tiled {

namespace {

// The format version Tiled 1.8 writes and reads.
constexpr const char *kTmxVersion = "1.8";
constexpr const char *kMaskColour = "ff00ff";

// Serves layers as well as tiles. An empty list adds no element at all, so plain tiles and layers
// stay short.
void add_properties(pugi::xml_node tile, const std::vector<TmxProperty> &properties) {
    if (properties.empty()) return;
    pugi::xml_node list = tile.append_child("properties");
    for (const TmxProperty &p : properties) {
        pugi::xml_node property = list.append_child("property");
        property.append_attribute("name") = p.name.c_str();
        property.append_attribute("type") = p.type.c_str();
        property.append_attribute("value") = p.value.c_str();
    }
}

void add_animation(pugi::xml_node tile, const std::vector<TmxFrame> &frames) {
    if (frames.empty()) return;
    pugi::xml_node animation = tile.append_child("animation");
    for (const TmxFrame &f : frames) {
        pugi::xml_node frame = animation.append_child("frame");
        frame.append_attribute("tileid") = f.tile;
        frame.append_attribute("duration") = f.duration_ms;
    }
}

void add_tileset(pugi::xml_node map, const TmxTileset &t) {
    pugi::xml_node set = map.append_child("tileset");
    set.append_attribute("firstgid") = t.firstgid;
    set.append_attribute("name") = t.name.c_str();
    set.append_attribute("tilewidth") = t.tile_width;
    set.append_attribute("tileheight") = t.tile_height;
    set.append_attribute("tilecount") = t.tile_count;
    set.append_attribute("columns") = t.columns;
    // Readers take an absent tileoffset as 0, 0, so it is needed only for a shift. The model has
    // no horizontal offset, hence the constant x.
    if (t.offset_y != 0) {
        pugi::xml_node offset = set.append_child("tileoffset");
        offset.append_attribute("x") = 0;
        offset.append_attribute("y") = t.offset_y;
    }
    pugi::xml_node image = set.append_child("image");
    image.append_attribute("source") = t.image.c_str();
    if (t.masked) image.append_attribute("trans") = kMaskColour;
    image.append_attribute("width") = t.image_width;
    image.append_attribute("height") = t.image_height;
    // The map is ordered by key, so tile elements come out by ascending local id, the same on
    // every run.
    for (const auto &[id, tile] : t.tiles) {
        pugi::xml_node node = set.append_child("tile");
        node.append_attribute("id") = id;
        add_properties(node, tile.properties);
        add_animation(node, tile.animation);
    }
}

void add_layer(pugi::xml_node map, const TmxMap &m, const TmxLayer &l, int id,
               LayerEncoding encoding) {
    pugi::xml_node layer = map.append_child("layer");
    layer.append_attribute("id") = id;
    layer.append_attribute("name") = l.name.c_str();
    layer.append_attribute("width") = m.width;
    layer.append_attribute("height") = m.height;
    // Layers are visible by default in TMX, so only hidden ones carry the attribute.
    if (!l.visible) layer.append_attribute("visible") = 0;
    add_properties(layer, l.properties);
    pugi::xml_node data = layer.append_child("data");
    const DataAttributes attributes = data_attributes(encoding);
    data.append_attribute("encoding") = attributes.encoding;
    // Tests the first character: an empty string means no compression attribute. The pointer
    // itself must not be null.
    if (*attributes.compression) data.append_attribute("compression") = attributes.compression;
    data.append_child(pugi::node_pcdata).set_value(encode_layer(l.gids, m.width, encoding).c_str());
}

}  // namespace

pugi::xml_document tmx_document(const TmxMap &m, LayerEncoding encoding) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node map = doc.append_child("map");
    map.append_attribute("version") = kTmxVersion;
    map.append_attribute("orientation") = m.staggered ? "staggered" : "orthogonal";
    map.append_attribute("renderorder") = "right-down";
    map.append_attribute("width") = m.width;
    map.append_attribute("height") = m.height;
    map.append_attribute("tilewidth") = m.tile_width;
    map.append_attribute("tileheight") = m.tile_height;
    map.append_attribute("infinite") = 0;
    if (m.staggered) {
        map.append_attribute("staggeraxis") = "y";
        map.append_attribute("staggerindex") = "odd";
    }
    // Layers get the ids 1 to n in the loop below, so the next free one is n + 1: three layers
    // take 1, 2 and 3, and this is 4. The two have to change together.
    map.append_attribute("nextlayerid") = int(m.layers.size()) + 1;
    // No objects are written, so the first object id is still free.
    map.append_attribute("nextobjectid") = 1;
    for (const TmxTileset &t : m.tilesets) add_tileset(map, t);
    int id = 0;
    for (const TmxLayer &l : m.layers) add_layer(map, m, l, ++id, encoding);
    return doc;
}

}  // namespace fmp::tiled
