// maptool render: each picture compared pixel for pixel with what the map
// module draws, in this process, for the same map and options.
#include "common.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <loadpng.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "harness/pictures.h"
#include "harness/process.h"
#include "tilemap.h"

namespace maptool_test {
namespace {

using harness::FakeScreen;

// The files a render case may use, all in one directory.
struct RenderFiles {
    // Must stay the first member: the initialisers below run in declaration order and each writes
    // its file through dir.
    WorkDir dir;
    std::string level = dir.write("level.fmp", level_map());
    std::string staggered = dir.write("staggered.fmp", staggered_map());
    std::string truecolour = dir.write("truecolour.fmp", truecolour_map());
    // A layer image in index form, and a second one in the older offset
    // form (every cell a multiple of 16: blocks at 32 bytes).
    std::string mar = dir.write("one.mar", layer_image([] {
                                    std::vector<int> cells;
                                    // Cells 4, 13 and 22 become -1 and the rest run through 0 to
                                    // 6: cell 5 holds 15 % 7 = 1.
                                    for (int i = 0; i < kMapW * kMapH; ++i)
                                        cells.push_back(i % 9 == 4 ? -1 : (i * 3) % 7);
                                    return cells;
                                }()));
    std::string old_mar = dir.write("old.mar", layer_image([] {
                                        std::vector<int> cells;
                                        // Every fourth cell is -32, the others 0 to 160 in steps
                                        // of 32: cell 5 holds 32 * 5 = 160, cell 6 holds 0.
                                        for (int i = 0; i < kMapW * kMapH; ++i)
                                            cells.push_back(i % 4 == 0 ? -32 : 32 * (i % 6));
                                        return cells;
                                    }()));
    // Calls a member function while the object is still being built. That works because write_sky
    // uses only dir, which is already initialised.
    std::string sky = write_sky();

