// make_assets: builds the game's data files from readable sources.
//
//   make_assets SOURCE_DIR OUTPUT_DIR
//
// Reads from SOURCE_DIR
//   level.txt     the level, one character a block, with its legend;
//   tavrin.txt    the player's five frames as text pixel art;
//   ice_cube.txt  the ice cube as text pixel art;
//   showcase.txt  a map for the viewer, larger than its window, in the
//                 level's form with layers, animated and see-through blocks;
// and writes into OUTPUT_DIR (made when missing)
//   test.FMP      the level as an FMP map: 24-bit block graphics painted
//                 here, one block record a legend entry, layer 0;
//   tavrin.bmp    the 155 x 31 sheet of the player's frames, 24-bit;
//   ice_cube.bmp  the 32 x 32 ice cube, 24-bit;
//   showcase.FMP  the showcase map, with the same graphics as test.FMP;
//   parallax.bmp  a 384 x 256 landscape, painted here, that repeats behind
//                 the showcase's see-through blocks.
// Pixels of 255, 0, 255 are transparent in the foreground graphics, in
// see-through backgrounds and in the sprite pictures (Allegro's mask colour).
//
// Every source is read and checked before anything is written.  A malformed
// source is reported as "FILE:LINE: what is wrong" on stderr; any failure
// ends the program with status 1.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fmpwriter.h"

namespace {

using fmp::Rgb;

constexpr int kBlock = 32;                // block width and height in pixels
constexpr int kColumns = 20, kRows = 15;  // the level fills the 640 x 480 window
constexpr int kFrameSize = 31, kFrames = 5;
constexpr int kCubeSize = 32;
constexpr Rgb kMask = {255, 0, 255};

// ---- Failures --------------------------------------------------------------

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_at(const std::string &file, int line_number, const std::string &what) {
    throw Failure(file + ":" + std::to_string(line_number) + ": " + what);
}

// ---- Pictures --------------------------------------------------------------

struct Picture {
    int width, height;
    std::vector<Rgb> pixels;  // row by row

    Picture(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb &at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb &at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void set(int x, int y, Rgb c) {
        if (contains(x, y)) at(x, y) = c;
    }
    void fill_rect(int x0, int y0, int x1, int y1, Rgb c) {  // corners included
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void fill_disc(double cx, double cy, double r, Rgb c) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) at(x, y) = c;
    }
    Picture crop(int x0, int y0, int w, int h) const {
        Picture out(w, h, kMask);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.at(x, y) = at(x0 + x, y0 + y);
        return out;
    }
};

// ---- Reading text ----------------------------------------------------------

struct SourceLine {
    int number;
    std::string text;
};

struct Source {
    std::string path;
    std::vector<SourceLine> lines;
    int last_line() const { return lines.empty() ? 1 : lines.back().number; }
};

Source read_source(const std::string &path) {
    std::ifstream file(path);
    if (!file) throw Failure(path + ": cannot read: " + std::strerror(errno));
    Source source{path, {}};
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        source.lines.push_back({number, text});
    }
    if (file.bad()) throw Failure(path + ": cannot read: " + std::strerror(errno));
    return source;
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// "#" alone or followed by a space or tab.  A row of blocks or pixels never
// holds a space, so a row may still start with '#'.
bool is_comment(std::string_view text) {
    return !text.empty() && text[0] == '#' &&
           (text.size() == 1 || text[1] == ' ' || text[1] == '\t');
}

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The words of `text` before any "--" (which starts a description).
std::vector<std::string> words_before_description(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        if (word == "--") break;
        words.push_back(word);
    }
    return words;
}

// A character in single quotes: 'c'.
bool is_quoted_character(const std::string &word) {
    return word.size() == 3 && word[0] == '\'' && word[2] == '\'';
}

std::string shown(char c) {
    return std::string("'") + c + "'";
}

// ---- Block graphics --------------------------------------------------------
//
// Painted in code: flat or textured 32 x 32 pictures.  Background graphics
// cover their whole block; foreground graphics are kMask wherever the
// background shows through.

