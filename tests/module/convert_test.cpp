// Block graphics conversion: every load turns the map's graphics into one
// bitmap per graphic at the screen's depth, keeps the converted pixels in
// mapblockgfxpt and points the block records at the bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

using harness::FakeScreen;
using harness::Layout;

// Graphics are 3 x 2 pixels, wider than high, so that a row/column mix-up
// puts pixels in the wrong place.
constexpr int kBlockW = 3;
constexpr int kBlockH = 2;

int expand5(int v) {
    return (v << 3) | (v >> 2);
}
int expand6(int v) {
    return (v << 2) | (v >> 4);
}

int bytes_per_pixel(int depth) {
    return (depth + 1) / 8;
}

// The palette of the 8-bit maps: every used entry has red != blue, and entry
// 0 is an ordinary colour, so that a conversion that reads the palette for
// index 0 (instead of the mask colour) shows.
std::vector<fmp::Rgb> test_palette() {
    std::vector<fmp::Rgb> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[i] = {static_cast<std::uint8_t>(i * 7 + 10), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i * 3)};
    return pal;
}

// What one source pixel means by the file's pixel format.
struct Meaning {
    enum Kind { kIndex, kRgb, kUnread } kind = kUnread;
    int index = 0;
    int r = 0, g = 0, b = 0;
};

Meaning meaning_of(int depth, const std::uint8_t *p) {
    Meaning m;
    switch (depth) {
        case 8:
            m.kind = Meaning::kIndex;
            m.index = p[0];
            break;
        case 15: {
            const int v = (p[0] << 8) | p[1];  // bit 15 carries nothing
            m = {Meaning::kRgb, 0, expand5((v >> 10) & 31), expand5((v >> 5) & 31),
                 expand5(v & 31)};
            break;
        }
        case 16: {
            const int v = (p[0] << 8) | p[1];
            m = {Meaning::kRgb, 0, expand5((v >> 11) & 31), expand6((v >> 5) & 63),
                 expand5(v & 31)};
            break;
        }
        case 24:
            m = {Meaning::kRgb, 0, p[0], p[1], p[2]};
            break;
        case 32:
            m = {Meaning::kRgb, 0, p[1], p[2], p[3]};  // byte 0 is not used
            break;
        default:
            break;  // no pixel format: nothing is read
    }
    return m;
}

// The colour value a pixel must get on a screen of `screen_depth` (the
// current colour depth, so makecol packs for it).
int expected_value(const Meaning &m, int screen_depth, const std::vector<fmp::Rgb> &pal) {
    switch (m.kind) {
        case Meaning::kUnread:
            return 0;
        case Meaning::kIndex:
            if (screen_depth == 8) return m.index;
            if (m.index == 0) return makecol(255, 0, 255);
            return makecol(pal[m.index].r, pal[m.index].g, pal[m.index].b);
        case Meaning::kRgb:
            if (screen_depth == 8 && m.r == 255 && m.g == 0 && m.b == 255) return 0;
            return makecol(m.r, m.g, m.b);
    }
    return -1;
}

// How the converted buffer stores a colour value at `depth`.
std::vector<std::uint8_t> stored_bytes(int c, int depth) {
    const auto byte = [c](int shift) { return static_cast<std::uint8_t>((c >> shift) & 0xFF); };
    switch (depth) {
        case 8:
            return {byte(0)};
        case 15:
        case 16: {
            const auto v = static_cast<std::uint16_t>(c);
            std::vector<std::uint8_t> out(2);
            std::memcpy(out.data(), &v, 2);
            return out;
        }
        case 24:
            return {byte(16), byte(8), byte(0)};
        case 32:
            return {0, byte(16), byte(8), byte(0)};
    }
    return {};
}

fmp::Bytes be16_pixels(const std::vector<int> &values) {
    fmp::Bytes out;
    for (int v : values) fmp::put16(out, v, false);
    return out;
}