    // A 24-bit picture of 20 x 14 pixels, every pixel its own colour.
    std::string write_sky() const {
        const FakeScreen screen(32);
        // The depth is given outright, so the picture has 24 bits whatever the current colour
        // depth is.
        BITMAP *picture = create_bitmap_ex(24, 20, 14);
        // Red reaches 19 * 12 = 228 and green 13 * 18 = 234, so neither wraps: red alone tells the
        // column and green the row. Blue can pass 255 and is wrapped, as in the last corner, where
        // 133 + 169 = 302 becomes 46. A shifted or wrongly repeated picture therefore shows up in
        // the comparison.
        for (int y = 0; y < picture->h; ++y)
            for (int x = 0; x < picture->w; ++x)
                putpixel(picture, x, y, makecol_depth(24, x * 12, y * 18, (x * 7 + y * 13) % 256));
        const std::string path = dir.path("sky.bmp");
        save_bmp(path.c_str(), picture, nullptr);
        destroy_bitmap(picture);
        return path;
    }
};

// What the module draws for one case: called with the map loaded (and at
// 8 bits its palette set), into a bitmap of the expected size.
using Drawing = std::function<void(BITMAP *, const RenderFiles &)>;

// One run of the tool and what must come of it. The depth and size are expectations, not input:
// they are never passed to the tool, so they have to agree with the options by hand.
struct RenderCase {
    std::string name;
    // A pointer to member, because the list of cases is built before any test has made its files.
    // The test applies it to its own RenderFiles.
    std::string RenderFiles::*map;
    // Words starting with MAR, OLDMAR or SKY stand for file paths and are replaced by
    // substituted() before the run.
    Strings options;
    // Ends the output name and so picks the format the tool writes; "png" also turns on the check
    // for an alpha channel.
    const char *extension;
    int depth;
    int w, h;
    Drawing draw;
};

// Test names and messages show a case by its name.
void PrintTo(const RenderCase &c, std::ostream *os) {
    *os << c.name;
}

// makecol packs the colour for the current colour depth, and at 8 bits looks for the nearest entry
// in the current palette. Both must be set before a drawing runs, and the bitmap must have that
// same depth.
void fill(BITMAP *bmp, int r, int g, int b) {
    clear_to_color(bmp, makecol(r, g, b));
}

// The default: backgrounds opaque, then the first foregrounds, the whole
// plain map (6 x 5 cells of 8 x 6 pixels) on black.
void plain_default(BITMAP *bmp, const RenderFiles &) {
    fill(bmp, 0, 0, 0);
    // The first pair of numbers is the place in the map, the second the place in the bitmap, the
    // third the size. A window of 5,4,30,20 is thus passed as 5, 4, 0, 0, 30, 20. The last
    // argument of MapDrawFG picks the foreground, as --fg does.
    MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
    MapDrawFG(bmp, 0, 0, 0, 0, 48, 30, 0);
}

// The whole staggered map: even rows start one pitch left and up, shifted
// by one stagger (4, 3); odd rows by two.  Even rows cover x -4 .. 44 and
// y -3 .. 15, odd rows x 0 .. 48 and y 0 .. 12: 52 x 18 from (-4, -3).
void staggered_default(BITMAP *bmp, const RenderFiles &) {
    fill(bmp, 0, 0, 0);
    // The negative start puts map pixel (-4, -3) at the top left of the bitmap, so the rows that
    // stick out to the left and above are not cut off.
    MapDrawBG(bmp, -4, -3, 0, 0, 52, 18);
    MapDrawFG(bmp, -4, -3, 0, 0, 52, 18, 0);
}

// What --all draws: the backgrounds, then every fg, every fg2 and every
// fg3 in turn, each a pass of the module over the window.
void every_foreground(BITMAP *bmp, int x, int y, int w, int h) {
    for (const int fg : {0, 1, 2}) MapDrawFG(bmp, x, y, 0, 0, w, h, fg);
}

void every_row(BITMAP *bmp, int x, int y, int w, int h) {
    // The bound is a fixed 40, not worked out from the map or the window; the plain map has only 5
    // rows.
    for (int row = 0; row < 40; ++row) MapDrawRow(bmp, x, y, 0, 0, w, h, row, nullptr);
}

// Draws the sky picture behind the window at (x, y). Call it after fill and before the blocks,
// since whatever is drawn later covers it.
void with_parallax(BITMAP *bmp, const RenderFiles &f, int x, int y, int w, int h) {
    PALETTE unused;
    // load_bitmap wants a palette it may write to. The values are of no use here, as the picture
    // has 24 bits.
    std::memcpy(unused, default_palette, sizeof unused);
    BITMAP *picture = load_bitmap(f.sky.c_str(), unused);
    // A failed ASSERT leaves only this helper, not the drawing that called it. The test is still
    // marked as failed, but the drawing goes on without the parallax.
    ASSERT_NE(picture, nullptr);
    BITMAP *parallax = MapMakeParallaxBitmap(picture, 0);
    ASSERT_NE(parallax, nullptr);
    // The window's own x and y go in as the map position, so the picture scrolls with the map and
    // does not stay fixed to the bitmap.
    MapDrawParallax(bmp, parallax, x, y, 0, 0, w, h);
    destroy_bitmap(parallax);
    destroy_bitmap(picture);
}

// Runs when the tests are registered, before any test body, so no file exists yet. This is why a
// case holds a member pointer and placeholder words, and why its drawing is handed the files
// later.
std::vector<RenderCase> render_cases() {
    using F = RenderFiles;
    // Cases without --depth expect 32 bits. Those without --window expect the whole map: 48 x 30
    // for the plain and truecolour maps, 52 x 18 for the staggered one.
    return {
        {"plain BMP", &F::level, {}, "bmp", 32, 48, 30, plain_default},
        {"plain PNG", &F::level, {}, "png", 32, 48, 30, plain_default},
        {"staggered", &F::staggered, {}, "png", 32, 52, 18, staggered_default},
        {"staggered rows",
         &F::staggered,
         {"--rows"},
         "bmp",
         32,
         52,
         18,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             MapDrawBG(bmp, -4, -3, 0, 0, 52, 18);
             // The background is one pass over the whole window; only what follows it goes row by
             // row.
             every_row(bmp, -4, -3, 52, 18);
         }},
        {"see-through with parallax",
         &F::level,
         {"--parallax", "SKY"},
         "png",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &f) {
             fill(bmp, 0, 0, 0);
             with_parallax(bmp, f, 0, 0, 48, 30);
             // The options name no --bg, so this case also fixes that --parallax by itself makes
             // the background see-through. An opaque background would hide the picture.
             MapDrawBGT(bmp, 0, 0, 0, 0, 48, 30);
             MapDrawFG(bmp, 0, 0, 0, 0, 48, 30, 0);
         }},
        {"parallax alone, scrolled, 16 bits",
         &F::level,
         {"--parallax", "SKY", "--bg", "none", "--window", "5,4,30,20", "--depth", "16"},
         "bmp",
         16,
         30,
         20,
         [](BITMAP *bmp, const F &f) {
             fill(bmp, 0, 0, 0);
             // With --bg none nothing but the foreground lies over the picture, so an error in its
             // scrolling by (5, 4) is not hidden behind blocks.
             with_parallax(bmp, f, 5, 4, 30, 20);
             MapDrawFG(bmp, 5, 4, 0, 0, 30, 20, 0);
         }},
        {"rows",
         &F::level,
         {"--rows"},
         "png",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
             every_row(bmp, 0, 0, 48, 30);
         }},
        {"rows in a window",
         &F::level,
         {"--rows", "--window", "3,7,40,16", "--bg", "see-through"},
         "bmp",
         32,
         40,
         16,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             // The window covers y 7 to 22. With blocks 6 pixels high that cuts into block rows 1
             // and 3, so clipping at the top and bottom is tested along with the row order.
             MapDrawBGT(bmp, 3, 7, 0, 0, 40, 16);
             every_row(bmp, 3, 7, 40, 16);
         }},
        {"ticks",
         &F::level,
         {"--ticks", "3"},
         "bmp",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &f) {
             // All the updates come before the first draw, so background and foreground show the
             // same state of the animations. One tick is one call.
             for (int tick = 0; tick < 3; ++tick) MapUpdateAnims();
             plain_default(bmp, f);
         }},
        {"a layer file",
         &F::level,
         {"--mar", "MAR:1", "--layer", "1"},
         "png",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &f) {
             // The level has only layers 0 and 3, so layer 1 comes into being through this load
             // and can be chosen only after it. MapLoadMAR returns 0 on success, MapChangeLayer
             // the number of the layer.
             ASSERT_EQ(MapLoadMAR(f.mar.c_str(), 1), 0);
             ASSERT_EQ(MapChangeLayer(1), 1);
             plain_default(bmp, f);
         }},
        {"two layer files, the last wins",
         &F::level,
         {"--mar", "MAR:3", "--mar", "OLDMAR:3", "--layer", "3"},
         "bmp",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &f) {
             // Only the second file is loaded here. The expected picture thus does not depend on
             // how the module treats two loads into one layer, and a tool that kept the first file
             // would fail.
             ASSERT_EQ(MapLoadMAR(f.old_mar.c_str(), 3), 0);
             ASSERT_EQ(MapChangeLayer(3), 3);
             plain_default(bmp, f);
         }},
        {"another layer",
         &F::level,
         {"--layer", "3"},
         "png",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &f) {
             ASSERT_EQ(MapChangeLayer(3), 3);
             plain_default(bmp, f);
         }},
        {"16 bits", &F::level, {"--depth", "16"}, "png", 16, 48, 30, plain_default},
        {"15 bits, third foregrounds",
         &F::level,
         {"--depth", "15", "--fg", "2"},
         "bmp",
         15,
         48,
         30,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
             MapDrawFG(bmp, 0, 0, 0, 0, 48, 30, 2);
         }},
        {"24 bits, second foregrounds",
         &F::level,
         {"--depth", "24", "--fg", "1"},
         "bmp",
         24,
         48,
         30,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
             MapDrawFG(bmp, 0, 0, 0, 0, 48, 30, 1);
         }},
        {"8 bits BMP", &F::level, {"--depth", "8"}, "bmp", 8, 48, 30, plain_default},
        {"8 bits PNG, window past the map",
         &F::level,
         {"--depth", "8", "--window", "-6,-4,60,40", "--background", "200,40,40"},
         "png",
         8,
         60,
         40,
         [](BITMAP *bmp, const F &) {
             // The window reaches past the map on all sides: the map fills x 6 to 53 and y 4 to 33
             // of the 60 x 40 bitmap. The border has to keep this colour, matched to the palette.
             fill(bmp, 200, 40, 40);
             MapDrawBG(bmp, -6, -4, 0, 0, 60, 40);
             MapDrawFG(bmp, -6, -4, 0, 0, 60, 40, 0);
         }},
        {"16-bit graphics at 8 bits",
         &F::truecolour,
         {"--depth", "8"},
         "bmp",
         8,
         48,
         30,
         plain_default},
        {"16-bit graphics at 32 bits", &F::truecolour, {}, "png", 32, 48, 30, plain_default},
        {"window, see-through, third foregrounds",
         &F::level,
         {"--window", "3,-2,25,17", "--bg", "see-through", "--fg", "2", "--background", "10,20,30"},
         "png",
         32,
         25,
         17,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 10, 20, 30);
             // The window starts two pixels above the map, so the background colour must show in
             // the top two lines as well as through the see-through blocks.
             MapDrawBGT(bmp, 3, -2, 0, 0, 25, 17);
             MapDrawFG(bmp, 3, -2, 0, 0, 25, 17, 2);
         }},
        {"every foreground",
         &F::level,
         {"--all"},
         "png",
         32,
         48,
         30,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 0, 0, 0);
             MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
             every_foreground(bmp, 0, 0, 48, 30);
         }},
        {"every foreground, staggered, see-through, 16 bits, after ticks",
         &F::staggered,
         {"--all", "--bg", "see-through", "--depth", "16", "--ticks", "5"},
         "bmp",
         16,
         52,
         18,
         [](BITMAP *bmp, const F &) {
             for (int tick = 0; tick < 5; ++tick) MapUpdateAnims();
             fill(bmp, 0, 0, 0);
             // No --window is given, so the tool itself has to arrive at the start (-4, -3) and
             // the size 52 x 18.
             MapDrawBGT(bmp, -4, -3, 0, 0, 52, 18);
             every_foreground(bmp, -4, -3, 52, 18);
         }},
        {"every foreground in a window at 8 bits",
         &F::level,
         {"--all", "--depth", "8", "--window", "5,-3,30,20", "--background", "9,90,9"},
         "png",
         8,
         30,
         20,
         [](BITMAP *bmp, const F &) {
             fill(bmp, 9, 90, 9);
             MapDrawBG(bmp, 5, -3, 0, 0, 30, 20);
             every_foreground(bmp, 5, -3, 30, 20);
         }},
        {"nothing but the background colour",
         &F::level,
         {"--bg", "none", "--fg", "none", "--background", "1,2,3", "--window", "0,0,7,5"},
         "bmp",
         32,
         7,
         5,
         [](BITMAP *bmp, const F &) { fill(bmp, 1, 2, 3); }},
    };
}

