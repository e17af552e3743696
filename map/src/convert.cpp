// Conversion of the block graphics to the screen's depth, and the block
// bitmaps made from them.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "clones.h"
#include "file.h"
#include "internal.h"

using namespace tilemap;

namespace {

using fmp::core::bytes_per_pixel;
using fmp::core::expand5;
using fmp::core::expand6;
using fmp::core::known_depth;

// Colour values for one target depth, packed with Allegro's current layout.
// At 8 bits makecol searches the palette, so results are remembered; they
// depend on the components' top six bits only.  The remembered values are
// kept in pages, one for each red value, made when first needed: a small map
// touches a few kilobytes instead of the whole half-megabyte table.
class Packer {
  public:
    explicit Packer(int depth) : depth_(depth) {}
    int pack(int r, int g, int b) {
        switch (depth_) {
            case 15:
                return makecol15(r, g, b);
            case 16:
                return makecol16(r, g, b);
            case 24:
                return makecol24(r, g, b);
            case 32:
                return makecol32(r, g, b);
        }
        std::unique_ptr<int16_t[]> &page = nearest_[r >> 2];
        if (!page) {
            page.reset(new int16_t[kPageColours]);
            std::memset(page.get(), 0xFF, kPageColours * sizeof(int16_t));  // all -1: not found yet
        }
        int16_t &index = page[(g >> 2) << 6 | (b >> 2)];
        if (index < 0) index = int16_t(makecol8(r, g, b));
        return index;
    }

