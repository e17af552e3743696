/*
 * Sets up Allegro, shapes fuzz input and checks the map library's global state. A failed check
 * goes through broken, which prints and aborts, so code after a check can rely on what it tested.
 * check_sound_map runs the map checks in an order that lets later ones index through tables that
 * earlier ones have proved. draw_window turns Reader bytes into a bitmap, a window and a clip
 * rectangle, lets draw pick a call, then compares pixels and clip state with what stood before.
 * start_allegro has to run before bitmaps are made.
 */
#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "allegro_headless.h"

namespace fuzz {

// The work sits in the initialiser of a local static, so a second call finds it done and does
// nothing.
void start_allegro() {
    static const bool started = [] {
        if (!headless::start(false)) broken("Allegro does not start");
        return true;
    }();
    (void)started;
}

void use_screen(int depth) {
    // Indexed by the depth itself, hence 33 slots for depths up to 32.
    static BITMAP *screens[33] = {};
    if (!screens[depth]) {
        set_color_depth(depth);
        screens[depth] = create_bitmap(64, 48);
        if (!screens[depth]) broken("no memory for the stand-in screen");
    }
    // Needed again for a cached screen, where the branch above is skipped: the colour depth is
    // global and may still be that of the previous run.
    set_color_depth(depth);
    screen = screens[depth];
}

const std::string &scratch_path() {
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. The process id keeps fuzzers running side by side out
        // of each other's file.
        return std::string(dir && *dir ? dir : "/tmp") + "/tilemap-fuzz-" +
               std::to_string(getpid()) + ".bin";
    }();
    // Constructed after path and therefore destroyed before it, so the destructor can still read
    // the name. Static destructors run at a normal exit but not on abort, so a run stopped by
    // broken leaves its scratch file behind.
    static const struct Remover {
        ~Remover() { std::remove(path.c_str()); }
    } remover;
    return path;
}

void write_scratch(const uint8_t *data, size_t size, bool packed) {
    if (packed) {
        PACKFILE *f = pack_fopen(scratch_path().c_str(), F_WRITE_PACKED);
        if (!f) broken("cannot write the scratch file");
        // Size 0 counts as written without a call, as data may then be null.
        const bool written = size == 0 || pack_fwrite(data, long(size), f) == long(size);
        // The close comes first in the test so that it happens even after a failed write. Its
        // result matters because buffered bytes may reach the disk only then.
        if (pack_fclose(f) != 0 || !written) broken("cannot write the scratch file");
        return;
    }
    FILE *f = std::fopen(scratch_path().c_str(), "wb");
    if (!f) broken("cannot write the scratch file");
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) broken("cannot write the scratch file");
}