// The palette of an 8-bit render: the map's, at 6 bits a component.
void set_map_palette() {
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i) {
        const fmp::Rgb c = colour(i);
        // Allegro palettes hold components from 0 to 63, so the two low bits are dropped: 255
        // becomes 63 and 200 becomes 50. The last field is filler.
        pal[i] = {static_cast<unsigned char>(c.r >> 2), static_cast<unsigned char>(c.g >> 2),
                  static_cast<unsigned char>(c.b >> 2), 0};
    }
    set_palette(pal);
}

// Swaps a placeholder at the start of a word for the real path and keeps the rest: "MAR:1" becomes
// the path of one.mar followed by ":1". A word that starts with no placeholder comes back
// unchanged.
std::string substituted(const std::string &word, const RenderFiles &f) {
    const std::pair<std::string, const std::string *> names[] = {
        {"OLDMAR", &f.old_mar}, {"MAR", &f.mar}, {"SKY", &f.sky}};
    // rfind with position 0 can match only at the very start, so "OLDMAR:3" is not taken for MAR,
    // nor is the option "--mar".
    for (const auto &[name, path] : names)
        if (word.rfind(name, 0) == 0) return *path + word.substr(name.size());
    return word;
}

class MaptoolRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(MaptoolRender, PictureIsWhatTheModuleDraws) {
    const RenderCase &c = GetParam();
    // Each case gets files of its own. They must live until the drawing is done, since some
    // drawings read the layer files or the sky again.
    const RenderFiles files;
    const std::string map = files.*c.map;
    const std::string out = files.dir.path(std::string("out.") + c.extension);
    Strings args = {"render", map, "-o", out};
    for (const std::string &option : c.options) args.push_back(substituted(option, files));
    const ToolRun run = run_tool(args);
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");
    // For the plain PNG case the line is the output path followed by ": 48 x 30 pixels at 32
    // bits".
    EXPECT_EQ(run.out, out + ": " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                           " pixels at " + std::to_string(c.depth) + " bits\n");
    if (std::string(c.extension) == "png") {  // RGB or palette, never with an alpha channel
        const std::string png = harness::read_text(out);
        // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and name, 4 each of
        // width and height, and 1 of bit depth come before it. Type 2 is RGB and 3 is palette. The
        // size check keeps the index in range.
        ASSERT_GT(png.size(), 25u);
        EXPECT_TRUE(png[25] == 2 || png[25] == 3) << int(png[25]);
    }

