// Where the reader puts cells: their rectangles on plain, gapped and
// staggered maps, the cell under a pixel (with a staggered map's click
// mask), a window's cells in drawing order, and the graphics as one atlas
// picture.  The reader alone, no Allegro.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fmp.h"
#include "fmpwriter.h"
#include "geometry.h"

// fmp_rect is the reader's, in the global namespace, where its comparison
// must be for the checks to find it.
static bool operator==(const fmp_rect &a, const fmp_rect &b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
static void PrintTo(const fmp_rect &r, std::ostream *os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

struct Closer {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using Handle = std::unique_ptr<fmp_map, Closer>;

Handle Open(const fmp::Map &m) {
    const fmp::Bytes bytes = m.build();
    fmp_error error;
    Handle map(fmp_open_memory(bytes.data(), bytes.size(), &error));
    EXPECT_NE(map, nullptr) << error.text;
    return map;
}

struct Shape {
    const char *name;
    int width, height, block_w, block_h, gap_x, gap_y, stagger_x, stagger_y;
};

const Shape kPlain{"plain", 3, 2, 16, 8, 16, 8, 0, 0};
const Shape kGapped{"gapped", 3, 2, 16, 8, 20, 10, 0, 0};
const Shape kOverlapping{"overlapping", 3, 2, 16, 8, 12, 6, 0, 0};
// Diamonds of 64 x 32 whose corners touch: the usual isometric layout.
const Shape kDiamonds{"diamonds", 4, 6, 64, 32, 64, 32, 32, 16};

const fmp::Rgb kOpaque{10, 200, 30};
const fmp::Rgb kMagenta{255, 0, 255};

// A map of `shape` whose every cell shows block 0, with one opaque graphic
// and then `more` graphics.
fmp::Map ShapedMap(const Shape &s, std::vector<std::vector<fmp::Rgb>> more = {}) {
    fmp::Map m;
    m.header = {.width = s.width,
                .height = s.height,
                .block_width = s.block_w,
                .block_height = s.block_h,
                .depth = 24,
                .gap_x = s.gap_x,
                .gap_y = s.gap_y,
                .stagger_x = s.stagger_x,
                .stagger_y = s.stagger_y};
    m.blocks.resize(1);
    m.layers[0].assign(size_t(s.width * s.height), 0);
    more.insert(more.begin(), std::vector<fmp::Rgb>(size_t(s.block_w * s.block_h), kOpaque));
    m.gfx = fmp::graphics(24, more);
    return m;
}

// ---- Cell rectangles and the map's -----------------------------------------

TEST(CellRect, PlacesCellsByPitchAndStagger) {
    const struct {
        Shape shape;
        int column, row;
        fmp_rect want;
    } cases[] = {
        {kPlain, 0, 0, {0, 0, 16, 8}},
        {kPlain, 2, 1, {32, 8, 16, 8}},
        {kGapped, 2, 1, {40, 10, 16, 8}},
        {kOverlapping, 1, 1, {12, 6, 16, 8}},
        // One pitch up and left; odd rows shifted once more by the stagger.
        {kDiamonds, 0, 0, {-32, -16, 64, 32}},
        {kDiamonds, 0, 1, {0, 0, 64, 32}},
        {kDiamonds, 1, 2, {32, 16, 64, 32}},
        {kDiamonds, 2, 3, {128, 32, 64, 32}},
        {kDiamonds, 3, 5, {192, 64, 64, 32}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shape.name) + " cell " + std::to_string(c.column) + "," +
                     std::to_string(c.row));
        const Handle map = Open(ShapedMap(c.shape));
        fmp_rect got{};
        ASSERT_EQ(fmp_get_cell_rect(map.get(), c.column, c.row, &got), 0);
        EXPECT_EQ(got, c.want);
    }
}

TEST(CellRect, RefusesCellsOutsideTheMap) {
    const Handle map = Open(ShapedMap(kDiamonds));
    for (const auto &[column, row] :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {4, 0}, {0, 6}, {1 << 30, 1}}) {
        fmp_rect got{7, 7, 7, 7};
        EXPECT_EQ(fmp_get_cell_rect(map.get(), column, row, &got), -1) << column << "," << row;
        EXPECT_EQ(got, (fmp_rect{7, 7, 7, 7}));
    }
}

TEST(MapRect, CoversThePitchGridOrTheStaggeredBlocks) {
    const struct {
        Shape shape;
        fmp_rect want;
    } cases[] = {
        {kPlain, {0, 0, 48, 16}},
        {kGapped, {0, 0, 60, 20}},
        // Rows 0 to 5: even rows from (-32, -16), odd from (0, 0); the last
        // odd row (5) ends lowest, at 64 + 32.
        {kDiamonds, {-32, -16, 288, 112}},
        {{"one row", 4, 1, 64, 32, 64, 32, 32, 16}, {-32, -16, 256, 32}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape.name);
        const Handle map = Open(ShapedMap(c.shape));
        fmp_rect got{};
        ASSERT_EQ(fmp_get_map_rect(map.get(), &got), 0);
        EXPECT_EQ(got, c.want);
    }
}

// ---- The cell under a pixel --------------------------------------------------

struct Found {
    int result, column, row;
    bool operator==(const Found &) const = default;
};
void PrintTo(const Found &f, std::ostream *os) {
    *os << "result " << f.result << " cell " << f.column << "," << f.row;
}

Found CellAt(const fmp_map *map, int x, int y) {
    Found f{0, -9, -9};
    f.result = fmp_get_cell_at_pixel(map, x, y, &f.column, &f.row);
    return f;
}

TEST(CellAtPixel, PlainAndGappedMapsDivideByThePitch) {
    const struct {
        Shape shape;
        int x, y;
        Found want;
    } cases[] = {
        {kPlain, 0, 0, {0, 0, 0}},
        {kPlain, 15, 7, {0, 0, 0}},
        {kPlain, 16, 8, {0, 1, 1}},
        {kPlain, 47, 15, {0, 2, 1}},
        {kPlain, 48, 0, {-1, -9, -9}},
        {kPlain, 0, 16, {-1, -9, -9}},
        {kPlain, -1, 0, {-1, -9, -9}},
        {kGapped, 39, 9, {0, 1, 0}},
        {kGapped, 40, 10, {0, 2, 1}},
        {kGapped, 47, 15, {0, 2, 1}},
        // The pixels that find a cell are width x height blocks, whatever
        // the pitch: here 48 x 16.
        {kGapped, 48, 0, {-1, -9, -9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shape.name) + " pixel " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        const Handle map = Open(ShapedMap(c.shape));
        EXPECT_EQ(CellAt(map.get(), c.x, c.y), c.want);
    }
}

// The diamond of a 64 x 32 block with its corners at the middles of the
// edges: pixel (px, py) is inside when its centre is, so that neighbouring
// diamonds share no pixel and leave none out.
bool InDiamond(int px, int py) {
    return std::abs(2 * px + 1 - 64) + 2 * std::abs(2 * py + 1 - 32) < 64;
}

// The cell whose diamond covers map pixel (x, y), worked out from the
// layout directly: cell (c, m) of row m = 2r + p has its block at
// ((c - 1) * 64 + (p + 1) * 32, (r - 1) * 32 + (p + 1) * 16).
std::pair<int, int> DiamondAt(int x, int y) {
    for (int m = -4; m < 16; ++m) {
        const int p = m & 1, r = (m - p) / 2;
        for (int c = -2; c < 8; ++c) {
            const int left = (c - 1) * 64 + (p + 1) * 32, top = (r - 1) * 32 + (p + 1) * 16;
            if (x >= left && x < left + 64 && y >= top && y < top + 32 &&
                InDiamond(x - left, y - top))
                return {c, m};
        }
    }
    return {-100, -100};
}

int Clamp(int v, int count) {
    return v < 0 ? 0 : v >= count ? count - 1 : v;
}

// The diamonds map with graphic 1 as its click mask, opaque inside the
// diamond, clear outside: as 24-bit graphics (clear: 255, 0, 255) or as
// 8-bit ones (clear: index 0).
fmp::Map DiamondMaskMap(int depth) {
    fmp::Map m = ShapedMap(kDiamonds);
    m.header.click_mask = 1;
    m.header.depth = depth;
    std::vector<std::vector<fmp::Rgb>> rgb(2);
    std::vector<std::vector<std::uint8_t>> indices(2);
    for (int py = 0; py < 32; ++py)
        for (int px = 0; px < 64; ++px) {
            rgb[0].push_back(kOpaque);
            rgb[1].push_back(InDiamond(px, py) ? kOpaque : kMagenta);
            indices[0].push_back(1);
            indices[1].push_back(InDiamond(px, py) ? 1 : 0);
        }
    if (depth == 8) {
        m.palette.assign(256, fmp::Rgb{40, 40, 40});
        m.gfx = fmp::graphics8(indices);
    } else {
        m.gfx = fmp::graphics(depth, rgb);
    }
    return m;
}

class ClickMask : public ::testing::TestWithParam<int> {};

TEST_P(ClickMask, EveryPixelFindsTheDiamondDrawnThere) {
    const Handle map = Open(DiamondMaskMap(GetParam()));
    int wrong = 0;
    for (int y = 0; y < 6 * 32; ++y)
        for (int x = 0; x < 4 * 64; ++x) {
            const auto [c, m] = DiamondAt(x, y);
            const Found want{0, Clamp(c, 4), Clamp(m, 6)};
            const Found got = CellAt(map.get(), x, y);
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel " << x << "," << y << ": want "
                              << ::testing::PrintToString(want) << ", got "
                              << ::testing::PrintToString(got);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_P(ClickMask, PixelsOutsideTheBlocksFindNothing) {
    const Handle map = Open(DiamondMaskMap(GetParam()));
    for (const auto &[x, y] :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {256, 0}, {0, 192}, {-1000, 5}}) {
        EXPECT_EQ(CellAt(map.get(), x, y), (Found{-1, -9, -9})) << x << "," << y;
    }
    // The corners that do find one.
    EXPECT_EQ(CellAt(map.get(), 0, 0), (Found{0, 0, 0}));
    EXPECT_EQ(CellAt(map.get(), 255, 191), (Found{0, 3, 5}));
}

INSTANTIATE_TEST_SUITE_P(Depths, ClickMask, ::testing::Values(8, 24));

// Without a click mask (or one naming no graphic) a staggered map takes
// the block drawn on top: the last in drawing order whose rectangle holds
// the pixel; a pixel no block covers, the even row of its pitch cell.
TEST(CellAtPixel, StaggeredWithoutAMaskTakesTheTopBlock) {
    for (const int mask : {0, 7}) {
        SCOPED_TRACE("click mask " + std::to_string(mask));
        fmp::Map m = ShapedMap(kDiamonds);
        m.header.click_mask = mask;
        const Handle map = Open(m);
        int wrong = 0;
        for (int y = 0; y < 6 * 32; y += 3)
            for (int x = 0; x < 4 * 64; x += 3) {
                Found want{0, Clamp((x + 32) / 64, 4), Clamp(2 * ((y + 16) / 32), 6)};
                for (int row = 0; row < 6; ++row)
                    for (int column = 0; column < 4; ++column) {
                        fmp_rect r{};
                        ASSERT_EQ(fmp_get_cell_rect(map.get(), column, row, &r), 0);
                        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                            want = {0, column, row};
                    }
                if (CellAt(map.get(), x, y) != want && ++wrong <= 8)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// ---- The cells of a window ---------------------------------------------------

std::vector<fmp_window_cell> WindowCells(const fmp_map *map, int x, int y, int w, int h) {
    int count = -1;
    EXPECT_EQ(fmp_get_window_cells(map, x, y, w, h, nullptr, 0, &count), 0);
    std::vector<fmp_window_cell> cells(size_t(std::max(count, 0)));
    int again = -1;
    EXPECT_EQ(fmp_get_window_cells(map, x, y, w, h, cells.data(), count, &again), 0);
    EXPECT_EQ(again, count);
    return cells;
}

std::vector<std::vector<int>> AsRows(const std::vector<fmp_window_cell> &cells) {
    std::vector<std::vector<int>> out;
    for (const fmp_window_cell &c : cells) out.push_back({c.column, c.row, c.x, c.y});
    return out;
}

TEST(WindowCells, PlainWindowInDrawingOrder) {
    const Handle map = Open(ShapedMap({"4 x 4", 4, 4, 16, 8, 16, 8, 0, 0}));
    // From map pixel (5, 3): columns 0 to 2 at x -5, 11, 27; rows 0 to 2 at
    // y -3, 5, 13.
    const std::vector<std::vector<int>> want = {
        {0, 0, -5, -3}, {1, 0, 11, -3}, {2, 0, 27, -3}, {0, 1, -5, 5},  {1, 1, 11, 5},
        {2, 1, 27, 5},  {0, 2, -5, 13}, {1, 2, 11, 13}, {2, 2, 27, 13},
    };
    EXPECT_EQ(AsRows(WindowCells(map.get(), 5, 3, 30, 18)), want);
    // Left of and above the map: only the cells there are.
    EXPECT_EQ(AsRows(WindowCells(map.get(), -20, -10, 30, 14)),
              (std::vector<std::vector<int>>{{0, 0, 20, 10}}));
    // Past the map: none.
    EXPECT_TRUE(WindowCells(map.get(), 64, 0, 10, 10).empty());
}

TEST(WindowCells, StaggeredBandsGoEvenRowThenOddRow) {
    const Handle map = Open(ShapedMap(kDiamonds));
    // A window of 64 x 32 at map pixel (0, 0): bands 0 and 1, the even row
    // first; the odd rows begin half a block right, so one cell each is left
    // of the window's right edge, and band 1's odd row comes with its even
    // row although it begins at the window's bottom edge.
    const std::vector<std::vector<int>> want = {
        {0, 0, -32, -16}, {1, 0, 32, -16}, {0, 1, 0, 0},
        {0, 2, -32, 16},  {1, 2, 32, 16},  {0, 3, 0, 32},
    };
    EXPECT_EQ(AsRows(WindowCells(map.get(), 0, 0, 64, 32)), want);
}

// Over many windows: each cell once, in drawing order (rows, then columns),
// at its rectangle less the scroll, every cell whose pitch rectangle meets
// the window among them, and none that begins past its right or bottom edge
// (a staggered band's odd row comes with its even row).
TEST(WindowCells, ListEveryCellTheWindowMeetsOnce) {
    for (const Shape &s : {kPlain, kGapped, kOverlapping, kDiamonds}) {
        const Handle map = Open(ShapedMap(s));
        for (int sy = -40; sy < 120; sy += 7)
            for (int sx = -70; sx < 200; sx += 11) {
                SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(sx) + "," +
                             std::to_string(sy));
                const int w = 37, h = 23;
                const std::vector<fmp_window_cell> cells = WindowCells(map.get(), sx, sy, w, h);
                std::set<std::pair<int, int>> listed;
                for (size_t i = 0; i < cells.size(); ++i) {
                    const fmp_window_cell &c = cells[i];
                    if (i > 0) {
                        const fmp_window_cell &b = cells[i - 1];
                        ASSERT_TRUE(b.row < c.row || (b.row == c.row && b.column < c.column));
                    }
                    fmp_rect r{};
                    ASSERT_EQ(fmp_get_cell_rect(map.get(), c.column, c.row, &r), 0);
                    ASSERT_EQ(c.x, r.x - sx);
                    ASSERT_EQ(c.y, r.y - sy);
                    ASSERT_LT(c.x, w);
                    ASSERT_LT(c.y, c.row % 2 ? h + s.stagger_y : h);
                    listed.insert({c.column, c.row});
                }
                for (int row = 0; row < s.height; ++row)
                    for (int column = 0; column < s.width; ++column) {
                        fmp_rect r{};
                        ASSERT_EQ(fmp_get_cell_rect(map.get(), column, row, &r), 0);
                        const bool meets = r.x - sx < w && r.x - sx + s.gap_x > 0 && r.y - sy < h &&
                                           r.y - sy + s.gap_y > 0;
                        if (meets) {
                            ASSERT_TRUE(listed.count({column, row})) << column << "," << row;
                        }
                    }
            }
    }
}

TEST(WindowCells, ACapacityBelowTheCountWritesThatMany) {
    const Handle map = Open(ShapedMap({"4 x 4", 4, 4, 16, 8, 16, 8, 0, 0}));
    const std::vector<fmp_window_cell> all = WindowCells(map.get(), 0, 0, 64, 32);
    ASSERT_EQ(all.size(), 16u);
    std::vector<fmp_window_cell> some(5, fmp_window_cell{-1, -1, -1, -1});
    int count = 0;
    ASSERT_EQ(fmp_get_window_cells(map.get(), 0, 0, 64, 32, some.data(), 3, &count), 0);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(AsRows(std::vector(some.begin(), some.begin() + 3)),
              AsRows(std::vector(all.begin(), all.begin() + 3)));
    EXPECT_EQ(some[3].column, -1);
}

// ---- The atlas -----------------------------------------------------------------

// Five graphics of 3 x 2, each of its own colours, some pixels clear.
fmp::Map FiveGraphics() {
    std::vector<std::vector<fmp::Rgb>> more;
    for (int g = 1; g < 5; ++g) {
        std::vector<fmp::Rgb> pic;
        for (int p = 0; p < 6; ++p)
            pic.push_back(p == g ? kMagenta : fmp::Rgb{uint8_t(40 * g), uint8_t(p * 30), 99});
        more.push_back(pic);
    }
    return ShapedMap({"five graphics", 2, 2, 3, 2, 3, 2, 0, 0}, more);
}

TEST(Atlas, LayoutIsNearlySquareOrAsWideAsAllowed) {
    const Handle map = Open(FiveGraphics());
    const struct {
        int max_width;
        int result, columns, rows, width, height;
    } cases[] = {
        {0, 0, 3, 2, 9, 4},  {100, 0, 3, 2, 9, 4}, {9, 0, 3, 2, 9, 4},  {8, 0, 2, 3, 6, 6},
        {3, 0, 1, 5, 3, 10}, {5, 0, 1, 5, 3, 10},  {2, -1, 0, 0, 0, 0}, {-1, -1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("max width " + std::to_string(c.max_width));
        fmp_atlas_layout layout{};
        ASSERT_EQ(fmp_get_atlas_layout(map.get(), c.max_width, &layout), c.result);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.bytes, size_t(c.width) * size_t(c.height) * 4);
    }
}

TEST(Atlas, PictureHoldsEachGraphicAsGraphicRgbaGivesIt) {
    const Handle map = Open(FiveGraphics());
    for (const int max_width : {0, 8, 3}) {
        SCOPED_TRACE("max width " + std::to_string(max_width));
        fmp_atlas_layout layout{};
        ASSERT_EQ(fmp_get_atlas_layout(map.get(), max_width, &layout), 0);
        std::vector<uint8_t> picture(layout.bytes, 0xAB);
        ASSERT_EQ(fmp_get_atlas_rgba(map.get(), &layout, picture.data()), 0);
        std::vector<bool> placed(picture.size() / 4, false);
        std::vector<uint8_t> graphic(fmp_get_graphic_bytes(map.get()));
        for (int g = 0; g < 5; ++g) {
            fmp_rect r{};
            ASSERT_EQ(fmp_get_atlas_rect(map.get(), &layout, g, &r), 0);
            EXPECT_EQ(r, (fmp_rect{g % layout.columns * 3, g / layout.columns * 2, 3, 2}));
            ASSERT_EQ(fmp_get_graphic_rgba(map.get(), g, graphic.data()), 0);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    const size_t at = size_t(r.y + y) * size_t(layout.width) + size_t(r.x + x);
                    placed[at] = true;
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(picture[at * 4 + size_t(k)],
                                  graphic[size_t(y * 3 + x) * 4 + size_t(k)])
                            << "graphic " << g << " pixel " << x << "," << y;
                }
        }
        // The last row's empty places are clear.
        for (size_t p = 0; p < placed.size(); ++p) {
            if (placed[p]) continue;
            for (int k = 0; k < 4; ++k) ASSERT_EQ(picture[p * 4 + size_t(k)], 0) << p;
        }
    }
}

TEST(Atlas, RefusesLayoutsTheMapWouldNotGive) {
    const Handle map = Open(FiveGraphics());
    fmp_atlas_layout good{};
    ASSERT_EQ(fmp_get_atlas_layout(map.get(), 0, &good), 0);
    std::vector<uint8_t> picture(good.bytes * 4);
    fmp_atlas_layout wide = good, short_rows = good, few_bytes = good, no_columns = good;
    wide.width += 3;
    short_rows.rows = 1;
    few_bytes.bytes -= 4;
    no_columns.columns = 0;
    for (const fmp_atlas_layout &bad : {wide, short_rows, few_bytes, no_columns}) {
        fmp_rect r{};
        EXPECT_EQ(fmp_get_atlas_rgba(map.get(), &bad, picture.data()), -1);
        EXPECT_EQ(fmp_get_atlas_rect(map.get(), &bad, 0, &r), -1);
    }
    // A layout of another column count that the map does give is fine.
    fmp_atlas_layout narrow{};
    ASSERT_EQ(fmp_get_atlas_layout(map.get(), 6, &narrow), 0);
    EXPECT_EQ(fmp_get_atlas_rgba(map.get(), &narrow, picture.data()), 0);
    fmp_rect r{};
    EXPECT_EQ(fmp_get_atlas_rect(map.get(), &good, 5, &r), -1);
    EXPECT_EQ(fmp_get_atlas_rect(map.get(), &good, -1, &r), -1);
}

TEST(Atlas, AMapWithoutGraphicsHasNone) {
    fmp::Map m = ShapedMap(kPlain);
    m.gfx.clear();
    const Handle map = Open(m);
    fmp_atlas_layout layout{};
    EXPECT_EQ(fmp_get_atlas_layout(map.get(), 0, &layout), -1);
}

// Graphics that would make a picture beyond an int's reach are refused,
// never laid out with a wrapped size.  No map this big is made here: the
// layout the reader's calls use is worked out for the counts alone.
TEST(Atlas, TooBigAPictureIsRefused) {
    using fmp::geometry::atlas_layout;
    fmp::geometry::AtlasLayout a{};
    EXPECT_FALSE(atlas_layout(100000, 32767, 32767, 0, a));
    EXPECT_FALSE(atlas_layout(1, 32767, 32767, 0, a));      // 4 GiB for one graphic
    EXPECT_FALSE(atlas_layout(0x7fffffff, 1, 1, 0, a));     // 46341 x 46341 pixels
    EXPECT_FALSE(atlas_layout(2, 32767, 32767, 32767, a));  // one column, still too tall
    // Just within: 16384 x 32767 pixels are 2147418112 bytes.
    ASSERT_TRUE(atlas_layout(2, 8192, 32767, 0, a));
    EXPECT_EQ(a.width, 16384);
    EXPECT_EQ(a.bytes, size_t(16384) * 32767 * 4);
    EXPECT_FALSE(atlas_layout(3, 8192, 32767, 0, a));
}

// ---- NULL and values out of range ------------------------------------------------

TEST(GeometryCalls, NullMapsAndOutputsGiveMinusOne) {
    const Handle map = Open(FiveGraphics());
    fmp_rect r{};
    int column = 0, row = 0, count = 0;
    fmp_window_cell cell{};
    fmp_atlas_layout layout{};
    uint8_t pixel[4];
    EXPECT_EQ(fmp_get_cell_rect(nullptr, 0, 0, &r), -1);
    EXPECT_EQ(fmp_get_cell_rect(map.get(), 0, 0, nullptr), -1);
    EXPECT_EQ(fmp_get_map_rect(nullptr, &r), -1);
    EXPECT_EQ(fmp_get_map_rect(map.get(), nullptr), -1);
    EXPECT_EQ(fmp_get_cell_at_pixel(nullptr, 0, 0, &column, &row), -1);
    EXPECT_EQ(fmp_get_cell_at_pixel(map.get(), 4, 3, nullptr, nullptr), 0);
    EXPECT_EQ(fmp_get_cell_at_pixel(map.get(), 4, 3, nullptr, &row), 0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(fmp_get_window_cells(nullptr, 0, 0, 8, 8, &cell, 1, &count), -1);
    EXPECT_EQ(fmp_get_window_cells(map.get(), 0, 0, 8, 8, &cell, 1, nullptr), -1);
    EXPECT_EQ(fmp_get_window_cells(map.get(), 0, 0, 8, 8, nullptr, 1, &count), -1);
    EXPECT_EQ(fmp_get_window_cells(map.get(), 0, 0, 8, 8, &cell, -1, &count), -1);
    EXPECT_EQ(fmp_get_atlas_layout(nullptr, 0, &layout), -1);
    EXPECT_EQ(fmp_get_atlas_layout(map.get(), 0, nullptr), -1);
    ASSERT_EQ(fmp_get_atlas_layout(map.get(), 0, &layout), 0);
    EXPECT_EQ(fmp_get_atlas_rect(nullptr, &layout, 0, &r), -1);
    EXPECT_EQ(fmp_get_atlas_rect(map.get(), nullptr, 0, &r), -1);
    EXPECT_EQ(fmp_get_atlas_rect(map.get(), &layout, 0, nullptr), -1);
    EXPECT_EQ(fmp_get_atlas_rgba(nullptr, &layout, pixel), -1);
    EXPECT_EQ(fmp_get_atlas_rgba(map.get(), nullptr, pixel), -1);
    EXPECT_EQ(fmp_get_atlas_rgba(map.get(), &layout, nullptr), -1);
}

TEST(GeometryCalls, WindowsOutOfReachAreRefused) {
    const Handle map = Open(ShapedMap(kPlain));
    const int far = 1 << 29;
    const struct {
        int x, y, w, h;
    } cases[] = {{0, 0, 0, 8},    {0, 0, 8, 0},   {0, 0, -1, 8},     {far, 0, 8, 8},
                 {0, -far, 8, 8}, {0, 0, far, 8}, {0, 0, 8, 1 << 30}};
    for (const auto &c : cases) {
        int count = 77;
        EXPECT_EQ(fmp_get_window_cells(map.get(), c.x, c.y, c.w, c.h, nullptr, 0, &count), -1)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(count, 77);
    }
    int count = 0;
    EXPECT_EQ(
        fmp_get_window_cells(map.get(), far - 1, 1 - far, far - 1, far - 1, nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fmp_get_window_cells(map.get(), -1000, -1000, far - 1, far - 1, nullptr, 0, &count),
              0);
    EXPECT_EQ(count, 6);
}

}  // namespace
