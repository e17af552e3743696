// The map palette on 8-bit screens, MapCorrectColours, and refilling the
// block bitmaps with MapRestore.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/pictures.h"
#include "tilemap.h"

namespace {

using harness::FakeScreen;
using harness::Layout;
using harness::Matches;
using harness::Picture;
using harness::PictureOf;

constexpr int kBlockW = 5, kBlockH = 3, kGraphics = 3;

// A palette of 8-bit components, every entry different; `seed` makes
// another one.  Entry 0 is an ordinary colour, not magenta.
std::vector<fmp::Rgb> MapPalette(int seed) {
    std::vector<fmp::Rgb> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[size_t(i)] = {std::uint8_t(i + seed), std::uint8_t(255 - i),
                          std::uint8_t(i * 5 + seed * 3)};
    return pal;
}

// A palette of 6-bit components unlike any map palette here.
const RGB *Sentinel() {
    static PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i) {
        pal[i].r = static_cast<unsigned char>((i * 3) & 63);
        pal[i].g = static_cast<unsigned char>((i * 11 + 1) & 63);
        pal[i].b = static_cast<unsigned char>(63 - (i & 63));
        pal[i].filler = 0;
    }
    return pal;
}

// Compares Allegro's current palette with `want` (6-bit components).
std::string PaletteMismatch(const RGB *want) {
    PALETTE got;
    get_palette(got);
    for (int i = 0; i < PAL_SIZE; ++i)
        if (got[i].r != want[i].r || got[i].g != want[i].g || got[i].b != want[i].b)
            return "entry " + std::to_string(i) + " is " + std::to_string(got[i].r) + "," +
                   std::to_string(got[i].g) + "," + std::to_string(got[i].b) + ", want " +
                   std::to_string(want[i].r) + "," + std::to_string(want[i].g) + "," +
                   std::to_string(want[i].b);
    return "";
}

// The palette a map palette gives at 6 bits a component.
std::vector<RGB> SixBit(const std::vector<fmp::Rgb> &pal) {
    std::vector<RGB> out;
    for (const fmp::Rgb &c : pal)
        out.push_back({static_cast<unsigned char>(c.r >> 2), static_cast<unsigned char>(c.g >> 2),
                       static_cast<unsigned char>(c.b >> 2), 0});
    return out;
}

// ---- Graphics -------------------------------------------------------------

// Three 5 x 3 graphics in true colour, every pixel different, pixel 0 of
// each magenta (the transparent colour) and one pixel one step off it.
std::vector<std::vector<fmp::Rgb>> TrueColourPictures() {
    std::vector<std::vector<fmp::Rgb>> pics;
    for (int g = 0; g < kGraphics; ++g) {
        std::vector<fmp::Rgb> pic;
        for (int i = 0; i < kBlockW * kBlockH; ++i)
            pic.push_back({std::uint8_t(g * 80 + i * 13 + 5), std::uint8_t(i * 29 + 7),
                           std::uint8_t(g * 50 + i * 3 + 100)});
        pic[0] = {255, 0, 255};
        pics.push_back(pic);
    }
    pics[1][7] = {255, 0, 254};
    return pics;
}

// Three 5 x 3 graphics of palette indices, some of them 0 (transparent).
std::vector<std::vector<std::uint8_t>> IndexPictures() {
    std::vector<std::vector<std::uint8_t>> pics;
    for (int g = 0; g < kGraphics; ++g) {
        std::vector<std::uint8_t> pic;
        for (int i = 0; i < kBlockW * kBlockH; ++i)
            pic.push_back(std::uint8_t(i % 4 == g ? 0 : g * 40 + i * 7 + 1));
        pics.push_back(pic);
    }
    return pics;
}

