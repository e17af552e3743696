// The game's data files as the build makes them (test.FMP, tavrin.bmp and
// ice_cube.bmp next to the game), and make_assets, which makes them.
//
// The level is checked twice: block by block (a floor to start on, walls at
// foot level, a platform within a jump, a free path for the ice cube,
// decorations drawn as foregrounds) and by playing it through the game's own
// passes, headless, with the keys set by hand.  The pictures are checked for
// the sizes and the transparency the game draws them with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "tilemap.h"

namespace {

namespace fs = std::filesystem;
using harness::FakeScreen;
using harness::Layout;

const std::string kAssetDir = ASSET_DIR;          // where the build put the files
const std::string kSourceDir = ASSET_SOURCE_DIR;  // the readable sources
const std::string kMakeAssets = MAKE_ASSETS;

// What the game fixes: the window, the block size, the sprites and where
// they start.
constexpr int kWindowW = 640, kWindowH = 480, kBlock = 32;
constexpr int kPlayerX = 300, kPlayerY = 416, kPlayerSize = 31;
constexpr int kCubeX = 230, kCubeY = 319, kCubeSize = 32;
constexpr int kJumpHeight = 100;  // a jump lifts the feet this far

int mask32() {
    return makecol(255, 0, 255);
}

// A colour as 0xRRGGBB, whatever the layout of the current depth.
int rgb_of(int c) {
    return getr(c) << 16 | getg(c) << 8 | getb(c);
}

std::set<int> colours_of(BITMAP *bmp, int x0, int y0, int w, int h) {
    std::set<int> colours;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (getpixel(bmp, x, y) != mask32()) colours.insert(rgb_of(getpixel(bmp, x, y)));
    return colours;
}

int count_mask(BITMAP *bmp, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += getpixel(bmp, x, y) == mask32();
    return n;
}

// ---- The map, block by block -----------------------------------------------

class LevelFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MapLoad((kAssetDir + "/test.FMP").c_str()), 0) << MapErrorText();
    }
    void TearDown() override { MapFreeMem(); }

    static bool solid(int column, int row) { return MapGetBlock(column, row)->flag0; }
    static bool solid_at(int x, int y) { return solid(x / kBlock, y / kBlock); }
    // Whether any pixel of the box (edges included) lies in a solid block.
    static bool box_touches_solid(int x, int y, int w, int h) {
        for (int row = y / kBlock; row <= (y + h - 1) / kBlock; ++row)
            for (int column = x / kBlock; column <= (x + w - 1) / kBlock; ++column)
                if (solid(column, row)) return true;
        return false;
    }

    FakeScreen screen_{32, Layout::kRedHigh, kWindowW, kWindowH};
};

TEST_F(LevelFile, FillsTheWindowWithBlocksOfTheGamesSize) {
    EXPECT_EQ(mapblockwidth, kBlock);
    EXPECT_EQ(mapblockheight, kBlock);
    EXPECT_EQ(mapwidth * mapblockwidth, kWindowW);
    EXPECT_EQ(mapheight * mapblockheight, kWindowH);
}

TEST_F(LevelFile, PlayerStartsOnAFloorWithRoomAround) {
    const int feet_x = kPlayerX + kPlayerSize / 2, feet_y = kPlayerY + kPlayerSize;
    EXPECT_FALSE(box_touches_solid(kPlayerX, kPlayerY, kPlayerSize, kPlayerSize));
    EXPECT_FALSE(solid_at(feet_x, feet_y)) << "the feet point must be empty";
    EXPECT_TRUE(solid_at(feet_x, feet_y + 5)) << "the floor probe must find the floor";
    // The floor is deep enough for a landing to lift the player out of it.
    EXPECT_TRUE(solid_at(feet_x, feet_y + 8));
}