// Three graphics of 3 x 2 pixels at each source depth, every pixel
// different within a graphic and across graphics (apart from the mask
// colour), with the format's special values among them.
fmp::Bytes source_pixels(int depth) {
    switch (depth) {
        case 8:
            return {0,   1,   2,  3,  127, 128,  //
                    200, 0,   17, 34, 51,  68,   //
                    255, 254, 85, 9,  0,   102};
        case 15:
            // 0x7C1F is the mask colour, 0xFC1F the same with bit 15 set,
            // 0x4210 grey 132; 0x8421 is 1, 1, 1 with bit 15 set.
            return be16_pixels({0x7C1F, 0x4210, 0xFC1F, 0x0001, 0x0020, 0x0400,  //
                                0x8421, 0x7FFF, 0x0000, 0x1234, 0x2345, 0x3456,  //
                                0x4567, 0x5678, 0xE789, 0xF0F0, 0x0F0F, 0x7C00});
        case 16:
            // 0xF81F is the mask colour, 0xF81E one blue step off it.
            return be16_pixels({0xF81F, 0x8410, 0xFFFF, 0x0000, 0x0001, 0x0020,  //
                                0x0800, 0xF800, 0x07E0, 0x001F, 0x1234, 0x2345,  //
                                0x3456, 0x4567, 0x5678, 0x6789, 0xF81E, 0x0F0F});
        case 24:
            return {255, 0,   255, 255, 0,   254, 0,   0,   0,    //
                    255, 255, 255, 1,   2,   3,   200, 100, 50,   //
                    50,  100, 200, 255, 0,   0,   0,   255, 0,    //
                    0,   0,   255, 17,  34,  51,  68,  85,  102,  //
                    119, 136, 153, 170, 187, 204, 221, 238, 255,  //
                    128, 64,  32,  254, 0,   255, 9,   8,   7};
        case 32:
            // The first byte of each pixel varies and must not matter.
            return {0xFF, 255, 0,   255, 0xAB, 255, 0,   254, 0x00, 0,   0,   0,    //
                    0x01, 255, 255, 255, 0x7F, 1,   2,   3,   0x80, 200, 100, 50,   //
                    0xFF, 50,  100, 200, 0xFF, 255, 0,   0,   0x12, 0,   255, 0,    //
                    0x34, 0,   0,   255, 0x56, 17,  34,  51,  0x78, 68,  85,  102,  //
                    0x9A, 119, 136, 153, 0xBC, 170, 187, 204, 0xDE, 221, 238, 255,  //
                    0xF0, 128, 64,  32,  0x0F, 254, 0,   255, 0x55, 9,   8,   7};
        default:
            // 12 bits has no pixel format; the bytes are there but mean nothing.
            return fmp::Bytes(3 * kBlockW * kBlockH, 0xFF);
    }
}

fmp::Map graphics_map(int depth, const fmp::Bytes &gfx, int graphics) {
    fmp::Map m;
    m.header.block_width = kBlockW;
    m.header.block_height = kBlockH;
    m.header.depth = depth;
    m.header.num_graphics = graphics;
    m.blocks = {fmp::Block{}};
    m.gfx = gfx;
    return m;
}

class ConvertTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
};

// Everything a load leaves when it fails: no map at all.
void ExpectReleased() {
    EXPECT_EQ(abmTiles, nullptr);
    EXPECT_EQ(mapblockgfxpt, nullptr);
    EXPECT_EQ(mapblockstrpt, nullptr);
    EXPECT_EQ(mapcmappt, nullptr);
    EXPECT_EQ(mapblocksinvidmem, 0);
    EXPECT_EQ(mapblocksinsysmem, 0);
    EXPECT_STRNE(MapErrorText(), "");
}

// ---- Every source depth on every screen depth and layout --------------------

struct DepthCase {
    int source;
    int screen;
    Layout layout;
    friend void PrintTo(const DepthCase &c, std::ostream *os) {
        *os << "map " << c.source << ", screen " << c.screen << ", "
            << ::testing::PrintToString(c.layout);
    }
};

std::vector<DepthCase> AllDepthCases() {
    std::vector<DepthCase> cases;
    for (int source : {8, 15, 16, 24, 32, 12})
        for (int screen : {8, 15, 16, 24, 32})
            for (Layout layout : {Layout::kRedHigh, Layout::kRedLow})
                cases.push_back({source, screen, layout});
    return cases;
}