  private:
    static constexpr size_t kPageColours = 1 << 12;  // six bits of green and of blue
    int depth_;
    std::unique_ptr<int16_t[]> nearest_[64];  // by the top six bits of red
};

// The 8-bit colour value of one source pixel of depth `from`: 8-bit pixels
// keep their index.
int value_at_8_bits(const unsigned char *p, int from, Packer &packer) {
    int r, g, b;
    switch (from) {
        case 8:
            return p[0];
        case 15: {
            const int v = p[0] << 8 | p[1];
            r = expand5(v >> 10 & 31), g = expand5(v >> 5 & 31), b = expand5(v & 31);
            break;
        }
        case 16: {
            const int v = p[0] << 8 | p[1];
            r = expand5(v >> 11 & 31), g = expand6(v >> 5 & 63), b = expand5(v & 31);
            break;
        }
        case 24:
            r = p[0], g = p[1], b = p[2];
            break;
        case 32:
            r = p[1], g = p[2], b = p[3];
            break;
        default:
            return 0;
    }
    // On 8-bit screens the mask colour is index 0, which makecol never picks.
    if (r == 255 && g == 0 && b == 255) return 0;
    return packer.pack(r, g, b);
}

// Turns a 32-bit value to or from the order that puts its high byte first.
constexpr uint32_t big_endian(uint32_t v) {
#ifdef ALLEGRO_LITTLE_ENDIAN
    return __builtin_bswap32(v);
#else
    return v;
#endif
}

// Stores a colour value in the converted layout of `Depth`: the machine's
// 16-bit order, or the value's bytes from the high one down.
template <int Depth>
inline unsigned char *store(unsigned char *out, uint32_t c) {
    if constexpr (Depth == 15 || Depth == 16) {
        const uint16_t v = uint16_t(c);
        std::memcpy(out, &v, 2);
    } else if constexpr (Depth == 24) {
        out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
    } else {
        const uint32_t bytes = big_endian(c & 0xFFFFFF);
        std::memcpy(out, &bytes, 4);
    }
    return out + bytes_per_pixel(Depth);
}

// Reads back a colour value stored by store.
template <int Depth>
inline uint32_t load(const unsigned char *in) {
    if constexpr (Depth == 8) {
        return in[0];
    } else if constexpr (Depth == 15 || Depth == 16) {
        uint16_t v;
        std::memcpy(&v, in, 2);
        return v;
    } else if constexpr (Depth == 24) {
        return uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    } else {
        uint32_t bytes;
        std::memcpy(&bytes, in, 4);
        return big_endian(bytes) & 0xFFFFFF;
    }
}

int load_value(const unsigned char *in, int depth) {
    switch (depth) {
        case 8:
            return int(load<8>(in));
        case 15:
        case 16:
            return int(load<16>(in));
        case 24:
            return int(load<24>(in));
        case 32:
            return int(load<32>(in));
    }
    return 0;
}

// Writes one row of values straight into a memory bitmap's line, in the
// bitmap's own pixel layout.
template <int Depth>
void write_row(unsigned char *line, const unsigned char *in, int width) {
    constexpr int step = bytes_per_pixel(Depth);
    for (int x = 0; x < width; ++x, in += step) {
        const uint32_t c = load<Depth>(in);
        if constexpr (Depth == 8) {
            line[x] = uint8_t(c);
        } else if constexpr (Depth == 15 || Depth == 16) {
            const uint16_t v = uint16_t(c);
            std::memcpy(line + 2 * x, &v, 2);
        } else if constexpr (Depth == 24) {
#ifdef ALLEGRO_LITTLE_ENDIAN
            line[3 * x] = uint8_t(c), line[3 * x + 1] = uint8_t(c >> 8),
                     line[3 * x + 2] = uint8_t(c >> 16);
#else
            line[3 * x] = uint8_t(c >> 16), line[3 * x + 1] = uint8_t(c >> 8),
                     line[3 * x + 2] = uint8_t(c);
#endif
        } else {
            std::memcpy(line + 4 * x, &c, 4);
        }
    }
}

template <int Depth>
void write_rows(BITMAP *bmp, const unsigned char *&src) {
    const size_t row_bytes = size_t(bytes_per_pixel(Depth)) * size_t(mapblockwidth);
    for (int y = 0; y < mapblockheight; ++y, src += row_bytes)
        write_row<Depth>(bmp->line[y], src, mapblockwidth);
}

// ---- Conversion to true colour ----

// makecol at 15, 16, 24 and 32 bits packs each component into bits of its
// own, so a colour value is the OR of one value per component, and each
// component needs only a table of its possible values.
struct ComponentTables {
    uint32_t red[256], green[256], blue[256];
    explicit ComponentTables(Packer &packer) {
        for (int v = 0; v < 256; ++v) {
            red[v] = uint32_t(packer.pack(v, 0, 0));
            green[v] = uint32_t(packer.pack(0, v, 0));
            blue[v] = uint32_t(packer.pack(0, 0, v));
        }
    }
    uint32_t colour(int r, int g, int b) const { return red[r] | green[g] | blue[b]; }
    // 0, 8 or 16 when the component keeps its bits as a byte of its own,
    // shifted that far; -1 otherwise.
    static int shift_of(const uint32_t (&table)[256]) {
        for (int shift : {0, 8, 16})
            if (std::all_of(table, table + 256,
                            [&](const uint32_t &v) { return v == uint32_t(&v - table) << shift; }))
                return shift;
        return -1;
    }
};

// Converts 24-bit (first byte red) or 32-bit (second byte red) pixels to
// the 32-bit stored layout, a zero byte and then the colour value's bytes
// from the high one down, when each component has a byte of its own: then
// every stored byte is one of the source's.
template <int Step, int R, int G, int B>
void move_bytes(const unsigned char *in, int64_t pixels, unsigned char *out) {
    constexpr int first = Step == 4 ? 1 : 0;
    for (int64_t i = 0; i < pixels; ++i, in += Step, out += 4) {
        const unsigned char component[3] = {in[first], in[first + 1], in[first + 2]};
        out[0] = 0, out[1] = component[R], out[2] = component[G], out[3] = component[B];
    }
}

// Converts 24- or 32-bit pixels to the 32-bit layout by moving bytes, when
// the layout is one of Allegro's two (red, green and blue each a byte of
// its own, red or blue highest); false, converting nothing, otherwise.
// Built also for AVX2, chosen when the processor has it: the byte moves
// then go many pixels at a time.
TILEMAP_CLONES bool move_components(const unsigned char *in, int64_t pixels, int from,
                                    const ComponentTables &t, unsigned char *out) {
    // Stored byte 1 holds the component shifted by 16, byte 3 the one by 0.
    if (ComponentTables::shift_of(t.green) != 8) return false;
    const int red = ComponentTables::shift_of(t.red), blue = ComponentTables::shift_of(t.blue);
    if (red == 16 && blue == 0)
        from == 24 ? move_bytes<3, 0, 1, 2>(in, pixels, out)
                   : move_bytes<4, 0, 1, 2>(in, pixels, out);
    else if (red == 0 && blue == 16)
        from == 24 ? move_bytes<3, 2, 1, 0>(in, pixels, out)
                   : move_bytes<4, 2, 1, 0>(in, pixels, out);
    else
        return false;
    return true;
}

// Colour values of 15- and 16-bit source pixels, one small table per
// component indexed by the component's bits as the file stores them.
struct PackedTables {
    uint32_t red[32], green[64], blue[32];
    PackedTables(const ComponentTables &t, bool six_bit_green) {
        for (int v = 0; v < 32; ++v) {
            red[v] = t.red[expand5(v)];
            blue[v] = t.blue[expand5(v)];
        }
        for (int v = 0; v < 64; ++v)
            green[v] = t.green[six_bit_green ? expand6(v) : expand5(v & 31)];
    }
};

// Converts `pixels` source pixels of depth `from` into `out` at the
// true-colour depth `To`.
template <int To>
void convert_true_colour(const unsigned char *in, int64_t pixels, int from, unsigned char *out,
                         Packer &packer) {
    const ComponentTables t(packer);
    switch (from) {
        case 8: {
            uint32_t palette[256];
            palette[0] = uint32_t(packer.pack(255, 0, 255));
            for (int i = 1; i < 256; ++i)
                palette[i] = t.colour(mapcmappt[3 * i], mapcmappt[3 * i + 1], mapcmappt[3 * i + 2]);
            for (int64_t i = 0; i < pixels; ++i) out = store<To>(out, palette[in[i]]);
            return;
        }
        case 15:
        case 16: {
            const PackedTables p(t, from == 16);
            const int red_shift = from == 16 ? 11 : 10, green_mask = from == 16 ? 63 : 31;
            for (int64_t i = 0; i < pixels; ++i, in += 2) {
                const unsigned v = unsigned(in[0]) << 8 | in[1];
                out = store<To>(out, p.red[v >> red_shift & 31] | p.green[v >> 5 & green_mask] |
                                         p.blue[v & 31]);
            }
            return;
        }
        case 24:
        case 32:
            if (To == 32 && move_components(in, pixels, from, t, out)) return;
            for (int64_t i = 0, step = from / 8, first = from / 32; i < pixels; ++i, in += step)
                out = store<To>(out, t.colour(in[first], in[first + 1], in[first + 2]));
            return;
    }
    // Pixels of an unknown depth are not read and all become 0.
    for (int64_t i = 0; i < pixels; ++i) out = store<To>(out, 0);
}

// Converts every pixel through value_at_8_bits: the 8-bit screen, where
// makecol searches the palette.
void convert_to_8_bits(const unsigned char *in, int64_t pixels, int from, unsigned char *out,
                       Packer &packer) {
    const int in_step = known_depth(from) ? bytes_per_pixel(from) : 0;
    for (int64_t i = 0; i < pixels; ++i, in += in_step)
        *out++ = uint8_t(value_at_8_bits(in, from, packer));
}

void convert(const unsigned char *in, int64_t pixels, int from, int to, unsigned char *out) {
    // A map without graphics may also lack the palette.
    if (pixels <= 0) return;
    Packer packer(to);
    switch (to) {
        case 8:
            return convert_to_8_bits(in, pixels, from, out, packer);
        case 15:
        case 16:
            return convert_true_colour<16>(in, pixels, from, out, packer);
        case 24:
            return convert_true_colour<24>(in, pixels, from, out, packer);
        case 32:
            return convert_true_colour<32>(in, pixels, from, out, packer);
    }
}

// Graphics named in the "NOVC" text: numbers and ranges "a-b" separated by
// commas; an empty number reads as 0.  The parse ends at the first number
// out of range, a reversed range or any other character.
std::vector<char> graphics_kept_out(int count) {
    std::vector<char> flagged(size_t(count), 0);
    const char *p = mapnovctext;
    const char *const end = mapnovctext + sizeof mapnovctext;
    auto number = [&] {
        long long n = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) n = std::min(n * 10 + (*p - '0'), 1LL << 32);
        return n;
    };
    auto at = [&](char c) { return p < end && *p == c; };
    while (p < end && *p != '\0' && ((*p >= '0' && *p <= '9') || *p == '-' || *p == ',')) {
        const long long a = number();
        if (a >= count) break;
        long long b = a;
        if (at('-')) {
            ++p;
            b = number();
            if (b < a || b >= count) break;
        }
        for (long long g = a; g <= b; ++g) flagged[size_t(g)] = 1;
        if (at(',')) ++p;
    }
    return flagged;
}

