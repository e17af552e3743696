// Parallax: the repeating picture bitmap, and its drawing at half the map's
// speed into the see-through cells of a window.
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

// A remainder in 0 .. d - 1 and a division rounding down, for map pixels left
// of or above the layer.
int Mod(int a, int d) {
    const int r = a % d;
    return r < 0 ? r + d : r;
}
int FloorDiv(int a, int d) {
    return (a - Mod(a, d)) / d;
}

constexpr int kOpaque = 0;      // block 0 hides the picture
constexpr int kSeeThrough = 1;  // block 1 shows it
// The map's one animation shows these blocks; cells -1 show entry `cur`.
const std::vector<std::int64_t> kSequence = {kSeeThrough, kOpaque};

struct Layer {
    int width = 40, height = 12;
    int block_w = 16, block_h = 16;
    int gap_x = -1, gap_y = -1;  // -1: the block size
    int stagger_x = 0, stagger_y = 0;
    bool all_see_through = false;
};

// Mostly see-through cells, with opaque ones and animated ones among them.
int CellAt(const Layer &l, int c, int r) {
    if (l.all_see_through) return kSeeThrough;
    if ((c * 3 + r * 5) % 7 == 0) return kOpaque;
    if ((c + r) % 9 == 4) return -1;
    return kSeeThrough;
}

fmp::Map BuildMap(const Layer &l) {
    fmp::Map m;
    m.header = {.width = l.width,
                .height = l.height,
                .block_width = l.block_w,
                .block_height = l.block_h,
                .depth = 24,
                .gap_x = l.gap_x,
                .gap_y = l.gap_y,
                .stagger_x = l.stagger_x,
                .stagger_y = l.stagger_y};
    m.blocks = {{.bg = 0}, {.bg = 1, .flags = fmp::kSeeThrough}};
    m.sequence = kSequence;
    m.anims = {{.type = ANIM_LOOP_FWD, .start = 0, .end = 2}};
    const int pixels = l.block_w * l.block_h;
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(pixels, {10, 20, 30}),
                               std::vector<fmp::Rgb>(pixels, {40, 50, 60})});
    for (int r = 0; r < l.height; ++r)
        for (int c = 0; c < l.width; ++c) m.layers[0].push_back(CellAt(l, c, r));
    return m;
}

// A picture whose colours tell its columns (red) and rows (green) apart at
// 32 bits; at 8 bits palette indices 1 to 255.
Bitmap MakePicture(int w, int h) {
    Bitmap bmp(create_bitmap(w, h));
    const bool indexed = bitmap_color_depth(bmp.get()) == 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            putpixel(bmp.get(), x, y,
                     indexed ? 1 + (x * 7 + y * 13) % 255
                             : makecol((x * 37) & 255, (y * 53) & 255, ((x + y) * 5) & 255));
    return bmp;
}

int Background() {
    return makecol(250, 250, 250);
}

// A 64 x 48 destination filled with Background() (at `depth` when not 0).
Bitmap MakeDest(int depth = 0) {
    return harness::FilledBitmap(depth, 64, 48, 250, 250, 250);
}

// What `dest` should hold after the parallax of `picture` is drawn in
// `view`: each pixel of the window that lies in an existing see-through cell
// (cells of the block size) shows the picture repeated endlessly, shifted by
// half the scroll position.
Picture Expected(BITMAP *dest, const Layer &l, BITMAP *picture, View v, int anim_cur) {
    Picture want = harness::PictureOf(dest);
    const int pw = picture->w, ph = picture->h;
    for (int y = std::max(v.y, 0); y < std::min(v.y + v.h, want.h); ++y)
        for (int x = std::max(v.x, 0); x < std::min(v.x + v.w, want.w); ++x) {
            const int mx = v.scrollx + x - v.x, my = v.scrolly + y - v.y;
            const int c = FloorDiv(mx, l.block_w), r = FloorDiv(my, l.block_h);
            if (c < 0 || c >= l.width || r < 0 || r >= l.height) continue;
            int block = CellAt(l, c, r);
            if (block < 0) block = int(kSequence[anim_cur]);
            if (block != kSeeThrough) continue;
            want.at(x, y) =
                getpixel(picture, Mod(mx - v.scrollx / 2, pw), Mod(my - v.scrolly / 2, ph));
        }
    return want;
}

class ParallaxTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
    void Load(const Layer &l) {
        ASSERT_EQ(MapDecode(BuildMap(l).build().data()), 0) << MapErrorText();
    }
    harness::FakeScreen screen_{32};
};

// ---- The parallax bitmap ----

class MakeBitmapDepthTest : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { MapFreeMem(); }
};