std::unique_ptr<unsigned char[]> exact_copy(const uint8_t *data, size_t size, size_t at_least) {
    // The trailing parentheses zero the block, which supplies the padding: size 3 with at_least 8
    // gives three copied bytes and five zeros.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[std::max(size, at_least)]());
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

int decode_bytes(const uint8_t *data, size_t size, int (*decode)(const unsigned char *)) {
    // Shorter input is turned away before decode is called, which also keeps the subtraction below
    // from wrapping.
    if (size < 12) return -1;
    const auto bytes = exact_copy(data, size);
    // The length field at bytes 4 to 7 does not count the first 8 bytes. With size 20, held is 12,
    // so a stated length of 100 is rewritten as 0, 0, 0, 12, high byte first; a length of 12 or
    // less stays as it is.
    const uint32_t held = uint32_t(size - 8);
    if (uint32_t(MapGetchksz(&bytes[4])) > held) {
        bytes[4] = uint8_t(held >> 24), bytes[5] = uint8_t(held >> 16);
        bytes[6] = uint8_t(held >> 8), bytes[7] = uint8_t(held);
    }
    return decode(bytes.get());
}

void broken(const char *what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// A negative cell counts back from the end of the animation records, so -1 is the last one.
// Nothing is range-checked here; the caller must know that the cell is valid.
const BLOCKREC *shown_by(short cell) {
    if (cell >= 0) return mapblockstrpt + cell;
    return mapblockstrpt + mapanimseqpt[mapanimstrendpt[cell].cur];
}

namespace {

// Leaves out the terminator at the front. With four records in the array this gives 3, so cells -1
// to -3 are animations and -4 would land on the terminator.
int animation_records() {
    return mapanimstrpt ? int(mapanimstrendpt - mapanimstrpt) - 1 : 0;
}

void check_tiles() {
    if (!abmTiles) broken("a loaded map has no bitmap table");
    for (int g = 0; g < mapnumblockgfx; ++g)
        if (!abmTiles[g]) broken("the bitmap table ends before the map's graphics do");
    // A count below zero is treated as zero, so the null is then expected in the first entry.
    if (abmTiles[std::max<int>(mapnumblockgfx, 0)])
        broken("the bitmap table goes on past the map's graphics");
}

void check_records() {
    // Relies on check_tiles having walked the table, since the set is built by reading
    // mapnumblockgfx entries from it.
    const std::set<const BITMAP *> tiles(abmTiles, abmTiles + std::max<int>(mapnumblockgfx, 0));
    for (int i = 0; i < mapnumblockstr; ++i) {
        const BLOCKREC &b = mapblockstrpt[i];
        if (mapnumblockgfx > 0 && !b.bg.bitmap) broken("a block has no background bitmap");
        for (const MAPGFX *g : {&b.bg, &b.fg, &b.fg2, &b.fg3})
            if (g->bitmap && !tiles.count(g->bitmap)) broken("a block points at no graphic");
    }
}

void check_anims() {
    if (!mapanimstrpt) return;
    if (mapanimstrendpt <= mapanimstrpt) broken("the animation records end before they begin");
    if (mapanimstrpt->type != ANIM_END) broken("the animation records lack their terminator");
    for (const ANIMREC *a = mapanimstrpt + 1; a < mapanimstrendpt; ++a) {
        // A range that is empty or reversed still holds one entry: start 4 with end 4 gives end 5,
        // so cur must be 4.
        const int32_t end = std::max(a->end, a->start + 1);
        if (a->start < 0 || a->cur < a->start || a->cur >= end)
            broken("an animation stands outside its part of the sequence");
        for (int32_t p = a->start; p < end; ++p)
            if (mapanimseqpt[p] < 0 || mapanimseqpt[p] >= mapnumblockstr)
                broken("an animation's sequence names no block record");
    }
}

// The layer that mappt shows, -1 for none.
int current_layer() {
    // Testing mappt first keeps a null current layer from matching the null entry of an absent
    // layer.
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mappt && mappt == mapmappt[layer]) return layer;
    if (mappt) broken("the current layer is none of the map's layers");
    return -1;
}

void check_cells() {
    const int current = current_layer();
    const BLOCKREC *first = mapblockstrpt, *end = mapblockstrpt + mapnumblockstr;
    const size_t cells = size_t(mapwidth) * size_t(mapheight);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        const short *layer_cells = mapmappt[layer];
        if (!layer_cells) continue;
        for (size_t i = 0; i < cells; ++i) {
            const short cell = layer_cells[i];
            // Comes before shown_by, which would otherwise index outside the records.
            if (cell >= mapnumblockstr || -cell > animation_records())
                broken("a cell names no block record or animation");
            const BLOCKREC *b = shown_by(cell);
            if (b < first || b >= end) broken("a cell shows no block record");
        }
        if (current < 0) continue;
        // The comparison below needs this layer current, because MapGetBlock takes no layer
        // argument. The layer found at the start is put back after the loop.
        if (MapChangeLayer(layer) != layer) broken("an existing layer cannot be made current");
        for (int row = 0; row < mapheight; ++row)
            for (int column = 0; column < mapwidth; ++column)
                if (MapGetBlock(column, row) != shown_by(layer_cells[row * mapwidth + column]))
                    broken("MapGetBlock gives another record than the cell shows");
    }
    if (current >= 0)
        MapChangeLayer(current);
    else if (MapGetBlock(0, 0))
        broken("a lookup found a block without a current layer");
}

}  // namespace

void check_row_tables() {
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        short **rows = mapmaparraypt[layer];
        if (!rows) continue;
        if (!mapmappt[layer]) broken("a row table for a layer that does not exist");
        // Worked out as addresses: a map being assembled may hold a layer of
        // another size than the header's, whose rows the table passes.
        const uintptr_t cells = reinterpret_cast<uintptr_t>(mapmappt[layer]);
        // On a map 20 cells wide, row 3 must start 60 shorts past the layer's first cell.
        for (int row = 0; row < mapheight; ++row)
            if (reinterpret_cast<uintptr_t>(rows[row]) !=
                cells + size_t(row) * size_t(mapwidth) * sizeof(short))
                broken("a row table points beside its layer's rows");
    }
    const int current = current_layer();
    if (maparraypt && (current < 0 || maparraypt != mapmaparraypt[current]))
        broken("the current row table is not the current layer's");
}

