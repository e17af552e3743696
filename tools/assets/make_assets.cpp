// make_assets: builds the game's data files from readable sources.
//
//   make_assets SOURCE_DIR OUTPUT_DIR
//
// Reads from SOURCE_DIR
//   level.txt     the level, one character a block, with its legend;
//   tavrin.txt    the player's five frames as text pixel art;
//   ice_cube.txt  the ice cube as text pixel art;
// and writes into OUTPUT_DIR (made when missing)
//   test.FMP      the level as an FMP map: 24-bit block graphics painted
//                 here, one block record a legend entry, layer 0;
//   tavrin.bmp    the 155 x 31 sheet of the player's frames, 24-bit;
//   ice_cube.bmp  the 32 x 32 ice cube, 24-bit.
// Pixels of 255, 0, 255 are transparent in the foreground graphics and in
// both pictures (Allegro's mask colour).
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
#include <iterator>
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
};

std::string graphic_names(bool foreground) {
    std::string names;
    for (const Graphic &g : kGraphics)
        if (g.foreground == foreground) names += (names.empty() ? "" : ", ") + std::string(g.name);
    return names;
}

// ---- The level -------------------------------------------------------------

struct LegendEntry {
    char symbol;
    int background;
    int foreground;  // 0: none
    bool solid;
};

struct Level {
    std::vector<LegendEntry> legend;  // block i is legend[i]
    std::vector<int> cells;           // kColumns x kRows block numbers, row by row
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

// A legend line, without its '#': 'c' background [+ foreground] [solid] [-- text]
LegendEntry read_legend_entry(const Source &source, const SourceLine &line, std::string_view body) {
    const std::vector<std::string> w = words_before_description(body);
    const std::string form = "a legend entry is 'c' BACKGROUND [+ FOREGROUND] [solid] [-- text]";
    if (w.size() < 2 || !is_quoted_character(w[0])) fail_at(source.path, line.number, form);
    LegendEntry entry{w[0][1], 0, 0, false};
    if (entry.symbol == ' ' || entry.symbol == '\t')
        fail_at(source.path, line.number, "a block cannot be shown by a space");
    entry.background = find_graphic(source, line.number, w[1], false);
    size_t next = 2;
    if (next < w.size() && w[next] == "+") {
        if (next + 1 >= w.size()) fail_at(source.path, line.number, form);
        entry.foreground = find_graphic(source, line.number, w[next + 1], true);
        next += 2;
    }
    if (next < w.size() && w[next] == "solid") {
        entry.solid = true;
        ++next;
    }
    if (next != w.size())
        fail_at(source.path, line.number, "unexpected \"" + w[next] + "\": " + form);
    return entry;
}

Level read_level(const std::string &path) {
    const Source source = read_source(path);
    Level level;
    std::vector<const SourceLine *> rows;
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
        rows.push_back(&line);
    }
    if (level.legend.empty())
        fail_at(source.path, 1,
                "no legend: comment lines such as \"#   '.'  sky\" name the blocks");
    for (size_t index = 0; index < rows.size(); ++index) {
        const SourceLine *row = rows[index];
        const int number = int(index);
        if (number >= kRows)
            fail_at(source.path, row->number,
                    "one row too many: the level has " + std::to_string(kRows) + " rows");
        if (row->text.size() != size_t(kColumns))
            fail_at(source.path, row->number,
                    "row " + std::to_string(number) + " has " + std::to_string(row->text.size()) +
                        " blocks; every row has " + std::to_string(kColumns));
        for (int column = 0; column < kColumns; ++column) {
            const char symbol = row->text[size_t(column)];
            int block = -1;
            for (size_t i = 0; i < level.legend.size(); ++i)
                if (level.legend[i].symbol == symbol) block = int(i);
            if (block < 0)
                fail_at(source.path, row->number,
                        "column " + std::to_string(column + 1) + ": " + shown(symbol) +
                            " is not in the legend");
            level.cells.push_back(block);
        }
    }
    if (rows.size() < size_t(kRows))
        fail_at(source.path, source.last_line(),
                "the level has " + std::to_string(rows.size()) + " rows of blocks; it needs " +
                    std::to_string(kRows));
    return level;
}

fmp::Bytes build_map(const Level &level) {
    fmp::Map map;
    map.header.map_type = 2;
    map.header.width = kColumns;
    map.header.height = kRows;
    map.header.block_width = kBlock;
    map.header.block_height = kBlock;
    map.header.depth = 24;
    for (const LegendEntry &entry : level.legend) {
        fmp::Block block;
        block.bg = entry.background;
        block.fg = entry.foreground;
        block.flags = entry.solid ? fmp::kSolid : 0;
        map.blocks.push_back(block);
    }
    std::vector<std::vector<Rgb>> pictures;
    for (const Graphic &g : kGraphics) pictures.push_back(g.paint().pixels);
    map.gfx = fmp::graphics(24, pictures);
    map.layers[0] = level.cells;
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
    const Level level = read_level(source_dir + "/level.txt");
    const Picture tavrin =
        read_pixel_art(source_dir + "/tavrin.txt", kFrameSize, kFrameSize, kFrames);
    const Picture cube = read_pixel_art(source_dir + "/ice_cube.txt", kCubeSize, kCubeSize, 1);
    const fmp::Bytes map = build_map(level);

    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error) throw Failure(output_dir + ": cannot make the directory: " + error.message());
    const std::string map_path = output_dir + "/test.FMP";
    if (!fmp::write_file(map_path, map)) throw Failure(map_path + ": cannot write");
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        throw Failure(std::string("cannot start Allegro: ") + allegro_error);
    save_bmp(tavrin, output_dir + "/tavrin.bmp");
    save_bmp(cube, output_dir + "/ice_cube.bmp");
    allegro_exit();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make_assets SOURCE_DIR OUTPUT_DIR\n"
                     "Builds test.FMP, tavrin.bmp and ice_cube.bmp in OUTPUT_DIR from level.txt,\n"
                     "tavrin.txt and ice_cube.txt in SOURCE_DIR.\n");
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