// The picture, its top block row repeated below it and the first block
// columns of both repeated to its right: pixel (u, v) shows picture pixel
// (u mod 100, v mod 80), so column 100 + i is column i, row 80 + j is row j
// and the corner (100, 80) is the picture's (0, 0).
TEST_P(MakeBitmapDepthTest, RepeatsFirstBlockColumnsAndRows) {
    harness::FakeScreen screen(GetParam());
    ASSERT_EQ(MapDecode(BuildMap(Layer{}).build().data()), 0) << MapErrorText();
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    ASSERT_EQ(parallax->w, 116);
    ASSERT_EQ(parallax->h, 96);
    EXPECT_EQ(bitmap_color_depth(parallax.get()), GetParam());
    Picture want{116, 96, {}};
    for (int v = 0; v < 96; ++v)
        for (int u = 0; u < 116; ++u) want.px.push_back(getpixel(picture.get(), u % 100, v % 80));
    EXPECT_TRUE(Matches(parallax.get(), want));
}

INSTANTIATE_TEST_SUITE_P(Depths, MakeBitmapDepthTest, ::testing::Values(32, 16, 8),
                         [](const auto &info) { return std::to_string(info.param) + "bit"; });

struct MakeCase {
    const char *name;
    int invideo, w, h;
    bool made;
};
void PrintTo(const MakeCase &c, std::ostream *os) {
    *os << c.name;
}

class MakeBitmapTest : public ParallaxTest, public ::testing::WithParamInterface<MakeCase> {};

TEST_P(MakeBitmapTest, RefusesOtherModesAndPicturesSmallerThanABlock) {
    const MakeCase p = GetParam();
    Load(Layer{});
    Bitmap picture = MakePicture(p.w, p.h);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), p.invideo));
    if (!p.made) {
        EXPECT_EQ(parallax.get(), nullptr);
        return;
    }
    ASSERT_NE(parallax.get(), nullptr);
    EXPECT_EQ(parallax->w, p.w + 16);
    EXPECT_EQ(parallax->h, p.h + 16);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeBitmapTest,
                         ::testing::Values(MakeCase{"VideoMemoryWithoutGraphicsMode", 1, 100, 80,
                                                    false},
                                           MakeCase{"ModeTwo", 2, 100, 80, false},
                                           MakeCase{"ModeMinusOne", -1, 100, 80, false},
                                           MakeCase{"NarrowerThanABlock", 0, 15, 80, false},
                                           MakeCase{"LowerThanABlock", 0, 100, 15, false},
                                           MakeCase{"ExactlyOneBlock", 0, 16, 16, true},
                                           MakeCase{"OneBlockWide", 0, 16, 80, true}),
                         harness::ParamName());

TEST_F(ParallaxTest, NoBitmapWithoutCurrentLayer) {
    Bitmap picture = MakePicture(100, 80);
    MapFreeMem();
    EXPECT_EQ(MapMakeParallaxBitmap(picture.get(), 0), nullptr) << "after MapFreeMem";

    // A map whose only layer is "LYR1" has no current layer.
    fmp::Map m = BuildMap(Layer{});
    m.layers[1] = m.layers[0];
    m.layers[0].clear();
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    ASSERT_EQ(mappt, nullptr);
    EXPECT_EQ(MapMakeParallaxBitmap(picture.get(), 0), nullptr) << "map without BODY";
}

// ---- Drawing ----

struct ColumnCase {
    int scrollx, scrolly;
    int x, y;         // a pixel of the window, which starts at (0, 0)
    int column, row;  // the picture pixel it shows
};
void PrintTo(const ColumnCase &c, std::ostream *os) {
    *os << "scroll " << c.scrollx << "," << c.scrolly << " pixel " << c.x << "," << c.y;
}

class ColumnTest : public ParallaxTest, public ::testing::WithParamInterface<ColumnCase> {};

// A 100 x 80 picture behind 16 x 16 see-through blocks: the window's left
// edge shows picture column (scrollx - scrollx / 2) mod 100, in pieces one
// block wide that start at the cells.
TEST_P(ColumnTest, ShowsPictureAtHalfSpeed) {
    const ColumnCase p = GetParam();
    Load(Layer{.height = 20, .all_see_through = true});
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    Bitmap dest = MakeDest();
    MapDrawParallax(dest.get(), parallax.get(), p.scrollx, p.scrolly, 0, 0, 64, 48);
    EXPECT_EQ(getpixel(dest.get(), p.x, p.y), getpixel(picture.get(), p.column, p.row));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, ColumnTest,
    ::testing::Values(ColumnCase{0, 0, 0, 0, 0, 0}, ColumnCase{32, 0, 0, 0, 16, 0},
                      ColumnCase{33, 0, 0, 0, 17, 0}, ColumnCase{250, 0, 0, 0, 25, 0},
                      // The first piece comes from x 81, drawn at
                      // x -14; the next one starts at x 2.
                      ColumnCase{190, 0, 0, 0, 95, 0}, ColumnCase{190, 0, 1, 0, 96, 0},
                      ColumnCase{190, 0, 2, 0, 97, 0},
                      // A piece from x 96 reaches past the picture's
                      // right edge into its first columns; the next
                      // piece comes from x 12.
                      ColumnCase{192, 0, 0, 0, 96, 0}, ColumnCase{192, 0, 3, 0, 99, 0},
                      ColumnCase{192, 0, 4, 0, 0, 0}, ColumnCase{192, 0, 16, 0, 12, 0},
                      // Rows likewise, wrapping every 80.
                      ColumnCase{0, 33, 0, 0, 0, 17}, ColumnCase{0, 190, 5, 3, 5, 18},
                      ColumnCase{0, 159, 0, 0, 0, 0}, ColumnCase{0, 159, 0, 1, 0, 1}),
    harness::ParamName());

