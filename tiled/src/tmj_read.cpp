// JSON maps (.tmj/.json) and tilesets (.tsj/.json) read with nlohmann-json.
#include <nlohmann/json.hpp>

#include <limits>

#include "layer_data.h"
#include "read_map.h"
#include "tile_values.h"

namespace fmp::tiled {

namespace {

using Json = nlohmann::json;

// Names the file and the part of it being read, for error messages. The file is held by reference,
// so a Place must not outlive the string it was made from.
struct Place {
    const std::string &file;
    std::string what;
};

Error bad(const Place &at, const std::string &problem) {
    return Error(FMP_TILED_ERR_CONTENT, message(at.file, at.what, problem));
}

// Parses the whole text and insists on an object at the root, since the readers look everything up
// by key. The library's own exceptions become an Error that names the file.
Json parse_document(const std::string &text, const std::string &path) {
    try {
        Json doc = Json::parse(text);
        if (!doc.is_object())
            throw Error(FMP_TILED_ERR_CONTENT, path + ": the JSON is not an object");
        return doc;
    } catch (const Json::exception &e) {
        throw Error(FMP_TILED_ERR_CONTENT, path + ": not valid JSON: " + e.what());
    }
}

// A field that is absent, one that is null and one asked of a value that is no object all come
// back as nullptr, so callers have a single case for "not given". The pointer leads into the
// document and lasts only as long as that does.
const Json *find(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The fallback is returned without a range check. Callers use this to notice a missing field: they
// pass a fallback below `lowest`, such as -1 for a tile id, and test for it afterwards.
long long int_field(const Json &object, const char *key, long long fallback, long long lowest,
                    long long highest, const Place &at) {
    const Json *value = find(object, key);
    if (!value) return fallback;
    // An unsigned number is compared as unsigned, because one above the range of long long would
    // turn negative when converted and slip under `highest`. A number written with a fraction,
    // such as 2.0, is not an integer here and is refused.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() ? value->get<std::uint64_t>() > std::uint64_t(highest)
                                     : value->get<long long>() > highest) ||
        (!value->is_number_unsigned() && value->get<long long>() < lowest))
        throw bad(at, std::string("\"") + key + "\" is " + value->dump().substr(0, 40) +
                          ", not a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest));
    return value->get<long long>();
}

// The upper bound is the largest int, so the narrowing cast cannot lose anything.
int small_int(const Json &object, const char *key, int fallback, int lowest, const Place &at) {
    return int(int_field(object, key, fallback, lowest, std::numeric_limits<int>::max(), at));
}

// Unlike int_field, this does not complain about a value of the wrong kind: a string or a boolean
// just gives the fallback.
double number_field(const Json &object, const char *key, double fallback) {
    const Json *value = find(object, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

// A missing string and an empty one look the same to the caller, so each caller decides what empty
// means.
std::string string_field(const Json &object, const char *key, const Place &at) {
    const Json *value = find(object, key);
    if (!value) return "";
    if (!value->is_string()) throw bad(at, std::string("\"") + key + "\" is not a string");
    return value->get<std::string>();
}

const Json &array_field(const Json &object, const char *key, const Place &at) {
    // The result is a reference, so the empty array for a missing field has to be static to
    // outlive the call.
    static const Json kEmpty = Json::array();
    const Json *value = find(object, key);
    if (!value) return kEmpty;
    if (!value->is_array()) throw bad(at, std::string("\"") + key + "\" is not an array");
    return *value;
}

// ---- Tilesets -------------------------------------------------------------

std::string property_text(const Json &value) {
    // A string is taken as it is, because dump would put quotes around it. Other values keep their
    // JSON text, so 5 becomes "5".
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    return value.dump();
}

// A property of the form "name": value, its type (when not a string) in
// `types`, as Tiled wrote properties before 1.2.
std::vector<Property> properties_by_name(const Json &values, const Json *types, const Place &at) {
    // `types` may be null, and a property that has no entry in it counts as a string.
    std::vector<Property> properties;
    for (const auto &[name, value] : values.items()) {
        const Json *type = types ? find(*types, name.c_str()) : nullptr;
        if (type && !type->is_string())
            throw bad(at, "the type of \"" + name + "\" is not a string");
        properties.push_back(
            {name, type ? type->get<std::string>() : "string", property_text(value)});
    }
    return properties;
}

// "properties" as an array of objects, or as an object of values by name
// with their types in "propertytypes" (the form before Tiled 1.2).
std::vector<Property> read_properties(const Json &owner, const Place &at) {
    // Only the object form is caught here. A missing field falls through to the array form below,
    // where it gives an empty list, and anything else that is no array is refused there.
    if (const Json *values = find(owner, "properties"); values && values->is_object())
        return properties_by_name(*values, find(owner, "propertytypes"), at);
    std::vector<Property> properties;
    for (const Json &p : array_field(owner, "properties", at)) {
        const std::string type = string_field(p, "type", at);
        const Json *value = find(p, "value");
        properties.push_back({string_field(p, "name", at), type.empty() ? "string" : type,
                              value ? property_text(*value) : ""});
    }
    return properties;
}

// An empty list means that the tile is not animated. A missing tile id or duration reads as 0.
std::vector<Frame> read_animation(const Json &tile, const Place &at) {
    std::vector<Frame> frames;
    for (const Json &f : array_field(tile, "animation", at))
        frames.push_back({small_int(f, "tileid", 0, 0, at), small_int(f, "duration", 0, 0, at)});
    return frames;
}

// A collection's tile: its picture, and the rectangle of it the tile takes.
std::optional<TileImage> read_tile_image(const Json &tile, const Tileset &tileset,
                                         const Place &at) {
    // No picture is the normal case for a tile cut from the tileset's own image. The picture's
    // path is built from tileset.file, which must therefore be set before any tile is read.
    const std::string image = string_field(tile, "image", at);
    if (image.empty()) return std::nullopt;
    return TileImage{beside(tileset.file, image),        std::nullopt,
                     small_int(tile, "x", 0, 0, at),     small_int(tile, "y", 0, 0, at),
                     small_int(tile, "width", 0, 0, at), small_int(tile, "height", 0, 0, at)};
}

// Both forms of "tiles" end here. One tile with a picture is enough to mark the whole tileset as
// having tile images.
void read_tile(const Json &tile, int id, Tileset &tileset, const Place &at) {
    if (!tile.is_object()) throw bad(at, "tile " + std::to_string(id) + " is not an object");
    TileInfo info{read_properties(tile, at), read_animation(tile, at),
                  read_tile_image(tile, tileset, at)};
    if (info.image) tileset.tile_images = true;
    // This replaces the whole entry, so the last of several tiles with the same id wins, and
    // properties added to the entry earlier would be lost.
    tileset.tiles[id] = std::move(info);
}

// A tile id written as an object's key, as in the forms before Tiled 1.2.
int id_of_key(const std::string &key, const Place &at) {
    // Parsing without exceptions gives a discarded value for bad text, which fails the number
    // test. Comparing the dump with the key also refuses spellings that parse but are not plain,
    // such as " 7", so two different keys cannot mean the same tile.
    const Json id = Json::parse(key, nullptr, false);
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > 0x0FFFFFFFu || id.dump() != key)
        throw bad(at, "\"" + key.substr(0, 40) + "\" is not a tile id");
    return id.get<int>();
}

// "tiles" as an array of objects with their "id", or as an object of
// tiles by id; "tileproperties" (with "tilepropertytypes"), the tiles'
// properties by id before Tiled 1.2.
void read_tiles(const Json &node, Tileset &tileset) {
    // what() is used to name the tileset in messages, so the name has to be read before this is
    // called.
    const Place at{tileset.file, tileset.what()};
    if (const Json *tiles = find(node, "tiles"); tiles && tiles->is_object()) {
        for (const auto &[key, tile] : tiles->items())
            read_tile(tile, id_of_key(key, at), tileset, at);
    } else {
        for (const Json &tile : array_field(node, "tiles", at)) {
            // A missing id gives -1, which a written id cannot be, as 0 is the lowest accepted.
            const int id = small_int(tile, "id", -1, 0, at);
            if (id < 0) throw bad(at, "a tile has no id");
            read_tile(tile, id, tileset, at);
        }
    }
    // These come after the tiles because read_tile overwrites an entry, while the loop below only
    // appends to it.
    const Json *by_id = find(node, "tileproperties");
    if (!by_id) return;
    if (!by_id->is_object()) throw bad(at, "\"tileproperties\" is not an object");
    const Json *types = find(node, "tilepropertytypes");
    for (const auto &[key, values] : by_id->items()) {
        if (!values.is_object())
            throw bad(at, "the properties of tile " + key.substr(0, 40) + " are not an object");
        const Json *tile_types = types ? find(*types, key.c_str()) : nullptr;
        // Indexing creates the entry when the tile was not listed under "tiles", so a tile that
        // has nothing but properties is kept too. Properties it already has stay in front.
        std::vector<Property> &properties = tileset.tiles[id_of_key(key, at)].properties;
        for (Property &p : properties_by_name(values, tile_types, at))
            properties.push_back(std::move(p));
    }
}

// Fills a tileset from its object, whether embedded in a map or the root of its own file. The
// caller sets tileset.file first, since messages and picture paths depend on it.
void read_tileset_object(const Json &node, Tileset &tileset) {
    // Used for the name alone: until that is read, there is nothing better to call the tileset.
    const Place first{tileset.file, "a tileset"};
    tileset.name = string_field(node, "name", first);
    const Place at{tileset.file, tileset.what()};
    // read_tileset_numbers chooses the fields, fallbacks and lower bounds, and this lambda only
    // fetches them from JSON. The XML reader passes its own, so both formats follow the same
    // rules.
    read_tileset_numbers(tileset, [&](const char *name, int fallback, int lowest) {
        return small_int(node, name, fallback, lowest, at);
    });
    if (const Json *offset = find(node, "tileoffset")) {
        // Offsets may be negative, so the lower bound is -kMaxSide and not 0.
        tileset.offset_x = int(int_field(*offset, "x", 0, -kMaxSide, kMaxSide, at));
        tileset.offset_y = int(int_field(*offset, "y", 0, -kMaxSide, kMaxSide, at));
    }
    const std::string image = string_field(node, "image", at);
    if (!image.empty()) tileset.image = beside(tileset.file, image);
    const std::string trans = string_field(node, "transparentcolor", at);
    if (!trans.empty()) tileset.trans = parse_colour(trans, tileset.file, at.what);
    read_tiles(node, tileset);
}

Tileset read_map_tileset(const Json &node, const Map &map, Warnings &warnings) {
    const Place at{map.file, "a tileset"};
    // The fallback 0 lies below the first usable number, so the next line can tell that the field
    // is missing.
    const auto firstgid = std::uint32_t(int_field(node, "firstgid", 0, 1, 0x0FFFFFFF, at));
    if (firstgid == 0) throw bad(at, "a tileset has no firstgid");
    Tileset tileset;
    const std::string source = string_field(node, "source", at);
    if (!source.empty()) {
        tileset = read_external_tileset(map.file, source, warnings);
    } else {
        // An embedded tileset has no file of its own, so its pictures are looked up from the
        // map's.
        tileset.file = map.file;
        read_tileset_object(node, tileset);
    }
    // Set last, because reading an external tileset assigns the whole struct. The number belongs
    // to the map's reference and not to the tileset's file.
    tileset.firstgid = firstgid;
    return tileset;
}

// ---- Layers ---------------------------------------------------------------

std::vector<std::uint32_t> gids_from_array(const Json &data, std::size_t cells) {
    // The count is compared before any tile is read, so the reserve below is for a size the layer
    // really has.
    if (data.size() != cells)
        throw DataError("the data holds " + std::to_string(data.size()) + " tiles, the layer has " +
                        std::to_string(cells));
    std::vector<std::uint32_t> gids;
    gids.reserve(cells);
    for (const Json &gid : data) {
        // A negative number or a fraction is not unsigned and is refused. The message counts tiles
        // from 1: with three read so far, the bad one is tile 4.
        if (!gid.is_number_unsigned() || gid.get<std::uint64_t>() > 0xFFFFFFFFu)
            throw DataError("tile " + std::to_string(gids.size() + 1) + " is " +
                            gid.dump().substr(0, 40) + ", not a tile number");
        gids.push_back(gid.get<std::uint32_t>());
    }
    return gids;
}

// Problems with the data are thrown as DataError, without a place. read_tile_layer catches them
// and adds the file and the layer's name.
std::vector<std::uint32_t> read_data(const Json &layer, std::size_t cells, const Place &at) {
    const Json *data = find(layer, "data");
    // "chunks" is how Tiled stores the layers of infinite maps, so a layer with them is refused
    // even if it has "data" as well.
    if (find(layer, "chunks") || !data) throw DataError("it has no \"data\" array");
    if (data->is_array()) return gids_from_array(*data, cells);
    if (!data->is_string()) throw DataError("its \"data\" is neither an array nor a string");
    const std::string encoding = string_field(layer, "encoding", at);
    // Tiled writes CSV layers in JSON as plain arrays, so a string can only be base64.
    if (encoding != "base64")
        throw DataError("its \"data\" is a string but the encoding is \"" + encoding +
                        "\", not base64");
    return gids_from_base64(data->get<std::string>(),
                            base64_compression(string_field(layer, "compression", at)), cells);
}

void read_tile_layer(const Json &node, Map &map, const Place &at, const LayerLookInPixels &look,
                     Warnings &warnings) {
    // A layer without a size takes the map's. check_layer_size then gets both sizes to compare.
    const long long w = int_field(node, "width", map.width, 0, kMaxSide, at);
    const long long h = int_field(node, "height", map.height, 0, kMaxSide, at);
    check_layer_size(w, h, map, at.what);
    // The data is decoded only when add_tile_layer calls this. It captures by reference, so it
    // must not be kept after this method returns.
    const auto decode = [&](const TileLayer &) {
        try {
            // The cast comes before the product, so the multiplication is not done in int.
            return read_data(node, std::size_t(map.width) * map.height, at);
        } catch (const DataError &e) {
            throw bad(at, e.what());
        }
    };
    add_tile_layer(map, string_field(node, "name", at), look, decode, warnings);
}

// The fallbacks describe a plain layer: opaque, moving with the map and not shifted. The tint
// stays as text here.
LayerLook look_of(const Json &node, const Place &at) {
    LayerLook look;
    look.opacity = number_field(node, "opacity", 1);
    look.parallax_x = number_field(node, "parallaxx", 1);
    look.parallax_y = number_field(node, "parallaxy", 1);
    look.offset_x = number_field(node, "offsetx", 0);
    look.offset_y = number_field(node, "offsety", 0);
    look.tint = string_field(node, "tintcolor", at);
    return look;
}

// Declared early because read_layer and read_layers call each other for nested groups.
void read_layers(const Json &parent, Map &map, LayerPlace place, const ReadOptions &options,
                 Warnings &warnings);

// A missing "visible", or one that is not a boolean, counts as visible.
bool hidden_in_tiled(const Json &node) {
    const Json *visible = find(node, "visible");
    return visible && visible->is_boolean() && !visible->get<bool>();
}

// Whether the export hid the layer only for Tiled's view (kKeptHidden).
bool hidden_by_export(const Json &layer, const Place &at) {
    // The first property of that name decides. read_properties turns a boolean into "true" or
    // "false", so a boolean and a string compare alike.
    for (const Property &p : read_properties(layer, at))
        if (p.name == kKeptHidden) return p.value == "true";
    return false;
}

void read_layer(const Json &node, Map &map, LayerPlace place, const ReadOptions &options,
                Warnings &warnings) {
    const Place first{map.file, "a layer"};
    const Place at{map.file, "layer \"" + string_field(node, "name", first) + "\""};
    const std::string type = string_field(node, "type", at);
    if (type == "objectgroup" || type == "imagelayer") {
        const char *left_out = type == "objectgroup" ? "an object layer" : "an image layer";
        warnings.add(message(map.file, at.what, std::string(left_out) + ", left out"));
        return;
    }
    if (type != "group" && type != "tilelayer")
        throw bad(at, "the layer type \"" + type + "\" is not known");
    // `place` is a copy, so a hidden group hides the layers inside it but not the ones after it.
    place.hidden = place.hidden || hidden_in_tiled(node);
    // Groups are not dropped here. They are walked even when hidden, and each tile layer inside is
    // judged by itself, because the export may have marked some of them.
    if (type == "tilelayer" && !hidden_by_export(node, at) &&
        leave_out_hidden(map, at.what, place.hidden, options, warnings))
        return;
    const LayerLook look = look_of(node, at);
    if (!left_out_as_hidden(place.hidden, options))
        warn_about_look(map.file, at.what, look, options, warnings);
    // A group adds no layer of its own. Its look reaches the tile layers only through the place
    // that inside makes from it.
    if (type == "group") read_layers(node, map, inside(place, look), options, warnings);
    if (type == "tilelayer") read_tile_layer(node, map, at, look_in_pixels(look, place), warnings);
}

void read_layers(const Json &parent, Map &map, LayerPlace place, const ReadOptions &options,
                 Warnings &warnings) {
    // Checked on entry, before any child is read, because each nested group is another level of
    // recursion.
    check_group_depth(place.depth, map);
    for (const Json &child : array_field(parent, "layers", Place{map.file, "the layers"}))
        read_layer(child, map, place, options, warnings);
}

void read_map_fields(const Json &node, Map &map) {
    const Place at{map.file, ""};
    const std::string type = string_field(node, "type", at);
    // A missing type passes. A tileset's file, whose type is "tileset", is refused here with a
    // clearer message than its missing fields would give.
    if (!type.empty() && type != "map")
        throw bad(at, "the JSON is " + with_article(type) + ", not a map");
    map.orientation = string_field(node, "orientation", at);
    if (map.orientation.empty()) map.orientation = "orthogonal";
    map.stagger_axis = string_field(node, "staggeraxis", at);
    map.stagger_index = string_field(node, "staggerindex", at);
    map.width = small_int(node, "width", 0, 0, at);
    map.height = small_int(node, "height", 0, 0, at);
    map.tile_width = small_int(node, "tilewidth", 0, 0, at);
    map.tile_height = small_int(node, "tileheight", 0, 0, at);
    const Json *infinite = find(node, "infinite");
    if (infinite && infinite->is_boolean() && infinite->get<bool>()) throw infinite_map(map.file);
    // These checks need the fields above, and they come before the layers because layer data is
    // sized by width times height.
    check_map_size(map);
    check_orientation(map);
}

}  // namespace

Map read_tmj(const std::string &text, const std::string &path, Warnings &warnings,
             const ReadOptions &options) {
    const Json root = parse_document(text, path);
    Map map;
    map.file = path;
    // The map's fields come first because layers fall back on its size, and the tilesets are in
    // place before any layer is added.
    read_map_fields(root, map);
    for (const Json &node : array_field(root, "tilesets", Place{path, "the tilesets"}))
        map.tilesets.push_back(read_map_tileset(node, map, warnings));
    read_layers(root, map, LayerPlace{}, options, warnings);
    return map;
}

// firstgid is left alone, as only the map that refers to the tileset knows it.
Tileset read_tsj(const std::string &text, const std::string &path, Warnings &) {
    const Json root = parse_document(text, path);
    Tileset tileset;
    tileset.file = path;
    read_tileset_object(root, tileset);
    return tileset;
}

}  // namespace fmp::tiled