namespace colour {
constexpr Rgb kSky = {104, 176, 232};
constexpr Rgb kCloud = {250, 252, 255}, kCloudShade = {214, 230, 246};
constexpr Rgb kGrassLight = {150, 214, 84}, kGrass = {96, 178, 58}, kGrassDark = {58, 132, 44};
constexpr Rgb kDirt = {146, 98, 58}, kDirtLight = {172, 122, 76}, kDirtDark = {108, 70, 42};
constexpr Rgb kPebble = {158, 150, 140}, kPebbleLight = {196, 190, 182};
constexpr Rgb kStone = {150, 152, 164}, kStoneLight = {188, 190, 200}, kStoneDark = {112, 114, 128},
              kStoneJoint = {80, 80, 94};
constexpr Rgb kBrick = {196, 104, 58}, kBrickLight = {228, 146, 92}, kBrickDark = {158, 78, 44},
              kBrickJoint = {110, 58, 40};
constexpr Rgb kStem = {52, 146, 52}, kLeaf = {76, 170, 62};
constexpr Rgb kPetal = {238, 92, 138}, kPetalDark = {196, 58, 104}, kFlowerHeart = {252, 222, 80};
constexpr Rgb kWood = {206, 164, 104}, kWoodLight = {232, 198, 142}, kWoodDark = {152, 110, 62};
constexpr Rgb kWater = {40, 108, 196}, kWaterLight = {120, 180, 240}, kWaterDark = {28, 80, 160};
constexpr Rgb kBark = {120, 82, 50}, kBarkDark = {88, 58, 36}, kLeafDark = {44, 120, 48};
}  // namespace colour

// A fixed pseudo-random number for a pixel, so that textures are the same in
// every build.
unsigned noise(int x, int y, unsigned seed) {
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Picture paint_sky() {
    return Picture(kBlock, kBlock, colour::kSky);
}

// Dirt under a band of grass whose lower edge waves from column to column.
// The two top rows are plain grass (light, then mid); the wave repeats every
// block, so that neighbouring ground blocks join.
Picture paint_ground() {
    using namespace colour;
    static constexpr int kGrassDepth[kBlock] = {6, 6, 7, 7, 8, 7, 6, 6, 5, 5, 6, 7, 7, 6, 6, 5,
                                                6, 6, 7, 8, 8, 7, 6, 6, 5, 5, 6, 6, 7, 7, 6, 6};
    Picture p(kBlock, kBlock, kDirt);
    for (int x = 0; x < kBlock; ++x) {
        const int depth = kGrassDepth[x];
        for (int y = 0; y < kBlock; ++y) {
            const unsigned n = noise(x, y, 1);
            Rgb c;
            if (y == 0)
                c = kGrassLight;
            else if (y == 1)
                c = kGrass;
            else if (y < depth)
                c = n % 5 == 0 ? kGrassDark : kGrass;
            else if (y == depth)
                c = kDirtDark;
            else
                c = n % 13 == 0 ? kDirtDark : n % 13 == 1 ? kDirtLight : kDirt;
            p.at(x, y) = c;
        }
    }
    // Pebbles in the dirt.
    struct Spot {
        int x, y;
    };
    for (const Spot &s : {Spot{7, 17}, Spot{22, 25}, Spot{13, 28}}) {
        p.fill_rect(s.x, s.y, s.x + 3, s.y + 1, kPebble);
        p.fill_rect(s.x + 1, s.y - 1, s.x + 2, s.y - 1, kPebbleLight);
        p.set(s.x, s.y, kPebbleLight);
    }
    return p;
}

// Four square stones, each lit from the top left, with dark joints.
Picture paint_stone() {
    using namespace colour;
    constexpr int kStoneSize = kBlock / 2;
    Picture p(kBlock, kBlock, kStone);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const int i = x % kStoneSize, j = y % kStoneSize;
            Rgb c;
            if (i == kStoneSize - 1 || j == kStoneSize - 1)
                c = kStoneJoint;
            else if (i == 0 || j == 0)
                c = kStoneLight;
            else if (i == kStoneSize - 2 || j == kStoneSize - 2)
                c = kStoneDark;
            else
                c = noise(x, y, 2) % 9 == 0 ? kStoneDark : kStone;
            p.at(x, y) = c;
        }
    return p;
}

// Four courses of bricks, 16 x 8 with their joints, every other course
// shifted by half a brick.
Picture paint_bricks() {
    using namespace colour;
    constexpr int kBrickW = 16, kBrickH = 8;
    Picture p(kBlock, kBlock, kBrick);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const int course = y / kBrickH, j = y % kBrickH;
            const int i = (x + (course % 2) * kBrickW / 2) % kBrickW;
            Rgb c;
            if (j == kBrickH - 1 || i == kBrickW - 1)
                c = kBrickJoint;
            else if (j == 0)
                c = kBrickLight;
            else if (j == kBrickH - 2)
                c = kBrickDark;
            else
                c = noise(x, y, 3) % 11 == 0 ? kBrickDark : kBrick;
            p.at(x, y) = c;
        }
    return p;
}

