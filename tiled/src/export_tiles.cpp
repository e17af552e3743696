/*
 * Builds the blocks and graphics tilesets of an export and turns a map's cell values into gids in
 * them. The blocks tileset has a tile for each block record and then one for each animation; the
 * graphics tileset has the graphics, one empty tile, and then the foregrounds of each animation.
 * The constructor loads the animations first, because both tilesets append tiles for them, and
 * numbers the graphics tileset after the blocks. The gid lookups count on this order of tiles, so
 * a change to it has to be made on both sides.
 */
#include "export_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "error.h"
#include "tile_values.h"

namespace fmp::tiled {

namespace {

// Foreground field k of a block record (0: fg, 1: fg2, 2: fg3); 0 is none.
int foreground_field(const fmp_block &b, int k) {
    // `k` is not checked: it must be 0 to 2.
    const std::int32_t fields[kForegrounds] = {b.fg, b.fg2, b.fg3};
    return fields[k];
}

// ---- Pictures ---------------------------------------------------------

void fill_mask_colour(Rgba &picture, int x0, int y0, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = picture.at(x0 + x, y0 + y);
            p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
        }
}

// The graphic as the module draws it on a 32-bit screen, opaque: its
// transparent pixels take the mask colour, which the tilesets name as
// their transparent colour.
void copy_graphic(Rgba &picture, int x0, int y0, const fmp_map &map, int graphic) {
    const fmp_header &h = *fmp_get_header(&map);
    std::vector<std::uint8_t> rgba(fmp_get_graphic_bytes(&map));
    fmp_get_graphic_rgba(&map, graphic, rgba.data());
    const std::uint8_t *from = rgba.data();
    for (int y = 0; y < h.block_height; ++y)
        for (int x = 0; x < h.block_width; ++x, from += 4) {
            std::uint8_t *p = picture.at(x0 + x, y0 + y);
            // Transparency is all or nothing here: any alpha but 0 becomes 255.
            const bool clear = from[3] == 0;
            p[0] = clear ? 255 : from[0], p[1] = clear ? 0 : from[1];
            p[2] = clear ? 255 : from[2], p[3] = 255;
        }
}

// ---- Properties -------------------------------------------------------

// The non-zero user values and the flags set.
std::vector<TmxProperty> block_properties(const fmp_block &b) {
    const long long users[kUserValues] = {b.user1, b.user2, b.user3, b.user4,
                                          b.user5, b.user6, b.user7};
    std::vector<TmxProperty> properties;
    // Names count from 1: users[0] becomes "user1".
    for (int u = 0; u < kUserValues; ++u)
        if (users[u] != 0)
            properties.push_back({"user" + std::to_string(u + 1), "int", std::to_string(users[u])});
    // The shift binds tighter than the `&`, so this tests bit f alone.
    for (int f = 0; f < kFlagBits; ++f)
        if (b.flags & 1 << f) properties.push_back({kFlagNames[f], "bool", "true"});
    return properties;
}

// What Tiled cannot play of a run-once animation, kept for a way back:
// `tiles` are the tile of each frame, in the tileset that holds the tile.
std::vector<TmxProperty> once_properties(const AnimSteps &a, const std::vector<int> &tiles) {
    // Tiles 4, 5 and 6 become "4,5,6".
    std::string frames;
    for (const int tile : tiles) {
        if (!frames.empty()) frames += ',';
        frames += std::to_string(tile);
    }
    return {{"animation", "string", once_name(a.type)},
            {"delay", "int", std::to_string(a.delay)},
            {"frames", "string", frames}};
}

// The durations decide how many frames there are, so an animation that does not loop, with one
// tile and no durations, gets none. `tiles` must be at least as long as `durations`.
std::vector<TmxFrame> frames_of(const std::vector<int> &tiles, const std::vector<int> &durations) {
    std::vector<TmxFrame> frames;
    for (std::size_t j = 0; j < durations.size(); ++j) frames.push_back({tiles[j], durations[j]});
    return frames;
}

// A view of the map's own records, not a copy: it holds no longer than they do.
std::span<const fmp_block> block_records(const fmp_map &map) {
    int count = 0;
    const fmp_block *blocks = fmp_get_blocks(&map, &count);
    return {blocks, std::size_t(count)};
}

}  // namespace

bool is_staggered(const fmp_header &h) {
    return h.stagger_x != 0 || h.stagger_y != 0;
}

ExportedTiles::ExportedTiles(const fmp_map &map, const std::string &blocks_image,
                             const std::string &graphics_image, std::vector<std::string> &warnings)
    : map_(map), header_(*fmp_get_header(&map)), records_(block_records(map)) {
    load_animations(warnings);
    blocks_ = make_blocks(blocks_image);
    graphics_ = make_graphics(graphics_image);
    // Gids run on from one tileset to the next: with 105 block tiles from gid 1, the graphics
    // start at 106.
    graphics_.tileset.firstgid = blocks_.tileset.firstgid + blocks_.tileset.tile_count;
}

