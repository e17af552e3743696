// The game's logic driven pass by pass without a display: a 32-bit memory
// bitmap stands in as the screen, every map is built here with the FMP
// writer from a grid of empty and solid 16 x 16 blocks, and the sprite
// pictures are painted and saved by the tests themselves.
//
// Most maps are 40 x 30 blocks (640 x 480 pixels).  The player starts at
// (300, 416), 31 x 31, so its feet point (x + 15, y + 31) lies in row 27
// (pixels 432 to 447) and a floor in rows 28 and 29 (pixels 448 to 479) is
// the ground it stands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "game.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "tilemap.h"

// destroy_bitmap is wrapped by the linker for this program
// (-Wl,--wrap=destroy_bitmap): every bitmap released goes through here.
extern "C" void __real_destroy_bitmap(BITMAP *bmp);

namespace {
std::vector<BITMAP *> destroyed_bitmaps;
}  // namespace

extern "C" void __wrap_destroy_bitmap(BITMAP *bmp) {
    destroyed_bitmaps.push_back(bmp);
    __real_destroy_bitmap(bmp);
}

namespace {

using harness::FakeScreen;

// ---- Geometry ---------------------------------------------------------

constexpr int kBlock = 16;
constexpr int kColumns = 40, kRows = 30;  // 640 x 480 pixels
constexpr int kMapW = kColumns * kBlock, kMapH = kRows * kBlock;
constexpr int kStartX = 300, kStartY = 416;  // the player's set-up position
constexpr int kSize = 31;                    // the player's frames
constexpr int kCube = 32;                    // the ice cube's box

// ---- Colours ----------------------------------------------------------

constexpr fmp::Rgb kEmptyRgb{0, 0, 96};
constexpr fmp::Rgb kSolidRgb{96, 48, 0};

int Colour(fmp::Rgb c) {
    return makecol(c.r, c.g, c.b);
}
int EmptyColour() {
    return Colour(kEmptyRgb);
}
int SolidColour() {
    return Colour(kSolidRgb);
}
int MaskColour() {
    return makecol(255, 0, 255);
}
// What the tests fill `buffer` with; neither the map nor a sprite uses it.
int Sentinel() {
    return makecol(7, 200, 9);
}
// Frame n of the player is this colour, but for its leftmost column (the
// marker, which shows whether it was mirrored) and its top-right pixel
// (mask colour, so transparent).
int FrameColour(int n) {
    return makecol(40 + 40 * n, 200, 40);
}
int MarkerColour() {
    return makecol(250, 250, 0);
}
int CubeColour() {
    return makecol(0, 220, 220);
}

// ---- Maps -------------------------------------------------------------

// Cells of block 0 (empty) or block 1 (solid).
struct Grid {
    int columns = kColumns, rows = kRows;
    std::vector<int> cells = std::vector<int>(size_t(kColumns) * kRows, 0);

    // Makes the blocks from (c0, r0) to (c1, r1), both included, solid.
    Grid &Solid(int c0, int r0, int c1, int r1) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells[size_t(r) * columns + c] = 1;
        return *this;
    }
    Grid &Solid(int c, int r) { return Solid(c, r, c, r); }
};

// The ground the player starts on: rows 28 and 29 across the map.
Grid Floor() {
    return Grid().Solid(0, 28, kColumns - 1, 29);
}

std::vector<fmp::Rgb> Plain(fmp::Rgb c, int w, int h) {
    return std::vector<fmp::Rgb>(size_t(w) * h, c);
}

// Block 0 shows graphic 0 (empty colour), block 1 graphic 1 and is solid.
fmp::Map MapOf(const Grid &grid, int block_w = kBlock, int block_h = kBlock) {
    fmp::Map m;
    m.header = {.width = grid.columns,
                .height = grid.rows,
                .block_width = block_w,
                .block_height = block_h,
                .depth = 32};
    m.blocks = {{.bg = 0}, {.bg = 1, .flags = fmp::kSolid}};
    m.gfx =
        fmp::graphics(32, {Plain(kEmptyRgb, block_w, block_h), Plain(kSolidRgb, block_w, block_h)});
    m.layers[0] = grid.cells;
    return m;
}
constexpr int kMapGraphics = 2;

// ---- Pictures ---------------------------------------------------------

void SavePicture(BITMAP *bmp, const std::string &path) {
    PALETTE palette = {};
    ASSERT_EQ(save_bitmap(path.c_str(), bmp, palette), 0) << path;
    destroy_bitmap(bmp);
}

// The player's sheet: five frames side by side (a narrower sheet than
// 155 pixels cannot hold them).
void SavePlayerSheet(const std::string &path, int width = 5 * kSize) {
    BITMAP *sheet = create_bitmap(width, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = x / kSize, fx = x % kSize;
            int c = FrameColour(n);
            if (fx == 0) c = MarkerColour();
            if (fx == kSize - 1 && y == 0) c = MaskColour();
            putpixel(sheet, x, y, c);
        }
    SavePicture(sheet, path);
}

void SaveCubePicture(const std::string &path) {
    BITMAP *cube = create_bitmap(kCube, kCube);
    for (int y = 0; y < kCube; ++y)
        for (int x = 0; x < kCube; ++x) putpixel(cube, x, y, CubeColour());
    SavePicture(cube, path);
}

// ---- Helpers ----------------------------------------------------------

// Runs a test body inside a directory and goes back afterwards.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path &dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory &) = delete;
    InDirectory &operator=(const InDirectory &) = delete;

  private:
    std::filesystem::path previous_;
};

void Hold(bool right, bool left, bool space) {
    key[KEY_RIGHT] = right;
    key[KEY_LEFT] = left;
    key[KEY_SPACE] = space;
}

void ReleaseKeys() {
    Hold(false, false, false);
}

void Fill(BITMAP *bmp, int colour) {
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) putpixel(bmp, x, y, colour);
}

int CountNot(BITMAP *bmp, int colour) {
    int n = 0;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) n += getpixel(bmp, x, y) != colour;
    return n;
}

// Checks the player's frame `n` drawn into `bmp` with its top-left corner
// at (ox, oy), over a background of `background`.
void ExpectPlayerAt(BITMAP *bmp, int ox, int oy, int n, bool mirrored, int background) {
    const int marker_x = mirrored ? ox + kSize - 1 : ox;
    const int plain_x = mirrored ? ox : ox + kSize - 1;
    EXPECT_EQ(getpixel(bmp, ox + 15, oy + 15), FrameColour(n)) << "middle of the frame";
    EXPECT_EQ(getpixel(bmp, marker_x, oy + 15), MarkerColour()) << "marker column";
    EXPECT_EQ(getpixel(bmp, plain_x, oy + 15), FrameColour(n)) << "far column";
    EXPECT_EQ(getpixel(bmp, plain_x, oy), background) << "the mask pixel is transparent";
    EXPECT_EQ(getpixel(bmp, ox - 1, oy + 15), background) << "left of the frame";
    EXPECT_EQ(getpixel(bmp, ox + kSize, oy + 15), background) << "right of the frame";
    EXPECT_EQ(getpixel(bmp, ox + 15, oy + kSize), background) << "below the frame";
}