// Clumps of grass blades standing on the bottom row.
Picture paint_grass() {
    using namespace colour;
    struct Blade {
        int x, height, lean;  // lean: pixels sideways at the tip
    };
    static constexpr Blade kBlades[] = {
        {3, 7, -2},  {4, 10, 0},  {5, 8, 2},  {6, 5, 3},   {12, 6, -3}, {13, 9, -1},
        {14, 12, 0}, {15, 9, 2},  {16, 6, 3}, {23, 8, -2}, {24, 11, 0}, {25, 7, 2},
        {27, 5, 2},  {29, 6, -1}, {9, 4, 1},  {20, 4, -1},
    };
    const Rgb shades[] = {kGrassDark, kGrass, kGrassLight};
    Picture p(kBlock, kBlock, kMask);
    int k = 0;
    for (const Blade &b : kBlades) {
        const Rgb c = shades[k++ % 3];
        for (int step = 0; step < b.height; ++step) {
            const int y = kBlock - 1 - step;
            const int x =
                b.x + int(std::lround(double(b.lean) * step * step / (b.height * b.height)));
            p.set(x, y, step == 0 ? kGrassDark : c);
        }
    }
    return p;
}

// A flower on a stem with two leaves.
Picture paint_flower() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_rect(15, 16, 16, 31, kStem);
    for (int i = 0; i < 4; ++i) {
        p.fill_rect(17 + i, 25 - i, 17 + i, 26 - i, kLeaf);  // right leaf, rising
        p.fill_rect(14 - i, 28 - i, 14 - i, 29 - i, kLeaf);  // left leaf, rising
    }
    p.fill_disc(15.5, 11.5, 6.0, kPetalDark);
    p.fill_disc(15.5, 11.5, 5.0, kPetal);
    for (int i = 0; i < 4; ++i) {  // the gaps between the petals
        const double a = (45.0 + 90.0 * i) * 3.14159265358979 / 180.0;
        p.set(int(std::lround(15.5 + 5.2 * std::cos(a))),
              int(std::lround(11.5 + 5.2 * std::sin(a))), kMask);
    }
    p.fill_disc(15.5, 11.5, 2.0, kFlowerHeart);
    return p;
}

// Two pointed posts and two rails that run across the whole block, so that
// fence blocks side by side make one fence.
Picture paint_fence() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    for (const int rail_top : {14, 23}) {
        p.fill_rect(0, rail_top, kBlock - 1, rail_top + 2, kWood);
        p.fill_rect(0, rail_top, kBlock - 1, rail_top, kWoodLight);
        p.fill_rect(0, rail_top + 3, kBlock - 1, rail_top + 3, kWoodDark);
    }
    for (const int left : {4, 20}) {
        p.fill_rect(left, 10, left + 4, kBlock - 1, kWood);
        p.fill_rect(left + 1, 9, left + 3, 9, kWood);
        p.set(left + 2, 8, kWoodLight);
        p.fill_rect(left, 10, left, kBlock - 1, kWoodLight);
        p.fill_rect(left + 4, 10, left + 4, kBlock - 1, kWoodDark);
    }
    return p;
}

// A cloud two blocks wide; `half` 0 is its left block, 1 its right.
Picture paint_cloud(int half) {
    using namespace colour;
    Picture whole(2 * kBlock, kBlock, kMask);
    struct Puff {
        double x, y, r;
    };
    for (const Puff &puff :
         {Puff{14, 20, 8}, Puff{26, 14, 10.5}, Puff{40, 13, 9.5}, Puff{51, 20, 7.5}})
        whole.fill_disc(puff.x, puff.y, puff.r, kCloud);
    whole.fill_rect(10, 20, 54, 26, kCloud);
    for (int y = 23; y < kBlock; ++y)  // the shaded underside
        for (int x = 0; x < 2 * kBlock; ++x)
            if (!(whole.at(x, y) == kMask)) whole.at(x, y) = kCloudShade;
    return whole.crop(half * kBlock, 0, kBlock, kBlock);
}

// Water with a row of wave crests; `phase` 0 to 3 moves the crests a quarter
// of a wave to the right, so that the four frames in turn make it ripple.
Picture paint_water(int phase) {
    using namespace colour;
    Picture p(kBlock, kBlock, kWater);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const double wave = std::sin((x - phase * 4) * 3.14159265358979 / 8.0 + y * 0.7);
            if (y < 3 + int(std::lround(2.0 * wave)))
                p.at(x, y) = kWaterLight;
            else if (wave > 0.85 && y % 8 == (phase * 2) % 8)
                p.at(x, y) = kWaterLight;
            else if (y > 20 && noise(x, y, 4) % 7 == 0)
                p.at(x, y) = kWaterDark;
        }
    return p;
}

