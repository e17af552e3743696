/*
 * Builds two Tiled tilesets from the loaded map and translates map cells into tile numbers for
 * them. The blocks tileset holds the backgrounds, one tile per block and then one per animation;
 * the graphics tileset holds the graphics, an empty tile and then the foregrounds of the
 * animations. The constructor numbers the graphics, reads the animations and lays out both
 * pictures, in that order, because each step uses the one before. After that, background_gid and
 * foreground_gid answer for single cells, and must count tiles exactly as the pictures were laid
 * out.
 */
#include "export_tiles.h"

#include <cmath>
#include <cstdint>

#include "errors.h"
#include "headless.h"
#include "loaded.h"

namespace maptool {

namespace {

// The largest side of a tileset picture: Qt and libpng both read it.
constexpr long long kMaxPictureSide = 32768;

// Maps k = 0, 1, 2 to fg, fg2 and fg3. The result may be a bitmap that is not among the map's
// graphics; graphic_of then gives -1.
const BITMAP *foreground_bitmap(const BLOCKREC &b, int k) {
    const MAPGFX *const graphics[kForegrounds] = {&b.fg, &b.fg2, &b.fg3};
    return graphics[k]->bitmap;
}

// ---- Pictures ---------------------------------------------------------

void fill_mask_colour(Rgba &picture, int x0, int y0) {
    // Fills one tile with magenta (255, 0, 255), Allegro's mask colour at true-colour depths. It
    // is written opaque, so transparency comes from the tileset's `masked` setting and not from
    // alpha.
    for (int y = 0; y < mapblockheight; ++y)
        for (int x = 0; x < mapblockwidth; ++x) {
            std::uint8_t *p = picture.at(x0 + x, y0 + y);
            p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
        }
}

// The module's 32-bit graphic, opaque; the mask colour stays as it is.
void copy_graphic(Rgba &picture, int x0, int y0, const BITMAP *graphic) {
    // The cast is there because getpixel takes a non-const bitmap; the graphic is only read.
    BITMAP *g = const_cast<BITMAP *>(graphic);
    // Stops at the smaller of block and graphic, so a large graphic cannot spill into the
    // neighbouring tiles.
    for (int y = 0; y < mapblockheight && y < g->h; ++y)
        for (int x = 0; x < mapblockwidth && x < g->w; ++x) {
            // getr32 and its fellows take the pixel apart in the 32-bit layout, so the map must
            // have been loaded at that depth.
            const int c = getpixel(g, x, y);
            std::uint8_t *p = picture.at(x0 + x, y0 + y);
            p[0] = std::uint8_t(getr32(c)), p[1] = std::uint8_t(getg32(c));
            p[2] = std::uint8_t(getb32(c)), p[3] = 255;
        }
}

// A tileset of block-sized tiles showing `graphics` in order (null: a tile
// all of the mask colour), laid out nearly square.
ExportedTileset laid_out(const std::string &name, const std::string &image,
                         const std::vector<const BITMAP *> &graphics) {
    const int count = int(graphics.size());
    // Ten graphics give 4 columns, as the root of 10 rounds up to 4, and (10 + 3) / 4 = 3 rows.
    // The lower bound of 1 keeps an empty list from dividing by zero.
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    // Computed in long long and checked before the narrowing to int and before the picture is
    // allocated.
    const long long width = 1LL * columns * mapblockwidth, height = 1LL * rows * mapblockheight;
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        throw Failure(image + ": the " + name + " tileset would be a picture of " +
                      std::to_string(width) + " x " + std::to_string(height) +
                      " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side");
    ExportedTileset out;
    TmxTileset &t = out.tileset;
    t.name = name;
    t.tile_width = mapblockwidth;
    t.tile_height = mapblockheight;
    t.tile_count = count;
    t.columns = columns;
    // Tiled puts a tile's bottom-left corner on its cell's, the module
    // the top-left corners.
    t.offset_y = mapblockheight - mapblockgapy;
    t.image = image;
    t.image_width = int(width);
    t.image_height = int(height);
    out.picture = blank_rgba(int(width), int(height));
    for (int i = 0; i < count; ++i) {
        // With 4 columns and blocks of 32 x 32, tile 6 goes to column 2 of row 1, at pixel (64,
        // 32).
        const int x = i % columns * mapblockwidth, y = i / columns * mapblockheight;
        if (graphics[std::size_t(i)])
            copy_graphic(out.picture, x, y, graphics[std::size_t(i)]);
        else
            fill_mask_colour(out.picture, x, y);
    }
    return out;
}

// ---- Properties -------------------------------------------------------

// The non-zero user values, as the module holds them, and the flags set.
std::vector<TmxProperty> block_properties(const BLOCKREC &b) {
    // Gathered into one widest type so that a single loop can treat all seven fields alike.
    const long long users[7] = {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7};
    std::vector<TmxProperty> properties;
    for (int u = 0; u < 7; ++u)
        if (users[u] != 0)
            properties.push_back({"user" + std::to_string(u + 1), "int", std::to_string(users[u])});
    // A flag that is not set gets no property, so absence stands for false, as it stands for 0
    // with the user values.
    for (const std::string &flag : block_flag_names(b))
        properties.push_back({flag, "bool", "true"});
    return properties;
}

// What Tiled cannot play of a run-once animation, kept for a way back:
// `tiles` are the tile of each frame, in the tileset that holds the tile.
std::vector<TmxProperty> once_properties(const AnimSteps &a, const std::vector<int> &tiles) {
    // Tiles 5, 6, 5 become "5,6,5"; an empty list becomes an empty string.
    std::string frames;
    for (const int tile : tiles) {
        if (!frames.empty()) frames += ',';
        frames += std::to_string(tile);
    }
    return {{"animation", "string", once_name(a.type)},
            {"delay", "int", std::to_string(a.delay)},
            {"frames", "string", frames}};
}

// The durations set the number of frames, so an animation without durations gets none, even when
// `tiles` is not empty. `tiles` must be at least as long as `durations`.
std::vector<TmxFrame> frames_of(const std::vector<int> &tiles, const std::vector<int> &durations) {
    std::vector<TmxFrame> frames;
    for (std::size_t j = 0; j < durations.size(); ++j) frames.push_back({tiles[j], durations[j]});
    return frames;
}

}  // namespace

ExportedTiles::ExportedTiles(const std::string &blocks_image, const std::string &graphics_image,
                             std::vector<std::string> &warnings) {
    // Stops at a null entry, so null never becomes a key and graphic_of(nullptr) is -1. If a
    // bitmap appears twice, emplace keeps its first number.
    for (int g = 0; g < mapnumblockgfx && abmTiles && abmTiles[g]; ++g)
        graphic_numbers_.emplace(abmTiles[g], g);
    load_animations(warnings);
    blocks_ = make_blocks(blocks_image);
    graphics_ = make_graphics(graphics_image);
    // The two tilesets must not share numbers: if the blocks start at 1 and have 120 tiles, the
    // graphics start at 121.
    graphics_.tileset.firstgid = blocks_.tileset.firstgid + blocks_.tileset.tile_count;
}

int ExportedTiles::graphic_of(const BITMAP *bitmap) const {
    const auto found = graphic_numbers_.find(bitmap);
    return found == graphic_numbers_.end() ? -1 : found->second;
}

// Staggered maps leave backgrounds of graphic 0 undrawn: such a block's
// tile is empty there.
const BITMAP *ExportedTiles::drawn_background(int block) const {
    const BITMAP *bg = mapblockstrpt[block].bg.bitmap;
    return map_is_staggered() && graphic_of(bg) == 0 ? nullptr : bg;
}

int ExportedTiles::foreground_graphic(int block, int k) const {
    return graphic_of(foreground_bitmap(mapblockstrpt[block], k));
}

// Negative cells count back from the end of the animations: with 5 of them, cell -5 is animation 0
// and cell -1 is animation 4. Valid once load_animations has finished, as it uses the final size
// of `anims_`.
int ExportedTiles::anim_of(short cell) const {
    return int(anims_.size()) + cell;
}

// The run-once frames are searched too, because a foreground may appear there and not in the
// blocks shown.
bool ExportedTiles::anim_has_foreground(int anim, int k) const {
    const ExportedAnim &a = anims_[std::size_t(anim)];
    for (const std::vector<int> *blocks : {&a.blocks, &a.once_blocks})
        for (const int block : *blocks)
            if (foreground_graphic(block, k) >= 0) return true;
    return false;
}

std::vector<int> ExportedTiles::foreground_tiles(const std::vector<int> &blocks, int k) const {
    std::vector<int> tiles;
    for (const int block : blocks) {
        const int g = foreground_graphic(block, k);
        // A frame without this foreground becomes the empty tile and is not dropped, so the tiles
        // stay in step with the durations.
        tiles.push_back(g < 0 ? empty_graphic_tile() : g);
    }
    return tiles;
}

void ExportedTiles::load_animations(std::vector<std::string> &warnings) {
    const int count = animation_count();
    for (int a = 0; a < count; ++a) {
        // Animation 0 is record 1; record 0 is passed over.
        const ANIMREC &r = mapanimstrpt[1 + a];
        ExportedAnim anim;
        anim.steps = {r.type, r.delay, r.start, r.end};
        anim.play = play_of(anim.steps);
        for (const int p : cycle_positions(anim.steps)) anim.blocks.push_back(mapanimseqpt[p]);
        // Durations are filled for looping animations alone. The others keep an empty list, which
        // makes frames_of return no frames and leaves their tile still.
        if (anim.play == AnimPlay::kLooping)
            anim.durations_ms =
                frame_durations_ms(int(anim.blocks.size()), ticks_per_frame(anim.steps.delay));
        // `end` is exclusive: start 4 and end 7 take the sequence entries 4, 5 and 6.
        if (anim.play == AnimPlay::kOnce)
            for (int p = r.start; p < r.end; ++p) anim.once_blocks.push_back(mapanimseqpt[p]);
        if (anim.play == AnimPlay::kOnce)
            warnings.push_back("animation " + std::to_string(a) + " (cell " +
                               std::to_string(a - count) + ") runs once (type " +
                               std::to_string(r.type) +
                               "), which Tiled cannot play: its tile stays on the first frame, "
                               "the animation is kept in the tile's properties");
        anims_.push_back(anim);
    }
}

// The order of `pictures` fixes the tile numbers that background_gid computes: the blocks by
// number, then the animations. An animation shows its first block, so it must have at least one.
ExportedTileset ExportedTiles::make_blocks(const std::string &image) const {
    std::vector<const BITMAP *> pictures;
    for (int b = 0; b < mapnumblockstr; ++b) pictures.push_back(drawn_background(b));
    for (const ExportedAnim &a : anims_) pictures.push_back(drawn_background(a.blocks[0]));
    ExportedTileset out = laid_out("blocks", image, pictures);
    // Plain maps draw backgrounds opaque, staggered ones masked.
    out.tileset.masked = map_is_staggered();
    for (int b = 0; b < mapnumblockstr; ++b) {
        std::vector<TmxProperty> properties = block_properties(mapblockstrpt[b]);
        if (!properties.empty()) out.tileset.tiles[b].properties = std::move(properties);
    }
    for (std::size_t a = 0; a < anims_.size(); ++a) {
        const ExportedAnim &anim = anims_[a];
        TmxTile tile;
        if (anim.play == AnimPlay::kOnce)
            tile.properties = once_properties(anim.steps, anim.once_blocks);
        tile.animation = frames_of(anim.blocks, anim.durations_ms);
        // Tiles with nothing to say get no entry; they still exist in the picture.
        if (!tile.properties.empty() || !tile.animation.empty())
            out.tileset.tiles[mapnumblockstr + int(a)] = tile;
    }
    return out;
}

// Tile numbers follow the order of `pictures`, and empty_graphic_tile and anim_graphic_tile must
// agree with it. With 100 graphics the empty tile is 100, animation 0 has 101 to 103, and fg2 of
// animation 1 is 105.
ExportedTileset ExportedTiles::make_graphics(const std::string &image) const {
    std::vector<const BITMAP *> pictures;
    for (int g = 0; g < mapnumblockgfx; ++g) pictures.push_back(abmTiles ? abmTiles[g] : nullptr);
    pictures.push_back(nullptr);  // the empty tile
    for (const ExportedAnim &a : anims_)
        for (int k = 0; k < kForegrounds; ++k)
            pictures.push_back(foreground_bitmap(mapblockstrpt[a.blocks[0]], k));
    ExportedTileset out = laid_out("graphics", image, pictures);
    out.tileset.masked = true;
    for (std::size_t a = 0; a < anims_.size(); ++a)
        for (int k = 0; k < kForegrounds; ++k) {
            // No cell shows a foreground that no frame has.
            if (!anim_has_foreground(int(a), k)) continue;
            const ExportedAnim &anim = anims_[a];
            // Indexing creates the entry, which is why one that stays empty is erased again below.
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

// With 120 blocks, 5 animations and a first number of 1, cell 7 gives 8 and cell -5 gives 121, the
// tile of animation 0.
std::uint32_t ExportedTiles::background_gid(short cell) const {
    const int tile = cell >= 0 ? cell : mapnumblockstr + anim_of(cell);
    return std::uint32_t(blocks_.tileset.firstgid + tile);
}

// Returns 0, which in a TMX layer means an empty cell, when the block, or all frames of the
// animation, lack foreground k.
std::uint32_t ExportedTiles::foreground_gid(short cell, int k) const {
    int tile = -1;
    if (cell >= 0)
        tile = foreground_graphic(cell, k);
    else if (anim_has_foreground(anim_of(cell), k))
        tile = anim_graphic_tile(anim_of(cell), k);
    return tile < 0 ? 0 : std::uint32_t(graphics_.tileset.firstgid + tile);
}

}  // namespace maptool