    // From here on this process draws at the depth of the case, which makecol, create_bitmap and
    // load_bitmap depend on.
    const FakeScreen screen(c.depth);
    // Without this load_bitmap does not know the .png extension, and the PNG cases could not read
    // their output back.
    register_png_file_type();
    // The order matters at 8 bits: the palette first, so that colours are matched against the
    // map's own, then the load, then MapSetPal8, which works on the loaded map, and only then the
    // drawing.
    if (c.depth == 8) set_map_palette();
    ASSERT_EQ(MapLoad(map.c_str()), 0) << MapErrorText();
    if (c.depth == 8) MapSetPal8();
    BITMAP *expected = create_bitmap(c.w, c.h);
    c.draw(expected, files);
    PALETTE written;
    // Gives the palette known contents before load_bitmap fills it from the file.
    std::memcpy(written, default_palette, sizeof written);
    BITMAP *actual = load_bitmap(out.c_str(), written);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(bitmap_color_depth(actual), c.depth);
    EXPECT_TRUE(harness::Matches(actual, harness::PictureOf(expected)));
    if (c.depth == 8)
        for (int i = 0; i < PAL_SIZE; ++i) {
            // load_bitmap hands back 6-bit components, so the wanted colours are reduced in the
            // same way as in set_map_palette.
            const fmp::Rgb want = colour(i);
            EXPECT_EQ(written[i].r, want.r >> 2) << i;
            EXPECT_EQ(written[i].g, want.g >> 2) << i;
            EXPECT_EQ(written[i].b, want.b >> 2) << i;
        }
    destroy_bitmap(actual);
    destroy_bitmap(expected);
    // The module's calls take no map argument: the loaded map is state shared by the whole
    // process. It is released here before the next case loads its own.
    MapFreeMem();
}