class ConvertDepthTest : public ConvertTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ConvertDepthTest, PixelsBufferAndBitmapsFollowTheColourRules) {
    const DepthCase &p = GetParam();
    const FakeScreen fake(p.screen, p.layout);
    const int graphics = 3;
    const fmp::Bytes gfx = source_pixels(p.source);
    const std::vector<fmp::Rgb> pal = test_palette();
    fmp::Map m = graphics_map(p.source, gfx, graphics);
    if (p.source == 8) m.palette = pal;
    const fmp::Bytes file = m.build();

    ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
    EXPECT_EQ(maperror, MAPERR_NONE);
    EXPECT_STREQ(MapErrorText(), "");
    EXPECT_EQ(mapdepth, p.screen);
    EXPECT_EQ(mapnumblockgfx, graphics);
    EXPECT_EQ(mapblocksinsysmem, graphics);
    EXPECT_EQ(mapblocksinvidmem, 0);

    ASSERT_NE(abmTiles, nullptr);
    ASSERT_NE(mapblockgfxpt, nullptr);
    for (int g = 0; g < graphics; ++g) ASSERT_NE(abmTiles[g], nullptr) << "graphic " << g;
    EXPECT_EQ(abmTiles[graphics], nullptr);

    const int in_step = p.source == 12 ? 1 : bytes_per_pixel(p.source);
    const int out_step = bytes_per_pixel(p.screen);
    for (int g = 0; g < graphics; ++g) {
        BITMAP *bmp = abmTiles[g];
        SCOPED_TRACE("graphic " + std::to_string(g));
        EXPECT_EQ(bmp->w, kBlockW);
        EXPECT_EQ(bmp->h, kBlockH);
        EXPECT_EQ(bitmap_color_depth(bmp), p.screen);
        EXPECT_EQ(get_clip_state(bmp), 0);
        EXPECT_TRUE(is_memory_bitmap(bmp));
        for (int y = 0; y < kBlockH; ++y) {
            for (int x = 0; x < kBlockW; ++x) {
                const int i = (g * kBlockH + y) * kBlockW + x;  // pixel number in the map
                SCOPED_TRACE("pixel x=" + std::to_string(x) + " y=" + std::to_string(y));
                const int c =
                    expected_value(meaning_of(p.source, gfx.data() + i * in_step), p.screen, pal);
                EXPECT_EQ(getpixel(bmp, x, y), c);
                const std::vector<std::uint8_t> want = stored_bytes(c, p.screen);
                const std::vector<std::uint8_t> got(mapblockgfxpt + i * out_step,
                                                    mapblockgfxpt + (i + 1) * out_step);
                EXPECT_EQ(got, want);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, ConvertDepthTest, ::testing::ValuesIn(AllDepthCases()),
                         harness::ParamName());

// ---- Every source value on every true-colour screen ----------------------------

// The conversion to true colour looks colours up in tables per component;
// these cases hold every value each table has: every 16-bit pixel of the
// 15- and 16-bit forms, every palette index, and every byte value in each
// component position of the 24- and 32-bit forms.
fmp::Bytes every_value(int depth) {
    fmp::Bytes out;
    switch (depth) {
        case 8:
            for (int i = 0; i < 256; ++i) out.push_back(std::uint8_t(i));
            break;
        case 15:
        case 16:
            for (int v = 0; v < 65536; ++v) fmp::put16(out, v, false);
            break;
        case 24:
        case 32:
            // v -> 7v + 3 and v -> 13v + 5 (mod 256) reach every byte value.
            for (int v = 0; v < 256; ++v) {
                if (depth == 32) out.push_back(std::uint8_t(255 - v));
                out.push_back(std::uint8_t(v));
                out.push_back(std::uint8_t(7 * v + 3));
                out.push_back(std::uint8_t(13 * v + 5));
            }
            break;
    }
    return out;
}

class ConvertEveryValueTest : public ConvertTest,
                              public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ConvertEveryValueTest, MatchesMakecolOfTheExpandedComponents) {
    const DepthCase &p = GetParam();
    const FakeScreen fake(p.screen, p.layout);
    const fmp::Bytes gfx = every_value(p.source);
    const int in_step = bytes_per_pixel(p.source), out_step = bytes_per_pixel(p.screen);
    const int pixels = int(gfx.size()) / in_step;
    const std::vector<fmp::Rgb> pal = test_palette();
    fmp::Map m = graphics_map(p.source, gfx, 1);
    m.header.block_width = 256;
    m.header.block_height = pixels / 256;
    if (p.source == 8) m.palette = pal;
    const fmp::Bytes file = m.build();
    ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
    ASSERT_NE(abmTiles, nullptr);
    ASSERT_NE(abmTiles[0], nullptr);

    int wrong = 0;
    for (int i = 0; i < pixels; ++i) {
        const int c = expected_value(meaning_of(p.source, gfx.data() + i * in_step), p.screen, pal);
        const std::vector<std::uint8_t> got(mapblockgfxpt + i * out_step,
                                            mapblockgfxpt + (i + 1) * out_step);
        const int shown = getpixel(abmTiles[0], i % 256, i / 256);
        if (shown == c && got == stored_bytes(c, p.screen)) continue;
        if (++wrong <= 5)
            ADD_FAILURE() << "pixel " << i << ": want " << c << ", the bitmap shows " << shown;
    }
    EXPECT_EQ(wrong, 0);
}

std::vector<DepthCase> TrueColourCases() {
    std::vector<DepthCase> cases;
    for (int source : {8, 15, 16, 24, 32})
        for (int screen : {15, 16, 24, 32})
            for (Layout layout : {Layout::kRedHigh, Layout::kRedLow})
                cases.push_back({source, screen, layout});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryValue, ConvertEveryValueTest, ::testing::ValuesIn(TrueColourCases()),
                         harness::ParamName());

// ---- Worked values of the 16-bit forms ----------------------------------------

TEST_F(ConvertTest, SixteenBitFormsExpandToKnownComponents) {
    struct Case {
        int depth;
        std::uint8_t hi, lo;
        int r, g, b;
    };
    const Case cases[] = {
        {15, 0x42, 0x10, 132, 132, 132}, {15, 0xC2, 0x10, 132, 132, 132},  // bit 15 ignored
        {15, 0x7C, 0x1F, 255, 0, 255},   {15, 0x00, 0x20, 0, 8, 0},
        {15, 0x00, 0x1F, 0, 0, 255},     {16, 0x84, 0x10, 132, 130, 132},
        {16, 0xF8, 0x1F, 255, 0, 255},   {16, 0x00, 0x20, 0, 4, 0},
        {16, 0x07, 0xE0, 0, 255, 0},     {16, 0x80, 0x00, 132, 0, 0},
    };
    for (Layout layout : {Layout::kRedHigh, Layout::kRedLow}) {
        const FakeScreen fake(32, layout);
        for (const Case &c : cases) {
            SCOPED_TRACE(harness::layout_name(layout) + " depth " + std::to_string(c.depth) +
                         " bytes " + std::to_string(c.hi) + " " + std::to_string(c.lo));
            fmp::Map m = graphics_map(c.depth, {c.hi, c.lo}, 1);
            m.header.block_width = 1;
            m.header.block_height = 1;
            const fmp::Bytes file = m.build();
            ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
            EXPECT_EQ(getpixel(abmTiles[0], 0, 0), makecol(c.r, c.g, c.b));
            MapFreeMem();
        }
    }
}

// ---- Block records ------------------------------------------------------------

TEST_F(ConvertTest, BlockRecordsPointAtTheirGraphicsBitmaps) {
    const FakeScreen fake(32);
    fmp::Map m = graphics_map(24, fmp::Bytes(4 * kBlockW * kBlockH * 3, 0x40), 4);
    m.blocks = {
        {.bg = 0, .fg = 0, .fg2 = 0, .fg3 = 0},
        {.bg = 3, .fg = 1, .fg2 = 2, .fg3 = 3},
        {.bg = 2, .fg = 3, .fg2 = 0, .fg3 = 1},
    };
    const fmp::Bytes file = m.build();
    ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
    ASSERT_EQ(mapnumblockstr, 3);
    ASSERT_NE(abmTiles, nullptr);

    const auto slot = [](int graphic) -> BITMAP * {
        return graphic < 0 ? nullptr : abmTiles[graphic];
    };
    const int want[3][4] = {{0, -1, -1, -1}, {3, 1, 2, 3}, {2, 3, -1, 1}};  // -1: none
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const BLOCKREC &b = mapblockstrpt[i];
        EXPECT_EQ(b.bg.bitmap, slot(want[i][0]));
        EXPECT_EQ(b.fg.bitmap, slot(want[i][1]));
        EXPECT_EQ(b.fg2.bitmap, slot(want[i][2]));
        EXPECT_EQ(b.fg3.bitmap, slot(want[i][3]));
    }
    EXPECT_NE(mapblockstrpt[0].bg.bitmap, nullptr);
}

TEST_F(ConvertTest, MapWithoutGraphicsHasAnEmptyTable) {
    // An 8-bit map with no graphics needs no palette, even on a deeper screen.
    const FakeScreen fake(32);
    fmp::Map m = graphics_map(8, {}, 0);
    m.blocks = {{.bg = 0, .fg = 0}, {}};
    const fmp::Bytes file = m.build();

    ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
    EXPECT_EQ(mapdepth, 32);
    ASSERT_NE(abmTiles, nullptr);
    EXPECT_EQ(abmTiles[0], nullptr);
    EXPECT_EQ(mapblocksinsysmem, 0);
    EXPECT_EQ(mapblocksinvidmem, 0);
    ASSERT_NE(mapblockstrpt, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mapblockstrpt[i].bg.bitmap, nullptr) << "block " << i;
        EXPECT_EQ(mapblockstrpt[i].fg.bitmap, nullptr) << "block " << i;
    }
}