// A brick wall with an arched window through which what lies behind shows
// (kMask, for blocks drawn see-through).
Picture paint_window() {
    using namespace colour;
    Picture p = paint_bricks();
    p.fill_rect(8, 14, 23, 27, kBrickJoint);
    p.fill_disc(15.5, 14.5, 8.5, kBrickJoint);
    p.fill_rect(9, 14, 22, 26, kMask);
    p.fill_disc(15.5, 14.5, 7.0, kMask);
    p.fill_rect(15, 6, 16, 26, kWoodDark);  // the window's cross
    p.fill_rect(9, 17, 22, 18, kWoodDark);
    return p;
}

// A tree three blocks tall: the trunk on its cell, the lower crown one block
// up and the top of the crown two up.
Picture paint_trunk() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_rect(12, 0, 19, kBlock - 1, kBark);
    p.fill_rect(12, 0, 13, kBlock - 1, kBarkDark);
    p.fill_rect(9, 28, 22, kBlock - 1, kBark);  // roots
    p.fill_disc(15.5, -2, 12, kLeaf);           // the crown's lowest leaves
    return p;
}

// Leaves as discs: a dark one behind, lighter ones in front.
struct Disc {
    double x, y, r;
};
Picture paint_leaves(Disc back, std::initializer_list<Disc> front) {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_disc(back.x, back.y, back.r, kLeafDark);
    for (const Disc &d : front) p.fill_disc(d.x, d.y, d.r, kLeaf);
    return p;
}

Picture paint_crown() {
    return paint_leaves({15.5, 18, 16}, {{13, 14, 10}, {21, 22, 6}});
}

Picture paint_crown_top() {
    return paint_leaves({15.5, 30, 14}, {{13.5, 27, 9}});
}

struct Graphic {
    const char *name;
    bool foreground;  // drawn masked over a background
    Picture (*paint)();
};

// The map's graphics, in graphic number order.  Graphic 0 is the sky, the
// map's empty block.
const Graphic kGraphics[] = {
    {"sky", false, paint_sky},
    {"ground", false, paint_ground},
    {"stone", false, paint_stone},
    {"bricks", false, paint_bricks},
    {"grass", true, paint_grass},
    {"flower", true, paint_flower},
    {"fence", true, paint_fence},
    {"cloud-left", true, [] { return paint_cloud(0); }},
    {"cloud-right", true, [] { return paint_cloud(1); }},
    {"water-0", false, [] { return paint_water(0); }},
    {"water-1", false, [] { return paint_water(1); }},
    {"water-2", false, [] { return paint_water(2); }},
    {"water-3", false, [] { return paint_water(3); }},
    {"window", false, paint_window},
    {"trunk", true, paint_trunk},
    {"crown", true, paint_crown},
    {"crown-top", true, paint_crown_top},
};

std::string graphic_names(bool foreground) {
    std::string names;
    for (const Graphic &g : kGraphics)
        if (g.foreground == foreground) names += (names.empty() ? "" : ", ") + std::string(g.name);
    return names;
}

// ---- Maps ------------------------------------------------------------------

struct LegendEntry {
    char symbol = '?';
    std::vector<int> frames;       // background graphics: one, or an animation's frames
    int ticks = 0;                 // an animation's ticks a frame
    std::vector<int> foregrounds;  // fg, fg2, fg3 in order; fewer when unused
    bool solid = false;
    bool see_through = false;
};

struct Size {
    int columns, rows;
};

struct Level {
    std::vector<LegendEntry> legend;  // block i is legend[i]
    Size size = {0, 0};
    std::vector<std::vector<int>> layers;  // legend indices, row by row
};

int find_graphic(const Source &source, int line_number, const std::string &name, bool foreground) {
    for (size_t i = 0; i < std::size(kGraphics); ++i) {
        if (name != kGraphics[i].name) continue;
        if (kGraphics[i].foreground != foreground)
            fail_at(source.path, line_number,
                    "\"" + name + "\" is a " + (foreground ? "background" : "foreground") +
                        " graphic; " + (foreground ? "foregrounds" : "backgrounds") + " are " +
                        graphic_names(foreground));
        return int(i);
    }
    fail_at(source.path, line_number,
            "no " + std::string(foreground ? "foreground" : "background") + " graphic \"" + name +
                "\"; there are " + graphic_names(foreground));
}