TEST_F(LevelFile, WallsAtFootLevelOnBothSidesWithAFloorBetween) {
    const int row = (kPlayerY + kPlayerSize) / kBlock;  // the row of the feet
    const int start = (kPlayerX + kPlayerSize / 2) / kBlock;
    int left = start, right = start;
    while (left >= 0 && !solid(left, row)) --left;
    while (right < mapwidth && !solid(right, row)) ++right;
    ASSERT_GE(left, 0) << "no wall to the left at foot level";
    ASSERT_LT(right, mapwidth) << "no wall to the right at foot level";
    EXPECT_LE(start - left, 8) << "the left wall is far out of the way";
    EXPECT_LE(right - start, 8) << "the right wall is far out of the way";
    for (int column = left; column <= right; ++column)
        EXPECT_TRUE(solid(column, row + 1)) << "a gap in the floor at column " << column;
}

TEST_F(LevelFile, PlatformWithinAJumpFromTheFloorWithALedge) {
    // A platform is a run of solid blocks with open space above, whose top
    // lies between the standing player's feet and the top of a jump.
    const int feet = kPlayerY + kPlayerSize;
    bool found = false;
    for (int row = 1; row < mapheight && !found; ++row) {
        const int top = row * kBlock;
        if (top <= feet - kJumpHeight || top >= kPlayerY) continue;
        for (int column = 1; column + 1 < mapwidth; ++column) {
            if (!solid(column, row) || solid(column, row - 1)) continue;
            int end = column;
            while (end + 1 < mapwidth && solid(end + 1, row) && !solid(end + 1, row - 1)) ++end;
            // A ledge: open at one end, with the floor far enough below to walk
            // off and fall.
            const bool open_left = !solid(column - 1, row) && !solid(column - 1, row + 1);
            const bool open_right =
                end + 1 < mapwidth && !solid(end + 1, row) && !solid(end + 1, row + 1);
            if (end > column && (open_left || open_right)) found = true;
            column = end;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(LevelFile, TheIceCubesPathToTheFloorIsFree) {
    // The cube moves 2 pixels right and down at a time until a bottom corner
    // (one pixel below the cube) is solid; it must meet nothing before the
    // floor the player stands on.  Where it lands it may reach one pixel into
    // the floor.
    int x = kCubeX, y = kCubeY;
    const auto landed = [&] {
        return solid_at(x, y + kCubeSize) || solid_at(x + kCubeSize, y + kCubeSize);
    };
    while (!landed()) {
        EXPECT_FALSE(box_touches_solid(x, y, kCubeSize, kCubeSize)) << "at " << x << ", " << y;
        x += 2;
        y += 2;
        ASSERT_LT(y + kCubeSize, kWindowH) << "the cube falls out of the map";
    }
    EXPECT_FALSE(box_touches_solid(x, y, kCubeSize, kCubeSize - 1)) << "at " << x << ", " << y;
    EXPECT_EQ((y + kCubeSize) / kBlock, (kPlayerY + kPlayerSize) / kBlock + 1)
        << "the cube lands on something other than the player's floor";
    EXPECT_LT(x - (kPlayerX + kPlayerSize), kBlock) << "the cube lands out of the player's reach";
}

TEST_F(LevelFile, SkyIsOneOpenColour) {
    const BLOCKREC *sky = MapGetBlock(0, 0);
    EXPECT_FALSE(sky->flag0);
    EXPECT_EQ(sky->fg.bitmap, nullptr);
    const std::set<int> colours = colours_of(sky->bg.bitmap, 0, 0, kBlock, kBlock);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(count_mask(sky->bg.bitmap, 0, 0, kBlock, kBlock), 0);
    const int c = *colours.begin();
    EXPECT_GT(c & 0xFF, c >> 16) << "the sky is blue";
}

TEST_F(LevelFile, GroundHasASurfaceOverTexturedSoil) {
    const BLOCKREC *ground = MapGetBlock((kPlayerX + kPlayerSize / 2) / kBlock, mapheight - 1);
    ASSERT_TRUE(ground->flag0);
    BITMAP *g = ground->bg.bitmap;
    const std::set<int> top = colours_of(g, 0, 0, kBlock, 2);
    const std::set<int> soil = colours_of(g, 0, kBlock / 2, kBlock, kBlock / 2);
    EXPECT_GE(soil.size(), 3u) << "the soil is textured";
    for (int c : top) EXPECT_EQ(soil.count(c), 0u) << "the surface differs from the soil";
    EXPECT_EQ(count_mask(g, 0, 0, kBlock, kBlock), 0);
}

TEST_F(LevelFile, DecorationsAreForegroundsThatShowInThePicture) {
    BITMAP *back = create_bitmap(kWindowW, kWindowH);
    BITMAP *front = create_bitmap(kWindowW, kWindowH);
    MapDrawBG(back, 0, 0, 0, 0, kWindowW, kWindowH);
    MapDrawBG(front, 0, 0, 0, 0, kWindowW, kWindowH);
    MapDrawFG(front, 0, 0, 0, 0, kWindowW, kWindowH, 0);
    std::set<BITMAP *> foregrounds;
    for (int row = 0; row < mapheight; ++row)
        for (int column = 0; column < mapwidth; ++column) {
            const BLOCKREC *b = MapGetBlock(column, row);
            int changed = 0;
            for (int y = row * kBlock; y < (row + 1) * kBlock; ++y)
                for (int x = column * kBlock; x < (column + 1) * kBlock; ++x)
                    changed += getpixel(back, x, y) != getpixel(front, x, y);
            if (!b->fg.bitmap) {
                EXPECT_EQ(changed, 0) << "column " << column << ", row " << row;
                continue;
            }
            foregrounds.insert(b->fg.bitmap);
            EXPECT_FALSE(b->flag0) << "a decoration is solid at " << column << ", " << row;
            // Masked: the background shows around the decoration.
            const int mask = count_mask(b->fg.bitmap, 0, 0, kBlock, kBlock);
            EXPECT_GT(mask, 0);
            EXPECT_LT(mask, kBlock * kBlock);
            EXPECT_EQ(changed, kBlock * kBlock - mask) << "column " << column << ", row " << row;
        }
    EXPECT_GE(foregrounds.size(), 3u) << "grass, a fence and a plant at least";
    // Some stand on the ground, where the player walks past them.
    int on_ground = 0;
    for (int column = 0; column < mapwidth; ++column)
        on_ground += MapGetBlock(column, mapheight - 2)->fg.bitmap != nullptr;
    EXPECT_GE(on_ground, 3);
    destroy_bitmap(back);
    destroy_bitmap(front);
}

// ---- The pictures ----------------------------------------------------------

class PictureFiles : public ::testing::Test {
  protected:
    static BITMAP *load(const std::string &name) {
        PALETTE palette = {};
        return load_bitmap((kAssetDir + "/" + name).c_str(), palette);
    }
    FakeScreen screen_{32, Layout::kRedHigh, kWindowW, kWindowH};
};

TEST_F(PictureFiles, PlayerSheetHoldsFiveFramesOnAMaskBackground) {
    BITMAP *sheet = load("tavrin.bmp");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->w, 5 * kPlayerSize);
    EXPECT_EQ(sheet->h, kPlayerSize);
    std::vector<std::vector<int>> frames;
    for (int n = 0; n < 5; ++n) {
        const int x0 = n * kPlayerSize, last = kPlayerSize - 1;
        SCOPED_TRACE("frame " + std::to_string(n));
        for (const auto &[x, y] :
             std::initializer_list<std::pair<int, int>>{{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(getpixel(sheet, x0 + x, y), mask32()) << "corner " << x << ", " << y;
        const int figure =
            kPlayerSize * kPlayerSize - count_mask(sheet, x0, 0, kPlayerSize, kPlayerSize);
        EXPECT_GT(figure, 150) << "too little of Tavrin";
        EXPECT_LT(figure, kPlayerSize * kPlayerSize / 2) << "Tavrin hides the view";
        // The soles are on the bottom row, under the middle where the game's
        // feet point is.
        int soles = 0;
        for (int x = 8; x < 23; ++x) soles += getpixel(sheet, x0 + x, last) != mask32();
        EXPECT_GT(soles, 2);
        std::vector<int> pixels;
        for (int y = 0; y < kPlayerSize; ++y)
            for (int x = 0; x < kPlayerSize; ++x) pixels.push_back(getpixel(sheet, x0 + x, y));
        frames.push_back(pixels);
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_NE(frames[a], frames[b]) << "frames " << a << " and " << b << " are the same";
    destroy_bitmap(sheet);
}

TEST_F(PictureFiles, MaskPixelsAreTransparentWhenDrawn) {
    BITMAP *sheet = load("tavrin.bmp");
    BITMAP *cube = load("ice_cube.bmp");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(cube, nullptr);
    BITMAP *dest = create_bitmap(sheet->w, sheet->h + cube->h);
    const int fill = makecol(1, 2, 3);
    clear_to_color(dest, fill);
    draw_sprite(dest, sheet, 0, 0);
    draw_sprite(dest, cube, 0, sheet->h);
    int kept = 0, drawn = 0;
    for (int y = 0; y < dest->h; ++y)
        for (int x = 0; x < dest->w; ++x) {
            const bool from_sheet = y < sheet->h;
            if (!from_sheet && x >= cube->w) continue;
            const int source = from_sheet ? getpixel(sheet, x, y) : getpixel(cube, x, y - sheet->h);
            if (source == mask32()) {
                ++kept;
                EXPECT_EQ(getpixel(dest, x, y), fill) << x << ", " << y;
            } else {
                ++drawn;
                EXPECT_EQ(getpixel(dest, x, y), source) << x << ", " << y;
            }
        }
    EXPECT_GT(kept, 0);
    EXPECT_GT(drawn, 0);
    destroy_bitmap(dest);
    destroy_bitmap(cube);
    destroy_bitmap(sheet);
}

TEST_F(PictureFiles, IceCubeIsABlueCubeInItsBox) {
    BITMAP *cube = load("ice_cube.bmp");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->w, kCubeSize);
    EXPECT_EQ(cube->h, kCubeSize);
    const int filled = kCubeSize * kCubeSize - count_mask(cube, 0, 0, kCubeSize, kCubeSize);
    EXPECT_GT(filled, kCubeSize * kCubeSize * 3 / 4);
    EXPECT_NE(getpixel(cube, kCubeSize / 2, kCubeSize / 2), mask32());
    for (int c : colours_of(cube, 0, 0, kCubeSize, kCubeSize))
        EXPECT_GT(c & 0xFF, c >> 16) << std::hex << "colour " << c << " is not icy blue";
    std::set<int> distinct = colours_of(cube, 0, 0, kCubeSize, kCubeSize);
    EXPECT_GE(distinct.size(), 4u) << "no faces or highlights";
    destroy_bitmap(cube);
}

// The player must stand out: none of its colours is one of the map's or the
// cube's (a window test finds the player by its colours too).
TEST_F(PictureFiles, PlayerColoursAreItsOwn) {
    ASSERT_EQ(MapLoad((kAssetDir + "/test.FMP").c_str()), 0) << MapErrorText();
    BITMAP *sheet = load("tavrin.bmp");
    BITMAP *cube = load("ice_cube.bmp");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(cube, nullptr);
    std::set<int> others = colours_of(cube, 0, 0, cube->w, cube->h);
    for (BITMAP **tile = abmTiles; *tile; ++tile)
        for (int c : colours_of(*tile, 0, 0, kBlock, kBlock)) others.insert(c);
    const std::set<int> player = colours_of(sheet, 0, 0, sheet->w, sheet->h);
    EXPECT_GE(player.size(), 6u);
    for (int c : player) EXPECT_EQ(others.count(c), 0u) << std::hex << "colour " << c;
    destroy_bitmap(cube);
    destroy_bitmap(sheet);
    MapFreeMem();
}

// ---- Playing the level -----------------------------------------------------

class LevelPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_dir_ = fs::current_path();
        fs::current_path(kAssetDir);  // the game loads its files from here
        release_keys();
        char why[256] = "";
        ASSERT_EQ(load_game_data(why, sizeof why), 0) << why;
        reset_game_state();
    }
    void TearDown() override {
        release_keys();
        release_game_data();
        fs::current_path(previous_dir_);
    }

    static void release_keys() {
        for (int k = 0; k < KEY_MAX; ++k) key[k] = 0;
    }
    static void passes(int n, int held = 0) {
        if (held) key[held] = 1;
        for (int i = 0; i < n; ++i) run_pass();
        if (held) key[held] = 0;
    }
    static int feet() { return tavrin->y + tavrin->height; }
    static bool standing() { return jump_count == kStanding; }
    // Standing on top of block row `row`: the feet are in one of the two
    // pixel rows above it.
    static bool standing_on_row(int row) {
        return standing() && (feet() == row * kBlock - 1 || feet() == row * kBlock - 2);
    }
    static void jump() { passes(1, KEY_SPACE); }

    FakeScreen screen_{32, Layout::kRedLow, kWindowW, kWindowH};
    fs::path previous_dir_;
};

TEST_F(LevelPlay, StandingStillTheCubeIsShovedAndLandsBesideThePlayer) {
    int shoved = 0;
    for (int pass = 0; pass < 400; ++pass) {
        const int before = icecube->x;
        const int slide = icecube->active && pass % 3 == 2 ? 2 : 0;
        run_pass();
        // A slide step moves 2 on every third pass; anything more is a shove.
        if (icecube->x - before > slide) ++shoved;
    }
    EXPECT_EQ(tavrin->x, kPlayerX);
    EXPECT_EQ(tavrin->y, kPlayerY);
    EXPECT_TRUE(standing());
    EXPECT_FALSE(icecube->active) << "the cube never landed";
    EXPECT_GT(shoved, 0) << "the cube slid past the player untouched";
    EXPECT_EQ((icecube->y + icecube->height) / kBlock, mapheight - 1) << "not on the floor";
    const int gap = icecube->x - (tavrin->x + tavrin->width);
    EXPECT_GE(gap, 0) << "the cube landed on the player";
    EXPECT_LT(gap, 8) << "the cube landed away from the player";
}

TEST_F(LevelPlay, WallsStopThePlayerOnBothSides) {
    passes(400, KEY_LEFT);
    EXPECT_EQ(tavrin->y, kPlayerY);
    EXPECT_TRUE(standing());
    const int left = tavrin->x;
    EXPECT_EQ(left % kBlock, 0) << "stopped short of a block edge at " << left;
    EXPECT_TRUE(collided(left - 1, feet())) << "stopped with no wall beside";
    EXPECT_LT(left, kPlayerX);
    passes(600, KEY_RIGHT);
    EXPECT_EQ(tavrin->y, kPlayerY);
    // Walking right the wall probe is the column just past the player, so it
    // stops one column short of the wall.
    const int right = tavrin->x + tavrin->width + 1;
    EXPECT_EQ(right % kBlock, 0) << "stopped short of a block edge at " << right;
    EXPECT_TRUE(collided(right, feet())) << "stopped with no wall beside";
    EXPECT_GT(tavrin->x, kPlayerX);
}

// Up onto the right-hand platform, up again onto the short high one, then
// off its ledge and down to the floor.
TEST_F(LevelPlay, PlatformsAreWithinJumpsAndLedgesLetThePlayerFall) {
    // Under the platform of row 11, jump: the player rises through it and
    // lands on top.
    passes(120, KEY_RIGHT);
    ASSERT_TRUE(standing_on_row(mapheight - 1));
    jump();
    passes(70);
    ASSERT_TRUE(standing_on_row(11)) << "feet at " << feet();
    const int platform_y = tavrin->y;

    // From its left end, a jump while walking left reaches the platform of
    // row 8.
    while (collided(tavrin->x + tavrin->width / 2 - 1, feet() + 5)) passes(1, KEY_LEFT);
    EXPECT_EQ(tavrin->y, platform_y) << "the player fell while walking on the platform";
    key[KEY_LEFT] = 1;
    jump();
    passes(45);
    key[KEY_LEFT] = 0;
    ASSERT_TRUE(standing_on_row(8)) << "feet at " << feet() << ", x " << tavrin->x;

    // Walking left off its end, the player falls to the floor.
    passes(150, KEY_LEFT);
    EXPECT_TRUE(standing_on_row(mapheight - 1)) << "feet at " << feet();
}

// ---- make_assets -----------------------------------------------------------

std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines of a text, and back.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    return text;
}

// 1-based number of the first line for which `pick` is true; 0 if none.
template <class Pick>
int first_line(const std::vector<std::string> &lines, Pick pick) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (pick(lines[i])) return int(i) + 1;
    return 0;
}

bool is_level_row(const std::string &l) {
    return l.size() == 20 && l.find(' ') == std::string::npos && l[0] != '#';
}

// A copy of the sources in a temporary directory, to spoil and build.
class MakeAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name : {"level.txt", "tavrin.txt", "ice_cube.txt", "showcase.txt"})
            fs::copy_file(fs::path(kSourceDir) / name, source_ / name);
    }

    // Runs make_assets; returns its exit status and keeps its stderr.
    int run() {
        const std::string command = "'" + kMakeAssets + "' '" + source_.string() + "' '" +
                                    output_.string() + "' 2>'" + (dir_ / "stderr").string() + "'";
        const int status = std::system(command.c_str());
        errors_ = read_text(dir_ / "stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> lines(const char *name) { return lines_of(read_text(source_ / name)); }
    void replace_line(const char *name, int number, const std::string &text) {
        std::vector<std::string> l = lines(name);
        l[size_t(number) - 1] = text;
        write_text(source_ / name, joined(l));
    }
    void remove_line(const char *name, int number) {
        std::vector<std::string> l = lines(name);
        l.erase(l.begin() + (number - 1));
        write_text(source_ / name, joined(l));
    }
    // Fails with `where` (e.g. "level.txt:31:") in the message, writing nothing.
    void expect_failure_at(const std::string &where) {
        EXPECT_EQ(run(), 1);
        EXPECT_NE(errors_.find((source_ / where).string()), std::string::npos)
            << "wanted " << where << " in: " << errors_;
        EXPECT_FALSE(fs::exists(output_)) << "wrote files despite the error";
    }

    harness::TempFile temp_{"stderr"};
    fs::path dir_ = fs::path(temp_.path()).parent_path();
    fs::path source_ = [this] {
        fs::create_directory(dir_ / "source");
        return dir_ / "source";
    }();
    fs::path output_ = dir_ / "out";
    std::string errors_;
};

TEST_F(MakeAssets, BuildsTheSameFilesAsTheBuild) {
    ASSERT_EQ(run(), 0) << errors_;
    EXPECT_EQ(errors_, "");
    for (const char *name :
         {"test.FMP", "tavrin.bmp", "ice_cube.bmp", "showcase.FMP", "parallax.bmp"}) {
        const std::string made = read_text(output_ / name);
        EXPECT_FALSE(made.empty()) << name;
        EXPECT_EQ(made, read_text(fs::path(kAssetDir) / name)) << name << " differs";
    }
}

TEST_F(MakeAssets, LevelRowOfTheWrongLength) {
    const int row = first_line(lines("level.txt"), is_level_row);
    ASSERT_GT(row, 0);
    replace_line("level.txt", row, lines("level.txt")[size_t(row) - 1].substr(1));
    expect_failure_at("level.txt:" + std::to_string(row) + ":");
    EXPECT_NE(errors_.find("19"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, LevelBlockNotInTheLegend) {
    const int row = first_line(lines("level.txt"), is_level_row);
    std::string text = lines("level.txt")[size_t(row) - 1];
    text[4] = '?';
    replace_line("level.txt", row, text);
    expect_failure_at("level.txt:" + std::to_string(row) + ":");
    EXPECT_NE(errors_.find("column 5"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, LevelRowMissing) {
    const std::vector<std::string> l = lines("level.txt");
    remove_line("level.txt", first_line(l, is_level_row));
    expect_failure_at("level.txt:" + std::to_string(l.size() - 1) + ":");
    EXPECT_NE(errors_.find("14 rows"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, LegendNamingAnUnknownGraphic) {
    const int entry = first_line(lines("level.txt"), [](const std::string &l) {
        return l.rfind("#", 0) == 0 && l.find("'#'") != std::string::npos;
    });
    ASSERT_GT(entry, 0);
    replace_line("level.txt", entry, "#   '#'  lava solid  -- no such graphic");
    expect_failure_at("level.txt:" + std::to_string(entry) + ":");
    EXPECT_NE(errors_.find("lava"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, LegendUsingABackgroundAsForeground) {
    const int entry = first_line(lines("level.txt"), [](const std::string &l) {
        return l.rfind("#", 0) == 0 && l.find("'*'") != std::string::npos;
    });
    ASSERT_GT(entry, 0);
    replace_line("level.txt", entry, "#   '*'  sky + ground");
    expect_failure_at("level.txt:" + std::to_string(entry) + ":");
}

TEST_F(MakeAssets, PixelOfAnUndefinedColour) {
    const std::vector<std::string> l = lines("tavrin.txt");
    const int frame2 =
        first_line(l, [](const std::string &s) { return s.rfind("frame 2", 0) == 0; });
    ASSERT_GT(frame2, 0);
    std::string row = l[size_t(frame2)];  // the frame's first row
    row[30] = 'Z';
    replace_line("tavrin.txt", frame2 + 1, row);
    expect_failure_at("tavrin.txt:" + std::to_string(frame2 + 1) + ":");
    EXPECT_NE(errors_.find("column 31"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, FrameMissingARow) {
    const std::vector<std::string> l = lines("tavrin.txt");
    const int frame3 =
        first_line(l, [](const std::string &s) { return s.rfind("frame 3", 0) == 0; });
    ASSERT_GT(frame3, 0);
    remove_line("tavrin.txt", frame3 + 5);
    expect_failure_at("tavrin.txt:" + std::to_string(frame3) + ":");
    EXPECT_NE(errors_.find("30 rows"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, FramesOutOfOrder) {
    const std::vector<std::string> l = lines("tavrin.txt");
    const int frame4 =
        first_line(l, [](const std::string &s) { return s.rfind("frame 4", 0) == 0; });
    ASSERT_GT(frame4, 0);
    replace_line("tavrin.txt", frame4, "frame 5");
    expect_failure_at("tavrin.txt:" + std::to_string(frame4) + ":");
}

TEST_F(MakeAssets, ColourComponentOutOfRange) {
    const int colour = first_line(lines("ice_cube.txt"),
                                  [](const std::string &s) { return s.rfind("'w'", 0) == 0; });
    ASSERT_GT(colour, 0);
    replace_line("ice_cube.txt", colour, "'w'  246 256 255  -- highlight");
    expect_failure_at("ice_cube.txt:" + std::to_string(colour) + ":");
    EXPECT_NE(errors_.find("256"), std::string::npos) << errors_;
}

TEST_F(MakeAssets, PictureOfTheWrongSize) {
    std::vector<std::string> l = lines("ice_cube.txt");
    const int row =
        first_line(l, [](const std::string &s) { return s.size() == 32 && s[0] == '.'; });
    ASSERT_GT(row, 0);
    replace_line("ice_cube.txt", row, l[size_t(row) - 1] + ".");
    expect_failure_at("ice_cube.txt:" + std::to_string(row) + ":");
}

TEST_F(MakeAssets, MissingSourceIsNamed) {
    fs::remove(source_ / "tavrin.txt");
    EXPECT_EQ(run(), 1);
    EXPECT_NE(errors_.find((source_ / "tavrin.txt").string()), std::string::npos) << errors_;
    EXPECT_FALSE(fs::exists(output_));
}

}  // namespace
