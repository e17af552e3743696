// Block lookup and editing: cells by column and row or by map pixel (plain
// and staggered maps, with and without a click mask), the current layer, row
// tables and the search by user value.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

using harness::FakeScreen;
using harness::Layout;

constexpr fmp::Rgb kMagenta{255, 0, 255};
constexpr fmp::Rgb kOpaque{10, 200, 30};

struct Cell {
    int column, row;
    bool operator==(const Cell &) const = default;
};

int Clamp(int v, int count) {
    return v < 0 ? 0 : v >= count ? count - 1 : v;
}

// The block index a record pointer stands for, -1 for null.
long IndexOf(const BLOCKREC *b) {
    return b ? long(b - mapblockstrpt) : -1;
}

std::vector<short> Layer(int layer) {
    return std::vector<short>(mapmappt[layer], mapmappt[layer] + mapwidth * mapheight);
}

// Builds row tables when `tables` is set, so that every lookup runs through
// them instead of the cell array.
void UseRowTables(bool tables) {
    if (!tables) return;
    ASSERT_EQ(MapGenerateYLookup(), 0);
    ASSERT_NE(maparraypt, nullptr);
}

// ---- Maps whose every cell shows a block of its own -----------------------

struct Geometry {
    const char *name;
    int width, height;
    int block_w, block_h;
    int gap_x, gap_y;
    int stagger_x, stagger_y;
    int click_mask;  // graphic number; 0 none
};

// Cell (c, r) holds block r * width + c, so a looked-up record names its
// cell; one more block (index width * height) is spare, for setting cells.
// One graphic, opaque, unless the caller adds more.
fmp::Map NumberedMap(const Geometry &g) {
    fmp::Map m;
    m.header = {.width = g.width,
                .height = g.height,
                .block_width = g.block_w,
                .block_height = g.block_h,
                .depth = 24,
                .gap_x = g.gap_x,
                .gap_y = g.gap_y,
                .stagger_x = g.stagger_x,
                .stagger_y = g.stagger_y,
                .click_mask = g.click_mask};
    m.blocks.resize(size_t(g.width * g.height + 1));
    for (int i = 0; i < g.width * g.height; ++i) m.layers[0].push_back(i);
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(size_t(g.block_w * g.block_h), kOpaque)});
    return m;
}

int Spare() {
    return mapwidth * mapheight;
}

// Compares MapGetXOffset, MapGetYOffset and MapGetBlockInPixels at every
// pixel of [x0, x1) x [y0, y1) with `expected` (the cell before clamping);
// returns a description of the first mismatches, empty when all agree.
template <class Expected>
std::string Mismatches(int x0, int x1, int y0, int y1, Expected expected) {
    std::ostringstream out;
    int wrong = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Cell raw = expected(x, y);
            const Cell want{Clamp(raw.column, mapwidth), Clamp(raw.row, mapheight)};
            const Cell got{MapGetXOffset(x, y), MapGetYOffset(x, y)};
            const bool inside =
                x >= 0 && y >= 0 && x < mapwidth * mapblockwidth && y < mapheight * mapblockheight;
            const long want_block = inside ? want.row * mapwidth + want.column : -1;
            const long got_block = IndexOf(MapGetBlockInPixels(x, y));
            if (got == want && got_block == want_block) continue;
            if (++wrong <= 8)
                out << "(" << x << "," << y << "): want cell (" << want.column << "," << want.row
                    << ") block " << want_block << ", got cell (" << got.column << "," << got.row
                    << ") block " << got_block << "\n";
        }
    }
    if (wrong) out << wrong << " pixels wrong";
    return out.str();
}

class LookupTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
    FakeScreen screen_{32};
};

// ---- Cells by column and row ----------------------------------------------

class CellTest : public LookupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CellTest, GetBlockShowsEachCellsOwnBlock) {
    // Wider than high, so that a column/row mix-up lands on another cell.
    const Geometry g{"plain", 5, 3, 16, 16, 16, 16, 0, 0, 0};
    ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
    UseRowTables(GetParam());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(IndexOf(MapGetBlock(c, r)), r * 5 + c) << "cell " << c << "," << r;
}