void ExpectCubeAt(BITMAP *bmp, int x, int y, int background) {
    EXPECT_EQ(getpixel(bmp, x, y), CubeColour()) << "cube's top-left pixel";
    EXPECT_EQ(getpixel(bmp, x + kCube - 1, y + kCube - 1), CubeColour()) << "bottom-right pixel";
    if (x + kCube < bmp->w) {
        EXPECT_EQ(getpixel(bmp, x + kCube, y + 5), background) << "right of the cube";
    }
    if (y + kCube < bmp->h) {
        EXPECT_EQ(getpixel(bmp, x + 5, y + kCube), background) << "below the cube";
    }
}

// ---- The fixture ------------------------------------------------------

// The sprites set up by loadsprites from pictures written here, a cleared
// buffer, the starting state and no key held.  The ice cube is switched
// off so that it stays out of the player's tests; its own tests switch it
// on.
class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MapFreeMem();
        ReleaseKeys();
        const std::filesystem::path dir = std::filesystem::path(files_.path()).parent_path();
        SavePlayerSheet(dir / "tavrin.bmp");
        SaveCubePicture(dir / "ice_cube.bmp");
        {
            InDirectory in(dir);
            char why[256] = "";
            ASSERT_EQ(loadsprites(why, sizeof why), 0) << why;
        }
        buffer = create_bitmap(kScreenW, kScreenH);
        ASSERT_NE(buffer, nullptr);
        clear_bitmap(buffer);
        reset_game_state();
        icecube->active = 0;
    }

    void TearDown() override {
        ReleaseKeys();
        freesprites();
        if (buffer) destroy_bitmap(buffer);
        buffer = nullptr;
        MapFreeMem();
    }

    static void Load(const Grid &grid) {
        const fmp::Bytes bytes = MapOf(grid).build();
        ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
    }

    // Runs `n` passes with the keys as they are.
    static void Passes(int n) {
        for (int i = 0; i < n; ++i) run_pass();
    }

    // The ice cube at (x, y), sliding, its step counters at the start.
    static void PlaceCube(int x, int y) {
        icecube->active = 1;
        icecube->x = x;
        icecube->y = y;
        icecube->tick_x = icecube->tick_y = 0;
    }

    FakeScreen screen_{32};
    harness::TempFile files_{"test.FMP"};
};

// ---- Starting state ---------------------------------------------------

TEST_F(GameTest, ResetPutsThePlayerStandingFacingRightWithTheViewAtTheOrigin) {
    facing = 0;
    jump_count = 7;
    view_x = 12;
    view_y = -3;
    reset_game_state();
    EXPECT_EQ(facing, 1);
    EXPECT_EQ(jump_count, kStanding);
    EXPECT_EQ(view_x, 0);
    EXPECT_EQ(view_y, 0);

    // From there, on the floor, a pass without keys leaves the player be.
    Load(Floor());
    Passes(3);
    EXPECT_EQ(tavrin->x, kStartX);
    EXPECT_EQ(tavrin->y, kStartY);
    EXPECT_EQ(jump_count, kStanding);
    EXPECT_EQ(tavrin->frame, 0);
}

// ---- collided ---------------------------------------------------------

// A 5 x 4 map of 16 x 8 blocks (80 x 32 pixels), wider than high so that a
// mix-up of the axes shows.  Blocks (2, 1) and (4, 0) are solid, the latter
// in the top row so that a row number truncated towards zero above the map
// would land on it; cell (3, 2) shows an animation whose first block is the
// solid one and whose second is empty.
class CollidedTest : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        Grid grid{.columns = 5, .rows = 4, .cells = std::vector<int>(20, 0)};
        grid.Solid(2, 1).Solid(4, 0);
        grid.cells[2 * 5 + 3] = -1;
        fmp::Map m = MapOf(grid, 16, 8);
        m.sequence = {1, 0};
        m.anims = {{.type = ANIM_LOOP_FWD, .delay = 0, .start = 0, .end = 2}};
        const fmp::Bytes bytes = m.build();
        ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
    }
};

struct Probe {
    int x, y, solid;
};

TEST_F(CollidedTest, ReadsTheFlagOfTheBlockUnderThePixelWithSolidSidesAndBottomAndOpenSky) {
    const std::vector<Probe> probes = {
        {32, 8, 1},  {47, 15, 1},  {31, 8, 0},     {48, 8, 0},       // block (2, 1)
        {32, 7, 0},  {32, 16, 0},                                    //
        {64, 0, 1},  {79, 7, 1},   {63, 0, 0},                       // block (4, 0)
        {48, 16, 1}, {63, 23, 1},                                    // animated
        {0, 0, 0},   {79, 31, 0},                                    // corners
        {-1, 0, 1},  {-15, 10, 1},                                   // left of the map
        {80, 0, 1},  {79, 32, 1},  {200, 200, 1},                    // right of and below it
        {0, -1, 0},  {20, -7, 0},  {40, -9, 0},    {50, -99999, 0},  // above it: open sky,
        {64, -1, 0}, {70, -5, 0},  {79, -8, 0},                      // over block (4, 0) too
        {-1, -1, 1}, {-5, -5, 1},  {-15, -40, 1},                    // above and beside it
        {80, -1, 1}, {95, -5, 1},  {200, -200, 1},                   //
    };
    for (const Probe &p : probes)
        EXPECT_EQ(collided(p.x, p.y), p.solid) << "at (" << p.x << ", " << p.y << ")";
}

TEST_F(CollidedTest, FollowsTheAnimationToItsCurrentBlock) {
    ASSERT_EQ(collided(50, 20), 1);
    MapUpdateAnims();  // delay 0: one step, on to the empty block
    EXPECT_EQ(collided(50, 20), 0);
    MapUpdateAnims();
    EXPECT_EQ(collided(50, 20), 1);
}

// ---- Jumping ----------------------------------------------------------

// Height above the starting point after each pass of a jump, counted from
// the pass after the one in which space was seen: the counter starts at 25
// and the player rises counter / 3 (truncated) each pass before it drops
// by 1.  The fall ends 8 pixels into the floor on pass 52, and the lift of
// 2 a pass brings the player back to where it started.
const std::vector<int> kJumpHeights = {
    8,  16, 23, 30, 37, 43, 49, 55, 60,  65,  70,  74,  78,  82,
    85, 88, 91, 93, 95, 97, 98, 99, 100, 100, 100, 100, 100, 100,  // the top: passes 23 to 28
    99, 98, 97, 95, 93, 91, 88, 85, 82,  78,  74,  70,  65,  60,
    55, 49, 43, 37, 30, 23, 16, 8,  0,   0,
};

struct JumpCase {
    const char *name;
    Grid grid;
    int start_y;         // standing here
    bool above_the_map;  // whether the top of the jump (y - 100) lies above the map
    friend void PrintTo(const JumpCase &c, std::ostream *os) { *os << c.name; }
};

