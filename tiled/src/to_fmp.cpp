/*
 * Turns a Tiled map into FMP's tables of graphics, blocks, animations and cells. Builder takes the
 * tile layers in groups, collects the tiles lying in each cell, and makes each distinct stack of
 * tiles into one block or one animation whose steps are blocks. Stacks, blocks and animations are
 * looked up in maps first, so equal ones share an index. Animated cells hold a provisional
 * negative number until every group is done; only then does build check the counts, renumber those
 * cells and lay out the animation sequence.
 */
#include "to_fmp.h"

#include <algorithm>
#include <array>
#include <map>

#include "composite.h"
#include "graphics.h"
#include "read_map.h"
#include "tile_values.h"
#include "tiles.h"
#include "timeline.h"

namespace fmp::tiled {

namespace {

// The tile layers of one FMP layer: bg, fg, fg2, fg3.
constexpr int kSlots = 4;
// The tiles of one cell, one per tile layer that goes into the FMP layer,
// bottom up: kSlots of them, or with `exact` every tile layer of the map.
using CellTiles = std::vector<TileRef>;

// The FMP header's counts are signed 16-bit numbers.
constexpr int kMaxCount = 32767;

// The reader checked these before anything warned; checked again for a
// map made otherwise, since the tiles are cut by them.
bool checked_is_staggered(const Map &map) {
    check_orientation(map);
    return map.orientation == "staggered";
}

// "layer "a", layer "b"": the tile layers `layers` name.
std::string group_names_of(const Map &map, const std::vector<int> &layers) {
    std::string names;
    for (const int layer : layers)
        names += (names.empty() ? "" : ", ") + map.layers[std::size_t(layer)].what();
    return names;
}

// Puts a block's fields into a form that std::map can order. Blocks with equal keys become one
// record, so a field that matters has to be in here, or blocks that differ only in it would be
// merged.
std::array<std::int64_t, 12> block_key(const fmp::Block &b) {
    return {b.bg,    b.fg,    b.fg2,   b.fg3,   b.user1, b.user2,
            b.user3, b.user4, b.user5, b.user6, b.user7, b.flags};
}

// An animation as a value: its steps are indices into the block table, one for each delay. The
// defaulted comparison covers type, delay and all steps in order, so only animations that run
// identically share an entry.
struct AnimKey {
    int type, delay;
    std::vector<std::int64_t> blocks;
    auto operator<=>(const AnimKey &) const = default;
};

class Builder {
  public:
    // Members are initialised in the order of their declaration, and that order matters: the
    // orientation is checked before TileSource is made, and graphics_ reads its sizes from tiles_.
    // With `exact`, per_cell_ is at least 1 even for a map without layers, because build divides
    // by it.
    Builder(const Map &map, Warnings &warnings, bool exact)
        : map_(map),
          warnings_(warnings),
          staggered_(checked_is_staggered(map)),
          exact_(exact),
          per_cell_(exact ? std::max<int>(1, int(map.layers.size())) : kSlots),
          tiles_(map, warnings),
          graphics_(tiles_.tile_width(), tiles_.tile_height()) {
        blocks_.push_back({});  // block 0: the empty cell
        // Block 0 is indexed like the others, so a later block with only default fields finds it
        // instead of adding a second record.
        block_index_.emplace(block_key(blocks_[0]), 0);
    }

    fmp::Map build();

  private:
    void build_layer(int group, std::vector<int> &cells);
    int cell_value(const CellTiles &tiles, const std::string &what);
    int block_of(const CellTiles &shown);
    int composite_block_of(const CellTiles &shown);
    const DrawnTile &drawn_tile(const TileRef &tile, const LayerLookInPixels &look);
    void note_composited(int layer, const DrawnTile &drawn);
    void warn_of_composites();
    int add_block(const fmp::Block &block);
    int animation_of(const CellTiles &tiles, const std::string &what);
    int once_animation_of(const CellTiles &tiles, std::vector<int> slots, const std::string &what);
    CellTiles still_beside_once(const CellTiles &tiles, std::vector<int> &slots,
                                const std::string &what);
    int add_animation(AnimKey key);
    const TileValues &values_of(const TileRef &tile);
    const std::vector<Frame> *frames_of(const TileRef &tile) const;
    std::vector<int> once_slots(const CellTiles &tiles);
    TileRef frame_tile(const TileRef &tile, int frame, const std::string &what) const;
    fmp::Header header() const;