// googletest needs the generated names to differ, so two cases must not share a name.
INSTANTIATE_TEST_SUITE_P(Cases, MaptoolRender, ::testing::ValuesIn(render_cases()),
                         harness::ParamName());

// A render that draws nothing of the map is no proof: the cases must show
// the map, and differ where their options differ.
TEST(MaptoolRenderCases, OptionsChangeThePicture) {
    const RenderFiles files;
    // Every run writes to the same p.bmp, so the bytes are read at once, before the next run
    // replaces them. EXPECT is used since ASSERT cannot stand in a lambda that returns a value.
    auto render = [&](Strings options) {
        const std::string out = files.dir.path("p.bmp");
        Strings args = {"render", files.level, "-o", out};
        for (const std::string &o : options) args.push_back(substituted(o, files));
        EXPECT_EQ(run_tool(args).status, 0);
        return harness::read_text(out);
    };
    const std::string plain = render({});
    // Each option keeps the size at 48 x 30, the shifted window too, so a difference in the files
    // comes from the pixels and not from the size in the header. MAR:0 needs no --layer, as it
    // replaces the layer drawn by default.
    for (const Strings &options :
         {Strings{"--ticks", "1"}, Strings{"--fg", "1"}, Strings{"--bg", "see-through"},
          Strings{"--rows"}, Strings{"--all"}, Strings{"--layer", "3"}, Strings{"--mar", "MAR:0"},
          Strings{"--parallax", "SKY"}, Strings{"--window", "1,0,48,30"}})
        EXPECT_NE(render(options), plain) << ::testing::PrintToString(options);
}