// The platforms under the player's middle (column 19) lie on block edges, as
// the floor does, so every jump follows the same heights.  The space above
// the map is open: from a platform near the top the player rises out of the
// map and falls back onto the platform, not through to the floor below.
const std::vector<JumpCase> kJumpCases = {
    // Feet in the first row above the floor (the set-up position) and in
    // the second (where a landing can leave the player).
    {"feet_one_above_floor", Floor(), kStartY, false},
    {"feet_two_above_floor", Floor(), kStartY - 1, false},
    // Row 3 (pixels 48 to 63): the feet rise from 47 to -53.
    {"platform_in_row_3", Floor().Solid(16, 3, 23, 3), 16, true},
    // Row 0: the player stands over the map, feet at -1, and lands back on
    // the top row; the feet pass -15 to -1, which truncate to row 0.
    {"platform_in_the_top_row", Floor().Solid(16, 0, 23, 0), -32, true},
};

class JumpTest : public GameTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, RisesOneHundredPixelsAndLandsWhereItStartedOnPass52) {
    const JumpCase &c = GetParam();
    Load(c.grid);
    const int start_y = c.start_y;
    tavrin->y = start_y;

    Hold(false, false, true);
    run_pass();
    ReleaseKeys();
    EXPECT_EQ(jump_count, 25);
    EXPECT_EQ(tavrin->y, start_y) << "the pass that sees space does not move";

    int top = start_y;
    for (size_t pass = 1; pass <= kJumpHeights.size(); ++pass) {
        run_pass();
        SCOPED_TRACE("pass " + std::to_string(pass));
        EXPECT_EQ(start_y - tavrin->y, kJumpHeights[pass - 1]);
        EXPECT_EQ(jump_count == kStanding, pass == kJumpHeights.size()) << jump_count;
        EXPECT_EQ(tavrin->x, kStartX);
        top = std::min(top, tavrin->y);
    }
    EXPECT_EQ(top < 0, c.above_the_map) << "the highest y reached, " << top;
    Passes(5);
    EXPECT_EQ(tavrin->y, start_y);
    EXPECT_EQ(jump_count, kStanding);
}

INSTANTIATE_TEST_SUITE_P(StartingHeights, JumpTest, ::testing::ValuesIn(kJumpCases),
                         harness::ParamName());

// ---- Walking off a ledge ----------------------------------------------

TEST_F(GameTest, FloorProbeLooksFivePixelsBelowTheFeet) {
    Load(Floor());  // ground from y = 448
    struct Case {
        int y;  // feet at y + 31, the probe at y + 36
        bool stands;
    };
    const Case cases[] = {{kStartY, true}, {412, true}, {411, false}};
    for (const Case &c : cases) {
        reset_game_state();
        tavrin->y = c.y;
        run_pass();
        EXPECT_EQ(jump_count == kStanding, c.stands) << "y " << c.y;
        EXPECT_EQ(tavrin->y, c.y) << "the first pass does not move";
    }
}

struct LedgeCase {
    const char *name;
    Grid grid;
    int start_x;
    bool right, left;
    int empty_pass;  // the pass in which the floor probe first finds nothing
    friend void PrintTo(const LedgeCase &c, std::ostream *os) { *os << c.name; }
};

// The floor probe is (x + 15, y + 36): walking right from 300 over a floor
// that ends at x = 320 it finds nothing at x = 305; walking left from 310
// over a floor that begins at x = 320 at x = 304.
const std::vector<LedgeCase> kLedgeCases = {
    {"walking_right", Grid().Solid(0, 28, 19, 29), 300, true, false, 5},
    {"walking_left", Grid().Solid(20, 28, kColumns - 1, 29), 310, false, true, 6},
    {"standing_over_nothing", Grid(), 300, false, false, 1},
};

class LedgeTest : public GameTest, public ::testing::WithParamInterface<LedgeCase> {
  protected:
    // Runs the passes before the one in which the floor disappears.
    void WalkToTheEdge() {
        const LedgeCase &c = GetParam();
        Load(c.grid);
        tavrin->x = c.start_x;
        Hold(c.right, c.left, false);
        for (int pass = 1; pass < c.empty_pass; ++pass) {
            run_pass();
            ASSERT_EQ(jump_count, kStanding) << "pass " << pass;
            ASSERT_EQ(tavrin->y, kStartY) << "pass " << pass;
        }
    }
};

TEST_P(LedgeTest, FallStartsWithThreePassesThatDoNotMove) {
    WalkToTheEdge();
    run_pass();
    EXPECT_EQ(jump_count, 0);
    EXPECT_EQ(tavrin->y, kStartY);
    // Counter 0, -1 and -2 before each pass's decrement: nothing; then -3.
    const int expected_y[] = {kStartY, kStartY, kStartY, kStartY + 1};
    for (int i = 0; i < 4; ++i) {
        run_pass();
        EXPECT_EQ(tavrin->y, expected_y[i]) << "pass " << i + 1 << " after the edge";
        EXPECT_EQ(jump_count, -(i + 1));
    }
}

TEST_P(LedgeTest, SpaceInThePassTheFloorDisappearsStillJumps) {
    WalkToTheEdge();
    Hold(GetParam().right, GetParam().left, true);
    run_pass();
    EXPECT_EQ(jump_count, 25);
    EXPECT_EQ(tavrin->y, kStartY);
    ReleaseKeys();
    run_pass();
    EXPECT_EQ(tavrin->y, kStartY - 8);
}

INSTANTIATE_TEST_SUITE_P(Ledges, LedgeTest, ::testing::ValuesIn(kLedgeCases), harness::ParamName());

// ---- Landing ----------------------------------------------------------

struct LandingCase {
    const char *name;
    Grid grid;
    int start_y;       // falling from here with the counter at 0
    int landing_pass;  // the pass in which the feet point is first solid
    int landed_y;      // feet (y + 31) one or two rows above the block's top
    friend void PrintTo(const LandingCase &c, std::ostream *os) { *os << c.name; }
};

// Falling from counter 0 the player has dropped 0, 0, 0, 1, 2, 3, 5, 7, 9,
// 12, ... pixels after passes 1, 2, 3, ...; the landing pass lifts it by 2
// until the feet point is no longer solid.
const std::vector<LandingCase> kLandingCases = {
    // Floor top at 448.  Feet reach 448, 449, 449, 452 and 455.
    {"from_feet_447", Floor(), 416, 4, 415},
    {"from_feet_444", Floor(), 413, 7, 416},
    {"from_feet_437", Floor(), 406, 10, 416},
    {"from_feet_407", Floor(), 376, 18, 415},
    {"from_feet_347", Floor(), 316, 27, 416},
    // No floor: the map's bottom edge (480) is the ground.  Feet reach 482.
    {"on_the_bottom_edge", Grid(), 416, 16, 447},
};

