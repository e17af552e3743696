// TMX maps and TSX tilesets (XML) read with pugixml.
#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "layer_data.h"
#include "read_map.h"
#include "tile_values.h"

namespace fmp::tiled {

namespace {

// Where a value is read from, to name it in messages.
struct Place {
    // A reference, so the string must outlive the Place.
    const std::string &file;
    std::string what;
};

Error bad(const Place &at, const std::string &problem) {
    return Error(FMP_TILED_ERR_CONTENT, message(at.file, at.what, problem));
}

// The returned node is only a handle into `doc`. The caller owns the document and must keep it
// alive as long as any node from it is in use.
pugi::xml_node parse_document(pugi::xml_document &doc, const std::string &text,
                              const std::string &path, const char *root) {
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed)
        throw Error(FMP_TILED_ERR_CONTENT, path + ": not well-formed XML: " + parsed.description() +
                                               " at byte " + std::to_string(parsed.offset));
    const pugi::xml_node element = doc.document_element();
    // A document without an element gives a null node, whose name is "" in pugixml and not a null
    // pointer, so the comparison still works and fails with this message.
    if (std::strcmp(element.name(), root) != 0)
        throw Error(FMP_TILED_ERR_CONTENT, path + ": the XML is not a Tiled " + root +
                                               " (its root is <" + element.name() + ">)");
    return element;
}

// A null node has no attributes, so asking one gives the fallback. The fallback itself is not
// checked against the range, which lets callers pass one outside it to detect a missing attribute.
long long int_attribute(const pugi::xml_node &node, const char *name, long long fallback,
                        long long lowest, long long highest, const Place &at) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) return fallback;
    const std::string_view text = attribute.value();
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared too: "12px" parses as 12 but is refused. Empty text, a leading space and a plus
    // sign are errors as well.
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        throw bad(at, std::string(name) + "=\"" + std::string(text) +
                          "\" is not a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest));
    return value;
}

int small_int(const pugi::xml_node &node, const char *name, int fallback, int lowest,
              const Place &at) {
    return int(int_attribute(node, name, fallback, lowest, std::numeric_limits<int>::max(), at));
}

// The fallback serves only a missing attribute. Text that is no number reads as 0 without an
// error, as pugixml converts it.
double number_attribute(const pugi::xml_node &node, const char *name, double fallback) {
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.as_double(fallback) : fallback;
}

// ---- Tilesets -------------------------------------------------------------

std::vector<Property> read_properties(const pugi::xml_node &node) {
    std::vector<Property> properties;
    // Without <properties> the child is a null node and the loop has nothing to visit.
    for (const pugi::xml_node p : node.child("properties").children("property")) {
        // Tiled writes a string of several lines as the element's text instead of a value
        // attribute. An empty value attribute still counts as given.
        const char *value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
        properties.push_back(
            {p.attribute("name").value(), p.attribute("type").as_string("string"), value});
    }
    return properties;
}

// As in the JSON reader, no <animation> gives an empty list, meaning that the tile is not
// animated.
std::vector<Frame> read_animation(const pugi::xml_node &tile, const Place &at) {
    std::vector<Frame> frames;
    for (const pugi::xml_node f : tile.child("animation").children("frame"))
        frames.push_back({small_int(f, "tileid", 0, 0, at), small_int(f, "duration", 0, 0, at)});
    return frames;
}

