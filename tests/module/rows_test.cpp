// Row drawing: one window row of foreground graphics stacked upward, with
// half-width blocks and a per-cell callback, on plain and staggered maps.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/params.h"
#include "harness/pictures.h"
#include "tilemap.h"

namespace {

using harness::Bitmap;
using harness::ClipOf;
using harness::Matches;
using harness::Picture;
using harness::View;

// ---- Maps ----

struct Geometry {
    int width, height;  // cells
    int bw, bh;         // block size
    int gapx, gapy;
    int stx = 0, sty = 0;
    bool staggered() const { return stx != 0 || sty != 0; }
};

struct Scene {
    Geometry geo;
    int graphics;  // 0: a map without graphics
    std::vector<fmp::Block> blocks;
    std::vector<std::int64_t> sequence;  // the one animation's entries; cells -1 show it
    std::vector<int> cells;              // row after row
};

const fmp::Rgb kMask{255, 0, 255};

// Pixel (x, y) of graphic g: its colour tells graphic, column and row apart;
// a diagonal pattern of pixels is the map's transparent colour.
fmp::Rgb GfxPixel(int g, int x, int y) {
    if ((x + 2 * y + g) % 5 == 0) return kMask;
    return {std::uint8_t(20 + 25 * g), std::uint8_t(8 * x + 3), std::uint8_t(10 * y + 5)};
}

fmp::Map BuildMap(const Scene &s) {
    const Geometry &g = s.geo;
    fmp::Map m;
    m.header = {.width = g.width,
                .height = g.height,
                .block_width = g.bw,
                .block_height = g.bh,
                .depth = 24,
                .gap_x = g.gapx,
                .gap_y = g.gapy,
                .stagger_x = g.stx,
                .stagger_y = g.sty};
    m.blocks = s.blocks;
    m.sequence = s.sequence;
    if (!s.sequence.empty())
        m.anims = {{.type = ANIM_LOOP_FWD, .start = 0, .end = std::int64_t(s.sequence.size())}};
    std::vector<std::vector<fmp::Rgb>> pictures(s.graphics);
    for (int n = 0; n < s.graphics; ++n)
        for (int y = 0; y < g.bh; ++y)
            for (int x = 0; x < g.bw; ++x) pictures[n].push_back(GfxPixel(n, x, y));
    if (s.graphics) m.gfx = fmp::graphics(24, pictures);
    m.layers[0] = s.cells;
    return m;
}

// Every kind of record: none, single, stacked (with a record of graphic 0
// above), half widths, half-width records stacked on whole ones and the
// last record asking to stack the one after it.
const std::vector<fmp::Block> kBlocks = {
    {},                                                                       // 0: nothing to draw
    {.bg = 1, .fg = 2},                                                       // 1
    {.bg = 3, .fg = 4, .fg2 = 5, .flags = fmp::kStackNext},                   // 2
    {.bg = 0, .flags = fmp::kRightHalf},                                      // 3
    {.fg = 7, .flags = fmp::kLeftHalf},                                       // 4
    {.fg = 2, .fg2 = 3, .flags = fmp::kRightHalf | fmp::kStackNext},          // 5
    {.bg = 4, .fg = 1, .fg3 = 5, .flags = fmp::kLeftHalf | fmp::kRightHalf},  // 6
    {.bg = 5, .fg3 = 6, .flags = fmp::kStackNext},                            // 7: last record
};

std::vector<int> CyclingCells(const Geometry &g) {
    static const int kCycle[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    std::vector<int> cells;
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c) cells.push_back(kCycle[(c * 5 + r * 3 + 1) % 9]);
    return cells;
}

// A plain map whose gaps differ from its block size.
const Scene &PlainScene() {
    static const Scene s = [] {
        const Geometry g{.width = 8, .height = 6, .bw = 8, .bh = 6, .gapx = 10, .gapy = 7};
        return Scene{g, 8, kBlocks, {1, 5}, CyclingCells(g)};
    }();
    return s;
}

// A staggered map: gaps 64 x 32 and staggers 32 x 16, scaled down by 4.
const Scene &StaggeredScene() {
    static const Scene s = [] {
        const Geometry g{
            .width = 6, .height = 8, .bw = 16, .bh = 8, .gapx = 16, .gapy = 8, .stx = 8, .sty = 4};
        return Scene{g, 8, kBlocks, {1, 5}, CyclingCells(g)};
    }();
    return s;
}

// ---- Expected pictures ----

// Source columns from .. from + width - 1 of graphic g, masked, at (x, y),
// inside the window.
void Paint(Picture &p, const View &v, int bh, int g, int from, int width, int x, int y) {
    for (int sy = 0; sy < bh; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            const fmp::Rgb c = GfxPixel(g, from + sx, sy);
            const int px = x + sx, py = y + sy;
            if (c == kMask || px < std::max(v.x, 0) || px >= std::min(v.x + v.w, p.w) ||
                py < std::max(v.y, 0) || py >= std::min(v.y + v.h, p.h))
                continue;
            p.at(px, py) = makecol(c.r, c.g, c.b);
        }
}

// The stack of block `block` with its first slot at (x, y): the block's fg,
// fg2, fg3, then while a record has stack_next and is not the last, the next
// record's bg, fg, fg2, fg3; slot k one block height above slot k - 1.
void PaintStack(Picture &p, const Scene &s, const View &v, size_t block, int x, int y) {
    const Geometry &g = s.geo;
    int slot = 0;
    auto draw = [&](const fmp::Block &b, std::int64_t gfx, bool present) {
        if (present && s.graphics > 0) {
            const bool half = bool(b.flags & fmp::kLeftHalf) != bool(b.flags & fmp::kRightHalf);
            const int width = half ? g.bw / 2 : g.bw;
            const int from = half && (b.flags & fmp::kRightHalf) ? width : 0;
            Paint(p, v, g.bh, int(gfx), from, width, x, y - slot * g.bh);
        }
        ++slot;
    };
    const fmp::Block *b = &s.blocks[block];
    draw(*b, b->fg, b->fg != 0);
    draw(*b, b->fg2, b->fg2 != 0);
    draw(*b, b->fg3, b->fg3 != 0);
    while ((b->flags & fmp::kStackNext) && block + 1 < s.blocks.size()) {
        b = &s.blocks[++block];
        draw(*b, b->bg, true);
        draw(*b, b->fg, b->fg != 0);
        draw(*b, b->fg2, b->fg2 != 0);
        draw(*b, b->fg3, b->fg3 != 0);
    }
}

struct Call {
    int column, row, x, y;
    bool operator==(const Call &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Call &c) {
    return os << "{" << c.column << "," << c.row << " at " << c.x << "," << c.y << "}";
}

std::vector<Call> calls;
void Record(int column, int row, int x, int y) {
    calls.push_back({column, row, x, y});
}

struct Expectation {
    Picture picture;
    std::vector<Call> calls;
};

// What drawing window row `row` of `view` gives: the map row it stands for,
// and for each existing cell from the window's first column on whose left
// edge lies left of the window's right edge, a callback and its stack.
// Plain cell (c, m) has its top-left at (c * gapx, m * gapy) in map pixels;
// staggered cell (c, 2r + p) at ((c - 1) * gapx + (p + 1) * staggerx,
// (r - 1) * gapy + (p + 1) * staggery).
Expectation Expected(BITMAP *dest, const Scene &s, View v, int row, int anim_cur) {
    Expectation e{harness::PictureOf(dest), {}};
    const Geometry &g = s.geo;
    if (v.scrolly / g.gapy + row >= g.height) return e;
    const int sx = v.scrollx - g.stx, sy = v.scrolly - g.sty;
    const int m = g.staggered() ? 2 * (sy / g.gapy) + row : sy / g.gapy + row;
    if (g.staggered() && m >= g.height - 1) return e;
    if (m < 0) return e;
    for (int c = std::max(0, sx / g.gapx); c < g.width; ++c) {
        int x = c * g.gapx, y = m * g.gapy;
        if (g.staggered()) {
            const int r = m / 2, p = m % 2;
            x = (c - 1) * g.gapx + (p + 1) * g.stx;
            y = (r - 1) * g.gapy + (p + 1) * g.sty;
        }
        x += v.x - v.scrollx;
        y += v.y - v.scrolly;
        if (x >= v.x + v.w) break;
        e.calls.push_back({c, m, x, y});
        const int cell = s.cells[size_t(m) * g.width + c];
        PaintStack(e.picture, s, v, size_t(cell >= 0 ? cell : s.sequence[anim_cur]), x, y);
    }
    return e;
}

// A destination filled with light grey (at `depth` bits when not 0).
Bitmap MakeDest(int w, int h, int depth = 0) {
    return harness::FilledBitmap(depth, w, h, 250, 250, 250);
}

void Draw(BITMAP *dest, View v, int row, bool callback = true) {
    MapDrawRow(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h, row, callback ? Record : nullptr);
}

class RowsTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override { MapFreeMem(); }
    void Load(const Scene &s) {
        ASSERT_EQ(MapDecode(BuildMap(s).build().data()), 0) << MapErrorText();
    }
    harness::FakeScreen screen_{32};
};

// ---- Whole rows against the expected picture ----

struct RowCase {
    const char *name;
    const Scene &(*scene)();
    View view;
    int row;
    int anim_cur = 0;
    bool callback = true;
};
void PrintTo(const RowCase &c, std::ostream *os) {
    *os << c.name;
}

class RowTest : public RowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTest, DrawsStacksAndCallsBackPerCell) {
    const RowCase p = GetParam();
    const Scene &s = p.scene();
    Load(s);
    (mapanimstrendpt - 1)->cur = p.anim_cur;
    Bitmap dest = MakeDest(72, 48);
    set_clip_rect(dest.get(), 1, 2, 60, 40);
    const harness::Clip before = ClipOf(dest.get());
    const Expectation want = Expected(dest.get(), s, p.view, p.row, p.anim_cur);
    Draw(dest.get(), p.view, p.row, p.callback);
    EXPECT_TRUE(Matches(dest.get(), want.picture));
    if (p.callback) {
        EXPECT_EQ(calls, want.calls);
    }
    EXPECT_EQ(ClipOf(dest.get()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Plain, RowTest,
    ::testing::Values(RowCase{"TopRow", PlainScene, {0, 0, 0, 0, 72, 48}, 0},
                      RowCase{"RowThree", PlainScene, {0, 0, 0, 0, 72, 48}, 3},
                      RowCase{"RowThreeAnimatedOtherEntry", PlainScene, {0, 0, 0, 0, 72, 48}, 3, 1},
                      RowCase{
                          "RowThreeWithoutCallback", PlainScene, {0, 0, 0, 0, 72, 48}, 3, 0, false},
                      RowCase{"LastRow", PlainScene, {13, 0, 4, 3, 60, 40}, 5},
                      RowCase{"Phases", PlainScene, {17, 9, 2, 2, 50, 40}, 2},
                      RowCase{"NegativeScroll", PlainScene, {-23, -12, 0, 0, 72, 48}, 4},
                      RowCase{"WindowPastRightOfLayer", PlainScene, {45, 0, 0, 0, 72, 48}, 4},
                      RowCase{"WindowPartlyOutsideDest", PlainScene, {5, 3, -6, -4, 60, 40}, 2},
                      RowCase{"RowAboveLayer", PlainScene, {0, -30, 0, 0, 72, 48}, 1},
                      RowCase{"RowPastLayer", PlainScene, {0, 0, 0, 0, 72, 48}, 6}),
    harness::ParamName());

INSTANTIATE_TEST_SUITE_P(
    Staggered, RowTest,
    ::testing::Values(RowCase{"Row0", StaggeredScene, {0, 0, 0, 0, 72, 48}, 0},
                      RowCase{"Row1", StaggeredScene, {0, 0, 0, 0, 72, 48}, 1},
                      RowCase{"Row2", StaggeredScene, {0, 0, 0, 0, 72, 48}, 2},
                      RowCase{"Row5", StaggeredScene, {0, 0, 0, 0, 72, 48}, 5},
                      RowCase{"Row5AnimatedOtherEntry", StaggeredScene, {0, 0, 0, 0, 72, 48}, 5, 1},
                      RowCase{"Row6", StaggeredScene, {0, 0, 0, 0, 72, 48}, 6},
                      RowCase{"LastMapRowNotDrawn", StaggeredScene, {0, 0, 0, 0, 72, 48}, 7},
                      RowCase{"PhasesOddRow", StaggeredScene, {21, 11, 5, 7, 50, 30}, 3},
                      RowCase{"PhasesEvenRow", StaggeredScene, {21, 11, 5, 7, 50, 30}, 2},
                      RowCase{"NegativeScroll", StaggeredScene, {-13, -9, 0, 0, 72, 48}, 3},
                      RowCase{"WindowPastRightOfLayer", StaggeredScene, {40, 0, 0, 0, 72, 48}, 4}),
    harness::ParamName());

class RowDepthTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override { MapFreeMem(); }
};

TEST_P(RowDepthTest, DrawsStacksAtScreenDepth) {
    harness::FakeScreen screen(GetParam(), harness::Layout::kRedLow);
    for (const auto scene : {PlainScene, StaggeredScene}) {
        const Scene &s = scene();
        SCOPED_TRACE(s.geo.staggered() ? "staggered" : "plain");
        ASSERT_EQ(MapDecode(BuildMap(s).build().data()), 0) << MapErrorText();
        Bitmap dest = MakeDest(72, 48);
        const View v{3, 2, 1, 1, 68, 45};
        const Expectation want = Expected(dest.get(), s, v, 3, 0);
        Draw(dest.get(), v, 3);
        EXPECT_TRUE(Matches(dest.get(), want.picture));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, RowDepthTest, ::testing::Values(16, 8),
                         [](const auto &info) { return std::to_string(info.param) + "bit"; });

// ---- Positions and callbacks ----

struct CallCase {
    const char *name;
    const Scene &(*scene)();
    View view;
    int row;
    Call first;
    size_t count;
};
void PrintTo(const CallCase &c, std::ostream *os) {
    *os << c.name;
}

class CallbackTest : public RowsTest, public ::testing::WithParamInterface<CallCase> {};

// The first cell of a row and how many cells are called, left to right, one
// column and one horizontal gap apart, all on the same map row and base.
TEST_P(CallbackTest, CallsEachExistingCellLeftToRight) {
    const CallCase p = GetParam();
    const Scene &s = p.scene();
    Load(s);
    Bitmap dest = MakeDest(72, 48);
    set_clip_rect(dest.get(), 1, 2, 60, 40);
    const harness::Clip before = ClipOf(dest.get());
    Draw(dest.get(), p.view, p.row);
    EXPECT_EQ(ClipOf(dest.get()), before);
    ASSERT_EQ(calls.size(), p.count);
    if (calls.empty()) return;
    EXPECT_EQ(calls[0], p.first);
    for (size_t i = 1; i < calls.size(); ++i) {
        const Call want{p.first.column + int(i), p.first.row, p.first.x + int(i) * s.geo.gapx,
                        p.first.y};
        EXPECT_EQ(calls[i], want) << "call " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackTest,
    ::testing::Values(
        // Plain map, gaps 10 x 7, 8 x 6 cells.
        CallCase{"PlainRowThreeAtThreeGaps", PlainScene, {0, 0, 0, 5, 72, 40}, 3, {0, 3, 0, 26}, 8},
        CallCase{"PlainLastRow", PlainScene, {0, 0, 0, 0, 72, 48}, 5, {0, 5, 0, 35}, 8},
        CallCase{"PlainScrolled", PlainScene, {25, 15, 4, 0, 40, 48}, 1, {2, 3, 4 - 5, 21 - 15}, 5},
        CallCase{"PlainLayerStartsInsideWindow",
                 PlainScene,
                 {-25, 0, 0, 0, 72, 48},
                 2,
                 {0, 2, 25, 14},
                 5},
        CallCase{
            "PlainLayerEndsInsideWindow", PlainScene, {45, 0, 0, 0, 72, 48}, 2, {4, 2, -5, 14}, 4},
        CallCase{"PlainRowPastLayer", PlainScene, {0, 0, 0, 0, 72, 48}, 6, {}, 0},
        CallCase{"PlainScrolledRowPastLayer", PlainScene, {0, 14, 0, 0, 72, 48}, 4, {}, 0},
        CallCase{"PlainRowAboveLayer", PlainScene, {0, -21, 0, 0, 72, 48}, 2, {}, 0},
        // Staggered map, gaps 16 x 8, staggers 8 x 4, 6 x 8 cells.
        CallCase{"StaggeredRow0", StaggeredScene, {0, 0, 0, 0, 72, 48}, 0, {0, 0, -8, -4}, 5},
        CallCase{"StaggeredRow1", StaggeredScene, {0, 0, 0, 0, 72, 48}, 1, {0, 1, 0, 0}, 5},
        CallCase{"StaggeredRow2", StaggeredScene, {0, 0, 0, 0, 72, 48}, 2, {0, 2, -8, 4}, 5},
        CallCase{"StaggeredRow6", StaggeredScene, {0, 0, 0, 0, 72, 48}, 6, {0, 6, -8, 20}, 5},
        CallCase{"StaggeredLastRowNotDrawn", StaggeredScene, {0, 0, 0, 0, 72, 48}, 7, {}, 0},
        CallCase{
            "StaggeredScrolledRow4", StaggeredScene, {0, 17, 0, 0, 72, 48}, 4, {0, 6, -8, 3}, 5},
        CallCase{"StaggeredScrolledRow5NotDrawn", StaggeredScene, {0, 17, 0, 0, 72, 48}, 5, {}, 0}),
    harness::ParamName());

// ---- Stacks ----

// Blocks 8 x 6; the cells of interest lie in the bottom row, so that their
// stacks reach up into the window.
const Scene &StackScene() {
    static const Scene s = [] {
        const Geometry g{.width = 4, .height = 5, .bw = 8, .bh = 6, .gapx = 8, .gapy = 6};
        std::vector<fmp::Block> blocks = {
            {.bg = 1, .fg = 2, .fg2 = 3, .fg3 = 0, .flags = fmp::kStackNext},  // 0
            {.bg = 4, .flags = fmp::kRightHalf},                               // 1
            {.bg = 5},                                                         // 2: bg only
            {},                                                                // 3: nothing
            {.fg = 6, .flags = fmp::kStackNext},                               // 4: last record
        };
        std::vector<int> cells(size_t(g.width) * g.height, 3);
        cells[4 * 4 + 0] = 0;
        cells[4 * 4 + 1] = -1;
        cells[4 * 4 + 2] = 2;
        cells[4 * 4 + 3] = 4;
        return Scene{g, 7, blocks, {3, 0}, cells};
    }();
    return s;
}

struct StackCase {
    const char *name;
    int anim_cur;
    // Graphic painted per slot, bottom up: {graphic, source x, width} or graphic -1 for none.
    struct Slot {
        int graphic, from, width;
    };
    std::vector<Slot> column0, column1, column3;
};
void PrintTo(const StackCase &c, std::ostream *os) {
    *os << c.name;
}

class StackTest : public RowsTest, public ::testing::WithParamInterface<StackCase> {};

// fg at the base, fg2 one block height up, an empty fg3 slot, then the next
// record's bg (drawn by that record's own right_half flag); the cell's own
// bg never drawn; an animated cell stacking from its current block onward
// through the block array; the last record stopping the run.
TEST_P(StackTest, StacksSlotsOneBlockHeightApart) {
    const StackCase p = GetParam();
    const Scene &s = StackScene();
    Load(s);
    (mapanimstrendpt - 1)->cur = p.anim_cur;
    Bitmap dest = MakeDest(40, 36);
    const View v{0, 0, 0, 0, 40, 36};
    Picture want = harness::PictureOf(dest.get());
    const int base = 4 * 6;
    auto paint = [&](const std::vector<StackCase::Slot> &slots, int x) {
        for (size_t k = 0; k < slots.size(); ++k)
            if (slots[k].graphic >= 0)
                Paint(want, v, 6, slots[k].graphic, slots[k].from, slots[k].width, x,
                      base - int(k) * 6);
    };
    paint(p.column0, 0);
    paint(p.column1, 8);
    paint(p.column3, 24);
    Draw(dest.get(), v, 4);
    EXPECT_TRUE(Matches(dest.get(), want));
    EXPECT_EQ(calls.size(), 4u);
}

const std::vector<StackCase::Slot> kStackOfBlock0 = {{2, 0, 8}, {3, 0, 8}, {-1, 0, 0}, {4, 4, 4}};

INSTANTIATE_TEST_SUITE_P(
    Cases, StackTest,
    ::testing::Values(
        StackCase{"AnimationShowsEmptyBlock", 0, kStackOfBlock0, {}, {{6, 0, 8}}},
        StackCase{"AnimationShowsStackedBlock", 1, kStackOfBlock0, kStackOfBlock0, {{6, 0, 8}}}),
    harness::ParamName());

struct HalfCase {
    const char *name;
    int bw, flags;
    int from, width;  // the source columns copied to the cell's x
};
void PrintTo(const HalfCase &c, std::ostream *os) {
    *os << c.name;
}

class HalfWidthTest : public RowsTest, public ::testing::WithParamInterface<HalfCase> {};

TEST_P(HalfWidthTest, CopiesHalfToCellX) {
    const HalfCase p = GetParam();
    const Geometry g{.width = 1, .height = 1, .bw = p.bw, .bh = 4, .gapx = p.bw, .gapy = 4};
    const Scene s{g, 2, {{.bg = 0, .fg = 1, .flags = p.flags}}, {}, {0}};
    Load(s);
    Bitmap dest = MakeDest(16, 10);
    const View v{0, 0, 2, 2, 12, 8};
    Picture want = harness::PictureOf(dest.get());
    Paint(want, v, 4, 1, p.from, p.width, 2, 2);
    Draw(dest.get(), v, 0);
    EXPECT_TRUE(Matches(dest.get(), want));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HalfWidthTest,
    ::testing::Values(HalfCase{"Whole", 8, 0, 0, 8}, HalfCase{"LeftHalf", 8, fmp::kLeftHalf, 0, 4},
                      HalfCase{"RightHalf", 8, fmp::kRightHalf, 4, 4},
                      HalfCase{"BothHalves", 8, fmp::kLeftHalf | fmp::kRightHalf, 0, 8},
                      HalfCase{"OddLeftHalf", 5, fmp::kLeftHalf, 0, 2},
                      HalfCase{"OddRightHalf", 5, fmp::kRightHalf, 2, 2},
                      HalfCase{"OddBothHalves", 5, fmp::kLeftHalf | fmp::kRightHalf, 0, 5},
                      HalfCase{"OtherFlagsIgnored", 5,
                               fmp::kRightHalf | fmp::kSeeThrough | fmp::kSolid, 2, 2}),
    harness::ParamName());

// A map without graphics: every graphic is null, stacks included, and the
// cells are still called back.
TEST_F(RowsTest, PassesOverNullGraphics) {
    const Geometry g{.width = 3, .height = 2, .bw = 8, .bh = 6, .gapx = 8, .gapy = 6};
    const Scene s{
        g, 0, {{.flags = fmp::kStackNext}, {.flags = fmp::kStackNext}, {}}, {}, {0, 1, 2, 1, 0, 2}};
    Load(s);
    ASSERT_EQ(mapblockstrpt[0].bg.bitmap, nullptr);
    Bitmap dest = MakeDest(30, 20);
    const Picture want = harness::PictureOf(dest.get());
    Draw(dest.get(), {0, 0, 0, 0, 30, 20}, 1);
    EXPECT_TRUE(Matches(dest.get(), want));
    EXPECT_EQ(calls, (std::vector<Call>{{0, 1, 0, 6}, {1, 1, 8, 6}, {2, 1, 16, 6}}));
}

// ---- Calls that draw nothing ----

constexpr int kFar = 1 << 29;

struct NothingCase {
    const char *name;
    View view;
    int row = 0;
    int dest_depth = 0;  // 0: the map's depth
};
void PrintTo(const NothingCase &c, std::ostream *os) {
    *os << c.name;
}

class NothingDrawnTest : public RowsTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingDrawnTest, LeavesDestinationAndClip) {
    const NothingCase p = GetParam();
    Load(PlainScene());
    Bitmap dest = MakeDest(72, 48, p.dest_depth);
    set_clip_rect(dest.get(), 3, 2, 50, 40);
    const harness::Clip before = ClipOf(dest.get());
    const Picture want = harness::PictureOf(dest.get());
    Draw(dest.get(), p.view, p.row);
    EXPECT_TRUE(Matches(dest.get(), want));
    EXPECT_EQ(ClipOf(dest.get()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingDrawnTest,
    ::testing::Values(NothingCase{"DestinationOfOtherDepth", {0, 0, 0, 0, 72, 48}, 3, 16},
                      NothingCase{"ZeroWidth", {0, 0, 0, 0, 0, 48}, 3},
                      NothingCase{"ZeroHeight", {0, 0, 0, 0, 72, 0}, 3},
                      NothingCase{"NegativeHeight", {0, 0, 0, 40, 72, -40}, 3},
                      NothingCase{"RightOfDestination", {0, 0, 72, 0, 20, 48}, 3},
                      NothingCase{"BelowDestination", {0, 0, 0, 48, 72, 20}, 3},
                      NothingCase{"LeftOfDestination", {0, 0, -40, 0, 40, 48}, 3},
                      NothingCase{"AboveDestination", {0, 0, 0, -30, 72, 30}, 3},
                      NothingCase{"WindowWiderThanReach", {0, 0, 0, 0, kFar + 1, 48}, 3},
                      NothingCase{"WindowTallerThanReach", {0, 0, 0, 0, 72, INT_MAX}, 3},
                      NothingCase{
                          "WindowFarLeft", {-kFar - 16, 0, -kFar - 16, 0, kFar + 64, 48}, 3},
                      NothingCase{"WindowFarUp", {0, -kFar - 16, 0, -kFar - 16, 72, kFar + 48}, 3},
                      NothingCase{"ScrollFarRight", {INT_MAX, 0, 0, 0, 72, 48}, 3},
                      NothingCase{"ScrollFarLeft", {INT_MIN, 0, 0, 0, 72, 48}, 3}),
    harness::ParamName());

class ClipTest : public RowsTest, public ::testing::WithParamInterface<harness::CallerClip> {};

// Whatever the caller's clip, the window is the clip while drawing, and the
// caller's rectangle and on/off state come back exactly.
TEST_P(ClipTest, RestoresCallersClip) {
    const Scene &s = PlainScene();
    Load(s);
    Bitmap dest = MakeDest(72, 48);
    harness::SetClip(dest.get(), GetParam());
    const harness::Clip before = ClipOf(dest.get());
    const View v{17, 9, 2, 2, 50, 40};
    const Expectation want = Expected(dest.get(), s, v, 3, 0);
    Draw(dest.get(), v, 3);
    EXPECT_EQ(ClipOf(dest.get()), before);
    EXPECT_TRUE(Matches(dest.get(), want.picture));
}

INSTANTIATE_TEST_SUITE_P(CallerClips, ClipTest, ::testing::ValuesIn(harness::CallerClips(72, 48)),
                         harness::ParamName());

// ---- How many rows there are ----

// MapRowsInWindow counts the rows MapDrawRow draws: the last of them shows
// cells, every row after it none, at scrolls from the map's top to below it.
TEST_F(RowsTest, RowsInWindowEndWithTheLastRowDrawn) {
    for (const Scene *s : {&PlainScene(), &StaggeredScene()}) {
        Load(*s);
        const int bottom = s->geo.height * s->geo.gapy;
        for (int scrolly : {0, 1, s->geo.gapy / 2, s->geo.gapy, 3 * s->geo.gapy + 2, bottom - 1,
                            bottom, bottom + 40}) {
            SCOPED_TRACE(testing::Message() << (s->geo.staggered() ? "staggered" : "plain")
                                            << " map, scroll y " << scrolly);
            const int rows = MapRowsInWindow(scrolly);
            Bitmap dest = MakeDest(400, 48);
            const View v{0, scrolly, 0, 0, 400, 48};
            for (int row = 0; row < rows + 3; ++row) {
                calls.clear();
                Draw(dest.get(), v, row);
                if (row == rows - 1) {
                    EXPECT_FALSE(calls.empty()) << "row " << row;
                } else if (row >= rows) {
                    EXPECT_TRUE(calls.empty()) << "row " << row;
                }
            }
            if (scrolly == 0) {
                EXPECT_GT(rows, 0);
            }
            if (scrolly >= bottom) {
                EXPECT_EQ(rows, 0);
            }
        }
        MapFreeMem();
    }
    EXPECT_EQ(MapRowsInWindow(0), 0);  // no map
}

}  // namespace