class LandingTest : public GameTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, LandsWithTheFeetJustAboveTheGround) {
    const LandingCase &c = GetParam();
    Load(c.grid);
    tavrin->y = c.start_y;
    jump_count = 0;
    for (int pass = 1; pass < c.landing_pass; ++pass) {
        run_pass();
        ASSERT_NE(jump_count, kStanding) << "landed early, on pass " << pass;
    }
    run_pass();
    EXPECT_EQ(jump_count, kStanding);
    EXPECT_EQ(tavrin->y, c.landed_y);
    Passes(3);
    EXPECT_EQ(jump_count, kStanding) << "stays standing";
    EXPECT_EQ(tavrin->y, c.landed_y);
}

INSTANTIATE_TEST_SUITE_P(Falls, LandingTest, ::testing::ValuesIn(kLandingCases),
                         harness::ParamName());

// The landing test waits for a counter below 0.  Standing in a layer one
// block thick (row 27, pixels 432 to 447) with nothing under it, the feet
// point is solid but the floor probe is not: the counter becomes 0 and the
// player lands only on the next pass, lifted 2 at a time to feet 431.
TEST_F(GameTest, NoLandingInThePassTheFloorDisappears) {
    Load(Grid().Solid(0, 27, kColumns - 1, 27));
    run_pass();
    EXPECT_EQ(jump_count, 0);
    EXPECT_EQ(tavrin->y, kStartY);
    run_pass();
    EXPECT_EQ(jump_count, kStanding);
    EXPECT_EQ(tavrin->y, 400);
}

// Rising passes through a block over the player's head (column 19, row 21,
// pixels 336 to 351): the feet point is inside it from pass 20 of the jump.
// The counter reaches 0 on pass 25 and -1 on pass 26, which lands the
// player from feet 347 to feet 335.
TEST_F(GameTest, RisingThroughABlockLandsOnItOnlyOnceTheCounterIsNegative) {
    Load(Floor().Solid(19, 21));
    Hold(false, false, true);
    run_pass();
    ReleaseKeys();
    for (int pass = 1; pass <= 25; ++pass) {
        run_pass();
        ASSERT_EQ(kStartY - tavrin->y, kJumpHeights[size_t(pass) - 1]) << "pass " << pass;
        ASSERT_NE(jump_count, kStanding) << "pass " << pass;
    }
    run_pass();
    EXPECT_EQ(jump_count, kStanding);
    EXPECT_EQ(tavrin->y, 304);
}

// ---- Walking ----------------------------------------------------------