    const Map &map_;
    Warnings &warnings_;
    const bool staggered_;
    const bool exact_;
    const int per_cell_;  // tile layers to an FMP layer
    TileSource tiles_;
    GraphicTable graphics_;
    std::vector<fmp::Block> blocks_;
    std::map<std::array<std::int64_t, 12>, int> block_index_;
    // The position here is the animation's number, used by cells and by the FMP animation table
    // alike, so entries must not be reordered.
    std::vector<AnimKey> anims_;
    std::map<AnimKey, int> anim_index_;
    std::map<CellTiles, int> cell_values_;
    // References into this map and drawn_ are handed out and kept while more entries are added.
    // That holds because std::map does not move its elements; a vector or a flat map would leave
    // them dangling.
    std::map<std::pair<int, int>, TileValues> values_;
    std::map<std::pair<TileRef, LayerLookInPixels>, DrawnTile> drawn_;
    std::map<int, std::string> composited_;  // by tile layer: why
};

// ---- Blocks ---------------------------------------------------------------

const TileValues &Builder::values_of(const TileRef &tile) {
    // The flips are not in the key, so a tile and its mirrored copies share one set of values. The
    // cache also keeps read_tile_values, which can warn, from running twice for one tile.
    const auto key = std::make_pair(tile.set, tile.id);
    if (const auto it = values_.find(key); it != values_.end()) return it->second;
    return values_
        .emplace(key,
                 read_tile_values(tiles_.tileset(tile.set), tile.id, tiles_.info(tile), warnings_))
        .first->second;
}

int Builder::block_of(const CellTiles &shown) {
    if (exact_) return composite_block_of(shown);
    fmp::Block block;
    std::int64_t *graphics[kSlots] = {&block.bg, &block.fg, &block.fg2, &block.fg3};
    // Indexed by slot, with null left for an empty one.
    std::array<const TileValues *, kSlots> values{};
    for (int k = 0; k < kSlots; ++k) {
        const TileRef &tile = shown[std::size_t(k)];
        if (tile.empty()) continue;
        // Only the bottom graphic of a map that is not staggered is opaque. Staggered tiles
        // overlap their neighbours, so even the lowest one needs its see-through pixels.
        const Drawn drawn = k == 0 && !staggered_ ? Drawn::kOpaque : Drawn::kMasked;
        *graphics[k] = graphics_.graphic_of(tile, drawn, tiles_, warnings_);
        values[std::size_t(k)] = &values_of(tile);
    }
    apply_values(block, values);
    return add_block(block);
}

// ---- Composites ----------------------------------------------------------

const DrawnTile &Builder::drawn_tile(const TileRef &tile, const LayerLookInPixels &look) {
    // Here the flips, carried by the tile, and the layer's look both count, since each changes the
    // pixels.
    const auto key = std::make_pair(tile, look);
    if (const auto it = drawn_.find(key); it != drawn_.end()) return it->second;
    return drawn_
        .emplace(key, as_drawn(premultiplied(flipped(tiles_.picture(tile), tile.flips)), look,
                               tile.flips != 0))
        .first->second;
}

// Records why a tile layer was merged, testing the causes in order: a layer at opacity 0.5 that is
// also tinted reports its opacity. A tile that would fit a masked graphic by itself can only have
// lacked a slot. emplace keeps the first reason found for a layer, which makes one warning a
// layer.
void Builder::note_composited(int layer, const DrawnTile &drawn) {
    const LayerLookInPixels &look = map_.layers[std::size_t(layer)].look;
    const char *why = look.opacity < 1             ? "its opacity"
                      : look.tint != kNoTint       ? "its tint colour"
                      : fits_masked(drawn.alone()) ? "more tile layers in a cell than FMP's four"
                                                   : "pixels of partial alpha or of 255, 0, 255";
    composited_.emplace(layer, why);
}

// A cell with every tile layer in it: the tiles as Tiled lays them down,
// made into the fewest graphics that FMP draws the same.
int Builder::composite_block_of(const CellTiles &shown) {
    std::vector<DrawnTile> drawn;
    std::vector<int> layers;
    std::vector<const TileValues *> values;
    // The three lists leave out empty tiles and stay parallel: entry i of each is about the same
    // tile. In this mode a cell has a slot for every tile layer, so k is also the index into
    // map_.layers. A map without layers has one slot, but no cell of it is ever filled.
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (shown[k].empty()) continue;
        drawn.push_back(drawn_tile(shown[k], map_.layers[k].look));
        layers.push_back(int(k));
        values.push_back(&values_of(shown[k]));
    }
    const CellGraphics cell = cell_graphics(drawn);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (cell.merged[i]) note_composited(layers[i], drawn[i]);
    fmp::Block block;
    std::int64_t *graphics[kSlots] = {&block.bg, &block.fg, &block.fg2, &block.fg3};
    // k counts finished graphics from the bottom, not tile layers: a cell with tiles only in
    // layers 2 and 5 still starts at bg. There are four fields to fill, so cell.graphics must not
    // hold more than kSlots.
    for (std::size_t k = 0; k < cell.graphics.size(); ++k) {
        const Drawn as = k == 0 && !staggered_ ? Drawn::kOpaque : Drawn::kMasked;
        *graphics[k] = graphics_.graphic_of_composite(cell.graphics[k], as, map_.file,
                                                      group_names_of(map_, layers), warnings_);
    }
    apply_values(block, values);
    return add_block(block);
}

void Builder::warn_of_composites() {
    for (const auto &[layer, why] : composited_)
        warnings_.add(message(map_.file, map_.layers[std::size_t(layer)].what(),
                              std::string("drawn into the graphics of the tile layers below it "
                                          "where FMP cannot hold it apart (") +
                                  why + ")"));
    const bool overlapping = staggered_ || tiles_.tile_width() != map_.tile_width ||
                             tiles_.tile_height() != map_.tile_height;
    if (!composited_.empty() && overlapping)
        warnings_.add(message(map_.file, "",
                              "layers are drawn into one another cell by cell, but here tiles "
                              "reach into the cells beside them, where Tiled may draw them "
                              "otherwise"));
}

// Offers the next free index with the key. If the key is new, the block is appended at just that
// index; otherwise emplace leaves the old entry and its index is returned. With 5 blocks stored, a
// new one gets 5, and asking again returns 5 without growth.
int Builder::add_block(const fmp::Block &block) {
    const auto [it, added] = block_index_.emplace(block_key(block), int(blocks_.size()));
    if (added) blocks_.push_back(block);
    return it->second;
}

// ---- Animations -----------------------------------------------------------

const std::vector<Frame> *Builder::frames_of(const TileRef &tile) const {
    // A null result stands for a tile that Tiled does not animate. A pointer that is not null has
    // at least one frame, so callers may use frame 0 unchecked.
    if (tile.empty()) return nullptr;
    const TileInfo *info = tiles_.info(tile);
    return info && !info->animation.empty() ? &info->animation : nullptr;
}

TileRef Builder::frame_tile(const TileRef &tile, int frame, const std::string &what) const {
    // The tile must be animated and `frame` in range. The id comes from the animation's own data,
    // not from a resolved gid, so it is looked up before use.
    const int id = (*frames_of(tile))[std::size_t(frame)].tile_id;
    if (!tiles_.has_tile(tile.set, id))
        throw Error(
            FMP_TILED_ERR_CONTENT,
            message(map_.file, what,
                    "tile " + std::to_string(tile.id) + " of " + tiles_.tileset(tile.set).what() +
                        " animates tile " + std::to_string(id) + ", which the tileset lacks"));
    return tiles_.with_id(tile, id);
}

std::string animated_tiles(const CellTiles &tiles, const TileSource &source) {
    std::string names;
    for (const TileRef &t : tiles)
        if (!t.empty())
            names += (names.empty() ? "" : ", ") + std::string("tile ") + std::to_string(t.id) +
                     " of " + source.tileset(t.set).what();
    return names;
}

// Merges the separate Tiled animations of a cell into one. Each animated slot gives its frame
// lengths in ticks and still slots give an empty list; combine answers with one delay and, for
// each step, the frame each slot shows. Every step then becomes a block of the whole stack. As all
// steps last equally long, a longer frame is repeated: blocks 4, 4, 7 show 4 for two delays and 7
// for one.
int Builder::animation_of(const CellTiles &tiles, const std::string &what) {
    std::vector<std::vector<int>> ticks(tiles.size());
    for (std::size_t k = 0; k < tiles.size(); ++k)
        if (const std::vector<Frame> *frames = frames_of(tiles[std::size_t(k)]))
            for (const Frame &f : *frames) ticks[k].push_back(frame_ticks(f.duration_ms));
    const std::optional<Timeline> timeline = combine(ticks);
    if (!timeline)
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map_.file, what,
                            "the animations of " + animated_tiles(tiles, tiles_) +
                                " together take more than " + std::to_string(kMaxTimelineEntries) +
                                " steps"));
    AnimKey key{1, timeline->delay, {}};
    for (const std::vector<int> &shown : timeline->shown) {
        // Starting from the full cell keeps the still tiles in every step.
        CellTiles moment = tiles;
        for (std::size_t k = 0; k < tiles.size(); ++k)
            if (!ticks[k].empty()) moment[k] = frame_tile(tiles[k], shown[k], what);
        key.blocks.push_back(block_of(moment));
    }
    return add_animation(std::move(key));
}