// Lays the tiles out row by row in a nearly square picture. Each entry of `graphics` is a graphic
// number, or negative for a tile wholly of the mask colour; its index is the tile's id.
ExportedTileset ExportedTiles::laid_out(const std::string &name, const std::string &image,
                                        const std::vector<int> &graphics) const {
    const int tile_w = header_.block_width, tile_h = header_.block_height;
    const int count = int(graphics.size());
    // 10 tiles give 4 columns (the root 3.16 rounded up) and 3 rows. With no tiles both are held
    // at 1, so the picture still has a size and nothing divides by 0.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    // Worked out in 64 bits, so that the limit is checked before the sizes are narrowed to int
    // below.
    const long long width = 1LL * columns * tile_w, height = 1LL * rows * tile_h;
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        throw Error(FMP_TILED_ERR_CONTENT,
                    image + ": the " + name + " tileset would be a picture of " +
                        std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    ExportedTileset out;
    TmxTileset &t = out.tileset;
    t.name = name;
    t.tile_width = tile_w;
    t.tile_height = tile_h;
    t.tile_count = count;
    t.columns = columns;
    // Tiled puts a tile's bottom-left corner on its cell's, the module
    // the top-left corners.
    t.offset_y = tile_h - header_.gap_y;
    t.image = image;
    t.image_width = int(width);
    t.image_height = int(height);
    out.picture = blank_rgba(int(width), int(height));
    for (int i = 0; i < count; ++i) {
        // With 4 columns, tile 5 lands in column 1 of row 1.
        const int x = i % columns * tile_w, y = i / columns * tile_h;
        if (graphics[std::size_t(i)] >= 0)
            copy_graphic(out.picture, x, y, map_, graphics[std::size_t(i)]);
        else
            fill_mask_colour(out.picture, x, y, tile_w, tile_h);
    }
    return out;
}

// Staggered maps leave backgrounds of graphic 0 undrawn: such a block's
// tile is empty there.
int ExportedTiles::drawn_background(int block) const {
    const int bg = records_[std::size_t(block)].bg;
    if (!is_graphic(bg)) return -1;
    return is_staggered(header_) && bg == 0 ? -1 : bg;
}

// 0 means no foreground even though a graphic 0 exists, so graphic 0 is never shown as one. A
// number that is no graphic counts as none too.
int ExportedTiles::foreground_graphic(int block, int k) const {
    const int g = foreground_field(records_[std::size_t(block)], k);
    return g != 0 && is_graphic(g) ? g : -1;
}

// Animation cells are negative and count back from the end of the list: of 5 animations, -1 is
// number 4 and -5 is number 0. The result depends on anims_ being complete, and `cell` must lie
// within that range.
int ExportedTiles::anim_of(int cell) const {
    return int(anims_.size()) + cell;
}

bool ExportedTiles::anim_has_foreground(int anim, int k) const {
    const ExportedAnim &a = anims_[std::size_t(anim)];
    // Both lists are searched, because `blocks` holds just the first frame of a run-once
    // animation; a foreground that turns up in a later frame still counts.
    for (const std::vector<int> *blocks : {&a.blocks, &a.once_blocks})
        for (const int block : *blocks)
            if (foreground_graphic(block, k) >= 0) return true;
    return false;
}

// A block without this foreground gets the empty tile rather than being left out, so that tile j
// still goes with duration j.
std::vector<int> ExportedTiles::foreground_tiles(const std::vector<int> &blocks, int k) const {
    std::vector<int> tiles;
    for (const int block : blocks) {
        const int g = foreground_graphic(block, k);
        tiles.push_back(g < 0 ? empty_graphic_tile() : g);
    }
    return tiles;
}

void ExportedTiles::load_animations(std::vector<std::string> &warnings) {
    int count = 0;
    const fmp_anim *records = fmp_get_anims(&map_, &count);
    const std::int32_t *sequence = fmp_get_sequence(&map_, nullptr);
    for (int a = 0; a < count; ++a) {
        const fmp_anim &r = records[a];
        ExportedAnim anim;
        anim.steps = {r.type, r.delay, r.start, r.end};
        anim.play = play_of(anim.steps);
        // The sequence holds block numbers. cycle_positions gives at least one position whatever
        // the type, and the tilesets rely on that when they read blocks[0].
        for (const int p : cycle_positions(anim.steps)) anim.blocks.push_back(sequence[p]);
        // A delay of 3 is 4 ticks, or 66.67 ms, so three frames last 67, 66 and 67 ms, 200 in all.
        // Animations that do not loop keep this list empty, which is how frames_of knows to give
        // them no frames.
        if (anim.play == AnimPlay::kLooping)
            anim.durations_ms =
                frame_durations_ms(int(anim.blocks.size()), ticks_per_frame(anim.steps.delay));
        // A run-once animation keeps its whole range in sequence order, for the tile's properties,
        // beside the single block it shows.
        if (anim.play == AnimPlay::kOnce)
            for (int p = r.start; p < r.end; ++p) anim.once_blocks.push_back(sequence[p]);
        if (anim.play == AnimPlay::kOnce)
            warnings.push_back("animation " + std::to_string(a) + " (cell " +
                               std::to_string(a - count) + ") runs once (type " +
                               std::to_string(r.type) +
                               "), which Tiled cannot play: its tile stays on the first frame, "
                               "the animation is kept in the tile's properties");
        anims_.push_back(anim);
    }
}

ExportedTileset ExportedTiles::make_blocks(const std::string &image) const {
    const int block_count = int(records_.size());
    std::vector<int> pictures;
    // Undrawn backgrounds take a tile too, so that a block's tile id is its block number.
    for (int b = 0; b < block_count; ++b) pictures.push_back(drawn_background(b));
    // An animation has a tile of its own, showing its first frame, so a cell that names the block
    // directly stays still.
    for (const ExportedAnim &a : anims_) pictures.push_back(drawn_background(a.blocks[0]));
    ExportedTileset out = laid_out("blocks", image, pictures);
    // Plain maps draw backgrounds opaque, staggered ones masked.
    out.tileset.masked = is_staggered(header_);
    for (int b = 0; b < block_count; ++b) {
        std::vector<TmxProperty> properties = block_properties(records_[std::size_t(b)]);
        if (!properties.empty()) out.tileset.tiles[b].properties = std::move(properties);
    }
    for (std::size_t a = 0; a < anims_.size(); ++a) {
        const ExportedAnim &anim = anims_[a];
        TmxTile tile;
        // The blocks are written as they are, since block numbers are tile ids in this tileset.
        if (anim.play == AnimPlay::kOnce)
            tile.properties = once_properties(anim.steps, anim.once_blocks);
        tile.animation = frames_of(anim.blocks, anim.durations_ms);
        // Still animations have neither frames nor properties and need no entry; their picture is
        // enough.
        if (!tile.properties.empty() || !tile.animation.empty())
            out.tileset.tiles[block_count + int(a)] = tile;
    }
    return out;
}

ExportedTileset ExportedTiles::make_graphics(const std::string &image) const {
    std::vector<int> pictures;
    // Graphics keep their own numbers as tile ids. With 10 graphics the empty tile is 10, and with
    // three foregrounds animation 0 takes tiles 11 to 13; empty_graphic_tile and anim_graphic_tile
    // have to agree with this order.
    for (int g = 0; g < header_.graphic_count; ++g) pictures.push_back(g);
    pictures.push_back(-1);  // the empty tile
    for (const ExportedAnim &a : anims_)
        for (int k = 0; k < kForegrounds; ++k)
            pictures.push_back(foreground_graphic(a.blocks[0], k));
    ExportedTileset out = laid_out("graphics", image, pictures);
    out.tileset.masked = true;
    for (std::size_t a = 0; a < anims_.size(); ++a)
        for (int k = 0; k < kForegrounds; ++k) {
            // No cell shows a foreground that no frame has.
            if (!anim_has_foreground(int(a), k)) continue;
            const ExportedAnim &anim = anims_[a];
            // The lookup creates the entry, so one that ends up with no frames and no properties,
            // as for a still animation, is erased again below. `tile` must not be used after that.
            TmxTile &tile = out.tileset.tiles[anim_graphic_tile(int(a), k)];
            tile.animation = frames_of(foreground_tiles(anim.blocks, k), anim.durations_ms);
            if (anim.play == AnimPlay::kOnce)
                tile.properties =
                    once_properties(anim.steps, foreground_tiles(anim.once_blocks, k));
            if (tile.animation.empty() && tile.properties.empty())
                out.tileset.tiles.erase(anim_graphic_tile(int(a), k));
        }
    return out;
}

// Never gives an empty cell: a block without a drawn background points at its tile of mask colour.
// With 100 blocks and 5 animations from gid 1, cell -5 is tile 100 and gid 101.
std::uint32_t ExportedTiles::background_gid(int cell) const {
    const int tile = cell >= 0 ? cell : int(records_.size()) + anim_of(cell);
    return std::uint32_t(blocks_.tileset.firstgid + tile);
}

std::uint32_t ExportedTiles::foreground_gid(int cell, int k) const {
    int tile = -1;
    if (cell >= 0)
        tile = foreground_graphic(cell, k);
    else if (anim_has_foreground(anim_of(cell), k))
        tile = anim_graphic_tile(anim_of(cell), k);
    // Gid 0 is TMX's empty cell. An animation gets it when none of its frames has foreground k,
    // which matches the tiles make_graphics skips.
    return tile < 0 ? 0 : std::uint32_t(graphics_.tileset.firstgid + tile);
}

}  // namespace fmp::tiled