struct WalkCase {
    const char *name;
    bool right, left;
    int facing_before;
    int step;  // pixels per pass
    int facing_after;
    friend void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<WalkCase> kWalkCases = {
    {"right", true, false, 0, 1, 1},
    {"left", false, true, 1, -1, 0},
    {"both_arrows_walk_right", true, true, 0, 1, 1},
    {"no_arrow_facing_left", false, false, 0, 0, 0},
    {"no_arrow_facing_right", false, false, 1, 0, 1},
};

class WalkTest : public GameTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, MovesOnePixelAPassAndFacesTheWayItWalks) {
    const WalkCase &c = GetParam();
    Load(Floor());
    facing = c.facing_before;
    Hold(c.right, c.left, false);
    for (int pass = 1; pass <= 12; ++pass) {
        run_pass();
        SCOPED_TRACE("pass " + std::to_string(pass));
        EXPECT_EQ(tavrin->x, kStartX + pass * c.step);
        EXPECT_EQ(tavrin->y, kStartY);
        EXPECT_EQ(facing, c.facing_after);
        if (c.step == 0) {
            EXPECT_EQ(tavrin->frame, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, WalkTest, ::testing::ValuesIn(kWalkCases), harness::ParamName());

class WalkFramesTest : public GameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WalkFramesTest, CyclesFramesOneToFourEachHeldFivePasses) {
    Load(Floor());
    const bool right = GetParam();
    // frame_tick starts at 0, so frame 0 stays for the first four passes.
    struct Run {
        int frame, passes;
    };
    const Run runs[] = {{0, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    Hold(right, !right, false);
    int pass = 0;
    for (const Run &run : runs)
        for (int i = 0; i < run.passes; ++i) {
            run_pass();
            ++pass;
            EXPECT_EQ(tavrin->frame, run.frame) << "pass " << pass;
        }
}

INSTANTIATE_TEST_SUITE_P(Directions, WalkFramesTest, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "right" : "left");
});

TEST_F(GameTest, StoppingShowsFrameZeroAtOnceAndKeepsTheFrameTick) {
    Load(Floor());
    Hold(true, false, false);
    Passes(7);  // frame 1 since pass 5, frame_tick 2
    ASSERT_EQ(tavrin->frame, 1);
    ASSERT_EQ(tavrin->frame_tick, 2);

    ReleaseKeys();
    run_pass();
    EXPECT_EQ(tavrin->frame, 0);
    EXPECT_EQ(tavrin->frame_tick, 2);
    EXPECT_EQ(tavrin->x, kStartX + 7);

    // Walking again, the tick goes on from 2: the change comes on pass 3.
    Hold(true, false, false);
    const int frames[] = {0, 0, 1, 1, 1, 1, 1, 2};
    for (int i = 0; i < 8; ++i) {
        run_pass();
        EXPECT_EQ(tavrin->frame, frames[i]) << "pass " << i + 1 << " after resuming";
    }
}

// ---- Walls ------------------------------------------------------------

struct WallCase {
    const char *name;
    Grid grid;
    int start_x;
    int step;                 // +1 walking right, -1 walking left
    std::optional<int> stop;  // where x stays once stopped, if ever
    friend void PrintTo(const WallCase &c, std::ostream *os) { *os << c.name; }
};

// The right probe is (x + 31, y + 31), one column past the player: a wall
// from x = 336 stops it at x = 304.  The left probe is (x, y + 31), the
// player's own leftmost column: a wall up to x = 287 stops it at x = 288.
const std::vector<WallCase> kWallCases = {
    {"wall_on_the_right", Floor().Solid(21, 27), 300, 1, 304},
    {"wall_on_the_left", Floor().Solid(17, 27), 300, -1, 288},
    {"block_above_foot_level", Floor().Solid(21, 26), 300, 1, std::nullopt},
    {"wall_behind_walking_right", Floor().Solid(17, 27), 287, 1, std::nullopt},
    {"wall_behind_walking_left", Floor().Solid(21, 27), 305, -1, std::nullopt},
    {"left_edge_of_the_map", Floor(), 3, -1, 0},
    {"right_edge_of_the_map", Floor(), kMapW - 35, 1, kMapW - 32},
};

class WallTest : public GameTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallTest, PutsThePlayerBackWhereThePassBegan) {
    const WallCase &c = GetParam();
    Load(c.grid);
    tavrin->x = c.start_x;
    Hold(c.step > 0, c.step < 0, false);
    for (int pass = 1; pass <= 16; ++pass) {
        run_pass();
        int expected = c.start_x + pass * c.step;
        if (c.stop)
            expected = c.step > 0 ? std::min(expected, *c.stop) : std::max(expected, *c.stop);
        EXPECT_EQ(tavrin->x, expected) << "pass " << pass;
        EXPECT_EQ(tavrin->y, kStartY) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Walls, WallTest, ::testing::ValuesIn(kWallCases), harness::ParamName());

// ---- Drawing ----------------------------------------------------------

TEST_F(GameTest, MapDrawingLeavesTheLastColumnAndRowOfTheBuffer) {
    Load(Floor());
    Fill(buffer, Sentinel());
    tile_collision();
    for (int y = 0; y < kScreenH; ++y)
        ASSERT_EQ(getpixel(buffer, kScreenW - 1, y), Sentinel()) << "column 639, row " << y;
    for (int x = 0; x < kScreenW; ++x)
        ASSERT_EQ(getpixel(buffer, x, kScreenH - 1), Sentinel()) << "row 479, column " << x;
    // Everything else is map: empty blocks above row 28, solid below.
    EXPECT_EQ(getpixel(buffer, 0, 0), EmptyColour());
    EXPECT_EQ(getpixel(buffer, kScreenW - 2, 447), EmptyColour());
    EXPECT_EQ(getpixel(buffer, kScreenW - 2, kScreenH - 2), SolidColour());
    EXPECT_EQ(getpixel(buffer, 0, 448), SolidColour());
}

struct PlayerDrawCase {
    const char *name;
    int facing;
    bool right, left;
    int view_x, view_y;
    int x;  // after the pass's step
    int frame;
    friend void PrintTo(const PlayerDrawCase &c, std::ostream *os) { *os << c.name; }
};

// frame_tick is set to 4 beforehand, so a step shows frame 1 at once.
const std::vector<PlayerDrawCase> kPlayerDrawCases = {
    {"standing_facing_right", 1, false, false, 0, 0, kStartX, 0},
    {"standing_facing_left", 0, false, false, 0, 0, kStartX, 0},
    {"stepping_right", 0, true, false, 0, 0, kStartX + 1, 1},
    {"stepping_left", 1, false, true, 0, 0, kStartX - 1, 1},
    {"view_offset", 1, false, false, 40, 25, kStartX, 0},
    {"view_offset_facing_left", 0, false, false, -10, 30, kStartX, 0},
};

class PlayerDrawTest : public GameTest, public ::testing::WithParamInterface<PlayerDrawCase> {};

TEST_P(PlayerDrawTest, DrawsTheFrameAtThePositionLessTheViewMirroredWhenFacingLeft) {
    const PlayerDrawCase &c = GetParam();
    Load(Floor());
    facing = c.facing;
    view_x = c.view_x;
    view_y = c.view_y;
    tavrin->frame_tick = 4;
    Fill(buffer, Sentinel());
    Hold(c.right, c.left, false);
    checkinput();
    ASSERT_EQ(tavrin->x, c.x);
    ASSERT_EQ(tavrin->frame, c.frame);
    ExpectPlayerAt(buffer, c.x - c.view_x, kStartY - c.view_y, c.frame, facing == 0, Sentinel());
    EXPECT_EQ(CountNot(buffer, Sentinel()), kSize * kSize - 1) << "nothing else is drawn";
}

INSTANTIATE_TEST_SUITE_P(Facings, PlayerDrawTest, ::testing::ValuesIn(kPlayerDrawCases),
                         harness::ParamName());

struct ComposeCase {
    const char *name;
    int facing;
    int view_x, view_y;
    int cube_active;
    friend void PrintTo(const ComposeCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<ComposeCase> kComposeCases = {
    {"facing_right", 1, 0, 0, 1},
    {"facing_left_cube_stopped", 0, 0, 0, 0},
    {"view_offset", 1, 30, -20, 1},
};

class ComposeTest : public GameTest, public ::testing::WithParamInterface<ComposeCase> {};

TEST_P(ComposeTest, DrawsThePlayerAndTheCubeOverTheBuffer) {
    const ComposeCase &c = GetParam();
    Load(Floor());
    facing = c.facing;
    view_x = c.view_x;
    view_y = c.view_y;
    tavrin->x = 100;
    tavrin->y = 200;
    tavrin->frame = 2;
    icecube->x = 400;
    icecube->y = 300;
    icecube->active = c.cube_active;
    Fill(buffer, Sentinel());
    BITMAP *shown = create_bitmap(kScreenW, kScreenH);
    ASSERT_NE(shown, nullptr);
    clear_to_color(shown, SolidColour());

    compose_frame(shown);

    ExpectPlayerAt(shown, 100 - c.view_x, 200 - c.view_y, 2, c.facing == 0, Sentinel());
    ExpectCubeAt(shown, 400, 300, Sentinel());
    EXPECT_EQ(CountNot(shown, Sentinel()), kSize * kSize - 1 + kCube * kCube)
        << "the rest is the buffer, last column and row included";
    destroy_bitmap(shown);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ComposeTest, ::testing::ValuesIn(kComposeCases),
                         harness::ParamName());

// ---- Ice cube ---------------------------------------------------------

TEST_F(GameTest, CubeSlidesTwoPixelsDownAndRightEveryThirdPass) {
    Load(Floor());
    icecube->active = 1;  // as loadsprites left it
    ASSERT_EQ(icecube->x, 230);
    ASSERT_EQ(icecube->y, 319);
    const int offsets[] = {0, 0, 2, 2, 2, 4, 4, 4, 6};
    for (int pass = 1; pass <= 9; ++pass) {
        run_pass();
        EXPECT_EQ(icecube->x, 230 + offsets[pass - 1]) << "pass " << pass;
        EXPECT_EQ(icecube->y, 319 + offsets[pass - 1]) << "pass " << pass;
        EXPECT_NE(icecube->active, 0) << "pass " << pass;
    }
}

struct CubeStopCase {
    const char *name;
    Grid grid;
    int x, y;
    int stop_pass;
    friend void PrintTo(const CubeStopCase &c, std::ostream *os) { *os << c.name; }
};

// The bottom probes are (x, y + 32) and (x + 32, y + 32).  From (260, 350)
// the cube is at (262, 352) on pass 3, probing row 24 (384 to 399) at
// x = 262 (column 16) and x = 294 (column 18).  A block in column 17 lies
// between the corners until the left one slides onto it on pass 18.
const std::vector<CubeStopCase> kCubeStopCases = {
    {"bottom_left_on_a_block", Grid().Solid(16, 24), 260, 350, 3},
    {"bottom_right_on_a_block", Grid().Solid(18, 24), 260, 350, 3},
    {"block_between_the_corners", Grid().Solid(17, 24), 260, 350, 18},
    {"right_edge_of_the_map", Grid(), kMapW - 34, 100, 3},
    {"bottom_edge_of_the_map", Grid(), 100, kMapH - 34, 3},
};

class CubeStopTest : public GameTest, public ::testing::WithParamInterface<CubeStopCase> {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        const CubeStopCase &c = GetParam();
        Load(c.grid);
        tavrin->x = tavrin->y = 0;  // well away from the cube
        PlaceCube(c.x, c.y);
    }

    static void ExpectSlidingUntilTheStopPass() {
        const CubeStopCase &c = GetParam();
        for (int pass = 1; pass <= c.stop_pass + 4; ++pass) {
            updateIceCube();
            SCOPED_TRACE("pass " + std::to_string(pass));
            const int moved = 2 * (std::min(pass, c.stop_pass) / 3);
            EXPECT_EQ(icecube->x, c.x + moved);
            EXPECT_EQ(icecube->y, c.y + moved);
            EXPECT_EQ(icecube->active != 0, pass < c.stop_pass);
        }
    }
};

TEST_P(CubeStopTest, StopsWhenABottomCornerIsSolidAndStaysStopped) {
    ExpectSlidingUntilTheStopPass();
}

TEST_P(CubeStopTest, IsDrawnAtItsMapPositionUpToThePassItStops) {
    const CubeStopCase &c = GetParam();
    view_x = 40;  // the cube does not follow the view
    view_y = 30;
    for (int pass = 1; pass <= c.stop_pass + 2; ++pass) {
        clear_bitmap(buffer);
        updateIceCube();
        SCOPED_TRACE("pass " + std::to_string(pass));
        if (pass <= c.stop_pass) {
            ExpectCubeAt(buffer, icecube->x, icecube->y, 0);
            EXPECT_EQ(CountNot(buffer, 0), kCube * kCube);
        } else {
            EXPECT_EQ(CountNot(buffer, 0), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Landings, CubeStopTest, ::testing::ValuesIn(kCubeStopCases),
                         harness::ParamName());

// A cube wholly above the map (its bottom probes at y < 0) slides through
// the open sky into the map and lands on the top row; a corner past either
// side stops it at once, as it does lower down.  From (260, -38) the probes
// reach y = 0 on pass 9, at x = 266 (column 16) and x = 298 (column 18).
// (Kept apart from the table above, whose drawing test needs the cube on
// the buffer.)
const std::vector<CubeStopCase> kCubeAboveCases = {
    {"onto_the_top_row_left_corner", Grid().Solid(16, 0), 260, -38, 9},
    {"onto_the_top_row_right_corner", Grid().Solid(18, 0), 260, -38, 9},
    {"from_far_above_onto_a_wide_platform", Grid().Solid(15, 0, 20, 0), 260, -62, 45},
    {"past_the_right_side", Grid(), kMapW - 31, -38, 1},
    {"past_the_left_side", Grid(), -1, -38, 1},
};

class CubeAboveTest : public CubeStopTest {};

TEST_P(CubeAboveTest, FallsThroughTheSkyAndStopsWhenABottomCornerIsSolid) {
    ExpectSlidingUntilTheStopPass();
}

INSTANTIATE_TEST_SUITE_P(AboveTheMap, CubeAboveTest, ::testing::ValuesIn(kCubeAboveCases),
                         harness::ParamName());

struct ShoveCase {
    const char *name;
    int corner_x, corner_y;  // the cube's bottom-right corner
    int shove;
    friend void PrintTo(const ShoveCase &c, std::ostream *os) { *os << c.name; }
};

// The player stands at (300, 416): its box runs from 300 to 331 across and
// from 416 to 447 down, edges excluded.
const std::vector<ShoveCase> kShoveCases = {
    {"player_on_the_right_corner_inside_its_left_edge", 301, 430, 2},
    {"player_on_the_left_corner_inside_its_right_edge", 330, 430, 2},
    {"inside_the_top_edge", 315, 417, 2},
    {"inside_the_bottom_edge", 315, 446, 2},
    {"on_the_left_edge", 300, 430, 0},
    {"on_the_right_edge", 331, 430, 0},
    {"on_the_top_edge", 315, 416, 0},
    {"on_the_bottom_edge", 315, 447, 0},
    {"outside", 299, 430, 0},
};

class ShoveTest : public GameTest, public ::testing::WithParamInterface<ShoveCase> {};

TEST_P(ShoveTest, ShovesRightOnlyWhileTheCornerIsStrictlyInsideThePlayer) {
    const ShoveCase &c = GetParam();
    Load(Floor());
    for (int facing_now : {0, 1}) {
        facing = facing_now;
        PlaceCube(c.corner_x - kCube, c.corner_y - kCube);
        updateIceCube();  // the counters reach 1: updatesprite does not move it
        EXPECT_EQ(icecube->x, c.corner_x - kCube + c.shove) << "facing " << facing_now;
        EXPECT_EQ(icecube->y, c.corner_y - kCube) << "facing " << facing_now;
        EXPECT_NE(icecube->active, 0) << "facing " << facing_now;
    }
}

INSTANTIATE_TEST_SUITE_P(Corners, ShoveTest, ::testing::ValuesIn(kShoveCases),
                         harness::ParamName());

TEST_F(GameTest, ShoveRepeatsEveryPassWhileTheCornerStaysInside) {
    Load(Floor());
    PlaceCube(270, 400);  // corner (302, 432): inside the standing player
    // 2 a pass from the shove, and 2 more every third pass from the slide,
    // until the corner reaches the player's right edge (331) on pass 12.
    const int xs[] = {272, 274, 278, 280, 282, 286, 288, 290, 294, 296, 298, 300, 300, 300, 302};
    for (int pass = 1; pass <= 15; ++pass) {
        run_pass();
        EXPECT_EQ(icecube->x, xs[pass - 1]) << "pass " << pass;
    }
    EXPECT_EQ(tavrin->x, kStartX);
    EXPECT_EQ(tavrin->y, kStartY);
}

TEST_F(GameTest, ShoveAppliesInThePassTheCubeStopsAndNotAfter) {
    Load(Floor());
    tavrin->y = 440;      // box from (300, 440) to (331, 471)
    PlaceCube(278, 418);  // bottom probes on row 448 (solid), corner (310, 450)
    updateIceCube();
    EXPECT_EQ(icecube->active, 0);
    EXPECT_EQ(icecube->x, 280);
    updateIceCube();
    EXPECT_EQ(icecube->x, 280);
    EXPECT_EQ(icecube->y, 418);
}

// ---- Sprite operations ------------------------------------------------

TEST(Inside, IsStrictlyInsideTheBox) {
    struct Case {
        int x, y, in;
    };
    const Case cases[] = {
        {10, 10, 1}, {1, 1, 1}, {19, 19, 1}, {1, 19, 1},  {0, 10, 0},  {20, 10, 0}, {10, 0, 0},
        {10, 20, 0}, {0, 0, 0}, {20, 20, 0}, {-1, 10, 0}, {21, 10, 0}, {10, -5, 0}, {10, 25, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(inside(c.x, c.y, 0, 0, 20, 20), c.in) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(inside(5, 5, 10, 10, 0, 0), 0) << "a box with its edges swapped holds nothing";
    EXPECT_EQ(inside(-5, -5, -10, -10, 0, 0), 1);
}

TEST(Grabframe, CopiesTheFrameAtItsColumnAndRowOfTheSheet) {
    FakeScreen fake(32);
    // Every sheet pixel has its own colour.
    BITMAP *sheet = create_bitmap(48, 24);
    ASSERT_NE(sheet, nullptr);
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x) putpixel(sheet, x, y, makecol(x * 5, y * 10, 77));
    struct Case {
        int startx, starty, columns, frame;
        int from_x, from_y;  // where the frame's top-left lies on the sheet
    };
    // Frames of 7 x 5.
    const Case cases[] = {
        {0, 0, 5, 7, 14, 5}, {0, 0, 5, 0, 0, 0},  {3, 2, 5, 0, 3, 2},   {3, 2, 5, 4, 31, 2},
        {3, 2, 5, 5, 3, 7},  {3, 2, 5, 7, 17, 7}, {3, 2, 3, 7, 10, 12}, {1, 4, 1, 3, 1, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("start (" + std::to_string(c.startx) + ", " + std::to_string(c.starty) +
                     "), " + std::to_string(c.columns) + " columns, frame " +
                     std::to_string(c.frame));
        BITMAP *bmp = grabframe(sheet, 7, 5, c.startx, c.starty, c.columns, c.frame);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bmp->w, 7);
        EXPECT_EQ(bmp->h, 5);
        int wrong = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                wrong += getpixel(bmp, x, y) != getpixel(sheet, c.from_x + x, c.from_y + y);
        EXPECT_EQ(wrong, 0);
        destroy_bitmap(bmp);
    }
    destroy_bitmap(sheet);
}

struct MotionCase {
    const char *name;
    int step_x, step_y;
    std::vector<int> xs, ys;   // after each call, from 0
    std::vector<int> ticks_x;  // tick_x after each call
    friend void PrintTo(const MotionCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<MotionCase> kMotionCases = {
    {"ice_cube_steps", 2, 2, {0, 0, 2, 2, 2, 4}, {0, 0, 2, 2, 2, 4}, {1, 2, 0, 1, 2, 0}},
    {"x_only", 2, 0, {0, 0, 2, 2, 2, 4}, {0, 0, 0, 0, 0, 0}, {1, 2, 0, 1, 2, 0}},
    {"y_only", 0, 1, {0, 0, 0, 0, 0, 0}, {0, 1, 1, 2, 2, 3}, {0, 0, 0, 0, 0, 0}},
    {"negative_steps",
     -3,
     -1,
     {-3, -6, -9, -12, -15, -18},
     {-1, -2, -3, -4, -5, -6},
     {0, 0, 0, 0, 0, 0}},
};

class MotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MotionTest, MovesByTheStepEachTimeTheTickExceedsIt) {
    const MotionCase &c = GetParam();
    SPRITE s{};
    s.step_x = c.step_x;
    s.step_y = c.step_y;
    for (size_t call = 0; call < c.xs.size(); ++call) {
        updatesprite(&s);
        SCOPED_TRACE("call " + std::to_string(call + 1));
        EXPECT_EQ(s.x, c.xs[call]);
        EXPECT_EQ(s.y, c.ys[call]);
        EXPECT_EQ(s.tick_x, c.ticks_x[call]);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, MotionTest, ::testing::ValuesIn(kMotionCases),
                         harness::ParamName());

struct FrameCase {
    const char *name;
    int frame_dir, last_frame, frame_wait, first;
    std::vector<int> frames;  // after each call
    friend void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<FrameCase> kFrameCases = {
    {"up", 1, 4, 0, 0, {1, 2, 3, 4, 0, 1, 2}},
    {"down", -1, 4, 0, 0, {4, 3, 2, 1, 0, 4, 3}},
    {"up_every_second_call", 1, 4, 1, 3, {3, 4, 4, 0, 0, 1, 1}},
    {"held_by_zero", 0, 4, 0, 2, {2, 2, 2, 2, 2, 2, 2}},
    {"held_by_two", 2, 4, 0, 2, {2, 2, 2, 2, 2, 2, 2}},
    {"held_by_minus_two", -2, 4, 0, 2, {2, 2, 2, 2, 2, 2, 2}},
    {"single_frame_up", 1, 0, 0, 0, {0, 0, 0, 0}},
    {"single_frame_down", -1, 0, 0, 0, {0, 0, 0, 0}},
    {"single_frame_held", 0, 0, 0, 0, {0, 0, 0, 0}},
};

class FrameStepTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameStepTest, StepsTheFrameByItsDirection) {
    const FrameCase &c = GetParam();
    SPRITE s{};
    s.frame_dir = c.frame_dir;
    s.last_frame = c.last_frame;
    s.frame_wait = c.frame_wait;
    s.frame = c.first;
    for (size_t call = 0; call < c.frames.size(); ++call) {
        updatesprite(&s);
        SCOPED_TRACE("call " + std::to_string(call + 1));
        EXPECT_EQ(s.frame, c.frames[call]);
        // The tick returns to 0 whenever it passes the wait, direction or not.
        EXPECT_EQ(s.frame_tick, int(call + 1) % (c.frame_wait + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, FrameStepTest, ::testing::ValuesIn(kFrameCases),
                         harness::ParamName());

// ---- Start-up and shutdown --------------------------------------------

// A working directory holding the three data files.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MapFreeMem();
        ASSERT_TRUE(files_.write(map_bytes_.data(), map_bytes_.size()));
        SavePlayerSheet(dir_ / "tavrin.bmp");
        SaveCubePicture(dir_ / "ice_cube.bmp");
        in_ = std::make_unique<InDirectory>(dir_);
        destroyed_bitmaps.clear();
    }
    void TearDown() override {
        release_game_data();
        in_.reset();
    }

    static void ExpectNothingHeld() {
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(frame, nullptr);
        EXPECT_EQ(tavrin, nullptr);
        EXPECT_EQ(icecube, nullptr);
        EXPECT_EQ(icecube_image, nullptr);
        for (int n = 0; n < kPlayerFrames; ++n) EXPECT_EQ(tavrin_image[n], nullptr) << n;
        EXPECT_EQ(abmTiles, nullptr);
        EXPECT_EQ(mapblockstrpt, nullptr);
        EXPECT_EQ(mappt, nullptr);
        EXPECT_EQ(mapmappt[0], nullptr);
    }

    static size_t TimesDestroyed(BITMAP *bmp) {
        return size_t(std::count(destroyed_bitmaps.begin(), destroyed_bitmaps.end(), bmp));
    }

    FakeScreen screen_{32};
    harness::TempFile files_{"test.FMP"};
    std::filesystem::path dir_ = std::filesystem::path(files_.path()).parent_path();
    fmp::Bytes map_bytes_ = MapOf(Floor()).build();
    std::unique_ptr<InDirectory> in_;
};

TEST_F(StartupTest, LoadsTheMapThePicturesAndBothSprites) {
    char why[256] = "";
    ASSERT_EQ(load_game_data(why, sizeof why), 0) << why;

    EXPECT_EQ(mapwidth, kColumns);
    EXPECT_EQ(mapheight, kRows);
    EXPECT_EQ(mapblockwidth, kBlock);
    EXPECT_EQ(mapnumblockgfx, kMapGraphics);

    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->w, kScreenW);
    EXPECT_EQ(buffer->h, kScreenH);
    EXPECT_EQ(CountNot(buffer, 0), 0) << "the buffer starts cleared";
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame, buffer);
    EXPECT_EQ(frame->w, kScreenW);
    EXPECT_EQ(frame->h, kScreenH);

    for (int n = 0; n < kPlayerFrames; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_NE(tavrin_image[n], nullptr);
        EXPECT_EQ(tavrin_image[n]->w, kSize);
        EXPECT_EQ(tavrin_image[n]->h, kSize);
        EXPECT_EQ(getpixel(tavrin_image[n], 15, 15), FrameColour(n));
        EXPECT_EQ(getpixel(tavrin_image[n], 0, 30), MarkerColour());
        EXPECT_EQ(getpixel(tavrin_image[n], 30, 0), MaskColour());
        EXPECT_EQ(getpixel(tavrin_image[n], 30, 30), FrameColour(n));
    }
    ASSERT_NE(tavrin, nullptr);
    EXPECT_EQ(tavrin->x, kStartX);
    EXPECT_EQ(tavrin->y, kStartY);
    EXPECT_EQ(tavrin->width, kSize);
    EXPECT_EQ(tavrin->height, kSize);
    EXPECT_EQ(tavrin->frame, 0);
    EXPECT_EQ(tavrin->frame_tick, 0);
    EXPECT_EQ(tavrin->frame_wait, 4);
    EXPECT_EQ(tavrin->last_frame, 4);

    ASSERT_NE(icecube_image, nullptr);
    EXPECT_EQ(getpixel(icecube_image, 0, 0), CubeColour());
    ASSERT_NE(icecube, nullptr);
    const SPRITE expected_cube{.spare = 0,
                               .active = 1,
                               .x = 230,
                               .y = 319,
                               .width = 32,
                               .height = 32,
                               .spare_x = 0,
                               .spare_y = 0,
                               .step_x = 2,
                               .step_y = 2,
                               .tick_x = 0,
                               .tick_y = 0,
                               .frame = 0,
                               .last_frame = 0,
                               .frame_dir = 0,
                               .frame_tick = 0,
                               .frame_wait = 0};
    EXPECT_EQ(std::memcmp(icecube, &expected_cube, sizeof(SPRITE)), 0);

    // The passes run on what was loaded: the player stands on the floor.
    reset_game_state();
    run_pass();
    EXPECT_EQ(tavrin->y, kStartY);
    EXPECT_EQ(jump_count, kStanding);
}

struct MissingCase {
    const char *name;
    const char *file;  // removed, or replaced by a sheet too narrow
    bool narrow_sheet;
    size_t bitmaps_destroyed;  // during the call, each once
    friend void PrintTo(const MissingCase &c, std::ostream *os) { *os << c.name; }
};

// Loaded in this order: the map (2 block bitmaps, parts of one bitmap
// that goes after them), buffer and frame, the sheet (cut into 5 frames,
// then destroyed at once; a narrow one is destroyed uncut), the cube's
// picture.  A failure releases everything made before it.
const std::vector<MissingCase> kMissingCases = {
    {"map", "test.FMP", false, 0},
    {"player_sheet", "tavrin.bmp", false, kMapGraphics + 1 + 2},
    {"narrow_player_sheet", "tavrin.bmp", true, kMapGraphics + 1 + 2 + 1},
    {"cube_picture", "ice_cube.bmp", false, kMapGraphics + 1 + 2 + 1 + 5},
};

class MissingFileTest : public StartupTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingFileTest, FailsNamingTheFileAndHoldsNothing) {
    const MissingCase &c = GetParam();
    std::filesystem::remove(dir_ / c.file);
    if (c.narrow_sheet) SavePlayerSheet(dir_ / c.file, 5 * kSize - 1);
    destroyed_bitmaps.clear();

    char why[256] = "";
    EXPECT_EQ(load_game_data(why, sizeof why), -1);
    EXPECT_NE(std::string(why).find(c.file), std::string::npos) << why;
    ExpectNothingHeld();
    EXPECT_EQ(destroyed_bitmaps.size(), c.bitmaps_destroyed);
    for (BITMAP *bmp : destroyed_bitmaps) EXPECT_EQ(TimesDestroyed(bmp), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, MissingFileTest, ::testing::ValuesIn(kMissingCases),
                         harness::ParamName());

TEST_F(StartupTest, ReleaseDestroysEachBitmapOnceAndASecondReleaseNothing) {
    char why[256] = "";
    ASSERT_EQ(load_game_data(why, sizeof why), 0) << why;
    std::vector<BITMAP *> held(tavrin_image, tavrin_image + kPlayerFrames);
    held.insert(held.end(), {icecube_image, buffer, frame});
    for (int i = 0; i < mapnumblockgfx; ++i) held.push_back(abmTiles[i]);
    ASSERT_EQ(held.size(), size_t(kPlayerFrames + 3 + kMapGraphics));

    destroyed_bitmaps.clear();
    release_game_data();
    // Besides those, the one bitmap that the block bitmaps are parts of.
    EXPECT_EQ(destroyed_bitmaps.size(), held.size() + 1);
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(TimesDestroyed(held[i]), 1u) << "bitmap " << i;
    ExpectNothingHeld();

    destroyed_bitmaps.clear();
    release_game_data();
    EXPECT_TRUE(destroyed_bitmaps.empty());
    ExpectNothingHeld();
}

// ---- Presenting ------------------------------------------------------------

// Each case changes one pixel in some rows of the frame; only those rows
// reach the destination, and whole.
TEST(PresentChangesTest, CopiesTheRowsThatDifferAndRecordsThem) {
    const FakeScreen fake(32);
    constexpr int kW = 8, kH = 6;
    const std::vector<std::vector<int>> cases = {{}, {0}, {kH - 1}, {1, 2, 4}, {0, 1, 2, 3, 4, 5}};
    const int old_colour = makecol(10, 20, 30), new_colour = makecol(200, 100, 50);
    const int untouched = makecol(1, 2, 3);
    for (const std::vector<int> &changed : cases) {
        SCOPED_TRACE(::testing::PrintToString(changed));
        BITMAP *frame = create_bitmap(kW, kH), *shown = create_bitmap(kW, kH),
               *dest = create_bitmap(kW, kH);
        clear_to_color(shown, old_colour);
        blit(shown, frame, 0, 0, 0, 0, kW, kH);
        for (int y : changed) putpixel(frame, (3 * y) % kW, y, new_colour);
        clear_to_color(dest, untouched);

        present_changes(frame, shown, dest);
        for (int y = 0; y < kH; ++y) {
            const bool is_changed = std::count(changed.begin(), changed.end(), y) > 0;
            for (int x = 0; x < kW; ++x) {
                EXPECT_EQ(getpixel(dest, x, y), is_changed ? getpixel(frame, x, y) : untouched)
                    << "x " << x << " y " << y;
                EXPECT_EQ(getpixel(shown, x, y), getpixel(frame, x, y)) << "x " << x << " y " << y;
            }
        }
        destroy_bitmap(frame);
        destroy_bitmap(shown);
        destroy_bitmap(dest);
    }
}

}  // namespace