// Slots come out in ascending order, so the first is the lowest layer, which the functions below
// take as the lead.
std::vector<int> Builder::once_slots(const CellTiles &tiles) {
    std::vector<int> slots;
    for (int k = 0; k < int(tiles.size()); ++k)
        if (!tiles[std::size_t(k)].empty() && values_of(tiles[std::size_t(k)]).once)
            slots.push_back(k);
    return slots;
}

// The tiles a cell shows while one of its tiles plays once: Tiled's own
// animations of the other tiles cannot run beside it and show their first
// frames, and the other tiles that play once step with the first of them
// when they have its type, delay and number of frames.
CellTiles Builder::still_beside_once(const CellTiles &tiles, std::vector<int> &slots,
                                     const std::string &what) {
    // `slots` must not be empty; cell_value sees to that. The reference points into values_, so it
    // outlives the changes to `slots` below. The lead always fits itself, so it stays at slots[0],
    // where once_animation_of looks for it again.
    const OnceAnimation &lead = *values_of(tiles[std::size_t(slots[0])]).once;
    std::erase_if(slots, [&](int k) {
        const OnceAnimation &once = *values_of(tiles[std::size_t(k)]).once;
        // Equal frame counts are essential: once_animation_of uses the lead's frame numbers to
        // index the frames of every slot kept. With slots 0, 2 and 3 of 4, 4 and 6 frames, slots 0
        // and 2 stay.
        const bool fits = once.type == lead.type && once.delay == lead.delay &&
                          once.frames.size() == lead.frames.size();
        if (!fits)
            warnings_.add(message(map_.file, what,
                                  "animations that play once differ in one cell; the one of the "
                                  "lowest layer plays, the others show their tiles"));
        return !fits;
    });
    CellTiles still = tiles;
    // Slots still in the list are passed over, as once_animation_of replaces their tiles in each
    // step. A slot dropped above is handled here too if Tiled animates its tile.
    for (int k = 0; k < int(tiles.size()); ++k)
        if (frames_of(tiles[std::size_t(k)]) &&
            std::find(slots.begin(), slots.end(), k) == slots.end()) {
            still[std::size_t(k)] = frame_tile(tiles[std::size_t(k)], 0, what);
            warnings_.add(message(map_.file, what,
                                  "an animation that plays once shares cells with Tiled's "
                                  "animations, which show their first frames there"));
        }
    return still;
}