// An animation's frames after its "anim": TICKS then background graphics up
// to the first word that names none.  Returns the index of that word.
size_t read_frames(const Source &source, int line_number, const std::vector<std::string> &w,
                   LegendEntry &entry) {
    const std::string form = "an animated block is 'c' anim TICKS BACKGROUND BACKGROUND...";
    char *end = nullptr;
    const long ticks = w.size() > 2 ? std::strtol(w[2].c_str(), &end, 10) : 0;
    if (!end || *end != '\0' || ticks < 1 || ticks > 128)
        fail_at(source.path, line_number, "TICKS is 1 to 128: " + form);
    entry.ticks = int(ticks);
    size_t next = 3;
    for (; next < w.size() && w[next] != "solid" && w[next] != "see-through"; ++next)
        entry.frames.push_back(find_graphic(source, line_number, w[next], false));
    if (entry.frames.size() < 2) fail_at(source.path, line_number, "two frames at least: " + form);
    return next;
}

// A legend line, without its '#':
//   'c' BACKGROUND [+ FOREGROUND]... [solid] [see-through] [-- text]
//   'c' anim TICKS BACKGROUND BACKGROUND... [solid] [see-through] [-- text]
LegendEntry read_legend_entry(const Source &source, const SourceLine &line, std::string_view body) {
    const std::vector<std::string> w = words_before_description(body);
    const std::string form =
        "a legend entry is 'c' BACKGROUND [+ FOREGROUND]... [solid] [see-through] [-- text]";
    if (w.size() < 2 || !is_quoted_character(w[0])) fail_at(source.path, line.number, form);
    LegendEntry entry;
    entry.symbol = w[0][1];
    if (entry.symbol == ' ' || entry.symbol == '\t')
        fail_at(source.path, line.number, "a block cannot be shown by a space");
    size_t next = 2;
    if (w[1] == "anim")
        next = read_frames(source, line.number, w, entry);
    else
        entry.frames.push_back(find_graphic(source, line.number, w[1], false));
    while (next < w.size() && w[next] == "+") {
        if (next + 1 >= w.size()) fail_at(source.path, line.number, form);
        if (entry.foregrounds.size() == 3)
            fail_at(source.path, line.number, "a block has three foregrounds at most");
        entry.foregrounds.push_back(find_graphic(source, line.number, w[next + 1], true));
        next += 2;
    }
    for (auto [word, flag] :
         {std::pair{"solid", &entry.solid}, {"see-through", &entry.see_through}})
        if (next < w.size() && w[next] == word) {
            *flag = true;
            ++next;
        }
    if (next != w.size())
        fail_at(source.path, line.number, "unexpected \"" + w[next] + "\": " + form);
    return entry;
}

// "layer N" starts the rows of layer N; rows before any such line are layer 0.
bool is_layer_line(const std::string &text) {
    return text.rfind("layer ", 0) == 0;
}

int read_layer_number(const Source &source, const SourceLine &line, int expected) {
    if (trim(line.text) != "layer " + std::to_string(expected))
        fail_at(source.path, line.number,
                "expected \"layer " + std::to_string(expected) + "\" (layers 0 to 7, in order)");
    return expected;
}

struct RowLine {
    int layer;
    const SourceLine *line;
};

int block_of(const Source &source, const Level &level, const SourceLine &row, int column) {
    const char symbol = row.text[size_t(column)];
    for (size_t i = 0; i < level.legend.size(); ++i)
        if (level.legend[i].symbol == symbol) return int(i);
    fail_at(
        source.path, row.number,
        "column " + std::to_string(column + 1) + ": " + shown(symbol) + " is not in the legend");
}

// Each layer's rows: exactly `size` when given, otherwise as many rows of as
// many blocks as layer 0's first row.
void read_rows(const Source &source, const std::vector<RowLine> &rows, int layers,
               std::optional<Size> size, Level &level) {
    if (!size) size = Size{rows.empty() ? 0 : int(rows[0].line->text.size()), 0};
    std::vector<int> counts(size_t(layers), 0);
    for (const RowLine &r : rows) ++counts[size_t(r.layer)];
    if (size->rows == 0) size->rows = counts[0];
    level.size = *size;
    level.layers.assign(size_t(layers), {});
    const std::string what = layers > 1 ? "the layer" : "the level";
    for (const RowLine &r : rows) {
        std::vector<int> &cells = level.layers[size_t(r.layer)];
        const int number = int(cells.size()) / size->columns;
        if (number >= size->rows)
            fail_at(source.path, r.line->number,
                    "one row too many: " + what + " has " + std::to_string(size->rows) + " rows");
        if (r.line->text.size() != size_t(size->columns))
            fail_at(source.path, r.line->number,
                    "row " + std::to_string(number) + " has " +
                        std::to_string(r.line->text.size()) + " blocks; every row has " +
                        std::to_string(size->columns));
        for (int column = 0; column < size->columns; ++column)
            cells.push_back(block_of(source, level, *r.line, column));
    }
    for (int layer = 0; layer < layers; ++layer)
        if (counts[size_t(layer)] < size->rows)
            fail_at(source.path, source.last_line(),
                    (layers > 1 ? "layer " + std::to_string(layer) : what) + " has " +
                        std::to_string(counts[size_t(layer)]) + " rows of blocks; it needs " +
                        std::to_string(size->rows));
}