int check_graphics() {
    for (int i = 0; i < mapnumblockstr; ++i) {
        const BLOCKREC &b = mapblockstrpt[i];
        const long long fields[4] = {b.bg.index, b.fg.index, b.fg2.index, b.fg3.index};
        if (fmp::core::check_block_graphics(i, fields, mapnumblockgfx, state.errors) != 0)
            return failed();
    }
    return 0;
}

// One memory bitmap for `count` graphics, one below the other, whose parts
// become the block bitmaps: one allocation instead of one a graphic, in
// large pages where the system offers them, is what makes a program's first
// load fast (fresh memory faults page by page).  Null when it cannot be had;
// the graphics then get a bitmap each.
BITMAP *make_sheet(int count) {
    const int64_t height = int64_t(mapblockheight) * count;
    if (count < 2 || height > INT_MAX / 2) return nullptr;
    BITMAP *sheet = create_bitmap_ex(mapdepth, mapblockwidth, int(height));
    if (sheet && is_memory_bitmap(sheet) && !is_sub_bitmap(sheet))
        fmp::file::advise_huge_pages(sheet->line[0], size_t(height) * size_t(mapblockwidth) *
                                                         size_t(bytes_per_pixel(mapdepth)));
    return sheet;
}

// The bitmap of graphic `g`: its part of the sheet, a video bitmap when
// asked for and to be had, or a memory bitmap of its own.
BITMAP *make_bitmap(int g, bool video) {
    if (BITMAP *sheet = state.extents.sheet) {
        BITMAP *part =
            create_sub_bitmap(sheet, 0, g * mapblockheight, mapblockwidth, mapblockheight);
        if (part) ++mapblocksinsysmem;
        return part;
    }
    // Without a graphics driver there is no video memory to ask for.
    if (video && gfx_driver) {
        if (BITMAP *bmp = create_video_bitmap(mapblockwidth, mapblockheight)) {
            ++mapblocksinvidmem;
            acquire_bitmap(bmp);
            return bmp;
        }
    }
    BITMAP *bmp = create_bitmap_ex(mapdepth, mapblockwidth, mapblockheight);
    if (bmp) ++mapblocksinsysmem;
    return bmp;
}

