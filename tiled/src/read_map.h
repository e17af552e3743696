// Reading maps and tilesets made in Tiled into the model, from TMX/TSX
// (XML) or JSON (.tmj/.tsj/.json); the form is told by the first character.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "composite.h"
#include "model.h"

namespace fmp::tiled {

// The map in file `path`, its external tilesets read too.  Throws
// an Error naming the file and what is wrong; adds what is left out to
// `warnings`.  What refuses the map as a whole (its orientation, an
// infinite map, its size, its tiles' sizes) is checked before anything is
// added to `warnings`, so that a refusal comes alone.
Map read_map(const std::string &path, Warnings &warnings, const ReadOptions &options = {});

// The same from the file's text, for a map at `path` (which names it in
// messages; external tilesets are looked for beside it).
Map read_map_text(const std::string &text, const std::string &path, Warnings &warnings,
                  const ReadOptions &options = {});

// ---- The two forms, and what they share -----------------------------------

Map read_tmx(const std::string &text, const std::string &path, Warnings &warnings,
             const ReadOptions &options = {});
Map read_tmj(const std::string &text, const std::string &path, Warnings &warnings,
             const ReadOptions &options = {});
Tileset read_tsx(const std::string &text, const std::string &path, Warnings &warnings);
Tileset read_tsj(const std::string &text, const std::string &path, Warnings &warnings);

// An external tileset, TSX or JSON by its content, at `source` relative to
// the file `from` that names it; `what` names it in messages.
Tileset read_external_tileset(const std::string &from, const std::string &source,
                              Warnings &warnings);

// The whole file; an Error when it cannot be read.
std::string read_text_file(const std::string &path, const std::string &named_by = "");

// `name` as given in `file`: relative to the directory of `file`.
std::string beside(const std::string &file, const std::string &name);

// A layer's look as the file gives it (a group's too).  What FMP cannot
// keep warns when it is off its default: the offset and parallax always,
// the opacity and tint unless `options.exact` draws them into the graphics
// (and a tint colour Tiled does not read then warns).
struct LayerLook {
    double opacity = 1, parallax_x = 1, parallax_y = 1;
    double offset_x = 0, offset_y = 0;
    std::string tint;
};
void warn_about_look(const std::string &file, const std::string &what, const LayerLook &look,
                     const ReadOptions &options, Warnings &warnings);

// The tint colour Tiled reads from `text`: "#rgb", "#rrggbb" or
// "#aarrggbb"; none for any other text (Tiled draws no tint then).
std::optional<Tint> read_tint(const std::string &text);

// Checks the size of the map and of its tiles; an Error when they are out of bounds.
void check_map_size(const Map &map);

// Checks the map's orientation: an Error unless FMP draws it (orthogonal,
// or staggered on axis y, index odd).
void check_orientation(const Map &map);

// Where a layer lies in the map's tree of groups: how deep, and whether a
// group above it is hidden in Tiled (which hides all that is in it).
struct LayerPlace {
    int depth = 0;
    bool hidden = false;
    std::vector<LayerLook> groups;  // the looks of the groups it lies in, outermost first
};

// The place of the layers inside the group at `place` whose look is `look`.
LayerPlace inside(const LayerPlace &place, const LayerLook &look);

// How a tile layer of look `own` at `place` lays its pixels down, as Tiled
// takes its groups in: their opacities and tint colours multiplied in.
LayerLookInPixels look_in_pixels(const LayerLook &own, const LayerPlace &place);

// Whether what Tiled hides (`hidden`: by itself or by a group above it) is
// left out of the import.
inline bool left_out_as_hidden(bool hidden, const ReadOptions &options) {
    return hidden && !options.keep_hidden;
}

// Whether a tile layer that Tiled hides is left out; then it warns, naming
// it as `what`.
bool leave_out_hidden(const Map &map, const std::string &what, bool hidden,
                      const ReadOptions &options, Warnings &warnings);

// Adds a tile layer unless the map already has all an FMP map can take
// (then warns); `decode` gives its gids and is only called when it is kept.
template <class Decode>
void add_tile_layer(Map &map, const std::string &name, const LayerLookInPixels &look,
                    Decode &&decode, Warnings &warnings) {
    if (map.layers.size() >= std::size_t(kMaxTileLayers)) {
        warnings.add(message(map.file, "layer \"" + name + "\"",
                             "an FMP map takes " + std::to_string(kMaxTileLayers) +
                                 " tile layers at most (four to each of its 8 layers): left out"));
        return;
    }
    TileLayer layer{name, {}, look};
    layer.gids = decode(layer);
    map.layers.push_back(std::move(layer));
}

// The error for an infinite map, which keeps its tiles in chunks.
Error infinite_map(const std::string &file);

// Throws an Error unless a layer of `w` x `h` tiles has the map's size.
void check_layer_size(long long w, long long h, const Map &map, const std::string &what);

// Group layers nest as deep as a file says: deeper than this is refused,
// so that a hostile file cannot exhaust the stack.
inline constexpr int kMaxGroupDepth = 64;
void check_group_depth(int depth, const Map &map);

// A tileset's sizes, read by `number(name, fallback, lowest)` from
// whichever form the file has ("tilewidth", "tileheight", "margin",
// "spacing", "tilecount").
void read_tileset_numbers(Tileset &tileset,
                          const std::function<int(const char *, int, int)> &number);

// A trans / transparentcolor value: "ff00ff" or "#ff00ff".
Colour parse_colour(const std::string &text, const std::string &file, const std::string &what);

}  // namespace fmp::tiled
