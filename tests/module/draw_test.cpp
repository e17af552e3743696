// Drawing windows of the current layer: MapDrawBG, MapDrawBGT and MapDrawFG.
//
// Every check compares the whole destination bitmap with a picture that the
// test paints itself from the layout rules: where each cell lies, which of
// its graphics is drawn and whether the copy is masked.  The destination is
// filled with a colour no graphic uses, so that every pixel a call should
// not touch shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/params.h"
#include "harness/pictures.h"
#include "tilemap.h"

namespace {

using harness::Bitmap;
using harness::Clip;
using harness::ClipOf;
using harness::FakeScreen;
using harness::Layout;
using harness::Matches;
using harness::Picture;
using harness::PictureOf;
using Window = harness::View;

// ---- Colours -----------------------------------------------------------

// Colour number i (1 to 255) is entry i of the 8-bit test palette with its
// components scaled to 8 bits: makecol finds exactly that entry at 8 bits,
// and the colours stay pairwise distinct at 16 and 32 bits.
fmp::Rgb colour(int i) {
    return {static_cast<std::uint8_t>((i & 63) * 4), static_cast<std::uint8_t>(((i * 7) & 63) * 4),
            static_cast<std::uint8_t>(((i >> 2) & 63) * 4)};
}

// The destination's fill; no graphic uses it.
constexpr int kBackground = 255;

int value_at_depth(int depth, int number) {
    const fmp::Rgb c = colour(number);
    return makecol_depth(depth, c.r, c.g, c.b);
}

int colour_value(int number) {
    return value_at_depth(get_color_depth(), number);
}

int background_value() {
    return colour_value(kBackground);
}

int mask_value() {
    return get_color_depth() == 8 ? 0 : makecol(255, 0, 255);
}

// ---- The maps ----------------------------------------------------------

// Five graphics; every pixel of every graphic has its own colour, apart from
// two mask-coloured pixels per graphic, at different places in each.
constexpr int kGraphics = 5;

// Blocks cover every rule: graphic 0 as an ordinary and as a see_through
// background, see_through blocks with other graphics, and foreground fields
// that are empty (0) in different places.
const std::vector<fmp::Block> kBlocks = {
    {.bg = 0, .fg = 0, .fg2 = 0, .fg3 = 0},
    {.bg = 1, .fg = 2, .fg2 = 0, .fg3 = 3},
    {.bg = 2, .fg = 0, .fg2 = 4, .fg3 = 1, .flags = fmp::kSeeThrough},
    {.bg = 0, .fg = 4, .fg2 = 2, .fg3 = 0, .flags = fmp::kSeeThrough},
    {.bg = 3, .fg = 1, .fg2 = 3, .fg3 = 2, .flags = fmp::kSeeThrough},
    {.bg = 4, .fg = 3, .fg2 = 1, .fg3 = 4},
};

// One animation, shown by the cell -1, stepping through blocks 5, 2 and 3.
const std::vector<std::int64_t> kSequence = {5, 2, 3};

struct TestMap {
    const char *name;
    int block_w, block_h;
    int gap_x, gap_y;
    int stagger_x, stagger_y;
    int width, height;
    std::vector<int> cells;