MAPGFX bitmap_of(MAPGFX g, bool optional) {
    MAPGFX result;
    result.bitmap = optional && g.index == 0 ? nullptr : abmTiles[g.index];
    return result;
}

}  // namespace

// Built also for AVX2: at 32 bits each pixel's bytes are reversed, which
// then goes many pixels at a time.  Kept apart from fill_bitmap, which other
// files call: clang resolves the clones only within this file.
TILEMAP_CLONES static void fill_pixels(BITMAP *bmp, const unsigned char *&src) {
    const int depth = mapdepth;
    if (!known_depth(depth)) return;
    const int step = bytes_per_pixel(depth);
    if (is_memory_bitmap(bmp) && bitmap_color_depth(bmp) == depth) {
        switch (depth) {
            case 8:
                return write_rows<8>(bmp, src);
            case 15:
            case 16:
                return write_rows<16>(bmp, src);
            case 24:
                return write_rows<24>(bmp, src);
            case 32:
                return write_rows<32>(bmp, src);
        }
    }
    for (int y = 0; y < mapblockheight; ++y)
        for (int x = 0; x < mapblockwidth; ++x, src += step)
            putpixel(bmp, x, y, load_value(src, depth));
}

void tilemap::fill_bitmap(BITMAP *bmp, const unsigned char *&src) {
    fill_pixels(bmp, src);
}