// A collection's tile: its picture, and the rectangle of it the tile takes.
std::optional<TileImage> read_tile_image(const pugi::xml_node &tile, const Tileset &tileset) {
    const pugi::xml_node image = tile.child("image");
    if (!image) return std::nullopt;
    const Place at{tileset.file, tileset.what()};
    // TMX allows a picture to be embedded as data inside <image>. Only pictures in files of their
    // own are read.
    if (!image.attribute("source")) throw bad(at, "a tile's picture is not in a file");
    // The rectangle's attributes are on <tile> and not on <image>. Those not given are 0.
    TileImage out{beside(tileset.file, image.attribute("source").value()),
                  std::nullopt,
                  small_int(tile, "x", 0, 0, at),
                  small_int(tile, "y", 0, 0, at),
                  small_int(tile, "width", 0, 0, at),
                  small_int(tile, "height", 0, 0, at)};
    // In XML each picture can have its own transparent colour, next to the one of the whole
    // tileset.
    if (image.attribute("trans"))
        out.trans = parse_colour(image.attribute("trans").value(), tileset.file, at.what);
    return out;
}

void read_tiles(const pugi::xml_node &node, Tileset &tileset) {
    const Place at{tileset.file, tileset.what()};
    for (const pugi::xml_node tile : node.children("tile")) {
        // The fallback -1 is below the lowest id accepted, so it can only mean that the attribute
        // is missing.
        const int id = small_int(tile, "id", -1, 0, at);
        if (id < 0) throw bad(at, "a <tile> has no id");
        if (tile.child("image")) tileset.tile_images = true;
        // A second <tile> with the same id replaces the first one entirely.
        tileset.tiles[id] = TileInfo{read_properties(tile), read_animation(tile, at),
                                     read_tile_image(tile, tileset)};
    }
}

void read_image(const pugi::xml_node &node, Tileset &tileset) {
    const pugi::xml_node image = node.child("image");
    // A tileset without a picture of its own is no error here: a collection has one picture for
    // each tile instead.
    if (!image) return;
    const Place at{tileset.file, tileset.what()};
    if (!image.attribute("source")) throw bad(at, "its picture is not in a file");
    tileset.image = beside(tileset.file, image.attribute("source").value());
    if (image.attribute("trans"))
        tileset.trans = parse_colour(image.attribute("trans").value(), tileset.file, at.what);
}

// Serves both the tilesets embedded in a map and the roots of TSX files. tileset.file must be set
// beforehand, and the name is read first because what() names the tileset in every later message.
void read_tileset_element(const pugi::xml_node &node, Tileset &tileset) {
    tileset.name = node.attribute("name").value();
    const Place at{tileset.file, tileset.what()};
    read_tileset_numbers(tileset, [&](const char *name, int fallback, int lowest) {
        return small_int(node, name, fallback, lowest, at);
    });
    // If there is no <tileoffset>, this is a null node and both offsets become 0.
    const pugi::xml_node offset = node.child("tileoffset");
    tileset.offset_x = int(int_attribute(offset, "x", 0, -kMaxSide, kMaxSide, at));
    tileset.offset_y = int(int_attribute(offset, "y", 0, -kMaxSide, kMaxSide, at));
    read_image(node, tileset);
    read_tiles(node, tileset);
}

Tileset read_map_tileset(const pugi::xml_node &node, const Map &map, Warnings &warnings) {
    const Place at{map.file, "a tileset"};
    // 0 is below the range, so it is what a missing attribute gives and the next line reports it.
    const auto firstgid = std::uint32_t(int_attribute(node, "firstgid", 0, 1, 0x0FFFFFFF, at));
    if (firstgid == 0) throw bad(at, "a <tileset> has no firstgid");
    Tileset tileset;
    // Having the attribute is what makes the tileset external, whatever its value. The JSON reader
    // instead takes an empty "source" as none.
    if (node.attribute("source")) {
        tileset = read_external_tileset(map.file, node.attribute("source").value(), warnings);
    } else {
        tileset.file = map.file;
        read_tileset_element(node, tileset);
    }
    // Must follow the reading above, where an external tileset overwrites the whole struct.
    tileset.firstgid = firstgid;
    return tileset;
}

// ---- Layers ---------------------------------------------------------------