    bool staggered() const { return stagger_x != 0 || stagger_y != 0; }
    int block_of(int column, int row, int anim_pos) const {
        const int cell = cells[size_t(row) * width + column];
        return cell >= 0 ? cell : int(kSequence[size_t(anim_pos)]);
    }
};

const std::vector<int> kPlainCells = {
    1, 2,  3, 0,  4,  //
    5, -1, 0, 1,  2,  //
    3, 4,  5, -1, 0,  //
    2, 0,  1, 3,  5,
};

// Blocks 4 x 3: wider than high, so that a mix-up of the axes shows.
const TestMap kPlain = {"plain", 4, 3, 4, 3, 0, 0, 5, 4, kPlainCells};
const TestMap kOverlapping = {"gaps smaller than the blocks", 4, 3, 3, 2, 0, 0, 5, 4, kPlainCells};
const TestMap kSpaced = {"gaps larger than the blocks", 4, 3, 6, 4, 0, 0, 5, 4, kPlainCells};

const std::vector<int> kStaggeredCells = {
    2, 1,  0, 4,   //
    0, 3,  5, -1,  //
    4, -1, 2, 1,   //
    5, 0,  3, 2,   //
    1, 4,  0, 5,
};

// Blocks 8 x 4 at gaps 8 x 4, odd rows shifted by 4 x 2.  Five map rows: the
// last row pair has no odd row.
const TestMap kStaggered = {"staggered", 8, 4, 8, 4, 4, 2, 4, 5, kStaggeredCells};

bool is_mask_pixel(int graphic, int p, int n) {
    return p == (graphic * 5 + 2) % n || p == (graphic * 3 + n - 1) % n;
}

// Colour number of pixel (x, y) of a graphic, 0 for a mask-coloured pixel.
// The numbers run from 1 to 254 and start again (the fill is 255), so that
// larger blocks repeat colours only between pixels 254 apart.
int pixel_number(const TestMap &m, int graphic, int x, int y) {
    const int n = m.block_w * m.block_h, p = y * m.block_w + x;
    return is_mask_pixel(graphic, p, n) ? 0 : 1 + (graphic * n + p) % (kBackground - 1);
}

fmp::Bytes build(const TestMap &m, int graphics = kGraphics) {
    fmp::Map f;
    f.header.width = m.width;
    f.header.height = m.height;
    f.header.block_width = m.block_w;
    f.header.block_height = m.block_h;
    f.header.depth = 24;
    f.header.gap_x = m.gap_x;
    f.header.gap_y = m.gap_y;
    f.header.stagger_x = m.stagger_x;
    f.header.stagger_y = m.stagger_y;
    f.blocks = kBlocks;
    if (graphics == 0)
        for (fmp::Block &b : f.blocks) b = {};
    f.sequence = kSequence;
    f.anims = {{.type = ANIM_LOOP_FWD, .cur = 0, .start = 0, .end = 3}};
    std::vector<std::vector<fmp::Rgb>> pictures;
    for (int g = 0; g < graphics; ++g) {
        std::vector<fmp::Rgb> pic;
        for (int y = 0; y < m.block_h; ++y)
            for (int x = 0; x < m.block_w; ++x) {
                const int n = pixel_number(m, g, x, y);
                pic.push_back(n == 0 ? fmp::Rgb{255, 0, 255} : colour(n));
            }
        pictures.push_back(pic);
    }
    if (graphics > 0) f.gfx = fmp::graphics(24, pictures);
    f.header.num_graphics = graphics;
    f.layers[0] = m.cells;
    return f.build();
}

// ---- Calls and windows -------------------------------------------------

enum class Op { kBG, kBGT, kFG };

struct Call {
    Op op;
    int fgselect = 0;
};

std::string name_of(const Call &c) {
    switch (c.op) {
        case Op::kBG:
            return "MapDrawBG";
        case Op::kBGT:
            return "MapDrawBGT";
        case Op::kFG:
            break;
    }
    return "MapDrawFG(fgselect " + std::to_string(c.fgselect) + ")";
}

std::string describe(const TestMap &m, const Call &c, const Window &w) {
    std::ostringstream s;
    s << m.name << ", " << name_of(c) << ", " << w;
    return s.str();
}

void draw(const Call &c, BITMAP *dest, const Window &w) {
    switch (c.op) {
        case Op::kBG:
            return MapDrawBG(dest, w.scrollx, w.scrolly, w.x, w.y, w.w, w.h);
        case Op::kBGT:
            return MapDrawBGT(dest, w.scrollx, w.scrolly, w.x, w.y, w.w, w.h);
        case Op::kFG:
            return MapDrawFG(dest, w.scrollx, w.scrolly, w.x, w.y, w.w, w.h, c.fgselect);
    }
}

const Call kBG{Op::kBG}, kBGT{Op::kBGT};
Call FG(int select) {
    return {Op::kFG, select};
}

// ---- The expected picture ----------------------------------------------

// What a call draws for one block: a graphic (-1 for nothing) and whether
// its mask-coloured pixels are left out.
struct Copy {
    int graphic;
    bool masked;
};

Copy copy_for(const Call &c, bool staggered, const fmp::Block &b) {
    const int bg = int(b.bg);
    if (c.op == Op::kFG) {
        const std::int64_t field = c.fgselect == 0 ? b.fg : c.fgselect == 1 ? b.fg2 : b.fg3;
        return {field == 0 ? -1 : int(field), true};
    }
    // Masked backgrounds leave graphic 0 out: on a staggered map always
    // (MapDrawBGT draws a staggered map as MapDrawBG does), on a plain map
    // only the see_through blocks of MapDrawBGT.
    const bool masked = staggered || (c.op == Op::kBGT && (b.flags & fmp::kSeeThrough));
    if (masked && bg == 0) return {-1, true};
    return {bg, masked};
}

// The destination as the call should leave it, starting from the fill.
// Cells are placed by their map-pixel positions; the drawing takes rows top
// to bottom (on a staggered map an even row, then the odd row below it) and
// cells left to right, starting with the column and row that the scroll
// position divided by the gap gives (0 for negative positions), and going
// on while a cell (on a staggered map, a row pair's even row) starts before
// the window's right (bottom) edge.  Only cells of the layer exist.
Picture expected_picture(const TestMap &m, const Call &c, const Window &w, int dest_w, int dest_h,
                         int anim_pos = 0) {
    Picture pic{dest_w, dest_h, std::vector<int>(size_t(dest_w) * dest_h, background_value())};
    const int left = std::max(0, w.x), top = std::max(0, w.y);
    const int right = std::min(dest_w, w.x + w.w), bottom = std::min(dest_h, w.y + w.h);
    auto paint = [&](int column, int row, int x, int y) {
        const Copy copy = copy_for(c, m.staggered(), kBlocks[m.block_of(column, row, anim_pos)]);
        if (copy.graphic < 0) return;
        for (int py = 0; py < m.block_h; ++py)
            for (int px = 0; px < m.block_w; ++px) {
                const int dx = x + px, dy = y + py;
                if (dx < left || dx >= right || dy < top || dy >= bottom) continue;
                const int n = pixel_number(m, copy.graphic, px, py);
                if (n != 0)
                    pic.at(dx, dy) = colour_value(n);
                else if (!copy.masked)
                    pic.at(dx, dy) = mask_value();
            }
    };
    const int window_right = w.x + w.w, window_bottom = w.y + w.h;
    // Map pixel (0, 0) in the destination.
    const int ox = w.x - w.scrollx, oy = w.y - w.scrolly;
    if (!m.staggered()) {
        for (int row = std::max(0, w.scrolly / m.gap_y); row < m.height; ++row) {
            const int y = oy + row * m.gap_y;
            if (y >= window_bottom) break;
            for (int col = std::max(0, w.scrollx / m.gap_x); col < m.width; ++col) {
                const int x = ox + col * m.gap_x;
                if (x >= window_right) break;
                paint(col, row, x, y);
            }
        }
        return pic;
    }
    // Cell (c, 2r + p) has its top-left corner at map pixel
    // ((c - 1) * gapx + (p + 1) * staggerx, (r - 1) * gapy + (p + 1) * staggery).
    const int first_col = std::max(0, (w.scrollx - m.stagger_x) / m.gap_x);
    for (int r = std::max(0, (w.scrolly - m.stagger_y) / m.gap_y); 2 * r < m.height; ++r) {
        if (oy + (r - 1) * m.gap_y + m.stagger_y >= window_bottom) break;
        for (int p = 0; p < 2 && 2 * r + p < m.height; ++p) {
            const int y = oy + (r - 1) * m.gap_y + (p + 1) * m.stagger_y;
            for (int col = first_col; col < m.width; ++col) {
                const int x = ox + (col - 1) * m.gap_x + (p + 1) * m.stagger_x;
                if (x >= window_right) break;
                paint(col, 2 * r + p, x, y);
            }
        }
    }
    return pic;
}

// ---- Bitmaps -----------------------------------------------------------

// A destination of `depth` bits filled with the background colour.
Bitmap filled_bitmap(int depth, int w, int h) {
    const fmp::Rgb c = colour(kBackground);
    return harness::FilledBitmap(depth, w, h, c.r, c.g, c.b);
}

// A letter per graphic ('A' is graphic 0), '#' for the mask colour, '.' for
// the fill, to show a failing picture.
harness::Legend legend(const TestMap &m) {
    harness::Legend letters;
    for (int g = 0; g < kGraphics; ++g)
        for (int y = 0; y < m.block_h; ++y)
            for (int x = 0; x < m.block_w; ++x)
                if (const int n = pixel_number(m, g, x, y))
                    letters[colour_value(n)] = char('A' + g);
    letters[mask_value()] = '#';
    letters[background_value()] = '.';
    return letters;
}

// ---- Fixture -----------------------------------------------------------

struct DepthCase {
    int depth;
    Layout layout;
};

void PrintTo(const DepthCase &c, std::ostream *os) {
    *os << c.depth << " bits, " << ::testing::PrintToString(c.layout);
}

class DrawTest : public ::testing::TestWithParam<DepthCase> {
  protected:
    void SetUp() override {
        screen_ = std::make_unique<FakeScreen>(GetParam().depth, GetParam().layout);
    }
    void TearDown() override {
        MapFreeMem();
        screen_.reset();
    }

