// Block bitmaps in video memory: a real 640 x 480 window at 32 bits, where
// the video loads put every graphic that the "NOVC" text does not name into
// video memory and the others into memory bitmaps.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "tilemap.h"

namespace {

constexpr int kBlockW = 3;
constexpr int kBlockH = 2;
// The graphics are 0 to 9, so 10 is the first number out of bounds for the "NOVC" texts.
constexpr int kGraphics = 10;

// Without a display the tests are skipped; with one, a window that won't open is a failure.
enum class Window { kOpen, kNoDisplay, kFailed };

// Opens the window once for the whole program; Allegro closes it at exit.
Window OpenWindow(std::string *why) {
    // Static like the state, because the lambda below runs just once and later callers need the
    // same reason. It comes first since the lambda writes to it.
    static std::string reason;
    static const Window state = [] {
        const char *display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as none.
        const bool has_display = display && *display;
        if (allegro_init() != 0) {
            reason = std::string("allegro_init failed: ") + allegro_error;
            return has_display ? Window::kFailed : Window::kNoDisplay;
        }
        // Allegro uses the depth set here when it opens the mode, so this has to come before
        // set_gfx_mode.
        set_color_depth(32);
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0) {
            reason = std::string("no 640 x 480 window at 32 bits: ") + allegro_error;
            return has_display ? Window::kFailed : Window::kNoDisplay;
        }
        return Window::kOpen;
    }();
    *why = reason;
    return state;
}

// Pixel k of graphic g: red differs from blue everywhere, and the first
// pixel of graphic 0 is the mask colour.
fmp::Rgb Colour(int g, int k) {
    if (g == 0 && k == 0) return {255, 0, 255};
    // Every part stays within a byte: red reaches 9 * 20 + 5 = 185, green 150, and blue falls no
    // lower than 70. Since red and blue differ, swapped channels would be noticed.
    return {static_cast<std::uint8_t>(g * 20 + k), static_cast<std::uint8_t>(100 + k * 10),
            static_cast<std::uint8_t>(250 - g * 20)};
}

// Builds the encoded bytes of a map with ten 24-bit graphics and the given text. Its single block
// record is enough, as these tests look at the bitmaps and draw no cells.
fmp::Bytes Map(const std::string &novc) {
    fmp::Map m;
    m.header.block_width = kBlockW;
    m.header.block_height = kBlockH;
    m.header.depth = 24;
    m.blocks = {fmp::Block{}};
    std::vector<std::vector<fmp::Rgb>> pictures(kGraphics);
    for (int g = 0; g < kGraphics; ++g)
        for (int k = 0; k < kBlockW * kBlockH; ++k) pictures[g].push_back(Colour(g, k));
    m.gfx = fmp::graphics(24, pictures);
    m.extra = {{"NOVC", fmp::novc(novc)}};  // written even when the text is empty
    return m.build();
}

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // The skip and the failure both return from SetUp(), so those cases need no break, and
        // GoogleTest then doesn't run the test body.
        switch (OpenWindow(&why)) {
            case Window::kOpen:
                break;
            case Window::kNoDisplay:
                GTEST_SKIP() << "no X display: " << why;
            case Window::kFailed:
                FAIL() << why;
        }
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(bitmap_color_depth(screen), 32);
    }
    // GoogleTest calls this even after SetUp() skipped or failed, when no map has been loaded.
    void TearDown() override { MapFreeMem(); }

    // Checks where each graphic lives: memory for those in `in_memory` (or
    // all of them when `video_allowed` is false), video memory otherwise.
    static void ExpectPlacement(const std::set<int> &in_memory, bool video_allowed) {
        ASSERT_NE(abmTiles, nullptr);
        int video = 0;
        for (int g = 0; g < kGraphics; ++g) {
            SCOPED_TRACE("graphic " + std::to_string(g));
            ASSERT_NE(abmTiles[g], nullptr);
            // For {1, 2, 3, 7} with video allowed, four graphics belong in memory and six in video
            // memory. Without it all ten belong in memory, whatever the set holds.
            const bool want_video = video_allowed && in_memory.count(g) == 0;
            EXPECT_EQ(is_video_bitmap(abmTiles[g]) != 0, want_video);
            EXPECT_EQ(is_memory_bitmap(abmTiles[g]) != 0, !want_video);
            video += want_video;
        }
        // The list of bitmaps ends with a null after the last graphic.
        EXPECT_EQ(abmTiles[kGraphics], nullptr);
        EXPECT_EQ(mapblocksinvidmem, video);
        EXPECT_EQ(mapblocksinsysmem, kGraphics - video);
    }

    static void ExpectPixels() {
        for (int g = 0; g < kGraphics; ++g) {
            BITMAP *bmp = abmTiles[g];
            SCOPED_TRACE("graphic " + std::to_string(g));
            EXPECT_EQ(bmp->w, kBlockW);
            EXPECT_EQ(bmp->h, kBlockH);
            EXPECT_EQ(bitmap_color_depth(bmp), 32);
            for (int k = 0; k < kBlockW * kBlockH; ++k) {
                const fmp::Rgb c = Colour(g, k);
                // Pixels are numbered along the rows: pixel 4 is at column 4 % 3 = 1, row 4 / 3 =
                // 1. makecol gives the colour in the screen's format, so this also checks the
                // conversion from 24 to 32 bits.
                EXPECT_EQ(getpixel(bmp, k % kBlockW, k / kBlockW), makecol(c.r, c.g, c.b))
                    << "pixel " << k;
            }
        }
    }
};