std::vector<std::uint32_t> gids_from_tile_elements(const pugi::xml_node &data, std::size_t cells) {
    std::vector<std::uint32_t> gids;
    for (const pugi::xml_node tile : data.children("tile")) {
        // Stops at the first tile too many, so the list never grows past the size of the layer.
        // After the loop only a shortage is left to report.
        if (gids.size() == cells) throw DataError("the data holds more tiles than the layer");
        // A <tile> without a gid is an empty cell, which is gid 0 in Tiled.
        gids.push_back(std::uint32_t(tile.attribute("gid").as_ullong(0)));
    }
    if (gids.size() != cells)
        throw DataError("the data holds " + std::to_string(gids.size()) + " tiles, the layer has " +
                        std::to_string(cells));
    return gids;
}

// Chooses the decoder by the encoding attribute. Like the decoders' callers in the JSON reader, it
// throws DataError without a place and leaves it to read_tile_layer to name the layer.
std::vector<std::uint32_t> read_data(const pugi::xml_node &data, std::size_t cells) {
    if (!data) throw DataError("it has no <data>");
    const std::string encoding = data.attribute("encoding").value();
    const std::string_view text = data.text().get();
    // Without an encoding the tiles are <tile> elements, one for each cell.
    if (encoding.empty()) return gids_from_tile_elements(data, cells);
    if (encoding == "csv") return gids_from_csv(text, cells);
    if (encoding == "base64")
        return gids_from_base64(text, base64_compression(data.attribute("compression").value()),
                                cells);
    throw DataError("the encoding \"" + encoding + "\" is not one of csv and base64");
}

// A missing width or height takes the map's, so only a size that is written can disagree with it.
void check_size_of(const pugi::xml_node &node, const Map &map, const Place &at) {
    check_layer_size(int_attribute(node, "width", map.width, 0, kMaxSide, at),
                     int_attribute(node, "height", map.height, 0, kMaxSide, at), map, at.what);
}

void read_tile_layer(const pugi::xml_node &node, Map &map, const LayerLookInPixels &look,
                     Warnings &warnings) {
    const Place at{map.file, "layer \"" + std::string(node.attribute("name").value()) + "\""};
    check_size_of(node, map, at);
    // Run when add_tile_layer calls it, while `node` and `map` are still there to be read through
    // the captured references.
    const auto decode = [&](const TileLayer &) {
        try {
            // If <data> is missing, the node is null and read_data reports it, so the message gets
            // the layer's name like the others.
            return read_data(node.child("data"), std::size_t(map.width) * map.height);
        } catch (const DataError &e) {
            throw bad(at, e.what());
        }
    };
    add_tile_layer(map, node.attribute("name").value(), look, decode, warnings);
}

// An attribute not given leaves the layer plain: fully opaque, parallax 1, no offset and an empty
// tint.
LayerLook look_of(const pugi::xml_node &node) {
    LayerLook look;
    look.opacity = number_attribute(node, "opacity", 1);
    look.parallax_x = number_attribute(node, "parallaxx", 1);
    look.parallax_y = number_attribute(node, "parallaxy", 1);
    look.offset_x = number_attribute(node, "offsetx", 0);
    look.offset_y = number_attribute(node, "offsety", 0);
    look.tint = node.attribute("tintcolor").value();
    return look;
}

// Needed before read_layer, which calls it for the layers of a group.
void read_layers(const pugi::xml_node &parent, Map &map, LayerPlace place,
                 const ReadOptions &options, Warnings &warnings);

// Whether the export hid the layer only for Tiled's view (kKeptHidden).
bool hidden_by_export(const pugi::xml_node &layer) {
    // Looks at the attributes directly and stops at the first property of that name. Only the
    // exact text "true" counts.
    for (const pugi::xml_node p : layer.child("properties").children("property"))
        if (std::string_view(p.attribute("name").value()) == kKeptHidden)
            return std::string_view(p.attribute("value").value()) == "true";
    return false;
}