// A map source: its legend in comment lines, then rows of blocks, in layers.
Level read_level(const std::string &path, std::optional<Size> size) {
    const Source source = read_source(path);
    Level level;
    std::vector<RowLine> rows;
    int layers = 1;
    for (const SourceLine &line : source.lines) {
        if (is_blank(line.text)) continue;
        if (is_comment(line.text)) {
            const std::string body = trim(std::string_view(line.text).substr(1));
            if (body.empty() || body[0] != '\'') continue;  // prose
            const LegendEntry entry = read_legend_entry(source, line, body);
            for (const LegendEntry &other : level.legend)
                if (other.symbol == entry.symbol)
                    fail_at(source.path, line.number,
                            shown(entry.symbol) + " is already in the legend");
            level.legend.push_back(entry);
            continue;
        }
        if (is_layer_line(line.text)) {
            if (rows.empty() && layers == 1 && read_layer_number(source, line, 0) == 0) continue;
            layers = read_layer_number(source, line, layers) + 1;
            if (layers > 8) fail_at(source.path, line.number, "a map has 8 layers at most");
            continue;
        }
        rows.push_back({layers - 1, &line});
    }
    if (level.legend.empty())
        fail_at(source.path, 1,
                "no legend: comment lines such as \"#   '.'  sky\" name the blocks");
    read_rows(source, rows, layers, size, level);
    return level;
}

// Legend entries become block records in order; an animated entry's record
// shows its first frame, and each frame gets a record of its own after them,
// which the entry's animation steps through.  Its cells refer to the
// animation.
fmp::Bytes build_map(const Level &level) {
    fmp::Map map;
    map.header.map_type = 2;
    map.header.width = level.size.columns;
    map.header.height = level.size.rows;
    map.header.block_width = kBlock;
    map.header.block_height = kBlock;
    map.header.depth = 24;
    auto block_for = [](const LegendEntry &entry, int background) {
        fmp::Block block;
        block.bg = background;
        std::int64_t *fields[] = {&block.fg, &block.fg2, &block.fg3};
        for (size_t i = 0; i < entry.foregrounds.size(); ++i) *fields[i] = entry.foregrounds[i];
        block.flags = (entry.solid ? fmp::kSolid : 0) | (entry.see_through ? fmp::kSeeThrough : 0);
        return block;
    };
    for (const LegendEntry &entry : level.legend)
        map.blocks.push_back(block_for(entry, entry.frames[0]));
    std::vector<int> anim_of(level.legend.size(), -1);
    for (size_t i = 0; i < level.legend.size(); ++i) {
        const LegendEntry &entry = level.legend[i];
        if (entry.frames.size() < 2) continue;
        fmp::Anim anim;
        anim.type = 1;  // loops forward
        anim.delay = anim.counter = entry.ticks - 1;
        anim.cur = anim.start = std::int64_t(map.sequence.size());
        for (const int frame : entry.frames) {
            map.sequence.push_back(std::int64_t(map.blocks.size()));
            map.blocks.push_back(block_for(entry, frame));
        }
        anim.end = std::int64_t(map.sequence.size());
        anim_of[i] = int(map.anims.size());
        map.anims.push_back(anim);
    }
    // Cell -k shows the k-th animation counted back from the last.
    const int anims = int(map.anims.size());
    std::vector<std::vector<Rgb>> pictures;
    for (const Graphic &g : kGraphics) pictures.push_back(g.paint().pixels);
    map.gfx = fmp::graphics(24, pictures);
    for (size_t layer = 0; layer < level.layers.size(); ++layer)
        for (const int entry : level.layers[layer])
            map.layers[layer].push_back(
                anim_of[size_t(entry)] < 0 ? entry : anim_of[size_t(entry)] - anims);
    return map.build();
}