    void Load(const TestMap &m, int graphics = kGraphics) {
        bytes_ = build(m, graphics);
        ASSERT_EQ(MapDecode(bytes_.data()), 0) << m.name << ": " << MapErrorText();
        ASSERT_EQ(mapdepth, GetParam().depth);
    }

    // Draws into a fresh filled destination and compares it whole with the
    // expected picture; the clip must come back as it was.
    void ExpectDraws(const TestMap &m, const Call &c, const Window &w, int dest_w, int dest_h,
                     int anim_pos = 0) {
        SCOPED_TRACE(describe(m, c, w));
        Bitmap dest = filled_bitmap(GetParam().depth, dest_w, dest_h);
        ASSERT_TRUE(dest);
        const Clip before = ClipOf(dest.get());
        draw(c, dest.get(), w);
        EXPECT_TRUE(
            Matches(dest.get(), expected_picture(m, c, w, dest_w, dest_h, anim_pos), legend(m)));
        EXPECT_EQ(ClipOf(dest.get()), before);
    }

    // The same in a `dest_w` x `dest_h` part of a wider bitmap that starts
    // `offset` pixels into each of its lines, so that the lines drawn start
    // at every alignment in memory.
    void ExpectDrawsInSubBitmap(const TestMap &m, const Call &c, const Window &w, int dest_w,
                                int dest_h, int offset) {
        SCOPED_TRACE(describe(m, c, w) + ", " + std::to_string(offset) + " pixels into the lines");
        Bitmap whole = filled_bitmap(GetParam().depth, offset + dest_w + 3, dest_h);
        ASSERT_TRUE(whole);
        const Picture around = PictureOf(whole.get());
        Bitmap dest{create_sub_bitmap(whole.get(), offset, 0, dest_w, dest_h)};
        ASSERT_TRUE(dest);
        draw(c, dest.get(), w);
        EXPECT_TRUE(Matches(dest.get(), expected_picture(m, c, w, dest_w, dest_h), legend(m)));
        dest.reset();
        // Outside the part nothing changed.
        const Picture now = PictureOf(whole.get());
        Picture want = around;
        for (int y = 0; y < dest_h; ++y)
            for (int x = offset; x < offset + dest_w; ++x) want.at(x, y) = now.at(x, y);
        EXPECT_TRUE(Matches(whole.get(), want, legend(m))) << "drawn outside the sub-bitmap";
    }