// A map of one cell whose graphics are in the file at `source_depth` (8 or
// 24), with the palette `pal` when it is not empty.
fmp::Map GraphicsMap(int source_depth, const std::vector<fmp::Rgb> &pal) {
    fmp::Map m;
    m.header = {.width = 2,
                .height = 1,
                .block_width = kBlockW,
                .block_height = kBlockH,
                .depth = source_depth};
    m.palette = pal;
    m.blocks = {{.bg = 0, .fg = 1}, {.bg = 2, .fg2 = 1}};
    m.layers[0] = {0, 1};
    m.gfx = source_depth == 8 ? fmp::graphics8(IndexPictures())
                              : fmp::graphics(source_depth, TrueColourPictures());
    return m;
}

// Graphic g's bitmap as it must be at the current colour depth: the mask
// colour for transparent pixels, otherwise makecol of the pixel's colour (at
// 8 bits a palette index stays as it is).
Picture ExpectedPicture(int source_depth, int g, const std::vector<fmp::Rgb> &pal) {
    const int depth = get_color_depth();
    const int mask = depth == 8 ? 0 : makecol(255, 0, 255);
    std::vector<int> out;
    for (int i = 0; i < kBlockW * kBlockH; ++i) {
        if (source_depth == 8) {
            const int index = IndexPictures()[size_t(g)][size_t(i)];
            const fmp::Rgb c = pal[size_t(index)];
            out.push_back(depth == 8 ? index : index == 0 ? mask : makecol(c.r, c.g, c.b));
        } else {
            const fmp::Rgb c = TrueColourPictures()[size_t(g)][size_t(i)];
            out.push_back(c == fmp::Rgb{255, 0, 255} ? mask : makecol(c.r, c.g, c.b));
        }
    }
    return {kBlockW, kBlockH, out};
}

std::vector<std::uint8_t> ConvertedBytes() {
    const size_t size = size_t(kBlockW * kBlockH * kGraphics * ((mapdepth + 1) / 8));
    return std::vector<std::uint8_t>(mapblockgfxpt, mapblockgfxpt + size);
}

// ---- MapSetPal8 -----------------------------------------------------------

class PaletteTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
};

// The screen palette becomes the map's only when a map is loaded, its
// graphics were made for an 8-bit screen and the screen is 8-bit now.
TEST_F(PaletteTest, SetPal8OnlyForAnEightBitMapOnAnEightBitScreen) {
    const struct {
        const char *name;
        int load_depth;
        int call_depth;  // 0: no screen
        int source_depth;
        bool sets;
        bool free_first = false;  // the map released before the call
    } cases[] = {
        {"8-bit graphics on an 8-bit screen", 8, 8, 8, true},
        {"true-colour graphics loaded on an 8-bit screen", 8, 8, 24, true},
        {"8-bit graphics on a 32-bit screen", 32, 32, 8, false},
        {"8-bit graphics on a 16-bit screen", 16, 16, 8, false},
        {"loaded at 32 bits, the screen now 8-bit", 32, 8, 8, false},
        {"loaded at 8 bits, the screen now 32-bit", 8, 32, 8, false},
        {"loaded at 8 bits, no screen now", 8, 0, 8, false},
        {"8-bit graphics on an 8-bit screen, then released", 8, 8, 8, false, true},
    };
    const std::vector<fmp::Rgb> pal = MapPalette(3);
    const std::vector<RGB> six = SixBit(pal);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            FakeScreen load(c.load_depth);
            ASSERT_EQ(MapDecode(GraphicsMap(c.source_depth, pal).build().data()), 0)
                << MapErrorText();
        }
        if (c.free_first) MapFreeMem();
        std::unique_ptr<FakeScreen> now;
        if (c.call_depth) now = std::make_unique<FakeScreen>(c.call_depth);
        set_palette(Sentinel());
        MapSetPal8();
        EXPECT_EQ(PaletteMismatch(c.sets ? six.data() : Sentinel()), "");
        MapFreeMem();
    }
}