// ---- Pixel art -------------------------------------------------------------
//
// Colours first ('c' R G B [-- text]), then rows of pixels, one character a
// pixel.  Pictures of several frames start each frame with "frame N"; the
// frames are laid side by side.

struct Colour {
    char symbol;
    Rgb rgb;
};

Colour read_colour(const Source &source, const SourceLine &line) {
    const std::vector<std::string> w = words_before_description(line.text);
    const std::string form = "a colour is 'c' RED GREEN BLUE [-- text], each 0 to 255";
    if (w.size() != 4 || !is_quoted_character(w[0])) fail_at(source.path, line.number, form);
    int value[3];
    for (int i = 0; i < 3; ++i) {
        const std::string &word = w[size_t(i) + 1];
        char *end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        if (word.empty() || *end != '\0' || v < 0 || v > 255)
            fail_at(source.path, line.number, "\"" + word + "\" is no colour component: " + form);
        value[i] = int(v);
    }
    return {w[0][1], Rgb{std::uint8_t(value[0]), std::uint8_t(value[1]), std::uint8_t(value[2])}};
}

struct Frame {
    int line_number;  // where it starts
    std::vector<std::vector<Rgb>> rows;
};

// Reads `frames` frames of frame_w x frame_h pixels; one frame may go without
// its "frame 0" line.  Returns them side by side.
Picture read_pixel_art(const std::string &path, int frame_w, int frame_h, int frames) {
    const Source source = read_source(path);
    std::vector<Colour> colours;
    std::vector<Frame> read;
    bool headed = false;  // frames start with "frame N" lines
    for (const SourceLine &line : source.lines) {
        if (is_blank(line.text) || is_comment(line.text)) continue;
        const std::string text = trim(line.text);
        if (text[0] == '\'') {
            if (!read.empty())
                fail_at(source.path, line.number, "colours come before the rows of pixels");
            const Colour c = read_colour(source, line);
            for (const Colour &other : colours)
                if (other.symbol == c.symbol)
                    fail_at(source.path, line.number, shown(c.symbol) + " is already a colour");
            colours.push_back(c);
            continue;
        }
        const std::vector<std::string> w = words_before_description(text);
        if (!w.empty() && w[0] == "frame") {
            const std::string expected = std::to_string(read.size());
            if (!read.empty() && !headed)
                fail_at(source.path, line.number,
                        "\"frame\" line after rows that belong to no frame");
            if (w.size() != 2 || w[1] != expected)
                fail_at(source.path, line.number, "expected \"frame " + expected + "\"");
            headed = true;
            read.push_back({line.number, {}});
            continue;
        }
        if (text.find_first_of(" \t") != std::string::npos)
            fail_at(source.path, line.number,
                    "a row of pixels holds no spaces (a colour line starts with a quote)");
        if (read.empty()) read.push_back({line.number, {}});
        Frame &frame = read.back();
        const std::string which = "frame " + std::to_string(read.size() - 1);
        if (int(frame.rows.size()) == frame_h)
            fail_at(source.path, line.number,
                    which + " has more than " + std::to_string(frame_h) + " rows");
        if (text.size() != size_t(frame_w))
            fail_at(source.path, line.number,
                    "row has " + std::to_string(text.size()) + " pixels; " + which + " is " +
                        std::to_string(frame_w) + " wide");
        std::vector<Rgb> row;
        for (size_t x = 0; x < text.size(); ++x) {
            const Colour *found = nullptr;
            for (const Colour &c : colours)
                if (c.symbol == text[x]) found = &c;
            if (!found)
                fail_at(source.path, line.number,
                        "column " + std::to_string(x + 1) + ": " + shown(text[x]) +
                            " is not one of the colours above");
            row.push_back(found->rgb);
        }
        frame.rows.push_back(row);
    }
    for (size_t n = 0; n < read.size(); ++n)
        if (int(read[n].rows.size()) != frame_h)
            fail_at(source.path, read[n].line_number,
                    "frame " + std::to_string(n) + " has " + std::to_string(read[n].rows.size()) +
                        " rows; it needs " + std::to_string(frame_h));
    if (int(read.size()) != frames)
        fail_at(
            source.path, source.last_line(),
            std::to_string(read.size()) + " frames; the picture needs " + std::to_string(frames));
    Picture sheet(frame_w * frames, frame_h, kMask);
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < frame_h; ++y)
            for (int x = 0; x < frame_w; ++x)
                sheet.at(n * frame_w + x, y) = read[size_t(n)].rows[size_t(y)][size_t(x)];
    return sheet;
}