namespace {

// Makes abmTiles from the graphics in mapblockgfxpt, which hold mapdepth
// pixels, and points the block records at their bitmaps.  The map has passed
// check_map.
int make_bitmaps() {
    const int count = mapnumblockgfx;
    if (count > 0 && !known_depth(mapdepth))
        return release_and_fail(MAPERR_READ, "graphics at %d bits cannot be made into bitmaps",
                                mapdepth);
    const size_t held = mapblockgfxpt ? state.extents.gfx_bytes : 0;
    if (fmp::core::check_graphics_size(current_header(), mapdepth, held, state.errors) != 0) {
        release_map();
        return failed();
    }
    if (check_graphics() != 0) {
        release_map();
        return -1;
    }
    // A map assembled by hand, with no load before it, is made as MapDecode
    // makes one.
    if (mapgfxinbitmaps == 0) mapgfxinbitmaps = 2;
    std::vector<char> kept_out;
    try {
        kept_out = graphics_kept_out(count);
    } catch (const std::bad_alloc &) {
        return release_and_fail(MAPERR_OUTOFMEM, "the list of graphics kept out of video memory");
    }
    abmTiles = static_cast<BITMAP **>(std::calloc(size_t(count) + 2, sizeof(BITMAP *)));
    if (!abmTiles) return release_and_fail(MAPERR_OUTOFMEM, "the table of %d bitmaps", count);
    if (mapgfxinbitmaps != 1) state.extents.sheet = make_sheet(count);
    const unsigned char *src = mapblockgfxpt;
    for (int g = 0; g < count; ++g) {
        BITMAP *bmp = make_bitmap(g, mapgfxinbitmaps == 1 && !kept_out[size_t(g)]);
        if (!bmp)
            return release_and_fail(MAPERR_BITMAP, "graphic %d of %d x %d pixels", g, mapblockwidth,
                                    mapblockheight);
        abmTiles[g] = bmp;
        set_clip_rect(bmp, 0, 0, bmp->w - 1, bmp->h - 1);
        set_clip_state(bmp, FALSE);
        fill_bitmap(bmp, src);
        if (is_video_bitmap(bmp)) release_bitmap(bmp);
    }
    for (int i = 0; i < mapnumblockstr; ++i) {
        BLOCKREC &b = mapblockstrpt[i];
        b.bg = bitmap_of(b.bg, false);
        b.fg = bitmap_of(b.fg, true);
        b.fg2 = bitmap_of(b.fg2, true);
        b.fg3 = bitmap_of(b.fg3, true);
    }
    state.extents.loaded = true;
    return 0;
}

}  // namespace

int MapRelocate(void) {
    if (map_loaded()) return refuse_when_loaded("MapRelocate");
    // Finishing a map assembled by hand starts afresh, as a load does.
    clear_error();
    // The chunks are all decoded: the graphics have the depth they were taken at.
    mapdepth = short(mapaltdepth);
    if (check_map() != 0) {
        release_map();
        return -1;
    }
    if (!screen) return release_and_fail(MAPERR_NOSCREEN, nullptr);
    const int from = mapdepth, to = bitmap_color_depth(screen);
    const int64_t pixels = int64_t(mapblockwidth) * mapblockheight * mapnumblockgfx;
    if (fmp::core::check_graphics_size(current_header(), from, state.extents.gfx_bytes,
                                       state.errors) != 0) {
        release_map();
        return failed();
    }
    if (from == 8 && to != 8 && pixels > 0 && state.extents.cmap_bytes < 768)
        return release_and_fail(MAPERR_READ,
                                "8-bit graphics without a palette cannot be shown at %d bits", to);
    const size_t size = size_t(pixels) * bytes_per_pixel(to);
    Owned<unsigned char> converted(allocate<unsigned char>(size));
    if (converted) fmp::file::advise_huge_pages(converted.get(), size);
    if (!converted)
        return release_and_fail(MAPERR_OUTOFMEM, "%zu bytes of converted graphics", size);
    try {
        convert(decoded_graphics(), pixels, from, to, converted.get());
    } catch (const std::bad_alloc &) {
        return release_and_fail(MAPERR_OUTOFMEM, "the colour table");
    }
    std::free(mapblockgfxpt);
    mapblockgfxpt = converted.release();
    state.extents.lent_gfx = nullptr;
    state.extents.gfx_bytes = size;
    mapdepth = short(to);
    return make_bitmaps();
}

int MapRelocate2(void) {
    if (map_loaded()) return refuse_when_loaded("MapRelocate2");
    if (check_map() != 0) {
        release_map();
        return -1;
    }
    return make_bitmaps();
}