// mapcmap6bit outlives its map: a map without a palette puts the last one
// a map brought on the screen.
TEST_F(PaletteTest, MapWithoutPaletteSetsTheLastMapsPalette) {
    FakeScreen screen(8);
    const std::vector<fmp::Rgb> first = MapPalette(1), second = MapPalette(60);
    const struct {
        const char *name;
        std::vector<fmp::Rgb> pal;
        std::vector<fmp::Rgb> shown;
    } loads[] = {
        {"first palette", first, first},
        {"no palette after the first", {}, first},
        {"second palette", second, second},
        {"no palette after the second", {}, second},
    };
    for (const auto &l : loads) {
        SCOPED_TRACE(l.name);
        MapFreeMem();
        ASSERT_EQ(MapDecode(GraphicsMap(8, l.pal).build().data()), 0) << MapErrorText();
        set_palette(Sentinel());
        MapSetPal8();
        EXPECT_EQ(PaletteMismatch(SixBit(l.shown).data()), "");
    }
}

TEST_F(PaletteTest, CorrectColoursChangesNothing) {
    for (int depth : {8, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        FakeScreen screen(depth);
        const std::vector<fmp::Rgb> pal = MapPalette(9);
        ASSERT_EQ(MapDecode(GraphicsMap(24, pal).build().data()), 0) << MapErrorText();
        set_palette(Sentinel());
        std::vector<Picture> pictures;
        std::vector<BITMAP *> bitmaps;
        for (BITMAP **slot = abmTiles; *slot; ++slot) {
            bitmaps.push_back(*slot);
            pictures.push_back(PictureOf(*slot));
        }
        const std::vector<std::uint8_t> converted = ConvertedBytes();
        BITMAP *const bg0 = mapblockstrpt[0].bg.bitmap, *const fg0 = mapblockstrpt[0].fg.bitmap;

        MapCorrectColours();

        EXPECT_EQ(PaletteMismatch(Sentinel()), "");
        EXPECT_EQ(mapdepth, depth);
        std::vector<BITMAP *> bitmaps_after;
        for (BITMAP **slot = abmTiles; *slot; ++slot) bitmaps_after.push_back(*slot);
        ASSERT_EQ(bitmaps_after, bitmaps);
        for (size_t g = 0; g < bitmaps.size(); ++g)
            EXPECT_TRUE(Matches(bitmaps[g], pictures[g])) << "graphic " << g;
        EXPECT_EQ(ConvertedBytes(), converted);
        EXPECT_EQ(mapblockstrpt[0].bg.bitmap, bg0);
        EXPECT_EQ(mapblockstrpt[0].fg.bitmap, fg0);
        MapFreeMem();
    }
}

// ---- MapRestore -----------------------------------------------------------

// Draws over every block bitmap with a colour no graphic holds.
void Scribble() {
    const int colour = get_color_depth() == 8 ? 250 : makecol(1, 2, 3);
    for (BITMAP **slot = abmTiles; *slot; ++slot) clear_to_color(*slot, colour);
}

using RestoreCase = std::tuple<int, Layout, int>;  // screen depth, layout, source depth

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {
  protected:
    RestoreTest()
        : screen_(std::get<0>(GetParam()), std::get<1>(GetParam())),
          source_depth_(std::get<2>(GetParam())) {}
    void TearDown() override { MapFreeMem(); }
    FakeScreen screen_;
    const int source_depth_;
};

// With video bitmaps asked for (and memory bitmaps given, headless), every
// bitmap is refilled exactly as the load made it, as often as needed.
TEST_P(RestoreTest, RefillsEveryBitmapAsLoaded) {
    const std::vector<fmp::Rgb> pal = MapPalette(7);
    fmp::Map m = GraphicsMap(source_depth_, pal);
    m.novc = "1";
    ASSERT_EQ(MapDecodeVRAM(m.build().data()), 0) << MapErrorText();
    ASSERT_EQ(mapgfxinbitmaps, 1);
    std::vector<Picture> expected;
    for (int g = 0; g < kGraphics; ++g) {
        ASSERT_NE(abmTiles[g], nullptr);
        EXPECT_TRUE(is_memory_bitmap(abmTiles[g]));
        expected.push_back(ExpectedPicture(source_depth_, g, pal));
        ASSERT_TRUE(Matches(abmTiles[g], expected[size_t(g)])) << "graphic " << g << " as loaded";
    }
    ASSERT_EQ(abmTiles[kGraphics], nullptr);
    const std::vector<std::uint8_t> converted = ConvertedBytes();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Scribble();
        MapRestore();
        for (int g = 0; g < kGraphics; ++g)
            EXPECT_TRUE(Matches(abmTiles[g], expected[size_t(g)])) << "graphic " << g;
        EXPECT_EQ(ConvertedBytes(), converted);
    }
    EXPECT_EQ(mapblockstrpt[1].bg.bitmap, abmTiles[2]);
    EXPECT_EQ(mapblockstrpt[1].fg2.bitmap, abmTiles[1]);
}