int Builder::once_animation_of(const CellTiles &tiles, std::vector<int> slots,
                               const std::string &what) {
    // This call shortens `slots`, which is why it is taken by value and why the call comes before
    // the loops.
    const CellTiles still = still_beside_once(tiles, slots, what);
    const OnceAnimation &lead = *values_of(tiles[std::size_t(slots[0])]).once;
    AnimKey key{lead.type, lead.delay, {}};
    for (std::size_t j = 0; j < lead.frames.size(); ++j) {
        CellTiles moment = still;
        for (const int k : slots) {
            const TileRef &tile = tiles[std::size_t(k)];
            const int id = values_of(tile).once->frames[j];
            if (!tiles_.has_tile(tile.set, id))
                throw Error(FMP_TILED_ERR_CONTENT,
                            message(map_.file, what,
                                    "the animation's frames name tile " + std::to_string(id) +
                                        ", which the tileset lacks"));
            moment[std::size_t(k)] = tiles_.with_id(tile, id);
        }
        key.blocks.push_back(block_of(moment));
    }
    return add_animation(std::move(key));
}

int Builder::add_animation(AnimKey key) {
    // The key is copied into the index first and moved into anims_ only afterwards; the other way
    // round, the index would get an emptied key.
    const auto [it, added] = anim_index_.emplace(key, int(anims_.size()));
    if (added) anims_.push_back(std::move(key));
    return it->second;
}