// --all draws the foregrounds its own way: with a choice of one, or row
// by row, the words contradict each other.
TEST(MaptoolRender, AllTakesNoOtherForegroundChoice) {
    const RenderFiles files;
    const std::string out = files.dir.path("p.png");
    // Both orders of the words are tried, so the clash must be found whichever comes first. The
    // last entry gives a value to an option that takes none.
    for (const Strings &options : {Strings{"--all", "--fg", "1"}, Strings{"--fg", "none", "--all"},
                                   Strings{"--rows", "--all"}, Strings{"--all=yes"}}) {
        Strings args = {"render", files.level, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = run_tool(args);
        // Status 2 stands for a command line that contradicts itself; the failures met while
        // rendering, tested further down, give 1.
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_TRUE(contains(run.err, "--all")) << run;
        EXPECT_FALSE(std::filesystem::exists(out)) << run;
    }
}

// One run that must fail with status 1 and say why. The message is only a part of the error text,
// since a path in a fresh directory may stand before it.
struct RenderFailure {
    std::string name;
    std::function<Strings(const RenderFiles &)> args;  // after "render"; OUT is the output
    std::string message;
};

TEST(MaptoolRender, FailuresSayWhatFailedAndWriteNothing) {
    const std::vector<RenderFailure> cases = {
        {"a map that does not load",
         [](const RenderFiles &f) {
             fmp::Map m = level_map();
             // The level is sound but for this one field, so the error can only come from the
             // record size.
             m.header.block_rec_size = 8;
             return Strings{f.dir.write("bad.fmp", m), "-o", "OUT"};
         },
         "bad.fmp: malformed map in chunk \"BKDT\" at byte 834: block records of 8 bytes, at "
         "least 32 are needed"},
        {"a layer the map lacks",
         [](const RenderFiles &f) {
             return Strings{f.level, "-o", "OUT", "--layer", "5"};
         },
         "the map has no layer 5 (its layers: 0, 3)"},
        {"a short layer file",
         [](const RenderFiles &f) {
             // Ten bytes are far short of a layer: 6 x 5 cells at 2 bytes each make the 60 in the
             // message.
             return Strings{f.level, "-o", "OUT", "--mar",
                            f.dir.write("short.mar", fmp::Bytes(10, 0)) + ":2"};
         },
         "short.mar: cannot be put into layer 2: it holds 10 bytes, a layer of 6 x 5 cells needs "
         "60"},
        {"a layer file naming a missing block",
         [](const RenderFiles &f) {
             std::vector<int> cells(kMapW * kMapH, 1);
             // One past the highest number in the good layer file, whose cells end at 6. The other
             // cells name block 1, so this cell alone causes the refusal.
             cells[4] = 7;
             return Strings{f.level, "-o", "OUT", "--mar",
                            f.dir.write("bad.mar", layer_image(cells)) + ":0"};
         },
         "bad.mar: cannot be put into layer 0: a cell names a block or animation that the map "
         "lacks"},
        {"a missing layer file",
         [](const RenderFiles &f) {
             return Strings{f.level, "-o", "OUT", "--mar", f.dir.path("none.mar") + ":1"};
         },
         "none.mar: cannot be put into layer 1: cannot open the file: No such file or directory"},
        {"a missing parallax picture",
         [](const RenderFiles &f) {
             return Strings{f.level, "-o", "OUT", "--parallax", f.dir.path("none.bmp")};
         },
         "none.bmp: cannot read the picture"},
        {"a parallax picture smaller than a block",
         [](const RenderFiles &f) {
             const FakeScreen screen(32);
             // Only the width is too small, 7 against a block of 8; the height of 20 is ample. One
             // short side must be enough to be refused.
             BITMAP *tiny = create_bitmap(7, 20);
             clear_to_color(tiny, makecol(1, 2, 3));
             const std::string path = f.dir.path("tiny.bmp");
             save_bmp(path.c_str(), tiny, nullptr);
             destroy_bitmap(tiny);
             return Strings{f.level, "-o", "OUT", "--parallax", path};
         },
         "tiny.bmp: a picture of 7 x 20 pixels cannot repeat behind blocks of 8 x 6"},
        {"a picture that cannot be written",
         [](const RenderFiles &f) {
             // The only case to name its own output instead of OUT, as the path itself has to be
             // the cause of the failure.
             return Strings{f.level, "-o", f.dir.path("no/such/dir/out.png")};
         },
         "out.png: cannot write the picture"},
        {"a map without cells",
         [](const RenderFiles &f) {
             fmp::Map m = without_animations();
             m.header.width = 0;
             // Both layers are emptied to agree with a width of 0. The empty BODY chunk is then
             // added by hand, so that the file still carries one.
             m.layers[0].clear();
             m.layers[3].clear();
             m.extra.push_back({"BODY", {}});
             return Strings{f.dir.write("empty.fmp", m), "-o", "OUT"};
         },
         "the map of 0 x 5 blocks covers no pixels"},
        {"a map too large for one picture",
         [](const RenderFiles &f) {
             fmp::Map m = without_animations();
             m.header.width = 5000;
             m.header.height = 1;
             // The layer has to hold width times height cells, here 5000 x 1. At 8 x 6 pixels a
             // block that makes the 40000 x 6 of the message.
             m.layers[0].assign(5000, 1);
             m.layers[3].clear();
             return Strings{f.dir.write("huge.fmp", m), "-o", "OUT"};
         },
         "the whole map is 40000 x 6 pixels, too large for one picture; choose a part with "
         "--window"},
    };
    for (const RenderFailure &c : cases) {
        // Fresh files for each case, so a broken input or stray output of one cannot affect the
        // next.
        const RenderFiles files;
        const std::string out = files.dir.path("out.png");
        Strings args = {"render"};
        // Only a word that is exactly OUT is replaced, unlike the placeholders of the render
        // cases, which match at the start of a word.
        for (const std::string &a : c.args(files)) args.push_back(a == "OUT" ? out : a);
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run;
        EXPECT_EQ(run.out, "") << c.name;
        // The error text must begin with the command's name, so that a user can tell which tool is
        // speaking.
        EXPECT_EQ(run.err.rfind("maptool render: ", 0), 0u) << c.name << "\n" << run;
        EXPECT_TRUE(contains(run.err, c.message)) << c.name << "\n" << run;
        EXPECT_FALSE(exists(out)) << c.name;
    }
}

TEST(MaptoolRender, ParallaxOnAStaggeredMapIsLeftOutWithAWarning) {
    const RenderFiles files;
    const std::string out = files.dir.path("s.bmp");
    const ToolRun run = run_tool({"render", files.staggered, "-o", out, "--parallax", files.sky});
    // The missing parallax is no failure: the run still ends with status 0 and only warns.
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_TRUE(contains(run.err, "warning: the parallax picture is not drawn on a staggered map"))
        << run;
}

// The README shows the game's level as the tool renders it; the picture
// must stay what the tool makes of the level that the build writes.
TEST(MaptoolRender, TheReadmePictureIsTheGamesLevel) {
    const harness::TempFile out("level.bmp");
    const ToolRun run = run_tool({"render", GAME_MAP, "-o", out.path()});
    ASSERT_EQ(run.status, 0) << run;

    // Both pictures are loaded at 32 bits, whatever depth their files have, so they are compared
    // in one format.
    const FakeScreen screen(32);
    register_png_file_type();
    BITMAP *rendered = load_bitmap(out.path().c_str(), nullptr);
    BITMAP *shown = load_bitmap(README_PICTURE, nullptr);
    ASSERT_NE(rendered, nullptr);
    ASSERT_NE(shown, nullptr) << README_PICTURE;
    // The fresh rendering is the reference and the README picture is what is judged. A mismatch
    // means that the stored picture is out of date, so the message gives the command that renders
    // it again.
    EXPECT_TRUE(harness::Matches(shown, harness::PictureOf(rendered)))
        << "render the level again: maptool render " << GAME_MAP << " -o " << README_PICTURE;
    destroy_bitmap(shown);
    destroy_bitmap(rendered);
}

}  // namespace
}  // namespace maptool_test