TEST_F(VideoTest, VramLoadKeepsNamedGraphicsInMemoryAndTheRestInVideoMemory) {
    const fmp::Bytes file = Map("1-3,7");
    ASSERT_EQ(MapDecodeVRAM(file.data()), 0) << MapErrorText();
    EXPECT_EQ(mapgfxinbitmaps, 1);
    // The file's depth is 24; the load moves the map to the screen's 32.
    EXPECT_EQ(mapdepth, 32);
    ExpectPlacement({1, 2, 3, 7}, true);
    ExpectPixels();
}

TEST_F(VideoTest, EntryPointsChooseVideoOrMemoryBitmaps) {
    const fmp::Bytes file = Map("1-3,7");
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal. The same array then names the directory to remove at the end.
    char pattern[] = "/tmp/tilemap-video-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/map.fmp";
    ASSERT_TRUE(fmp::write_file(path, file));

    struct Case {
        const char *name;
        std::function<int()> load;
        bool video;
    };
    const Case cases[] = {
        {"MapDecode", [&] { return MapDecode(file.data()); }, false},
        {"MapDecodeABM", [&] { return MapDecodeABM(file.data()); }, false},
        {"MapLoad", [&] { return MapLoad(path.c_str()); }, false},
        {"MapLoadABM", [&] { return MapLoadABM(path.c_str()); }, false},
        {"MapLoadVRAM", [&] { return MapLoadVRAM(path.c_str()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.load(), 0) << MapErrorText();
        // 1 stands for a load into video memory, 2 for one into memory bitmaps. All entry points
        // read the same text, but it matters only to the video load.
        EXPECT_EQ(mapgfxinbitmaps, c.video ? 1 : 2);
        ExpectPlacement({1, 2, 3, 7}, c.video);
        ExpectPixels();
        // Frees the map between cases, so each entry point starts with none loaded.
        MapFreeMem();
    }
    std::filesystem::remove_all(pattern);
}

// ---- The "NOVC" text --------------------------------------------------------

struct NovcCase {
    const char *name;
    const char *text;
    std::set<int> kept_out;
};

// GoogleTest finds this by argument lookup and shows the text itself when a case fails.
void PrintTo(const NovcCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class NovcTest : public VideoTest, public ::testing::WithParamInterface<NovcCase> {};

TEST_P(NovcTest, NamedGraphicsStayOutOfVideoMemory) {
    const fmp::Bytes file = Map(GetParam().text);
    ASSERT_EQ(MapDecodeVRAM(file.data()), 0) << MapErrorText();
    ExpectPlacement(GetParam().kept_out, true);
}

// Reading stops at the first entry that doesn't fit, and what was named before it still counts:
// "2,9-12" keeps out 2, but nothing of the range, not even 9, since 12 is out of bounds. An empty
// number counts as 0, so "-2" means 0 to 2 and "1,,4" names 0 as well.
INSTANTIATE_TEST_SUITE_P(Texts, NovcTest,
                         ::testing::Values(NovcCase{"Empty", "", {}}, NovcCase{"One", "3", {3}},
                                           NovcCase{"RangeAndNumber", "1-3,7", {1, 2, 3, 7}},
                                           NovcCase{"RangeFromEmptyNumber", "-2", {0, 1, 2}},
                                           NovcCase{"EmptyEntryIsZero", "1,,4", {1, 0, 4}},
                                           NovcCase{"ReversedRangeEnds", "5-3", {}},
                                           NovcCase{"RangeEndOutOfBoundsEnds", "2,9-12", {2}},
                                           NovcCase{"NumberOutOfBoundsEnds", "12,3", {}},
                                           NovcCase{"MissingRangeEndEnds", "4-", {}},
                                           NovcCase{"SpaceEnds", "3 4", {3}},
                                           NovcCase{"LetterEnds", "2x,5", {2}}),
                         [](const ::testing::TestParamInfo<NovcCase> &info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold just letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