// ---- Cells and layers -----------------------------------------------------

// Cells are kept as block indices, or as -1 - k for animation k until the
// number of animations is known.
int Builder::cell_value(const CellTiles &tiles, const std::string &what) {
    // The key is the whole stack, so each distinct one is worked out once. Warnings raised on the
    // way therefore name only the first cell that has it.
    if (const auto it = cell_values_.find(tiles); it != cell_values_.end()) return it->second;
    bool animated = false;
    for (const TileRef &t : tiles) animated = animated || frames_of(t);
    const std::vector<int> once = once_slots(tiles);
    // Play-once animations take precedence over Tiled's own. Block 7 is stored as 7, animation 0
    // as -1 and animation 2 as -3, so animations never collide with block 0.
    const int value = !once.empty() ? -1 - once_animation_of(tiles, once, what)
                      : animated    ? -1 - animation_of(tiles, what)
                                    : block_of(tiles);
    cell_values_.emplace(tiles, value);
    return value;
}

// Fills one FMP layer from its share of the tile layers. With six layers, four to a group, group 1
// takes layers 4 and 5 and its upper two slots stay unused.
void Builder::build_layer(int group, std::vector<int> &cells) {
    const std::size_t count = std::size_t(map_.width) * map_.height;
    cells.assign(count, 0);
    std::vector<int> layers;
    for (int k = 0; k < per_cell_ && std::size_t(group * per_cell_ + k) < map_.layers.size(); ++k)
        layers.push_back(group * per_cell_ + k);
    const std::string names = group_names_of(map_, layers);
    // Reused for all cells: each pass overwrites the same slots, so nothing carries over from the
    // cell before.
    CellTiles tiles(static_cast<std::size_t>(per_cell_));
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < layers.size(); ++k) {
            const TileLayer &layer = map_.layers[std::size_t(layers[k])];
            tiles[k] = tiles_.resolve(layer.gids[i], layer.what());
        }
        // Cells run row by row: in a map 20 wide, cell 45 is x 5, y 2.
        cells[i] = cell_value(tiles, names + " (x " + std::to_string(i % map_.width) + ", y " +
                                         std::to_string(i / map_.width) + ")");
    }
}