struct DrawCase {
    const char *name;
    Layer layer;
    View view;
    int anim_cur = 0;
    int picture_w = 100, picture_h = 80;
};
void PrintTo(const DrawCase &c, std::ostream *os) {
    *os << c.name;
}

class DrawTest : public ParallaxTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, FillsSeeThroughCellsOfTheWindow) {
    const DrawCase p = GetParam();
    Load(p.layer);
    (mapanimstrendpt - 1)->cur = p.anim_cur;
    Bitmap picture = MakePicture(p.picture_w, p.picture_h);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    Bitmap dest = MakeDest();
    set_clip_rect(dest.get(), 1, 2, 60, 40);
    const harness::Clip before = ClipOf(dest.get());
    const Picture want = Expected(dest.get(), p.layer, picture.get(), p.view, p.anim_cur);
    const View v = p.view;
    MapDrawParallax(dest.get(), parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
    EXPECT_TRUE(Matches(dest.get(), want));
    EXPECT_EQ(ClipOf(dest.get()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DrawTest,
    ::testing::Values(
        DrawCase{"Origin", {}, {0, 0, 8, 6, 48, 36}},
        DrawCase{"Phases", {}, {37, 21, 8, 6, 48, 36}},
        DrawCase{"PictureWraps", {}, {190, 150, 8, 6, 48, 36}},
        DrawCase{"AnimatedCellsShowCurrentEntry", {}, {37, 21, 8, 6, 48, 36}, 1},
        DrawCase{"WindowLargerThanDest", {}, {21, 13, -10, -5, 90, 70}},
        DrawCase{"WindowPastRightAndBottomOfLayer", {}, {610, 170, 8, 6, 48, 36}},
        DrawCase{"WindowRightOfLayer", {}, {700, 0, 8, 6, 48, 36}},
        DrawCase{"NegativeScroll", {}, {-21, -13, 8, 6, 48, 36}},
        DrawCase{"NegativeOddScroll", {}, {-3, -35, 0, 0, 64, 48}},
        DrawCase{"GapsDifferFromBlockSize", {.gap_x = 20, .gap_y = 11}, {37, 21, 8, 6, 48, 36}},
        DrawCase{"BlocksNotSquare", {.block_w = 8, .block_h = 12}, {45, 30, 3, 4, 50, 40}},
        DrawCase{"PictureOfOneBlock", {}, {37, 21, 8, 6, 48, 36}, 0, 16, 16}),
    harness::ParamName());

// A cell whose block is not see-through keeps what the destination held.
TEST_F(ParallaxTest, OpaqueCellKeepsDestination) {
    Load(Layer{});
    ASSERT_EQ(CellAt(Layer{}, 0, 0), kOpaque);
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    Bitmap dest = MakeDest();
    MapDrawParallax(dest.get(), parallax.get(), 0, 0, 0, 0, 64, 48);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(getpixel(dest.get(), x, y), Background()) << x << "," << y;
    EXPECT_NE(getpixel(dest.get(), 16, 0), Background()) << "cell (1, 0) is see-through";
}

class DrawDepthTest : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override { MapFreeMem(); }
};

TEST_P(DrawDepthTest, FillsSeeThroughCellsOfTheWindow) {
    harness::FakeScreen screen(GetParam(), harness::Layout::kRedLow);
    const Layer layer;
    ASSERT_EQ(MapDecode(BuildMap(layer).build().data()), 0) << MapErrorText();
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    for (const View v : {View{0, 0, 8, 6, 48, 36}, View{190, 37, 0, 0, 64, 48}}) {
        SCOPED_TRACE(::testing::Message() << "scroll " << v.scrollx << "," << v.scrolly);
        Bitmap dest = MakeDest();
        const Picture want = Expected(dest.get(), layer, picture.get(), v, 0);
        MapDrawParallax(dest.get(), parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        EXPECT_TRUE(Matches(dest.get(), want));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DrawDepthTest, ::testing::Values(16, 8),
                         [](const auto &info) { return std::to_string(info.param) + "bit"; });

struct NothingCase {
    const char *name;
    View view;
    Layer layer = {};
    int parallax_w = 0, parallax_h = 0;  // 0: made from a 100 x 80 picture
    int dest_depth = 0;                  // 0: the map's depth
};
void PrintTo(const NothingCase &c, std::ostream *os) {
    *os << c.name;
}

class NothingDrawnTest : public ParallaxTest, public ::testing::WithParamInterface<NothingCase> {};

// Calls that must draw nothing and leave the clip alone.
TEST_P(NothingDrawnTest, LeavesDestinationAndClip) {
    const NothingCase p = GetParam();
    Load(p.layer);
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax;
    if (p.parallax_w) {
        parallax.reset(create_bitmap(p.parallax_w, p.parallax_h));
        clear_to_color(parallax.get(), makecol(1, 2, 3));
    } else {
        parallax.reset(MapMakeParallaxBitmap(picture.get(), 0));
    }
    ASSERT_NE(parallax.get(), nullptr);
    Bitmap dest = MakeDest(p.dest_depth);
    set_clip_rect(dest.get(), 3, 2, 50, 40);
    const harness::Clip before = ClipOf(dest.get());
    const Picture want = harness::PictureOf(dest.get());
    const View v = p.view;
    MapDrawParallax(dest.get(), parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
    EXPECT_TRUE(Matches(dest.get(), want));
    EXPECT_EQ(ClipOf(dest.get()), before);
}

constexpr int kFar = 1 << 29;

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingDrawnTest,
    ::testing::Values(
        NothingCase{"StaggeredMap", {0, 0, 0, 0, 64, 48}, {.stagger_x = 8, .stagger_y = 8}},
        NothingCase{"StaggerYOnly", {0, 0, 0, 0, 64, 48}, {.stagger_y = 8}},
        NothingCase{"BitmapNarrowerThanTwoBlocks", {0, 0, 0, 0, 64, 48}, {}, 31, 40},
        NothingCase{"BitmapLowerThanTwoBlocks", {0, 0, 0, 0, 64, 48}, {}, 40, 31},
        NothingCase{"DestinationOfOtherDepth", {0, 0, 0, 0, 64, 48}, {}, 0, 0, 16},
        NothingCase{"ZeroWidth", {0, 0, 0, 0, 0, 48}},
        NothingCase{"ZeroHeight", {0, 0, 0, 0, 64, 0}},
        NothingCase{"NegativeWidth", {0, 0, 60, 0, -40, 48}},
        NothingCase{"RightOfDestination", {0, 0, 64, 0, 20, 48}},
        NothingCase{"BelowDestination", {0, 0, 0, 48, 64, 20}},
        NothingCase{"LeftOfDestination", {0, 0, -40, 0, 40, 48}},
        NothingCase{"AboveDestination", {0, 0, 0, -30, 64, 30}},
        NothingCase{"WindowWiderThanReach", {0, 0, 0, 0, kFar + 1, 48}},
        NothingCase{"WindowTallerThanReach", {0, 0, 0, 0, 64, INT_MAX}},
        NothingCase{"WindowFarLeft", {-kFar - 16, 0, -kFar - 16, 0, kFar + 64, 48}},
        NothingCase{"ScrollFarRight", {INT_MAX, 0, 0, 0, 64, 48}},
        NothingCase{"ScrollFarUp", {0, INT_MIN, 0, 0, 64, 48}}),
    harness::ParamName());

class ClipTest : public ParallaxTest, public ::testing::WithParamInterface<harness::CallerClip> {};

// Whatever the caller's clip, the window is the clip while drawing, and the
// caller's rectangle and on/off state come back exactly.
TEST_P(ClipTest, RestoresCallersClip) {
    const Layer layer;
    Load(layer);
    Bitmap picture = MakePicture(100, 80);
    Bitmap parallax(MapMakeParallaxBitmap(picture.get(), 0));
    ASSERT_NE(parallax.get(), nullptr);
    Bitmap dest = MakeDest();
    harness::SetClip(dest.get(), GetParam());
    const harness::Clip before = ClipOf(dest.get());
    const View v{37, 21, 8, 6, 48, 36};
    const Picture want = Expected(dest.get(), layer, picture.get(), v, 0);
    MapDrawParallax(dest.get(), parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
    EXPECT_EQ(ClipOf(dest.get()), before);
    EXPECT_TRUE(Matches(dest.get(), want));
}

INSTANTIATE_TEST_SUITE_P(CallerClips, ClipTest, ::testing::ValuesIn(harness::CallerClips(64, 48)),
                         harness::ParamName());

}  // namespace
