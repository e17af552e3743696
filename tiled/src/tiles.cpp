#include "tiles.h"

#include <algorithm>

#include "tileset_pictures.h"

namespace fmp::tiled {

namespace {

std::string size_text(int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

TileSource::TileSource(const Map &map, Warnings &warnings)
    : map_(map), tile_width_(map.tile_width), tile_height_(map.tile_height) {
    check_sizes(warnings);
    for (const Tileset &tileset : map.tilesets) pictures_.push_back(load_tiles(tileset));
    for (std::size_t i = 0; i < map.tilesets.size(); ++i) by_firstgid_.push_back(int(i));
    std::stable_sort(by_firstgid_.begin(), by_firstgid_.end(), [&](int a, int b) {
        return map.tilesets[std::size_t(a)].firstgid > map.tilesets[std::size_t(b)].firstgid;
    });
}

// The sizes were checked as the map was read (check_tile_sizes), before
// anything warned.
void TileSource::check_sizes(Warnings &warnings) {
    if (map_.tilesets.empty()) return;
    tile_width_ = map_.tilesets[0].tile_width;
    tile_height_ = map_.tilesets[0].tile_height;
    for (const Tileset &t : map_.tilesets) {
        const bool grid_size = t.tile_width == map_.tile_width && t.tile_height == map_.tile_height;
        if (grid_size && (t.offset_x != 0 || t.offset_y != 0))
            warnings.add(message(t.file, t.what(),
                                 "its tile offset is left out (FMP draws blocks in place)"));
    }
}

int TileSource::tileset_of(std::uint32_t gid) const {
    for (const int set : by_firstgid_)
        if (map_.tilesets[std::size_t(set)].firstgid <= gid) return set;
    return -1;
}

TileRef TileSource::resolve(std::uint32_t gid, const std::string &what) const {
    const std::uint32_t bare = gid & ~(kFlipBits | kRotateHexagonal);
    if (bare == 0) return {};
    const int set = tileset_of(bare);
    const std::uint32_t id = set < 0 ? 0 : bare - map_.tilesets[std::size_t(set)].firstgid;
    if (set < 0 || id >= pictures_[std::size_t(set)].size())
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map_.file, what,
                            "tile " + std::to_string(bare) + " is past every tileset" +
                                (set < 0 ? ""
                                         : " (" + tileset(set).what() + " has " +
                                               std::to_string(pictures_[std::size_t(set)].size()) +
                                               " tiles)")));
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

bool TileSource::has_tile(int set, int id) const {
    return id >= 0 && std::size_t(id) < pictures_[std::size_t(set)].size();
}

const Rgba &TileSource::picture(const TileRef &tile) const {
    return pictures_[std::size_t(tile.set)][std::size_t(tile.id)];
}

const TileInfo *TileSource::info(const TileRef &tile) const {
    const auto &tiles = tileset(tile.set).tiles;
    const auto it = tiles.find(tile.id);
    return it == tiles.end() ? nullptr : &it->second;
}

}  // namespace fmp::tiled