// ---- The map --------------------------------------------------------------

fmp::Header Builder::header() const {
    fmp::Header h;
    h.version = 1;
    h.lsb_flag = 0;
    h.map_type = 1;
    h.width = map_.width;
    h.height = map_.height;
    // The block size is that of the tile pictures while the gap is the grid's pitch; they differ
    // when tiles are larger than their cells.
    h.block_width = tiles_.tile_width();
    h.block_height = tiles_.tile_height();
    // Has to match the depth that build passes to fmp::graphics.
    h.depth = 24;
    h.gap_x = map_.tile_width;
    h.gap_y = map_.tile_height;
    // Half the pitch, rounded down: a 64 x 32 grid gives 32 and 16.
    h.stagger_x = staggered_ ? map_.tile_width / 2 : 0;
    h.stagger_y = staggered_ ? map_.tile_height / 2 : 0;
    return h;
}

void check_count(const Map &map, std::size_t count, const char *what) {
    // The limit itself is allowed: 32767 passes and 32768 throws. For blocks, the empty block 0
    // counts too.
    if (count > std::size_t(kMaxCount))
        throw Error(FMP_TILED_ERR_CONTENT,
                    message(map.file, "",
                            "the map needs " + std::to_string(count) + " " + what + ", FMP holds " +
                                std::to_string(kMaxCount) + " at most"));
}

// Turns the provisional -1 - k into k - anims, so that the last animation is -1. With three
// animations, -1, -2 and -3 become -3, -2 and -1. The results are negative as well, so a second
// pass over the same cells would scramble them, and `anims` must be the final number.
void resolve_animation_cells(std::vector<int> &cells, int anims) {
    for (int &cell : cells)
        if (cell < 0) cell = (-1 - cell) - anims;
}

fmp::Map Builder::build() {
    fmp::Map out;
    // Rounds up, so nine layers at four to a group make three groups. A map without layers still
    // gets one, filled with empty cells.
    const int groups =
        std::max<int>(1, int((map_.layers.size() + std::size_t(per_cell_) - 1) / per_cell_));
    if (map_.layers.empty()) warnings_.add(message(map_.file, "", "the map has no tile layer"));
    for (int g = 0; g < groups; ++g) build_layer(g, out.layers[g]);
    warn_of_composites();
    check_count(map_, blocks_.size(), "blocks");
    check_count(map_, graphics_.pictures().size(), "graphics");
    check_count(map_, anims_.size(), "animations");
    // Waits until all groups are built, since any of them may add animations and so shift the
    // numbers.
    for (int g = 0; g < groups; ++g) resolve_animation_cells(out.layers[g], int(anims_.size()));
    out.header = header();
    out.blocks = blocks_;
    // The steps of all animations lie end to end in one sequence, with `end` one past the last
    // step: animations of three and two steps get 0 to 3 and 3 to 5.
    for (const AnimKey &a : anims_) {
        const auto start = std::int64_t(out.sequence.size());
        out.sequence.insert(out.sequence.end(), a.blocks.begin(), a.blocks.end());
        const auto end = std::int64_t(out.sequence.size());
        out.anims.push_back({a.type, a.delay, a.delay, 0, start, start, end});
    }
    out.gfx = fmp::graphics(24, graphics_.pictures());
    return out;
}

}  // namespace

// Each call has a Builder of its own, so tables and caches never pass from one map to the next.
fmp::Map to_fmp(const Map &map, Warnings &warnings, const ReadOptions &options) {
    return Builder(map, warnings, options.exact).build();
}

}  // namespace fmp::tiled