// An animated cell shows the block of its animation's current sequence
// entry, and follows the animation as it ticks.
TEST_P(CellTest, AnimatedCellsFollowTheirSequence) {
    fmp::Map m;
    m.header = {.width = 3, .height = 2, .block_width = 8, .block_height = 8, .depth = 24};
    m.blocks.resize(9);
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(64, kOpaque)});
    const std::vector<std::int64_t> seq = {4, 5, 6, 7, 2};
    m.sequence = seq;
    // Cell -2 is the first record, -1 the last.
    m.anims = {{.type = ANIM_LOOP_BACK, .start = 0, .end = 3},
               {.type = ANIM_LOOP_FWD, .start = 3, .end = 5}};
    m.layers[0] = {0, -1, 1, -2, 3, -1};
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    UseRowTables(GetParam());
    for (int tick = 0; tick < 7; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        const long last = seq[size_t(3 + tick % 2)];   // forward over 3, 4
        const long first = seq[size_t(2 - tick % 3)];  // backward over 2, 1, 0
        EXPECT_EQ(IndexOf(MapGetBlock(1, 0)), last);
        EXPECT_EQ(IndexOf(MapGetBlock(2, 1)), last);
        EXPECT_EQ(IndexOf(MapGetBlock(0, 1)), first);
        EXPECT_EQ(IndexOf(MapGetBlock(0, 0)), 0);
        EXPECT_EQ(IndexOf(MapGetBlock(1, 1)), 3);
        EXPECT_EQ(IndexOf(MapGetBlockInPixels(9, 0)), last);
        EXPECT_EQ(IndexOf(MapGetBlockInPixels(7, 15)), first);
        MapUpdateAnims();
    }
}

TEST_P(CellTest, SetBlockStoresTheLow16Bits) {
    fmp::Map m;
    m.header = {.width = 3, .height = 2, .block_width = 8, .block_height = 8, .depth = 24};
    m.blocks.resize(8);
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(64, kOpaque)});
    m.sequence = {6, 7};
    m.anims = {{.type = ANIM_LOOP_FWD, .start = 0, .end = 1},
               {.type = ANIM_LOOP_FWD, .start = 1, .end = 2}};
    m.layers[0] = {0, 1, 2, 3, 4, 5};
    const struct {
        int value;
        short stored;
        long block;  // what the cell shows afterwards
    } cases[] = {
        {5, 5, 5},   {65536 + 5, 5, 5},  {-1, -1, 7},        {0x1FFFF, -1, 7},
        {-2, -2, 6}, {-65536 + 3, 3, 3}, {0x7FFF0000, 0, 0}, {INT_MIN + 4, 4, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
        UseRowTables(GetParam());
        MapSetBlock(2, 1, c.value);
        std::vector<short> want = {0, 1, 2, 3, 4, c.stored};
        EXPECT_EQ(Layer(0), want);
        EXPECT_EQ(IndexOf(MapGetBlock(2, 1)), c.block);
        MapSetBlock(1, 0, c.value);
        want[1] = c.stored;
        EXPECT_EQ(Layer(0), want);
    }
}

INSTANTIATE_TEST_SUITE_P(RowTables, CellTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "tables" : "no_tables"; });

// ---- Pixels on plain maps -------------------------------------------------