// ---- Graphics modes and counters ------------------------------------------------

TEST_F(ConvertTest, EveryEntryPointMakesMemoryBitmapsWithoutAGraphicsDriver) {
    // Headless there is no video memory: the video loads fall back to memory
    // bitmaps for every graphic, whatever the "NOVC" text names.
    const FakeScreen fake(16);
    fmp::Map m = graphics_map(24, source_pixels(24), 3);
    m.novc = "1";
    const fmp::Bytes file = m.build();
    const harness::TempFile temp;
    ASSERT_TRUE(temp.write(file.data(), file.size()));
    const char *path = temp.path().c_str();

    struct Case {
        const char *name;
        std::function<int()> load;
        int mode;
    };
    const Case cases[] = {
        {"MapDecode", [&] { return MapDecode(file.data()); }, 2},
        {"MapDecodeABM", [&] { return MapDecodeABM(file.data()); }, 2},
        {"MapDecodeVRAM", [&] { return MapDecodeVRAM(file.data()); }, 1},
        {"MapLoad", [&] { return MapLoad(path); }, 2},
        {"MapLoadABM", [&] { return MapLoadABM(path); }, 2},
        {"MapLoadVRAM", [&] { return MapLoadVRAM(path); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.load(), 0) << MapErrorText();
        EXPECT_EQ(mapgfxinbitmaps, c.mode);
        EXPECT_EQ(mapblocksinsysmem, 3);
        EXPECT_EQ(mapblocksinvidmem, 0);
        ASSERT_NE(abmTiles, nullptr);
        for (int g = 0; g < 3; ++g) {
            ASSERT_NE(abmTiles[g], nullptr) << "graphic " << g;
            EXPECT_TRUE(is_memory_bitmap(abmTiles[g])) << "graphic " << g;
        }
        EXPECT_EQ(abmTiles[3], nullptr);
        // The pixels are there too: the first pixel of graphic 1 is 50, 100, 200.
        EXPECT_EQ(getpixel(abmTiles[1], 0, 0), makecol(50, 100, 200));
        MapFreeMem();
    }
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(ConvertTest, NoScreenFailsAndReleasesTheMap) {
    ASSERT_EQ(screen, nullptr);
    fmp::Map plain = graphics_map(24, source_pixels(24), 3);
    plain.palette = test_palette();           // so that the palette copy must be released too
    fmp::Map both = graphics_map(16, {}, 1);  // 8-bit and 16-bit forms of one graphic
    both.extra = {{"AGFX", fmp::Bytes(kBlockW * kBlockH, 5)},
                  {"BGFX", be16_pixels({1, 2, 3, 4, 5, 6})}};
    fmp::Map none = graphics_map(24, {}, 0);
    const struct {
        const char *name;
        fmp::Map map;
    } cases[] = {{"graphics", plain}, {"8-bit and deeper graphics", both}, {"no graphics", none}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fmp::Bytes file = c.map.build();
        EXPECT_EQ(MapDecode(file.data()), -1);
        EXPECT_EQ(maperror, MAPERR_NOSCREEN);
        ExpectReleased();
    }
}

TEST_F(ConvertTest, EightBitGraphicsWithoutPaletteNeedAnEightBitScreen) {
    const fmp::Bytes file = graphics_map(8, source_pixels(8), 3).build();  // no "CMAP"
    for (int depth : {15, 16, 24, 32}) {
        SCOPED_TRACE("screen depth " + std::to_string(depth));
        const FakeScreen fake(depth);
        EXPECT_EQ(MapDecode(file.data()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        ExpectReleased();
    }
    // On an 8-bit screen the indices are copied and the palette is not needed.
    const FakeScreen fake(8);
    ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
    EXPECT_EQ(getpixel(abmTiles[0], 1, 0), 1);
    EXPECT_EQ(getpixel(abmTiles[1], 0, 0), 200);
    EXPECT_EQ(getpixel(abmTiles[2], 2, 1), 102);
}

TEST_F(ConvertTest, GraphicsShorterThanTheHeaderSaysAreRejected) {
    struct Case {
        const char *name;
        int depth;
        int screen;
        const char *tag;  // null: no graphics chunk at all
        int missing;      // bytes fewer than 3 graphics need
    };
    const Case cases[] = {
        {"8-bit", 8, 32, "BGFX", 1},      {"15-bit", 15, 32, "BGFX", 1},
        {"16-bit", 16, 32, "BGFX", 2},    {"24-bit", 24, 32, "BGFX", 1},
        {"32-bit", 32, 16, "BGFX", 1},    {"one graphic short", 24, 24, "BGFX", 18},
        {"no chunk", 16, 32, nullptr, 0}, {"8-bit form on 8-bit screen", 16, 8, "AGFX", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FakeScreen fake(c.screen);
        const bool agfx = c.tag && std::string(c.tag) == "AGFX";
        const int depth = agfx ? 8 : c.depth;
        fmp::Bytes gfx(3 * kBlockW * kBlockH * bytes_per_pixel(depth) - c.missing, 0x21);
        fmp::Map m = graphics_map(c.depth, {}, 3);
        m.palette = test_palette();
        if (c.tag) m.extra = {{c.tag, gfx}};
        const fmp::Bytes file = m.build();
        EXPECT_EQ(MapDecode(file.data()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        ExpectReleased();
    }
}

// ---- Which graphics chunk is kept -------------------------------------------------

TEST_F(ConvertTest, EightBitScreensTakeAgfxDeeperScreensTheFirstBgfx) {
    // Two graphics; header depth 16.  "AGFX" holds palette indices, the two
    // "BGFX" chunks hold different 16-bit pixels.
    const fmp::Bytes agfx = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
    const std::vector<int> first = {0x0001, 0x0020, 0x0400, 0x8410, 0xFFFF, 0x1234,
                                    0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A};
    const std::vector<int> second = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666,
                                     0x7777, 0x8888, 0x9999, 0xAAAA, 0xBBBB, 0xCCCC};
    const fmp::Chunk a{"AGFX", agfx}, b1{"BGFX", be16_pixels(first)},
        b2{"BGFX", be16_pixels(second)};
    struct Case {
        const char *name;
        int screen;
        std::vector<fmp::Chunk> chunks;
        bool agfx_kept;
    };
    const Case cases[] = {
        {"8-bit screen, AGFX first", 8, {a, b1}, true},
        {"8-bit screen, AGFX last", 8, {b1, a}, true},
        {"32-bit screen, AGFX first", 32, {a, b1, b2}, false},
        {"32-bit screen, AGFX last", 32, {b1, b2, a}, false},
        {"16-bit screen, AGFX between", 16, {b1, a, b2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FakeScreen fake(c.screen);
        fmp::Map m = graphics_map(16, {}, 2);
        m.extra = c.chunks;
        const fmp::Bytes file = m.build();
        ASSERT_EQ(MapDecode(file.data()), 0) << MapErrorText();
        EXPECT_EQ(mapaltdepth, c.agfx_kept ? 8 : 16);
        EXPECT_EQ(mapdepth, c.screen);
        for (int i = 0; i < 2 * kBlockW * kBlockH; ++i) {
            const int g = i / (kBlockW * kBlockH), x = i % kBlockW, y = i / kBlockW % kBlockH;
            int want;
            if (c.agfx_kept) {
                want = agfx[i];
            } else {
                const std::uint8_t px[2] = {static_cast<std::uint8_t>(first[i] >> 8),
                                            static_cast<std::uint8_t>(first[i])};
                const Meaning mean = meaning_of(16, px);
                want = makecol(mean.r, mean.g, mean.b);
            }
            EXPECT_EQ(getpixel(abmTiles[g], x, y), want) << "pixel " << i;
        }
        MapFreeMem();
    }
}

}  // namespace