// ---- The parallax picture --------------------------------------------------
//
// A distant landscape that repeats side by side and top to bottom: a sky
// that pales toward the horizon, a sun, a range of mountains and hills in
// front of it.  Every outline is a sum of waves that fit the width a whole
// number of times, so that the right edge meets the left one.

constexpr int kParallaxW = 384, kParallaxH = 256;

Rgb mix(Rgb a, Rgb b, double t) {
    auto channel = [t](int x, int y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// The height above the picture's bottom of an outline made of waves that
// repeat `periods` times across the width.
double ridge(int x, double base, std::initializer_list<std::pair<int, double>> waves) {
    double h = base;
    for (auto [periods, amplitude] : waves)
        h += amplitude * std::sin(2 * 3.14159265358979 * periods * x / kParallaxW + periods);
    return h;
}

Picture paint_parallax() {
    constexpr Rgb kHigh = {40, 84, 168}, kHorizon = {172, 208, 236}, kSun = {255, 236, 170};
    constexpr Rgb kMountain = {116, 128, 170}, kSnow = {232, 236, 248}, kHill = {84, 140, 110};
    Picture p(kParallaxW, kParallaxH, kHigh);
    for (int y = 0; y < kParallaxH; ++y)
        for (int x = 0; x < kParallaxW; ++x)
            p.at(x, y) = mix(kHigh, kHorizon, double(y) / kParallaxH);
    p.fill_disc(290, 70, 22, kSun);
    for (int x = 0; x < kParallaxW; ++x) {
        const double mountain = ridge(x, 110, {{2, 30}, {5, 14}, {11, 5}});
        const double hill = ridge(x, 50, {{3, 12}, {7, 5}});
        for (int y = 0; y < kParallaxH; ++y) {
            const double up = kParallaxH - y;
            if (up < hill)
                p.at(x, y) = mix(kHill, kMountain, 0.2 * (up / hill));
            else if (up < mountain)
                p.at(x, y) = up > mountain - 10 && mountain > 130 ? kSnow : kMountain;
        }
    }
    return p;
}

// ---- Writing ---------------------------------------------------------------

void save_bmp(const Picture &picture, const std::string &path) {
    BITMAP *bmp = create_bitmap_ex(24, picture.width, picture.height);
    if (!bmp) throw Failure(path + ": out of memory for the picture");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb &c = picture.at(x, y);
            putpixel(bmp, x, y, makecol24(c.r, c.g, c.b));
        }
    PALETTE unused = {};  // a 24-bit file has no palette
    const int result = save_bitmap(path.c_str(), bmp, unused);
    destroy_bitmap(bmp);
    if (result != 0) throw Failure(path + ": cannot write");
}

void build(const std::string &source_dir, const std::string &output_dir) {
    const Level level = read_level(source_dir + "/level.txt", Size{kColumns, kRows});
    const Level showcase = read_level(source_dir + "/showcase.txt", std::nullopt);
    const Picture tavrin =
        read_pixel_art(source_dir + "/tavrin.txt", kFrameSize, kFrameSize, kFrames);
    const Picture cube = read_pixel_art(source_dir + "/ice_cube.txt", kCubeSize, kCubeSize, 1);
    const fmp::Bytes map = build_map(level);
    const fmp::Bytes showcase_map = build_map(showcase);

    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error) throw Failure(output_dir + ": cannot make the directory: " + error.message());
    const std::string map_path = output_dir + "/test.FMP";
    if (!fmp::write_file(map_path, map)) throw Failure(map_path + ": cannot write");
    const std::string showcase_path = output_dir + "/showcase.FMP";
    if (!fmp::write_file(showcase_path, showcase_map))
        throw Failure(showcase_path + ": cannot write");
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        throw Failure(std::string("cannot start Allegro: ") + allegro_error);
    save_bmp(tavrin, output_dir + "/tavrin.bmp");
    save_bmp(cube, output_dir + "/ice_cube.bmp");
    save_bmp(paint_parallax(), output_dir + "/parallax.bmp");
    allegro_exit();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make_assets SOURCE_DIR OUTPUT_DIR\n"
                     "Builds test.FMP, tavrin.bmp, ice_cube.bmp, showcase.FMP and parallax.bmp\n"
                     "in OUTPUT_DIR from level.txt, tavrin.txt, ice_cube.txt and showcase.txt in\n"
                     "SOURCE_DIR.\n");
        return 1;
    }
    try {
        build(argv[1], argv[2]);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
