#include "tiles.h"

#include <algorithm>

#include "picture_file.h"
#include "tileset_pictures.h"

namespace fmp::tiled {

namespace {

std::string size_text(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

Error tileset_error(const Tileset &t, const std::string &problem) {
    return Error(FMP_TILED_ERR_CONTENT, message(t.file, t.what(), problem));
}

// Used tiles of a size FMP cannot hold refuse the map as a whole.
Error size_refusal(const Tileset &t, const std::string &problem) {
    return Error(FMP_TILED_ERR_CONTENT, message(t.file, t.what(), problem), true);
}

// "tile 3: " for a collection's tile, which has a size of its own.
std::string tile_prefix(const Tileset &t, int id) {
    return t.tile_images ? "tile " + std::to_string(id) + ": " : "";
}

// The tile's own picture, or the rectangle of it that the tile takes.
Rgba read_tile_image(const Tileset &t, int id, const TileImage &image) {
    Rgba picture;
    try {
        picture = read_picture(image.file);
    } catch (const Error &e) {
        // The picture's own failure, said of the tileset, of the same kind.
        throw Error(e.code(), message(t.file, t.what(), tile_prefix(t, id) + e.what()));
    }
    const int w = image.width > 0 ? image.width : picture.width;
    const int h = image.height > 0 ? image.height : picture.height;
    if (image.x < 0 || image.y < 0 || image.x > picture.width - w || image.y > picture.height - h)
        throw tileset_error(t, tile_prefix(t, id) + "its rectangle of " + size_text(w, h) +
                                   " pixels at (" + std::to_string(image.x) + ", " +
                                   std::to_string(image.y) + ") lies outside its picture of " +
                                   size_text(picture.width, picture.height));
    Rgba tile = tile_at(picture, image.x, image.y, w, h);
    if (image.trans) clear_colour(tile, *image.trans);
    return tile;
}

}  // namespace

TileSource::TileSource(const Map &map, Warnings &warnings)
    : map_(map), tile_width_(map.tile_width), tile_height_(map.tile_height) {
    for (std::size_t i = 0; i < map.tilesets.size(); ++i) by_firstgid_.push_back(int(i));
    std::stable_sort(by_firstgid_.begin(), by_firstgid_.end(), [&](int a, int b) {
        return map.tilesets[std::size_t(a)].firstgid > map.tilesets[std::size_t(b)].firstgid;
    });
    pictures_.resize(map.tilesets.size());
    load(used_by_layers(), warnings);
}

// The local ids the tile layers' cells name, by tileset.  Gids past every
// tileset are left to resolve(), which says so of the layer.
TileSource::UsedIds TileSource::used_by_layers() const {
    UsedIds used(map_.tilesets.size());
    std::set<std::uint32_t> gids;
    for (const TileLayer &layer : map_.layers)
        for (const std::uint32_t gid : layer.gids)
            gids.insert(gid & ~(kFlipBits | kRotateHexagonal));
    gids.erase(0);
    for (const std::uint32_t gid : gids)
        if (const int set = tileset_of(gid); set >= 0)
            used[std::size_t(set)].insert(int(gid - map_.tilesets[std::size_t(set)].firstgid));
    return used;
}

// Only what the layers use is read and checked: a tileset kept in the map
// but used by no cell must not stop the import with its size or picture.
void TileSource::load(const UsedIds &used, Warnings &warnings) {
    for (std::size_t set = 0; set < map_.tilesets.size(); ++set) {
        const Tileset &t = map_.tilesets[set];
        if (used[set].empty()) {
            warnings.add(message(t.file, t.what(), "no tile layer uses it: left out"));
        } else if (!t.tile_images) {
            pictures_[set] = load_tiles(t);
            check_placing(int(set), t.tile_width, t.tile_height, warnings);
        } else {
            for (const int id : used[set]) {
                if (!has_tile(int(set), id)) continue;  // resolve() says so of the layer
                const Rgba &tile = load_collection_tile(int(set), id);
                check_placing(int(set), tile.width, tile.height, warnings);
            }
        }
    }
}

// FMP blocks have one size and sit at the cell's top-left; Tiled sits a
// tile at the cell's bottom-left, so a tile taller than the grid must be
// moved up by the difference to land where the FMP map draws it.
void TileSource::check_placing(int set, int width, int height, Warnings &warnings) {
    const Tileset &t = tileset(set);
    if (!size_known_) {
        tile_width_ = width, tile_height_ = height;
        size_known_ = true;
    }
    check_same_size(set, -1, width, height);
    const int lift = height - map_.tile_height;
    const bool grid_size = width == map_.tile_width && lift == 0;
    if (!grid_size && (t.offset_x != 0 || t.offset_y != lift))
        throw size_refusal(
            t, "tiles of another size: " + size_text(width, height) + " pixels on a grid of " +
                   size_text(map_.tile_width, map_.tile_height) + " need the tile offset (0, " +
                   std::to_string(lift) + ") to sit where FMP draws them");
    if (grid_size && (t.offset_x != 0 || t.offset_y != 0))
        warnings.add(
            message(t.file, t.what(), "its tile offset is left out (FMP draws blocks in place)"));
}

// `id` -1: the tileset's tiles as a whole.
void TileSource::check_same_size(int set, int id, int width, int height) const {
    if (width == tile_width_ && height == tile_height_) return;
    const Tileset &t = tileset(set);
    throw size_refusal(t, (id < 0 ? "" : tile_prefix(t, id)) + "tiles of another size: " +
                              size_text(width, height) + " pixels, the first used tiles are " +
                              size_text(tile_width_, tile_height_) + " (FMP blocks have one size)");
}

const Rgba &TileSource::load_collection_tile(int set, int id) const {
    const auto key = std::make_pair(set, id);
    if (const auto it = collection_.find(key); it != collection_.end()) return it->second;
    const Tileset &t = tileset(set);
    Rgba tile = read_tile_image(t, id, *t.tiles.at(id).image);
    if (size_known_) check_same_size(set, id, tile.width, tile.height);
    return collection_.emplace(key, std::move(tile)).first->second;
}

int TileSource::tileset_of(std::uint32_t gid) const {
    for (const int set : by_firstgid_)
        if (map_.tilesets[std::size_t(set)].firstgid <= gid) return set;
    return -1;
}

int TileSource::tile_count(int set) const {
    const Tileset &t = tileset(set);
    if (!t.tile_images) return int(pictures_[std::size_t(set)].size());
    return int(std::count_if(t.tiles.begin(), t.tiles.end(),
                             [](const auto &tile) { return tile.second.image.has_value(); }));
}

TileRef TileSource::resolve(std::uint32_t gid, const std::string &what) const {
    const std::uint32_t bare = gid & ~(kFlipBits | kRotateHexagonal);
    if (bare == 0) return {};
    const int set = tileset_of(bare);
    const std::uint32_t id = set < 0 ? 0 : bare - map_.tilesets[std::size_t(set)].firstgid;
    if (set < 0 || id > 0x7FFFFFFFu || !has_tile(set, int(id)))
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map_.file, what,
                            "tile " + std::to_string(bare) + " is past every tileset" +
                                (set < 0 ? ""
                                         : " (" + tileset(set).what() + " has " +
                                               std::to_string(tile_count(set)) + " tiles)")));
    if ((gid & kFlipDiagonal) && tile_width_ != tile_height_)
        throw Error(
            FMP_TILED_ERR_CONTENT,
            message(map_.file, what,
                    "tile " + std::to_string(bare) + " is flipped diagonally, which tiles of " +
                        size_text(tile_width_, tile_height_) + " cannot be"));
    return TileRef{set, int(id), gid & kFlipBits};
}

TileRef TileSource::with_id(const TileRef &tile, int id) const {
    return TileRef{tile.set, id, tile.flips};
}

// A collection's ids need not run from 0 without gaps: a tile is there
// when it has a picture.
bool TileSource::has_tile(int set, int id) const {
    if (id < 0) return false;
    const Tileset &t = tileset(set);
    if (!t.tile_images) return std::size_t(id) < pictures_[std::size_t(set)].size();
    const auto it = t.tiles.find(id);
    return it != t.tiles.end() && it->second.image.has_value();
}

const Rgba &TileSource::picture(const TileRef &tile) const {
    if (tileset(tile.set).tile_images) return load_collection_tile(tile.set, tile.id);
    return pictures_[std::size_t(tile.set)][std::size_t(tile.id)];
}

const TileInfo *TileSource::info(const TileRef &tile) const {
    const auto &tiles = tileset(tile.set).tiles;
    const auto it = tiles.find(tile.id);
    return it == tiles.end() ? nullptr : &it->second;
}

}  // namespace fmp::tiled