// check_records needs the table that check_tiles has proved, and check_cells follows the animation
// entries that check_anims has proved, so the order matters.
void check_sound_map() {
    check_tiles();
    check_records();
    check_anims();
    check_row_tables();
    check_cells();
}

void check_loaded(bool just_loaded) {
    if (maperror != MAPERR_NONE) broken("a load that succeeded left an error code");
    // Calls after the load may have failed since, each with its reason.
    if (just_loaded && *MapErrorText()) broken("a load that succeeded left an error text");
    if (just_loaded && mappt != mapmappt[0]) broken("layer 0 is not current after a load");
    check_sound_map();
}

// Looks at pointers only; counts and sizes left from the old map go unnoticed.
void check_empty() {
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mapmappt[layer] || mapmaparraypt[layer]) broken("a released map left a layer");
    if (mappt || maparraypt || mapblockstrpt || abmTiles || mapblockgfxpt || mapanimstrpt ||
        mapanimseqpt || mapcmappt)
        broken("a released map left part of itself");
}

void check_released() {
    if (maperror == MAPERR_NONE || !*MapErrorText()) broken("a failed load gave no reason");
    check_empty();
}

std::vector<uint8_t> Reader::take(size_t n) {
    // Clamped first, so the pointer stays within the input however large n is.
    n = std::min(n, left_);
    std::vector<uint8_t> bytes(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return bytes;
}

int Reader::between(int lo, int hi) {
    const unsigned v = byte() | unsigned(byte()) << 8;
    // In 64 bits: the span of a map's pixels can pass INT_MAX.
    return int(lo + int64_t(v % uint64_t(int64_t(hi) - lo + 1)));
}

// ---- Drawing ----

namespace {

constexpr int kMarker = 0x5a;  // a value of every depth, for pixels nothing may touch

int row_calls = 0;  // calls of check_row_cell

// Handed to MapDrawRow as its callback. It counts before it checks, and draw_window reads the
// count to see whether any callback came.
void check_row_cell(int column, int row, int, int) {
    ++row_calls;
    if (column < 0 || column >= mapwidth || row < 0 || row >= mapheight)
        broken("row drawing called back for a cell outside the map");
}

struct Window {
    int scrollx, scrolly, x, y, w, h;
};

void draw_parallax(BITMAP *dest, const Window &v, bool map_shown, Reader &in) {
    Bitmap source(create_bitmap(in.between(1, 96), in.between(1, 96)));
    if (!source) return;
    clear_to_color(source.get(), in.byte());
    // Seven byte values in eight give 0, the one mode that can succeed; the others let a second
    // byte choose 0, 1 or 2.
    const int invideo = in.byte() % 8 == 0 ? in.byte() % 3 : 0;
    Bitmap parallax(MapMakeParallaxBitmap(source.get(), invideo));
    // Without a graphics mode there is no video memory: only invideo 0 makes one.
    const bool possible =
        map_shown && invideo == 0 && source->w >= mapblockwidth && source->h >= mapblockheight;
    if (bool(parallax) != possible) {
        broken(possible ? "no parallax bitmap where one can be made"
                        : "a parallax bitmap where none can be made");
    }
    if (!parallax && !*MapErrorText()) broken("no parallax bitmap, and no reason given");
    if (parallax) MapDrawParallax(dest, parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
}

void draw(int kind, BITMAP *dest, const Window &v, bool map_shown, Reader &in) {
    switch (kind) {
        case 0:
            return MapDrawBG(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        case 1:
            return MapDrawBGT(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        case 2:
            return MapDrawFG(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h, in.byte() % 4);
        case 3: {
            const auto callback = in.byte() % 2 ? check_row_cell : nullptr;
            // Runs from one row before the window to a few past it: height 48 with 16-pixel blocks
            // gives rows -1 to 5. The max avoids a division by zero when no map supplies a block
            // height.
            for (int row = -1; row < v.h / std::max(1, int(mapblockheight)) + 3; ++row)
                MapDrawRow(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h, row, callback);
            return;
        }
        default:
            return draw_parallax(dest, v, map_shown, in);
    }
}

// Every pixel of `whole` outside the window (in `dest`'s coordinates,
// `dest` lying at (ox, oy) in `whole`) still holds the marker.
void check_untouched(BITMAP *whole, int ox, int oy, const Window &v) {
    for (int y = 0; y < whole->h; ++y)
        for (int x = 0; x < whole->w; ++x) {
            const int dx = x - ox, dy = y - oy;
            // The window is also cut to dest, whose width is the whole less a margin on both
            // sides. With margin 8 and a whole 116 wide, dx must be 0 to 99, so a window at x -8
            // of width 20 may touch only columns 0 to 11.
            const bool in_window = dx >= v.x && dx < v.x + v.w && dy >= v.y && dy < v.y + v.h &&
                                   dx >= 0 && dy >= 0 && dx < whole->w - 2 * ox &&
                                   dy < whole->h - 2 * oy;
            if (!in_window && getpixel(whole, x, y) != kMarker)
                broken("drawing went outside its window");
        }
}

bool known_depth(int depth) {
    return std::find(std::begin(kDepths), std::end(kDepths), depth) != std::end(kDepths);
}

}  // namespace

int coordinate(Reader &in) {
    // The 1 keeps the range valid without a map. A map 640 pixels across gives 1280, so the
    // default case below yields -320 to 1280.
    const int extent = 2 * std::max({1, mapwidth * mapblockwidth, mapheight * mapblockheight});
    switch (in.byte() % 8) {
        case 0:
            return in.between(0, 1) ? (1 << 29) + in.byte() : -(1 << 29) - in.byte();
        case 1:
            return int(int16_t(in.between(0, 65535)));
        default:
            return in.between(-extent / 4, extent);
    }
}

void draw_window(Reader &in, bool map_shown) {
    const int w = in.between(1, 160), h = in.between(1, 120);
    const bool map_depth = in.byte() % 16 && known_depth(mapdepth);
    const int depth = map_depth ? mapdepth : kDepths[in.byte() % 5];
    const int margin = in.byte() % 2 ? 8 : 0;  // draw into a sub-bitmap in a margin
    Bitmap whole(create_bitmap_ex(depth, w + 2 * margin, h + 2 * margin));
    if (!whole) return;
    // Declared after whole so that it is destroyed first, while its parent bitmap still exists.
    Bitmap sub(margin ? create_sub_bitmap(whole.get(), margin, margin, w, h) : nullptr);
    BITMAP *dest = margin ? sub.get() : whole.get();
    if (!dest) return;
    // Cleared through whole, so the margin around a sub-bitmap holds the marker too.
    clear_to_color(whole.get(), kMarker);

    // Braces evaluate left to right, so the bytes are used in a fixed order. The ranges allow
    // windows that start before the bitmap, run past it, or have zero or negative size.
    const Window v{coordinate(in),    coordinate(in),        in.between(-8, w),
                   in.between(-8, h), in.between(-2, w + 8), in.between(-2, h + 8)};
    const int cl = in.between(0, w), ct = in.between(0, h);
    set_clip_rect(dest, cl, ct, in.between(cl, w), in.between(ct, h));
    set_clip_state(dest, in.byte() % 2);
    int before[5], after[5];
    // Read back instead of kept from the call, because Allegro clamps the corners: a right edge of
    // w comes back as w - 1.
    get_clip_rect(dest, &before[0], &before[1], &before[2], &before[3]);
    before[4] = get_clip_state(dest);

    // The counter is shared by all calls, so it must start from zero for this one.
    row_calls = 0;
    draw(in.byte() % 5, dest, v, map_shown, in);

    get_clip_rect(dest, &after[0], &after[1], &after[2], &after[3]);
    after[4] = get_clip_state(dest);
    if (!std::equal(before, before + 5, after)) broken("drawing changed the clip rectangle");
    const bool may_draw = map_shown && depth == mapdepth;
    if (!may_draw && row_calls) broken("row drawing called back with nothing to draw");
    // An empty window makes every pixel count as outside, so nothing at all may have been drawn.
    check_untouched(whole.get(), margin, margin, may_draw ? v : Window{});
}

}  // namespace fuzz