void read_layer(const pugi::xml_node &node, Map &map, LayerPlace place, const ReadOptions &options,
                Warnings &warnings) {
    const std::string kind = node.name();
    const std::string what = "layer \"" + std::string(node.attribute("name").value()) + "\"";
    if (kind == "objectgroup" || kind == "imagelayer") {
        const char *left_out = kind == "objectgroup" ? "an object layer" : "an image layer";
        warnings.add(message(map.file, what, std::string(left_out) + ", left out"));
        return;
    }
    // The children of <map> and <group> also include elements such as <tileset> and <properties>,
    // so other names are passed over silently. The JSON reader, whose list holds nothing but
    // layers, treats an unknown type as an error.
    if (kind != "group" && kind != "layer") return;
    // Layers are visible unless the attribute says 0. Once a group is hidden, everything in it is,
    // whatever its own attribute says.
    place.hidden = place.hidden || node.attribute("visible").as_int(1) == 0;
    // Only tile layers are left out at this point. A hidden group is still entered, so that a
    // layer in it which the export marked can be kept.
    if (kind == "layer" && !hidden_by_export(node) &&
        leave_out_hidden(map, what, place.hidden, options, warnings))
        return;
    const LayerLook look = look_of(node);
    if (!left_out_as_hidden(place.hidden, options))
        warn_about_look(map.file, what, look, options, warnings);
    // The group's look is folded into the place handed down, and look_in_pixels combines it with
    // the tile layer's own look at the end of the chain.
    if (kind == "group") read_layers(node, map, inside(place, look), options, warnings);
    if (kind == "layer") read_tile_layer(node, map, look_in_pixels(look, place), warnings);
}

void read_layers(const pugi::xml_node &parent, Map &map, LayerPlace place,
                 const ReadOptions &options, Warnings &warnings) {
    // Comes before the loop so that the depth is checked before going down another level.
    check_group_depth(place.depth, map);
    for (const pugi::xml_node child : parent.children())
        read_layer(child, map, place, options, warnings);
}

void read_map_attributes(const pugi::xml_node &node, Map &map) {
    const Place at{map.file, ""};
    // The default applies when the attribute is missing.
    map.orientation = node.attribute("orientation").as_string("orthogonal");
    map.stagger_axis = node.attribute("staggeraxis").value();
    map.stagger_index = node.attribute("staggerindex").value();
    map.width = small_int(node, "width", 0, 0, at);
    map.height = small_int(node, "height", 0, 0, at);
    map.tile_width = small_int(node, "tilewidth", 0, 0, at);
    map.tile_height = small_int(node, "tileheight", 0, 0, at);
    if (node.attribute("infinite").as_int(0) != 0) throw infinite_map(map.file);
    // Both checks run after all attributes are read and before any layer is decoded, since the
    // number of cells comes from this size.
    check_map_size(map);
    check_orientation(map);
}

}  // namespace

Map read_tmx(const std::string &text, const std::string &path, Warnings &warnings,
             const ReadOptions &options) {
    // Stays in scope until the map is complete, because the nodes below point into it.
    pugi::xml_document doc;
    const pugi::xml_node root = parse_document(doc, text, path, "map");
    Map map;
    map.file = path;
    // Comes before the tilesets and layers: a layer without a size takes the map's, and its data
    // must fill exactly that many cells.
    read_map_attributes(root, map);
    for (const pugi::xml_node node : root.children("tileset"))
        map.tilesets.push_back(read_map_tileset(node, map, warnings));
    read_layers(root, map, LayerPlace{}, options, warnings);
    return map;
}

// Gives a tileset without its firstgid, which the referring map fills in.
Tileset read_tsx(const std::string &text, const std::string &path, Warnings &) {
    pugi::xml_document doc;
    const pugi::xml_node root = parse_document(doc, text, path, "tileset");
    Tileset tileset;
    tileset.file = path;
    read_tileset_element(root, tileset);
    return tileset;
}

}  // namespace fmp::tiled