    std::unique_ptr<FakeScreen> screen_;
    fmp::Bytes bytes_;
};

const Call kEveryCall[] = {kBG, kBGT, FG(0), FG(1), FG(2), FG(7), FG(-1)};

constexpr int kFar = (1 << 29) - 1;  // the farthest position drawing accepts

TEST_P(DrawTest, PlainLayout) {
    ASSERT_NO_FATAL_FAILURE(Load(kPlain));
    // The layer covers map pixels 0..19 x 0..11; the destination is 40 x 30.
    const Window windows[] = {
        {0, 0, 5, 4, 14, 9},         // origin
        {2, 1, 5, 4, 14, 9},         // inside a cell
        {4, 3, 5, 4, 14, 9},         // exactly one gap
        {-3, -2, 5, 4, 14, 9},       // negative, less than a gap
        {-6, -5, 5, 4, 14, 9},       // negative, more than a gap
        {10, 6, 5, 4, 14, 9},        // partly past the right and bottom
        {-2, -1, 1, 1, 36, 26},      // window larger than the layer
        {-20, 0, 5, 4, 14, 9},       // wholly left of the layer
        {0, -15, 5, 4, 14, 9},       // wholly above
        {21, 13, 5, 4, 14, 9},       // wholly past the end
        {1, 2, -5, -4, 14, 9},       // window hanging off the top-left
        {3, 2, 30, 25, 14, 9},       // window hanging off the bottom-right
        {6, 4, 7, 3, 1, 1},          // a single pixel
        {0, 0, 0, 0, kFar, kFar},    // the largest window
        {kFar, -kFar, 5, 4, 14, 9},  // the farthest positions
        {-kFar, kFar, 5, 4, 14, 9},
    };
    for (const Window &w : windows)
        for (const Call &c : kEveryCall) ExpectDraws(kPlain, c, w, 40, 30);
}

TEST_P(DrawTest, StaggeredLayout) {
    ASSERT_NO_FATAL_FAILURE(Load(kStaggered));
    // The layer covers map pixels -4..31 x -2..9; the destination is 48 x 32.
    const Window windows[] = {
        {0, 0, 6, 5, 20, 12},     // origin: row 0 starts half a block up and left
        {3, 1, 6, 5, 20, 12},     // inside a cell
        {8, 4, 6, 5, 20, 12},     // exactly one gap
        {4, 2, 6, 5, 20, 12},     // exactly the stagger
        {-2, -1, 6, 5, 20, 12},   // shifted position between -gap and 0
        {-13, -7, 6, 5, 20, 12},  // shifted position below -gap
        {20, 6, 6, 5, 20, 12},    // partly past the right and bottom
        {-6, -4, 2, 2, 44, 28},   // window larger than the layer
        {-40, 0, 6, 5, 20, 12},   // wholly left of the layer
        {0, 30, 6, 5, 20, 12},    // wholly below
        {0, 0, -4, -3, 20, 12},   // window hanging off the top-left
        {5, 3, 6, 5, 20, 5},      // window cutting odd rows at its bottom
    };
    const Call calls[] = {kBG, kBGT, FG(0), FG(1), FG(-1)};
    for (const Window &w : windows)
        for (const Call &c : calls) ExpectDraws(kStaggered, c, w, 48, 32);
}

// Gaps 64 x 32 and staggers 32 x 16 scaled down by 8: at scroll (0, 0) map
// row 0 is drawn from (-4, -2) and map row 1 from (0, 0), both from column
// 0.  Checked pixel by pixel, apart from the painted picture.
TEST_P(DrawTest, StaggeredRowsStartHalfABlockOut) {
    const TestMap m = {"two staggered rows", 8, 4, 8, 4, 4, 2, 2, 2, {1, 2, 0, 4}};
    ASSERT_NO_FATAL_FAILURE(Load(m));
    Bitmap dest = filled_bitmap(GetParam().depth, 24, 8);
    MapDrawBG(dest.get(), 0, 0, 0, 0, 24, 8);
    struct Point {
        int x, y;
        int graphic, gx, gy;  // graphic -1: the fill
    };
    const Point points[] = {
        {0, 0, 1, 4, 2},                    // row 0, column 0 (graphic 1) from (-4, -2)
        {3, 1, 1, 7, 3},  {4, 0, 2, 0, 2},  // row 0, column 1 (graphic 2) from (4, -2)
        {7, 1, 2, 3, 3},  {8, 0, 3, 0, 0},  // row 1, column 1 (graphic 3) from (8, 0), on top
        {11, 1, 3, 3, 1}, {15, 3, 3, 7, 3},
        {0, 2, -1, 0, 0},  // row 1, column 0 is graphic 0: undrawn
        {3, 3, -1, 0, 0}, {16, 0, -1, 0, 0},
        {0, 4, -1, 0, 0},
    };
    for (const Point &p : points) {
        SCOPED_TRACE("pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        int want = background_value();
        if (p.graphic >= 0) {
            const int n = pixel_number(m, p.graphic, p.gx, p.gy);
            ASSERT_NE(n, 0) << "the point must not be a mask pixel";
            want = colour_value(n);
        }
        EXPECT_EQ(getpixel(dest.get(), p.x, p.y), want);
    }
}

TEST_P(DrawTest, GapsDifferentFromTheBlockSize) {
    // With gaps smaller than the blocks, later cells cover earlier ones, and
    // at scroll (3, 2) or (7, 5) the cells left of and above the start cell
    // reach into the window: they are not drawn.  With larger gaps the fill
    // shows between the blocks.
    const Window windows[] = {
        {0, 0, 5, 4, 14, 9},   {1, 1, 5, 4, 14, 9}, {3, 2, 5, 4, 14, 9},
        {-2, -1, 5, 4, 14, 9}, {7, 5, 5, 4, 14, 9}, {-1, -1, 1, 1, 38, 28},
    };
    for (const TestMap *m : {&kOverlapping, &kSpaced}) {
        ASSERT_NO_FATAL_FAILURE(Load(*m));
        for (const Window &w : windows)
            for (const Call &c : {kBG, kBGT, FG(0), FG(2)}) ExpectDraws(*m, c, w, 40, 30);
    }
}

TEST_P(DrawTest, AnimatedCellsShowTheirCurrentEntry) {
    for (const TestMap *m : {&kPlain, &kStaggered}) {
        ASSERT_NO_FATAL_FAILURE(Load(*m));
        ANIMREC *anim = mapanimstrendpt - 1;  // the record the cell -1 shows
        for (int pos = 0; pos < int(kSequence.size()); ++pos) {
            SCOPED_TRACE("sequence position " + std::to_string(pos));
            anim->cur = pos;
            for (const Call &c : {kBG, kBGT, FG(0), FG(1)})
                ExpectDraws(*m, c, {0, 0, 2, 2, 36, 26}, 40, 30, pos);
        }
    }
}

// The clip rectangle and the clipping state are the caller's again after
// every call, whatever they were; during the call the window is the clip.
TEST_P(DrawTest, ClipComesBackExactly) {
    const harness::CallerClip clips[] = {
        {"whole bitmap", 0, 0, 39, 29, true},
        {"part of the bitmap", 3, 2, 20, 15, true},
        {"part of the bitmap, clipping off", 7, 6, 30, 22, false},
        {"1 x 1 at the origin", 0, 0, 0, 0, true},
        {"1 x 1 at the origin, clipping off", 0, 0, 0, 0, false},
        {"empty rectangle", 10, 10, 9, 9, true},
    };
    const Window windows[] = {
        {2, 1, 5, 4, 14, 9},      // draws
        {-3, -2, -2, -1, 14, 9},  // draws, window and layer both partly outside
        {0, 0, 5, 4, 0, 9},       // no area
        {0, 0, 40, 4, 14, 9},     // outside the bitmap
    };
    for (const TestMap *m : {&kPlain, &kStaggered}) {
        ASSERT_NO_FATAL_FAILURE(Load(*m));
        for (const harness::CallerClip &cc : clips)
            for (const Window &w : windows)
                for (const Call &c : {kBG, kBGT, FG(0)}) {
                    SCOPED_TRACE(std::string(cc.name) + ": " + describe(*m, c, w));
                    Bitmap dest = filled_bitmap(GetParam().depth, 40, 30);
                    harness::SetClip(dest.get(), cc);
                    const Clip before = ClipOf(dest.get());
                    draw(c, dest.get(), w);
                    EXPECT_EQ(ClipOf(dest.get()), before);
                    EXPECT_TRUE(
                        Matches(dest.get(), expected_picture(*m, c, w, 40, 30), legend(*m)));
                }
    }
}

// Calls that must draw nothing and leave the clip alone.
TEST_P(DrawTest, RefusedCallsLeaveTheDestinationAlone) {
    struct Refused {
        const char *name;
        Window w;
        bool other_depth = false;  // destination of a depth other than the graphics'
        bool graphics_mode_0 = false;
    };
    const Refused cases[] = {
        {"zero width", {0, 0, 5, 4, 0, 9}},
        {"zero height", {0, 0, 5, 4, 14, 0}},
        {"negative width", {0, 0, 5, 4, -14, 9}},
        {"negative height", {0, 0, 5, 4, 14, -9}},
        {"window left of the bitmap", {0, 0, -14, 4, 14, 9}},
        {"window above the bitmap", {0, 0, 5, -9, 14, 9}},
        {"window right of the bitmap", {0, 0, 40, 4, 14, 9}},
        {"window below the bitmap", {0, 0, 5, 30, 14, 9}},
        {"scrollx INT_MAX", {INT_MAX, 0, 5, 4, 14, 9}},
        {"scrollx INT_MIN", {INT_MIN, 0, 5, 4, 14, 9}},
        {"scrolly INT_MIN", {0, INT_MIN, 5, 4, 14, 9}},
        {"scrolly 2^30", {0, 1 << 30, 5, 4, 14, 9}},
        {"window INT_MAX wide over the bitmap", {0, 0, 0, 0, INT_MAX, 9}},
        {"window 2^30 high over the bitmap", {0, 0, 0, 0, 14, 1 << 30}},
        {"window from INT_MIN", {0, 0, INT_MIN, 0, INT_MAX, 9}},
        {"window from -2^30 to the bitmap", {0, 0, 0, -(1 << 30), 14, (1 << 30) + 20}},
        {"destination of another depth", {0, 0, 5, 4, 14, 9}, true},
        {"graphics mode 0", {0, 0, 5, 4, 14, 9}, false, true},
    };
    const int depth = GetParam().depth;
    for (const TestMap *m : {&kPlain, &kStaggered}) {
        ASSERT_NO_FATAL_FAILURE(Load(*m));
        for (const Refused &r : cases)
            for (const Call &c : {kBG, kBGT, FG(0), FG(2)}) {
                SCOPED_TRACE(std::string(r.name) + ": " + describe(*m, c, r.w));
                Bitmap dest =
                    filled_bitmap(r.other_depth ? (depth == 32 ? 16 : 32) : depth, 40, 30);
                ASSERT_TRUE(dest);
                set_clip_rect(dest.get(), 2, 3, 25, 20);
                set_clip_state(dest.get(), FALSE);
                const Clip before = ClipOf(dest.get());
                const Picture untouched = PictureOf(dest.get());
                const int mode = mapgfxinbitmaps;
                if (r.graphics_mode_0) mapgfxinbitmaps = 0;
                draw(c, dest.get(), r.w);
                mapgfxinbitmaps = mode;
                EXPECT_EQ(ClipOf(dest.get()), before);
                EXPECT_TRUE(Matches(dest.get(), untouched, legend(*m))) << "something was drawn";
            }
    }
}

// A map without graphics has null backgrounds: every call passes over them.
TEST_P(DrawTest, MapWithoutGraphicsDrawsNothing) {
    for (const TestMap *m : {&kPlain, &kStaggered}) {
        ASSERT_NO_FATAL_FAILURE(Load(*m, 0));
        ASSERT_EQ(mapblockstrpt[0].bg.bitmap, nullptr);
        for (const Call &c : kEveryCall) {
            const Window w = {-3, -2, 2, 2, 36, 26};
            SCOPED_TRACE(describe(*m, c, w));
            Bitmap dest = filled_bitmap(GetParam().depth, 40, 30);
            const Clip before = ClipOf(dest.get());
            const Picture untouched = PictureOf(dest.get());
            draw(c, dest.get(), w);
            EXPECT_EQ(ClipOf(dest.get()), before);
            EXPECT_TRUE(Matches(dest.get(), untouched, legend(*m))) << "something was drawn";
        }
    }
}

// The copies move whole lines of blocks in pieces of 32 bytes where a line
// is 128 bytes long, and other lines pixel by pixel: both at every position
// in memory that a line of the destination or of a graphic can start at.
// Blocks of 128 bytes a line at the depth, and of an odd width, are drawn at
// every window x and scroll x from 0 to 7 (a window of odd width), and into
// bitmaps whose lines start 0 to 7 pixels into a wider bitmap's.
class DrawAlignmentTest : public DrawTest {};

TEST_P(DrawAlignmentTest, EveryOffsetInMemory) {
    const int bpp = (GetParam().depth + 1) / 8;
    const int wide = 128 / bpp;  // at 24 bits 42 pixels, 126 bytes
    const TestMap maps[] = {
        {"lines of 128 bytes", wide, 2, wide, 2, 0, 0, 5, 4, kPlainCells},
        {"odd width", 7, 3, 7, 3, 0, 0, 5, 4, kPlainCells},
        {"odd width, gaps smaller", 7, 3, 5, 2, 0, 0, 5, 4, kPlainCells},
    };
    for (const TestMap &m : maps) {
        ASSERT_NO_FATAL_FAILURE(Load(m));
        const int w = 2 * m.block_w + 3, h = 2 * m.block_h + 1;
        for (const Call &c : {kBG, kBGT, FG(0)})
            for (int offset = 0; offset < 8; ++offset) {
                for (int scroll = 0; scroll < 8; ++scroll)
                    ExpectDraws(m, c, {scroll, 1, offset, 1, w, h}, offset + w + 5, h + 2);
                ExpectDrawsInSubBitmap(m, c, {3, 1, 0, 0, w, h}, w, h, offset);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawAlignmentTest,
                         ::testing::Values(DepthCase{32, Layout::kRedHigh},
                                           DepthCase{24, Layout::kRedLow},
                                           DepthCase{16, Layout::kRedLow},
                                           DepthCase{15, Layout::kRedHigh},
                                           DepthCase{8, Layout::kRedHigh}),
                         harness::ParamName());

INSTANTIATE_TEST_SUITE_P(Depths, DrawTest,
                         ::testing::Values(DepthCase{32, Layout::kRedHigh},
                                           DepthCase{24, Layout::kRedLow},
                                           DepthCase{16, Layout::kRedLow},
                                           DepthCase{8, Layout::kRedHigh}),
                         harness::ParamName());

}  // namespace