class PlainPixelTest : public LookupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlainPixelTest, PointsNearTheEdges) {
    const Geometry g{"32x32", 4, 3, 32, 32, 32, 32, 0, 0, 0};
    ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
    UseRowTables(GetParam());
    const struct {
        int x, y;
        int column, row;  // -1: outside the map
    } cases[] = {
        {33, 70, 1, 2},       {0, 0, 0, 0},         {31, 31, 0, 0},
        {32, 31, 1, 0},       {127, 0, 3, 0},       {127, 95, 3, 2},
        {0, 95, 0, 2},        {-1, 0, -1, -1},      {128, 0, -1, -1},
        {0, -1, -1, -1},      {0, 96, -1, -1},      {-32, 40, -1, -1},
        {INT_MIN, 0, -1, -1}, {0, INT_MAX, -1, -1}, {INT_MAX, INT_MAX, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        const bool inside = c.column >= 0;
        EXPECT_EQ(IndexOf(MapGetBlockInPixels(c.x, c.y)), inside ? c.row * 4 + c.column : -1);
        std::vector<short> want = Layer(0);
        if (inside) want[size_t(c.row * 4 + c.column)] = short(Spare());
        MapSetBlockInPixels(c.x, c.y, Spare());
        EXPECT_EQ(Layer(0), want);
        if (inside) MapSetBlock(c.column, c.row, c.row * 4 + c.column);
    }
}

TEST_P(PlainPixelTest, OffsetsClampToTheMap) {
    const Geometry g{"32x32", 4, 3, 32, 32, 32, 32, 0, 0, 0};
    ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
    UseRowTables(GetParam());
    const struct {
        int x, y, column, row;
    } cases[] = {
        {-1, -1, 0, 0},   {-100, -1000, 0, 0},      {128, 96, 3, 2},          {5000, 40, 3, 1},
        {40, 5000, 1, 2}, {INT_MIN, INT_MIN, 0, 0}, {INT_MAX, INT_MAX, 3, 2}, {-31, 64, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(MapGetXOffset(c.x, c.y), c.column);
        EXPECT_EQ(MapGetYOffset(c.x, c.y), c.row);
    }
}

// Every pixel in and around maps whose block pitch differs from the block
// size: the cell comes from dividing by the pitch, the bounds of the block
// forms from the block size.
TEST_P(PlainPixelTest, EveryPixelDividesByThePitch) {
    const Geometry geometries[] = {
        {"equal", 4, 3, 32, 32, 32, 32, 0, 0, 0},
        {"pitch wider, lower", 4, 5, 32, 24, 40, 16, 0, 0, 0},
        {"pitch smaller", 3, 4, 16, 16, 8, 12, 0, 0, 0},
        {"pitch larger", 5, 3, 12, 10, 20, 14, 0, 0, 0},
    };
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
        UseRowTables(GetParam());
        const int w = g.width * g.block_w, h = g.height * g.block_h;
        EXPECT_EQ(Mismatches(-3 * g.gap_x, w + 3 * g.gap_x, -3 * g.gap_y, h + 3 * g.gap_y,
                             [&](int x, int y) {
                                 return Cell{x / g.gap_x, y / g.gap_y};
                             }),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(RowTables, PlainPixelTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "tables" : "no_tables"; });

// ---- Staggered maps with a click mask -------------------------------------

// A depth for the screen, its colour layout and the depth of the file's
// graphics: the click mask's transparent pixels must be recognised after
// every conversion.
struct ColourCase {
    int screen_depth;
    Layout layout;
    int source_depth;  // 8 (palette indices, 0 transparent) or 24
    friend void PrintTo(const ColourCase &c, std::ostream *os) {
        *os << "screen " << c.screen_depth << ", " << ::testing::PrintToString(c.layout)
            << ", from " << c.source_depth;
    }
};

const ColourCase kColourCases[] = {
    {8, Layout::kRedHigh, 24},  {8, Layout::kRedHigh, 8},  {15, Layout::kRedLow, 24},
    {16, Layout::kRedHigh, 24}, {24, Layout::kRedLow, 24}, {32, Layout::kRedHigh, 24},
    {32, Layout::kRedLow, 24},  {32, Layout::kRedLow, 8},
};

// Graphics in the file's form from a per-pixel choice of opaque or
// transparent.  Index 0 of the 8-bit palette is an ordinary colour: only
// its index makes it transparent.
fmp::Bytes Pictures(int source_depth, const std::vector<std::vector<bool>> &opaque) {
    if (source_depth == 8) {
        std::vector<std::vector<std::uint8_t>> pics;
        for (const auto &pic : opaque) {
            std::vector<std::uint8_t> p;
            for (bool o : pic) p.push_back(o ? 1 : 0);
            pics.push_back(p);
        }
        return fmp::graphics8(pics);
    }
    std::vector<std::vector<fmp::Rgb>> pics;
    for (const auto &pic : opaque) {
        std::vector<fmp::Rgb> p;
        for (bool o : pic) p.push_back(o ? kOpaque : kMagenta);
        pics.push_back(p);
    }
    return fmp::graphics(source_depth, pics);
}

std::vector<fmp::Rgb> Palette() {
    std::vector<fmp::Rgb> pal(256, fmp::Rgb{40, 40, 40});
    pal[0] = {0, 0, 0};
    pal[1] = kOpaque;
    return pal;
}

// A staggered map whose graphic 1 is the click mask, opaque where
// `mask_opaque(px, py)`; graphic 0 is opaque all over.
template <class Mask>
fmp::Map MaskedMap(const Geometry &g, int source_depth, Mask mask_opaque) {
    fmp::Map m = NumberedMap(g);
    m.header.depth = source_depth;
    std::vector<bool> solid(size_t(g.block_w * g.block_h), true), mask;
    for (int py = 0; py < g.block_h; ++py)
        for (int px = 0; px < g.block_w; ++px) mask.push_back(mask_opaque(px, py));
    m.gfx = Pictures(source_depth, {solid, mask});
    if (source_depth == 8) m.palette = Palette();
    return m;
}

// The diamond of a 64 x 32 block with its corners at the middles of the
// edges: pixel (px, py) is inside when its centre is.  No pixel centre lies
// on an edge, so neighbouring diamonds share no pixel and leave none out.
bool InDiamond(int px, int py) {
    return std::abs(2 * px + 1 - 64) + 2 * std::abs(2 * py + 1 - 32) < 64;
}

const Geometry kDiamonds{"diamonds", 4, 6, 64, 32, 64, 32, 32, 16, 1};

// The cell whose diamond the drawing puts at map pixel (x, y): cell (c, m)
// of map row m = 2r + p has its block's top-left corner at
// ((c - 1) * 64 + (p + 1) * 32, (r - 1) * 32 + (p + 1) * 16).
Cell DiamondAt(int x, int y) {
    Cell found{INT_MIN, INT_MIN};
    int hits = 0;
    for (int m = -4; m < 2 * kDiamonds.height + 4; ++m) {
        const int p = m & 1, r = (m - p) / 2;
        for (int c = -2; c < kDiamonds.width + 2; ++c) {
            const int left = (c - 1) * 64 + (p + 1) * 32, top = (r - 1) * 32 + (p + 1) * 16;
            if (x >= left && x < left + 64 && y >= top && y < top + 32 &&
                InDiamond(x - left, y - top)) {
                found = {c, m};
                ++hits;
            }
        }
    }
    EXPECT_EQ(hits, 1) << "pixel " << x << "," << y;
    return found;
}

class ClickMaskTest : public ::testing::TestWithParam<std::tuple<ColourCase, bool>> {
  protected:
    ClickMaskTest()
        : screen_(std::get<0>(GetParam()).screen_depth, std::get<0>(GetParam()).layout) {}
    void TearDown() override { MapFreeMem(); }
    static int SourceDepth() { return std::get<0>(GetParam()).source_depth; }
    static void Tables() { UseRowTables(std::get<1>(GetParam())); }
    FakeScreen screen_;
};

TEST_P(ClickMaskTest, DiamondPoints) {
    ASSERT_EQ(MapDecode(MaskedMap(kDiamonds, SourceDepth(), InDiamond).build().data()), 0)
        << MapErrorText();
    Tables();
    const struct {
        int x, y, column, row;
    } cases[] = {
        {0, 0, 0, 0},   {34, 2, 0, 1},        {70, 2, 1, 0},          {100, 40, 1, 3},
        {32, 16, 0, 1}, {96, 80, 1, 5},       {64, 32, 1, 2},         {60, 60, 1, 4},
        {31, 0, 0, 1},  {160, 0, 2, 1},       {255, 191, 3, 5},       {250, 185, 3, 5},
        {5, 100, 0, 5}, {-1000, -1000, 0, 0}, {100000, 100000, 3, 5}, {128, 0, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(MapGetXOffset(c.x, c.y), c.column);
        EXPECT_EQ(MapGetYOffset(c.x, c.y), c.row);
    }
}

// Every pixel of the map and a margin around it: the cell is the one whose
// diamond covers the pixel.
TEST_P(ClickMaskTest, EveryPixelFindsTheDiamondDrawnThere) {
    ASSERT_EQ(MapDecode(MaskedMap(kDiamonds, SourceDepth(), InDiamond).build().data()), 0)
        << MapErrorText();
    Tables();
    EXPECT_EQ(Mismatches(0, 4 * 64 + 48, 0, 6 * 32 + 40, DiamondAt), "");
}

TEST_P(ClickMaskTest, SetBlockInPixelsChangesTheDiamondsCell) {
    ASSERT_EQ(MapDecode(MaskedMap(kDiamonds, SourceDepth(), InDiamond).build().data()), 0)
        << MapErrorText();
    Tables();
    const struct {
        int x, y, column, row;
    } cases[] = {{34, 2, 0, 1}, {70, 2, 1, 0}, {100, 40, 1, 3}, {96, 80, 1, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        std::vector<short> want = Layer(0);
        want[size_t(c.row * 4 + c.column)] = short(Spare());
        MapSetBlockInPixels(c.x, c.y, Spare());
        EXPECT_EQ(Layer(0), want);
        MapSetBlock(c.column, c.row, c.row * 4 + c.column);
    }
}

// The adjustment itself, on a map whose blocks (48 x 24) are smaller than
// their pitch (64 x 32), so that every row of its rules is reached.  The
// mask is transparent but for the rectangle [12, 36) x [6, 18).
TEST_P(ClickMaskTest, AdjustmentByPlaceInThePitchCell) {
    const Geometry g{"small blocks", 4, 6, 48, 24, 64, 32, 32, 16, 1};
    const auto rect = [](int px, int py) { return px >= 12 && px < 36 && py >= 6 && py < 18; };
    ASSERT_EQ(MapDecode(MaskedMap(g, SourceDepth(), rect).build().data()), 0) << MapErrorText();
    Tables();
    const struct {
        int x, y, axis, result;
    } cases[] = {
        // Transparent: the quarter decides.
        {10, 3, 0, -1},
        {10, 3, 1, -1},
        {40, 3, 0, 0},
        {40, 3, 1, -1},
        {10, 20, 0, -1},
        {10, 20, 1, 1},
        {40, 20, 0, 0},
        {40, 20, 1, 1},
        {23, 2, 0, -1},
        {24, 2, 0, 0},
        {5, 11, 1, -1},
        {5, 12, 1, 1},
        {47, 23, 1, 1},
        // The same places in other pitch cells.
        {64 * 2 + 10, 32 * 3 + 3, 0, -1},
        {64 * 2 + 10, 32 * 3 + 3, 1, -1},
        {64 + 40, 32 * 5 + 20, 1, 1},
        // Opaque.
        {12, 6, 0, 0},
        {12, 6, 1, 0},
        {35, 17, 0, 0},
        {35, 17, 1, 0},
        {64 + 20, 32 + 10, 1, 0},
        // Right of the block.
        {48, 5, 0, 0},
        {48, 5, 1, -1},
        {63, 15, 1, -1},
        {63, 16, 1, 1},
        {50, 28, 0, 0},
        {50, 28, 1, 1},
        // Below the block.
        {20, 24, 1, 1},
        {20, 28, 0, -1},
        {31, 31, 0, -1},
        {32, 28, 0, 0},
        {40, 31, 0, 0},
        // Other axes adjust nothing.
        {10, 3, 2, 0},
        {40, 20, -1, 0},
        {48, 5, 2, 0},
        {20, 28, 5, 0},
        {20, 28, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y) + " axis " +
                     std::to_string(c.axis));
        EXPECT_EQ(MEClickmask(c.x, c.y, c.axis), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Colours, ClickMaskTest,
                         ::testing::Combine(::testing::ValuesIn(kColourCases), ::testing::Bool()),
                         [](const auto &info) {
                             return harness::NameOf(
                                        ::testing::PrintToString(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_tables" : "_no_tables");
                         });

// Without block bitmaps, or with a click mask number that names no graphic
// (0 names none), the click mask adjusts nothing, even where the pixel lies outside the
// block.
TEST_F(LookupTest, ClickMaskWithoutItsGraphicAdjustsNothing) {
    const Geometry g{"small blocks", 4, 6, 48, 24, 64, 32, 32, 16, 1};
    const auto none = [](int, int) { return false; };
    fmp::Map no_graphics = NumberedMap(g);
    no_graphics.gfx.clear();
    fmp::Map mask_missing = MaskedMap(g, 24, none);
    mask_missing.header.click_mask = 2;
    fmp::Map mask_far = MaskedMap(g, 24, none);
    mask_far.header.click_mask = 1000;
    fmp::Map mask_zero = MaskedMap(g, 24, none);
    mask_zero.header.click_mask = 0;
    const struct {
        const char *name;
        fmp::Map map;
        bool free_after_load;
    } maps[] = {
        {"map without graphics", no_graphics, false},
        {"mask number past the graphics", mask_missing, false},
        {"mask number far past the graphics", mask_far, false},
        {"mask number 0", mask_zero, false},
        {"bitmaps released", MaskedMap(g, 24, none), true},
    };
    const int points[][2] = {{10, 3}, {40, 20}, {48, 5}, {63, 16}, {20, 28}, {31, 31}};
    for (const auto &m : maps) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(MapDecode(m.map.build().data()), 0) << MapErrorText();
        if (m.free_after_load) MapFreeMem();
        for (const auto &p : points)
            for (int axis = 0; axis < 2; ++axis)
                EXPECT_EQ(MEClickmask(p[0], p[1], axis), 0)
                    << "pixel " << p[0] << "," << p[1] << " axis " << axis;
    }
}

// ---- Staggered maps without a click mask ----------------------------------

// The cell whose block the drawing puts on top at map pixel (x, y), blocks
// taken as rectangles and drawn row after row, left to right; where no
// block lies, the even row of the pitch cell.
Cell TopmostRectangle(const Geometry &g, int x, int y) {
    Cell found{(x + g.stagger_x) / g.gap_x, 2 * ((y + g.stagger_y) / g.gap_y)};
    for (int m = 0; m < g.height; ++m) {
        const int p = m % 2, r = m / 2;
        for (int c = 0; c < g.width; ++c) {
            const int left = (c - 1) * g.gap_x + (p + 1) * g.stagger_x;
            const int top = (r - 1) * g.gap_y + (p + 1) * g.stagger_y;
            if (x >= left && x < left + g.block_w && y >= top && y < top + g.block_h)
                found = {c, m};
        }
    }
    return found;
}

class StaggeredTest : public LookupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StaggeredTest, EveryPixelFindsTheTopmostBlock) {
    const Geometry geometries[] = {
        {"diamond size", 4, 5, 64, 32, 64, 32, 32, 16, 0},
        {"overlapping", 4, 5, 40, 24, 32, 20, 16, 10, 0},
        {"with holes", 4, 5, 20, 12, 32, 20, 16, 10, 0},
        {"tall blocks", 3, 7, 16, 50, 16, 10, 8, 5, 0},
        {"across only", 3, 4, 32, 32, 32, 32, 16, 0, 0},
        {"down only", 3, 5, 32, 16, 32, 16, 0, 8, 0},
        {"mask number past the graphics", 4, 5, 64, 32, 64, 32, 32, 16, 3},
    };
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
        UseRowTables(GetParam());
        const int right = g.width * g.gap_x + 2 * g.stagger_x + g.block_w;
        const int bottom = (g.height / 2 + 1) * g.gap_y + 2 * g.stagger_y + g.block_h;
        EXPECT_EQ(Mismatches(-g.gap_x - 7, right, -g.gap_y - 7, bottom,
                             [&](int x, int y) { return TopmostRectangle(g, x, y); }),
                  "");
    }
}

TEST_P(StaggeredTest, FarPixelsClampToTheMap) {
    const Geometry g{"overlapping", 4, 5, 40, 24, 32, 20, 16, 10, 0};
    ASSERT_EQ(MapDecode(NumberedMap(g).build().data()), 0) << MapErrorText();
    UseRowTables(GetParam());
    const struct {
        int x, y, column, row;
    } cases[] = {
        {-1000000, -1000000, 0, 0},
        {1000000, 1000000, 3, 4},
        {-1000000, 1000000, 0, 4},
        {1000000, -1000000, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(MapGetXOffset(c.x, c.y), c.column);
        EXPECT_EQ(MapGetYOffset(c.x, c.y), c.row);
    }
}

INSTANTIATE_TEST_SUITE_P(RowTables, StaggeredTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "tables" : "no_tables"; });

// ---- Layers and row tables ------------------------------------------------

// Layers 0, 2 and 5, each cell of layer L holding block L * 10 + cell.
fmp::Map ThreeLayers() {
    fmp::Map m;
    m.header = {.width = 3, .height = 2, .block_width = 8, .block_height = 8, .depth = 24};
    m.blocks.resize(60);
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(64, kOpaque)});
    for (int layer : {0, 2, 5})
        for (int i = 0; i < 6; ++i) m.layers[layer].push_back(layer * 10 + i);
    return m;
}

TEST_F(LookupTest, ChangeLayerRefusesLayersTheMapLacks) {
    ASSERT_EQ(MapDecode(ThreeLayers().build().data()), 0) << MapErrorText();
    ASSERT_EQ(MapChangeLayer(2), 2);
    for (int layer : {-1, 8, 1, 3, 4, 6, 7, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        EXPECT_EQ(MapChangeLayer(layer), -1);
        EXPECT_EQ(mappt, mapmappt[2]);
        EXPECT_EQ(maparraypt, nullptr);
        EXPECT_EQ(IndexOf(MapGetBlock(1, 1)), 24);
    }
}

TEST_F(LookupTest, ChangeLayerSwitchesCellsAndRowTable) {
    ASSERT_EQ(MapDecode(ThreeLayers().build().data()), 0) << MapErrorText();
    EXPECT_EQ(mappt, mapmappt[0]);
    for (bool tables : {false, true}) {
        SCOPED_TRACE(tables ? "with row tables" : "without row tables");
        if (tables) {
            ASSERT_EQ(MapGenerateYLookup(), 0);
        }
        for (int layer : {5, 0, 2, 2, 0}) {
            SCOPED_TRACE("layer " + std::to_string(layer));
            ASSERT_EQ(MapChangeLayer(layer), layer);
            EXPECT_EQ(mappt, mapmappt[layer]);
            EXPECT_EQ(maparraypt, mapmaparraypt[layer]);
            if (tables) {
                EXPECT_NE(maparraypt, nullptr);
            }
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(IndexOf(MapGetBlock(c, r)), layer * 10 + r * 3 + c);
            EXPECT_EQ(IndexOf(MapGetBlockInPixels(17, 9)), layer * 10 + 5);
            MapSetBlock(0, 1, 59);
            EXPECT_EQ(mapmappt[layer][3], 59);
            MapSetBlock(0, 1, layer * 10 + 3);
        }
    }
}

TEST_F(LookupTest, RowTablesPointAtTheRowsOfEveryLayer) {
    ASSERT_EQ(MapDecode(ThreeLayers().build().data()), 0) << MapErrorText();
    ASSERT_EQ(MapChangeLayer(5), 5);
    ASSERT_EQ(MapGenerateYLookup(), 0);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        if (!mapmappt[layer]) {
            EXPECT_EQ(mapmaparraypt[layer], nullptr);
            continue;
        }
        ASSERT_NE(mapmaparraypt[layer], nullptr);
        for (int r = 0; r < 2; ++r) EXPECT_EQ(mapmaparraypt[layer][r], mapmappt[layer] + r * 3);
    }
    EXPECT_EQ(maparraypt, mapmaparraypt[5]);
    // Building again replaces the tables and keeps the current one current.
    ASSERT_EQ(MapGenerateYLookup(), 0);
    EXPECT_EQ(maparraypt, mapmaparraypt[5]);
    EXPECT_EQ(IndexOf(MapGetBlock(2, 1)), 55);
}

// ---- Search by user value -------------------------------------------------

TEST_F(LookupTest, GetBlockIdFindsTheLowestMatchingBlock) {
    fmp::Map m;
    m.header = {.width = 1, .height = 1, .block_width = 8, .block_height = 8, .depth = 24};
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(64, kOpaque)});
    m.blocks.resize(8);
    m.blocks[0] = {.user1 = 7, .user2 = -7};
    m.blocks[1] = {.user1 = -5, .user2 = 2147483648LL, .user3 = 0xFFFF, .user5 = 255};
    m.blocks[2] = {.user1 = 77, .user4 = 0x8000, .user6 = 0x80};
    m.blocks[3] = {.user1 = 0x7FFFFFFF, .user3 = 300, .user5 = 255, .user7 = 200};
    m.blocks[4] = {.user1 = 77, .user2 = 12, .user3 = 300, .user4 = 5, .user6 = 0x80, .user7 = 1};
    m.blocks[5] = {.user1 = 77, .user2 = -7, .user5 = 9};
    m.blocks[6] = {
        .user1 = 6, .user2 = 6, .user3 = 6, .user4 = 6, .user5 = 6, .user6 = 6, .user7 = 6};
    m.blocks[7] = {
        .user1 = 1, .user2 = 1, .user3 = 1, .user4 = 1, .user5 = 1, .user6 = 1, .user7 = 1};
    m.layers[0] = {0};
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    const struct {
        int value, field, found;
    } cases[] = {
        {255, 5, 1},     {-1, 5, -1},   {511, 5, -1},    {9, 5, 5},          {0, 5, 0},
        {6, 5, 6},       {6, 1, 6},     {6, 7, 6},       {77, 1, 2},         {-7, 2, 0},
        {7, 1, 0},       {-5, 1, 1},    {INT_MIN, 2, 1}, {0x7FFFFFFF, 1, 3}, {12, 2, 4},
        {78, 1, -1},     {65535, 3, 1}, {-1, 3, -1},     {300, 3, 3},        {32768, 4, 2},
        {-32768, 4, -1}, {5, 4, 4},     {128, 6, 2},     {-128, 6, -1},      {200, 7, 3},
        {1, 7, 4},       {0, 7, 0},     {1, 6, 7},       {0, 0, -1},         {77, 0, -1},
        {0, 8, -1},      {1, 8, -1},    {0, -1, -1},     {0, INT_MAX, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " field " + std::to_string(c.field));
        EXPECT_EQ(MapGetBlockID(c.value, c.field), c.found);
    }
}

TEST_F(LookupTest, GetBlockIdWithoutAMapFindsNothing) {
    MapFreeMem();
    for (int field = 1; field <= 7; ++field) EXPECT_EQ(MapGetBlockID(0, field), -1);
}

}  // namespace