INSTANTIATE_TEST_SUITE_P(Depths, RestoreTest,
                         ::testing::Combine(::testing::Values(8, 15, 16, 24, 32),
                                            ::testing::Values(Layout::kRedHigh, Layout::kRedLow),
                                            ::testing::Values(8, 24)),
                         [](const auto &info) {
                             return "screen" + std::to_string(std::get<0>(info.param)) + "_" +
                                    harness::layout_name(std::get<1>(info.param)) + "_from" +
                                    std::to_string(std::get<2>(info.param));
                         });

// Only maps loaded for video memory are refilled; the others keep what the
// caller drew.
TEST_F(PaletteTest, RestoreOnlyForVideoMemoryLoads) {
    FakeScreen screen(32);
    const fmp::Bytes map = GraphicsMap(24, {}).build();
    harness::TempFile file;
    ASSERT_TRUE(file.write(map.data(), map.size()));
    const struct {
        const char *name;
        int (*load)(const unsigned char *, const char *);
        bool restores;
    } cases[] = {
        {"MapDecode", [](const unsigned char *d, const char *) { return MapDecode(d); }, false},
        {"MapDecodeABM", [](const unsigned char *d, const char *) { return MapDecodeABM(d); },
         false},
        {"MapLoad", [](const unsigned char *, const char *p) { return MapLoad(p); }, false},
        {"MapLoadABM", [](const unsigned char *, const char *p) { return MapLoadABM(p); }, false},
        {"MapDecodeVRAM", [](const unsigned char *d, const char *) { return MapDecodeVRAM(d); },
         true},
        {"MapLoadVRAM", [](const unsigned char *, const char *p) { return MapLoadVRAM(p); }, true},
    };
    const int scribbled = makecol(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.load(map.data(), file.path().c_str()), 0) << MapErrorText();
        Scribble();
        MapRestore();
        for (int g = 0; g < kGraphics; ++g) {
            const Picture want =
                c.restores ? ExpectedPicture(24, g, {})
                           : Picture{kBlockW, kBlockH,
                                     std::vector<int>(size_t(kBlockW * kBlockH), scribbled)};
            EXPECT_TRUE(Matches(abmTiles[g], want)) << "graphic " << g;
        }
        MapFreeMem();
    }
}

// Without a map there is nothing to refill: no bitmap is touched and
// nothing is read (the sanitizers would see it).
TEST_F(PaletteTest, RestoreWithoutAMapDoesNothing) {
    FakeScreen screen(32);
    MapFreeMem();
    MapRestore();
    ASSERT_EQ(MapDecodeVRAM(GraphicsMap(24, {}).build().data()), 0) << MapErrorText();
    MapFreeMem();
    MapRestore();
    EXPECT_EQ(abmTiles, nullptr);
    // A load for video memory that fails leaves no map behind either.
    const fmp::Bytes broken = fmp::form({{"MPHD", {1, 0}}});
    EXPECT_EQ(MapDecodeVRAM(broken.data()), -1);
    MapRestore();
    EXPECT_EQ(abmTiles, nullptr);
}

}  // namespace
