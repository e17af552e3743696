// The maptool program, run as a subprocess on maps made here.
//
// Every test writes its maps with the FMP writer into a fresh directory,
// runs the built tool on them and checks its exit status, its output and
// the pictures it writes.  Pictures are compared pixel for pixel with what
// the map module draws, in this process, for the same map and options.
#include <allegro.h>
#include <gtest/gtest.h>
#include <loadpng.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "harness/pictures.h"
#include "harness/process.h"
#include "tilemap.h"

namespace {

using harness::FakeScreen;
using Strings = std::vector<std::string>;

// ---- A work directory ----------------------------------------------------

// A temporary directory that the maps and the tool's output go into.
class WorkDir {
  public:
    std::string path(const std::string &name) const { return dir_.path(name); }
    // A failed write throws, and gtest reports an exception that leaves a test body as a failure,
    // so no test goes on to run the tool on a map that is not there. The other two writers build
    // their bytes and end here, so this check covers them as well.
    std::string write(const std::string &name, const fmp::Bytes &bytes) const {
        const std::string p = path(name);
        if (!fmp::write_file(p, bytes)) throw std::runtime_error("cannot write " + p);
        return p;
    }
    std::string write(const std::string &name, const fmp::Map &map) const {
        return write(name, map.build());
    }
    std::string write_text(const std::string &name, const std::string &text) const {
        return write(name, fmp::Bytes(text.begin(), text.end()));
    }

  private:
    harness::TempDir dir_{"maptool-test"};
};

// True for a directory as well as for a file. std::filesystem::exists throws on an error other
// than a missing path, so such an error is not taken for "no picture was written".
bool exists(const std::string &path) {
    return std::filesystem::exists(path);
}

// ---- Running the tool ----------------------------------------------------

using ToolRun = harness::ProgramRun;

// MAPTOOL is the path of the built program, given by the build. The arguments leave out the
// program's own name: an empty list runs the tool with no command at all, which the first usage
// case needs.
ToolRun run_tool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

// An empty part is found in any text, so an expected message left empty would check nothing.
bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// getline drops the newline, and a newline at the very end starts no further line: "a\n\nb\n"
// gives "a", "" and "b". Empty output gives no lines at all, so callers check the size or use at()
// before they take one. Whether the last line ended in a newline cannot be told from the result.
Strings lines_of(const std::string &text) {
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Where each word of a line ends.
std::vector<size_t> word_ends(const std::string &line) {
    // Each entry is the index of a word's last character, with spaces as the only separators: "row
    // |  0" gives 2, 4 and 7. The test for the end of the line comes first, so that the character
    // after the last one is not looked at.
    std::vector<size_t> ends;
    for (size_t k = 0; k < line.size(); ++k)
        if (line[k] != ' ' && (k + 1 == line.size() || line[k + 1] == ' ')) ends.push_back(k);
    return ends;
}

// Splits at any run of white space, so the padding between columns is lost. Tests compare a
// table's contents with this and its alignment separately with word_ends.
Strings words_of(const std::string &line) {
    Strings words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// ---- Reading JSON back -----------------------------------------------------

// A parsed document, read strictly: a missing key, an item past the end or
// a value of another kind than asked for throws.
class Json {
  public:
    explicit Json(nlohmann::json value) : value_(std::move(value)) {}

    // at() throws for a missing key and for a value that is no object, where the library's own
    // operator[] would not report a missing key on a const value. The result is a copy that owns
    // its data, so a chain such as doc["a"]["b"] leaves no reference into a temporary, and a const
    // reference bound to the result keeps it alive.
    Json operator[](const std::string &key) const { return Json(value_.at(key)); }
    // An index past the end throws as well, and so does an index into a value that is no array.
    Json operator[](size_t i) const { return Json(value_.at(i)); }
    long long integer() const {
        // get<> would take a boolean as a number, too
        if (!value_.is_number_integer())
            throw std::runtime_error("a JSON value that is no integer");
        return value_.get<long long>();
    }
    // get throws when the value is no string, so a number or null written where text belongs fails
    // the test instead of being converted. boolean() is as strict about its kind.
    std::string str() const { return value_.get<std::string>(); }
    bool boolean() const { return value_.get<bool>(); }
    bool is_null() const { return value_.is_null(); }
    // get_ref throws unless the value is an array. Looping over the library's value directly would
    // take null for an empty list, and a check such as items().empty() would then pass on a
    // document that has null there.
    std::vector<Json> items() const {
        const auto &array = value_.get_ref<const nlohmann::json::array_t &>();
        return std::vector<Json>(array.begin(), array.end());
    }

  private:
    nlohmann::json value_;
};

// One JSON document as the standard has it (valid UTF-8, nothing after the
// value), and besides: no key twice in an object, which a reader would
// silently take one of, and integers only, as the tool writes no fraction.
Json parse_json(const std::string &text) {
    // A stack with one set for each object still open, the innermost last. Keys are compared
    // within one object only, so {"a":{"a":1}} passes while {"a":1,"a":2} does not.
    std::vector<std::set<std::string>> keys;  // of each open object
    // The parser calls this as it reads, before the finished document exists. That is the only
    // time a repeated key can be seen, because the finished object holds each key once. The first
    // argument, the nesting depth, is not needed as the stack follows it.
    const auto check = [&keys](int, nlohmann::json::parse_event_t event, nlohmann::json &value) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) keys.emplace_back();
        if (event == Event::object_end) keys.pop_back();
        // insert() reports false in its second part when the key is in the set already. A key
        // event comes only between the start and the end of an object, so there is a set on the
        // stack to look into.
        if (event == Event::key && !keys.back().insert(value.get<std::string>()).second)
            throw std::runtime_error("invalid JSON: the key " + value.dump() + " twice");
        // The parser marks a number as a float when it is written with a point or an exponent, so
        // 1.0 and 1e3 are refused just like 1.5.
        if (event == Event::value && value.is_number_float())
            throw std::runtime_error("invalid JSON: a fraction where integers are written");
        // Returning true keeps the value in the document; false would drop it without an error.
        return true;
    };
    // The library's exceptions do not derive from std::runtime_error. They are turned into one
    // here, so that a syntax error and the two errors thrown by the callback, which pass this
    // handler untouched, reach the caller as the same type.
    try {
        return Json(nlohmann::json::parse(text, check));
    } catch (const nlohmann::json::exception &e) {
        throw std::runtime_error(std::string("invalid JSON: ") + e.what());
    }
}

// The reader itself must refuse what is not JSON, or the checks that lean
// on it prove nothing.
TEST(MaptoolJsonReader, RefusesMalformedDocuments) {
    // Each text breaks one rule: among them a comma before a closing brace, a raw tab in a string,
    // an unknown escape, a leading zero, a byte that is not UTF-8, a second value and half of a
    // surrogate pair. In "[{\"b\":{}, \"b\":1}]" the repeated key comes after an inner object has
    // closed, so it is found only if closing that object brings the outer object's set back to the
    // top.
    const Strings bad = {"",
                         "{",
                         "{\"a\":1,}",
                         "[1 2]",
                         "\"a\tb\"",
                         "\"\\x\"",
                         "01",
                         "{\"a\":1,\"a\":2}",
                         "[{\"b\":{}, \"b\":1}]",
                         "\"\xff\"",
                         "[1] [2]",
                         "\"\\ud800\"",
                         "nul",
                         "[1.5]"};
    for (const std::string &text : bad) EXPECT_THROW(parse_json(text), std::runtime_error) << text;
    const Json ok = parse_json(
        "{\"a\": [1, -2, \"\\u00ff\\n\\ud83d\\ude00\"], \"b\": null, "
        "\"c\": {\"a\": true}}");
    EXPECT_EQ(ok["a"][1].integer(), -2);
    EXPECT_EQ(ok["a"][2].str(), "\xC3\xBF\n\xF0\x9F\x98\x80");
    EXPECT_TRUE(ok["b"].is_null());
    EXPECT_TRUE(ok["c"]["a"].boolean());
    // From here on the strictness of Json itself is tested: a missing key, an index past the end,
    // a number read as text, a boolean read as an integer, and null read as a list.
    EXPECT_THROW(ok["d"], std::exception);
    EXPECT_THROW(ok["a"][3], std::exception);
    EXPECT_THROW(ok["a"][0].str(), std::exception);
    EXPECT_THROW(ok["c"]["a"].integer(), std::exception);
    EXPECT_THROW(ok["b"].items(), std::exception);
}

// ---- The maps --------------------------------------------------------------

// Colour number i: distinct for every i below 256, with components that
// survive the 6-bit palette exactly.
fmp::Rgb colour(int i) {
    // Components are multiples of 4 up to 252, so shifting them right by 2 loses nothing. Red
    // holds the low six bits of i and blue the bits from 2 upwards, so together they tell any two
    // indices apart: 6 gives (24, 168, 4) and 70 gives (24, 168, 68).
    return {static_cast<std::uint8_t>((i & 63) * 4), static_cast<std::uint8_t>(((i * 7) & 63) * 4),
            static_cast<std::uint8_t>(((i >> 2) & 63) * 4)};
}

constexpr int kBlockW = 8, kBlockH = 6;  // wider than high, so that the axes cannot mix
// Several expectations spell these sizes out as numbers: the whole map is 48 x 30 pixels in the
// render cases, a raw layer is 60 bytes, and info prints "6 x 5 blocks". Changing a size here
// means changing those, too.
constexpr int kMapW = 6, kMapH = 5;
// Graphics are numbered 0 to 6. The blocks refer to numbers up to 6, and the broken map that names
// graphic 9 expects the message to say that the map has 7.
constexpr int kGraphics = 7;

// Palette indices of graphic g: graphic 0 is all index 0 (the empty block);
// the others have index 0 (transparent) at every fifth pixel, at places that
// differ from graphic to graphic.
std::vector<std::uint8_t> graphic_indices(int g) {
    // Visible pixels get an index from 1 to 254, so index 0 is left to mean transparent. For
    // graphic 1, pixel 0 gets 37 % 254 + 1 = 38, and pixel 4 is transparent because 4 + 1 is
    // divisible by 5. The 48 pixels of a graphic are fewer than 254, so its visible pixels all
    // differ, and a shifted or mirrored graphic cannot pass for the right one.
    std::vector<std::uint8_t> pixels;
    for (int p = 0; p < kBlockW * kBlockH; ++p)
        pixels.push_back(g == 0 || (p + g) % 5 == 0 ? 0 : std::uint8_t((g * 37 + p) % 254 + 1));
    return pixels;
}

// All 256 entries are given. At three bytes an entry that makes the 768 bytes that the loader asks
// of a palette, as the case with 200 entries (600 bytes) shows.
std::vector<fmp::Rgb> palette() {
    std::vector<fmp::Rgb> colours;
    for (int i = 0; i < 256; ++i) colours.push_back(colour(i));
    return colours;
}

// The blocks cover every drawing rule: graphic 0 as background, see-through
// blocks with and without graphics, every foreground slot, a stack and both
// half-width flags.
const std::vector<fmp::Block> kBlocks = {
    {.bg = 0},
    {.bg = 1, .fg = 2},
    {.bg = 2,
     .fg = 3,
     .fg2 = 4,
     .fg3 = 5,
     .user1 = -7,
     .user2 = 100000,
     .user3 = 65535,
     .user4 = 2,
     .user5 = 255,
     .user6 = 3,
     .user7 = 9,
     .flags = fmp::kSeeThrough},
    {.bg = 3, .fg = 4, .fg2 = 6, .flags = fmp::kStackNext | fmp::kSolid},
    {.bg = 5, .fg = 1, .fg2 = 2, .flags = fmp::kLeftHalf},
    {.bg = 4, .fg = 5, .fg3 = 6, .flags = fmp::kRightHalf | fmp::kSeeThrough},
    {.bg = 0, .fg = 3, .user4 = 40000, .flags = fmp::kSeeThrough | 2 | 8},
};

// Cell -1 loops forward over blocks 1, 2, 5 every tick; cell -2 loops
// backward over them every second tick.
const std::vector<std::int64_t> kSequence = {1, 2, 5};
// The records count from the end: the last one is cell -1 and the one before it cell -2. That is
// why a broken map that changes record 1 is reported as animation -1. Start and end are positions
// in kSequence, and an end of 3 covers its three entries 0 to 2.
const std::vector<fmp::Anim> kAnims = {
    {.type = ANIM_LOOP_BACK, .delay = 1, .start = 0, .end = 3},
    {.type = ANIM_LOOP_FWD, .delay = 0, .start = 0, .end = 3},
};

// Row by row, six cells to a row. Animations stand at cells 7 and 23 (-1) and at cell 15 (-2); the
// other cells name blocks, and each of the seven occurs.
const std::vector<int> kLayer0 = {
    1, 2,  3, 0,  4, 5,   //
    6, -1, 0, 1,  2, 3,   //
    4, 5,  6, -2, 0, 1,   //
    2, 3,  4, 5,  6, -1,  //
    0, 1,  2, 3,  4, 5,
};

// The first row is 0, 5, 3, 1, 6, 4 and the second begins with 2. As the pattern repeats after
// seven cells and a row has six, the rows shift against each other. No cell is negative, so this
// layer shows no animation and stays valid when the animations are taken out of the map.
std::vector<int> layer3() {
    std::vector<int> cells;
    for (int i = 0; i < kMapW * kMapH; ++i) cells.push_back(i * 5 % 7);
    return cells;
}

// The plain map: 8-bit graphics with a palette, layers 0 and 3.
fmp::Map level_map() {
    // Each call builds a new map, so a test may change its copy freely. Offsets in expected
    // messages rest on this content: the header chunk lies at byte 12, the palette at 12 + 8 + 38
    // = 58 and the block records at 58 + 8 + 768 = 834.
    fmp::Map m;
    m.header.width = kMapW;
    m.header.height = kMapH;
    m.header.block_width = kBlockW;
    m.header.block_height = kBlockH;
    m.header.depth = 8;
    m.palette = palette();
    m.blocks = kBlocks;
    m.sequence = kSequence;
    m.anims = kAnims;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int g = 0; g < kGraphics; ++g) pictures.push_back(graphic_indices(g));
    m.gfx = fmp::graphics8(pictures);
    m.novc = "1-2";
    m.layers[0] = kLayer0;
    m.layers[3] = layer3();
    return m;
}

// Odd rows shifted 4 right and 3 down.
fmp::Map staggered_map() {
    // The shifts are half a block each way, 4 of 8 and 3 of 6, which makes the whole map 52 x 18
    // pixels instead of 48 x 30.
    fmp::Map m = level_map();
    m.header.stagger_x = 4;
    m.header.stagger_y = 3;
    return m;
}

// The same pictures as 16-bit graphics, index 0 as the mask colour.
fmp::Map truecolour_map() {
    // The mask cannot be mistaken for a visible pixel, even in 16 bits. Its green is 0, which
    // colour() gives only for multiples of 64, and those have no red, while the mask has full red.
    // The blocks, layers and palette stay as they are in the plain map.
    fmp::Map m = level_map();
    m.header.depth = 16;
    std::vector<std::vector<fmp::Rgb>> pictures;
    for (int g = 0; g < kGraphics; ++g) {
        std::vector<fmp::Rgb> picture;
        for (const std::uint8_t i : graphic_indices(g))
            picture.push_back(i == 0 ? fmp::Rgb{255, 0, 255} : colour(i));
        pictures.push_back(picture);
    }
    m.gfx = fmp::graphics(16, pictures);
    return m;
}

// A raw layer image: little-endian 16-bit cells.
fmp::Bytes layer_image(const std::vector<int> &cells) {
    // Two bytes a cell and no header, so the 30 cells of a layer here make 60 bytes. The same
    // bytes serve both kinds of layer file; only the cell values differ.
    fmp::Bytes bytes;
    for (const int c : cells) fmp::put16(bytes, c, true);
    return bytes;
}

// Where each chunk of a map lies: offset 12 for the first, then one after
// the other, 8 header bytes and the body each.
struct ChunkPlace {
    std::string tag;
    // The offset is that of the chunk's tag, not of its body, and the length counts the body
    // alone, without the 8 bytes of tag and length before it.
    long long offset, length;
};
// The first 12 bytes are "FORM", the form length and "FMAP". Nothing is added between chunks, not
// even after a body of odd length, so the places follow from the body sizes alone: 12, then 58
// after a header of 38 bytes.
std::vector<ChunkPlace> chunk_places(const std::vector<fmp::Chunk> &chunks) {
    std::vector<ChunkPlace> places;
    long long offset = 12;
    for (const fmp::Chunk &c : chunks) {
        places.push_back({c.tag, offset, static_cast<long long>(c.body.size())});
        offset += 8 + static_cast<long long>(c.body.size());
    }
    return places;
}

// ---- Usage and help ----------------------------------------------------------

struct UsageCase {
    Strings args;
    std::string message;  // part of the first line on stderr
};

TEST(MaptoolUsage, MistakesExitWithStatus2AndAShortUsage) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
    const std::string out = dir.path("out.png");
    const Strings render = {"render", map, "-o", out};
    // Adds words to a render command that is complete and valid by itself, so the added option is
    // the one mistake in the line and the message can only be about it.
    auto with = [&](Strings extra) {
        Strings args = render;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // The map exists and loads, so a case that names it cannot fail for lack of a file. A width of
    // 40000 is refused by itself, while 20000 x 20000 has sides that pass and gets another
    // message, about the picture as a whole. The name "png" without a point checks that a suffix
    // is asked for and not just the last letters.
    const std::vector<UsageCase> cases = {
        {{}, "no command given"},
        {{"frobnicate"}, "no command \"frobnicate\""},
        {{"help", "nope"}, "no command \"nope\""},
        {{"help", "info", "check"}, "one command at most"},
        {{"--version", "info"}, "--version takes no arguments"},
        {{"version", "--json"}, "version takes no arguments"},
        {{"info"}, "exactly one map"},
        {{"info", map, map}, "exactly one map"},
        {{"info", map, "--frob"}, "unknown option \"--frob\""},
        {{"info", map, "--json=yes"}, "--json takes no value"},
        {{"info", map, "--depth", "12"}, "--depth: 12 is not one of 8, 15, 16, 24 and 32"},
        {{"check"}, "at least one map"},
        {{"check", map, "--depth"}, "--depth needs a value"},
        {{"cells", map, "--layer", "-1"}, "--layer: -1 is outside 0 to 7"},
        {{"cells", map, "--layer", "two"}, "--layer: \"two\" is not a number"},
        {{"blocks"}, "exactly one map"},
        {{"render", map}, "needs the picture to write"},
        {{"render", "-o", out}, "render needs a map"},
        {{"render", map, map, "-o", out}, "takes one map"},
        {{"render", map, "-o", dir.path("out.gif")}, "ends neither in .png nor in .bmp"},
        {{"render", map, "-o", dir.path("png")}, "ends neither in .png nor in .bmp"},
        {{"render", map, "-o", out, "-o", out}, "-o is given more than once"},
        {with({"--layer", "8"}), "--layer: 8 is outside 0 to 7"},
        {with({"--window", "1,2,3"}), "is not 4 numbers"},
        {with({"--window", "0,0,x,5"}), "--window: \"x\" is not a number"},
        {with({"--window", "0,0,0,5"}), "the width and height must be 1 to"},
        {with({"--window", "0,0,40000,5"}), "the width and height must be 1 to"},
        {with({"--window", "0,0,20000,20000"}), "more than the"},
        {with({"--window", "999999999,0,5,5"}), "is outside"},
        {with({"--depth", "7"}), "--depth: 7 is not one of"},
        {with({"--bg", "bright"}), "--bg: \"bright\" is not one of opaque, see-through and none"},
        {with({"--fg", "3"}), "--fg: \"3\" is not one of 0, 1, 2 and none"},
        {with({"--ticks", "-1"}), "--ticks: -1 is outside"},
        {with({"--mar", "layer.mar"}), "is not FILE:LAYER"},
        {with({"--mar", "layer.mar:9"}), "--mar: layer 9 is outside 0 to 7"},
        {with({"--background", "1,2"}), "is not 3 numbers"},
        {with({"--background", "0,0,256"}), "256 is outside 0 to 255"},
        {with({"--rows", "--fg", "1"}), "leave out --fg"},
        {with({"--parallax", "sky.bmp", "--bg", "opaque"}), "--parallax shows only behind"},
        {with({"--rows=1"}), "--rows takes no value"},
        {with({"--layer"}), "--layer needs a value"},
    };
    for (const UsageCase &c : cases) {
        const ToolRun run = run_tool(c.args);
        const std::string shown = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.status, 2) << shown << "\n" << run;
        EXPECT_EQ(run.out, "") << shown;
        const Strings err = lines_of(run.err);
        // Stops here when there are fewer than two lines, as both of the first two are looked at
        // next: the message, then the usage.
        ASSERT_GE(err.size(), 2u) << shown << "\n" << run;
        EXPECT_TRUE(contains(err[0], c.message)) << shown << "\n" << run;
        // rfind with position 0 tests whether the line begins with the text, without searching the
        // rest of it.
        EXPECT_EQ(err[1].rfind("usage: maptool", 0), 0u) << shown << "\n" << run;
        // The cases share this output path, so a picture written by mistake would also make the
        // cases after it fail. The first one to fail is the one to look at.
        EXPECT_FALSE(exists(out)) << shown;
    }
}

TEST(MaptoolUsage, HelpGoesToStdoutWithStatus0) {
    const struct {
        Strings args;
        std::string first_line;
    } cases[] = {
        {{"--help"}, "usage: maptool COMMAND [ARGS...]"},
        {{"-h"}, "usage: maptool COMMAND [ARGS...]"},
        {{"help"}, "usage: maptool COMMAND [ARGS...]"},
        {{"help", "render"}, "usage: maptool render MAP -o OUT.png|OUT.bmp [options]"},
        {{"render", "--help"}, "usage: maptool render MAP -o OUT.png|OUT.bmp [options]"},
        {{"render", "x.fmp", "--bg", "bad", "-h"},
         "usage: maptool render MAP -o OUT.png|OUT.bmp [options]"},
        {{"info", "-h"}, "usage: maptool info MAP [--json] [--depth D]"},
        {{"help", "check"}, "usage: maptool check MAP... [--depth D]"},
        {{"cells", "--help"}, "usage: maptool cells MAP [--layer N] [--json]"},
        {{"blocks", "-h"}, "usage: maptool blocks MAP [--json]"},
    };
    for (const auto &c : cases) {
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.err, "") << run;
        // at() throws when there is no output, so a tool that prints nothing fails the test
        // instead of having a missing line read.
        EXPECT_EQ(lines_of(run.out).at(0), c.first_line) << run;
    }
    const std::string tool_help = run_tool({"--help"}).out;
    // The line break and two spaces before the name, and the space after it, find the command at
    // the start of its own line in the list. A mention in the middle of a sentence does not count.
    for (const char *command : {"info", "check", "render", "cells", "blocks", "export", "import"})
        EXPECT_TRUE(contains(tool_help, std::string("\n  ") + command + " ")) << command;
    // Seven spaces are the width of "usage: ", so this line has to stand as a further form below
    // the first usage line.
    EXPECT_TRUE(contains(tool_help, "\n       maptool --version\n")) << tool_help;
    const std::string render_help = run_tool({"help", "render"}).out;
    for (const char *option : {"--layer", "--window", "--depth", "--bg", "--fg", "--rows",
                               "--parallax", "--ticks", "--mar", "--background"})
        EXPECT_TRUE(contains(render_help, option)) << option;
}

// The tool's version, which is the project's, on the first line as is the
// custom, then the versions of the libraries it runs with; status 0.
TEST(MaptoolUsage, VersionNamesTheToolAndItsLibraries) {
    // BUILD_VERSION comes from the build. The output is compared as a whole list of lines, so an
    // additional line would fail as well as a wrong version.
    const std::string version = BUILD_VERSION;
    for (const char *word : {"--version", "version"}) {
        const ToolRun run = run_tool({word});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.err, "") << run;
        EXPECT_EQ(
            lines_of(run.out),
            Strings({"maptool " + version, "libraries: tilemap " + version + ", fmp " + version}))
            << run;
    }
}

// A value follows its option as the next word or after "=", options come
// before, between or after the map, and "--" ends them.
TEST(MaptoolUsage, OptionsComeAnywhereInEitherForm) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
    // The three forms mean the same request, so the same two facts are checked for each: the map
    // was found among the options, and the depth was taken as 16 rather than the default 32.
    const std::vector<Strings> cases = {
        {"info", map, "--json", "--depth=16"},
        {"info", "--depth", "16", map, "--json"},
        {"info", "--json", "--depth=16", "--", map},
    };
    for (const Strings &args : cases) {
        const ToolRun run = run_tool(args);
        ASSERT_EQ(run.status, 0) << run;
        const Json doc = parse_json(run.out);
        EXPECT_EQ(doc["file"].str(), map);
        EXPECT_EQ(doc["load"]["depth"].integer(), 16);
    }
    // After "--" the word "--json" is a plain argument. It counts as a second map, and so the
    // complaint is about the number of maps and not about an option.
    const ToolRun after_end = run_tool({"info", map, "--", "--json"});
    EXPECT_EQ(after_end.status, 2) << after_end;
    EXPECT_TRUE(contains(after_end.err, "exactly one map")) << after_end;
}

// ---- info --------------------------------------------------------------------

// The lines under the heading line that starts with `heading`, up to the
// next heading (a line that does not start with a space).
Strings section(const std::string &text, const std::string &heading) {
    // Each line that does not begin with a space decides anew whether the lines after it belong to
    // the section, and is itself left out. Empty lines do not end a section. When no heading
    // matches, the result is empty, and field() then answers "(no ...)", which shows up in the
    // failed comparison.
    Strings lines, all = lines_of(text);
    bool inside = false;
    for (const std::string &line : all) {
        if (!line.empty() && line[0] != ' ') {
            inside = line.rfind(heading, 0) == 0;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The value after `label` in a section: the rest of the line it starts.
std::string field(const Strings &lines, const std::string &label) {
    // The label must stand first on its line after the indentation, so asking for "size" does not
    // stop at "block size".
    for (const std::string &line : lines) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
        const size_t value = line.find_first_not_of(' ', start + label.size());
        // At least two spaces must separate label and value. This tells a label from the first
        // word of a longer one: asking for "block" finds a single space before "size" in "block
        // size   8 x 6 pixels" and goes on. A line that ends after the label gives npos, which is
        // larger than any position and so needs the second test.
        if (value > start + label.size() + 1 && value != std::string::npos)
            return line.substr(value);
    }
    return "(no " + label + ")";
}

TEST(MaptoolInfo, TextNamesEveryChunkHeaderFieldAndWhatLoaded) {
    const WorkDir dir;
    const fmp::Map map = level_map();
    const std::string path = dir.write("level.fmp", map);
    const ToolRun run = run_tool({"info", path});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");

    // The expected places are worked out from the chunks that the writer put together, not read
    // back from the file. The section has one line more than there are chunks, for its column
    // headings.
    const auto places = chunk_places(map.chunks());
    const Strings chunks = section(run.out, "chunks: ");
    ASSERT_EQ(chunks.size(), places.size() + 1) << run.out;
    EXPECT_EQ(words_of(chunks[0]), (Strings{"tag", "offset", "length"}));
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(words_of(chunks[i + 1]), (Strings{places[i].tag, std::to_string(places[i].offset),
                                                    std::to_string(places[i].length)}));
    EXPECT_TRUE(contains(run.out, "chunks: " + std::to_string(places.size()) + "\n"));
    // The form length counts what follows it, so it is the size of the file less the 8 bytes of
    // "FORM" and the length itself.
    EXPECT_TRUE(contains(run.out, "container: \"FORM\", form length " +
                                      std::to_string(map.build().size() - 8) + ", \"FMAP\"\n"));

    // A header of 38 bytes has all the fields. The gaps expected below equal the block size, as
    // level_map() sets none of its own, and the staggers are 0.
    const Strings header = section(run.out, "header: \"MPHD\", 38 bytes");
    const std::map<std::string, std::string> expected_header = {
        {"version", "1"},
        {"byte order", "big-endian (flag 0)"},
        {"map type", "1"},
        {"size", "6 x 5 blocks"},
        {"block size", "8 x 6 pixels"},
        {"depth", "8 bits"},
        {"record size", "32 bytes"},
        {"block records", "7"},
        {"graphics", "7"},
        {"gaps", "8 x 6 pixels"},
        {"staggers", "0 x 0 pixels"},
        {"click mask", "0"},
    };
    for (const auto &[label, value] : expected_header)
        EXPECT_EQ(field(header, label), value) << label << "\n" << run.out;

    // No depth is asked for in this run, so the heading also checks that info loads at 32 bits by
    // default.
    const Strings load = section(run.out, "load at 32 bits: ok");
    EXPECT_EQ(field(load, "layers"), "2 (0, 3)") << run.out;
    EXPECT_EQ(field(load, "blocks"), "7");
    EXPECT_EQ(field(load, "graphics"), "7");
    EXPECT_EQ(field(load, "animations"), "2");
    EXPECT_EQ(field(load, "novc"), "\"1-2\"");
}

// A map of layer 0 alone has one layer: the line counts the layers before it
// names them.
TEST(MaptoolInfo, ALayerZeroAloneIsOneLayer) {
    const WorkDir dir;
    fmp::Map map = level_map();
    // The writer leaves out a layer without cells, so the file has layer 0 only.
    map.layers[3].clear();
    const std::string path = dir.write("one-layer.fmp", map);
    const ToolRun run = run_tool({"info", path});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(field(section(run.out, "load at 32 bits: ok"), "layers"), "1 (0)") << run.out;
    const ToolRun json = run_tool({"info", path, "--json"});
    ASSERT_EQ(json.status, 0) << json;
    const Json doc = parse_json(json.out);
    ASSERT_EQ(doc["map"]["layers"].items().size(), 1u) << json.out;
    EXPECT_EQ(doc["map"]["layers"][0].integer(), 0);
}

TEST(MaptoolInfo, JsonHoldsTheSameFacts) {
    const WorkDir dir;
    fmp::Map map = staggered_map();
    // Little-endian here, while the test of the text output uses a big-endian map, so between them
    // both byte orders are read. The staggers and the click mask are not 0 either, and a field
    // read from the wrong place would show.
    map.header.lsb_flag = 1;
    map.header.click_mask = 4;
    const std::string path = dir.write("level.fmp", map);
    const ToolRun run = run_tool({"info", path, "--json", "--depth", "16"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);

    EXPECT_EQ(doc["file"].str(), path);
    EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(map.build().size()));
    EXPECT_FALSE(doc["packed"].boolean());
    EXPECT_TRUE(doc["container"]["fmp"].boolean());
    EXPECT_EQ(doc["container"]["form_length"].integer(),
              static_cast<long long>(map.build().size()) - 8);
    EXPECT_TRUE(doc["container"]["problems"].items().empty());
    const auto places = chunk_places(map.chunks());
    ASSERT_EQ(doc["chunks"].items().size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(doc["chunks"][i]["tag"].str(), places[i].tag);
        EXPECT_EQ(doc["chunks"][i]["offset"].integer(), places[i].offset);
        EXPECT_EQ(doc["chunks"][i]["length"].integer(), places[i].length);
        EXPECT_TRUE(doc["chunks"][i]["whole"].boolean());
    }
    // Json's operator[] returns a new object, and binding it to this reference keeps it alive to
    // the end of the block.
    const Json &h = doc["header"];
    const std::map<std::string, long long> numbers = {
        {"size", 38},
        {"version", 1},
        {"byte_order_flag", 1},
        {"map_type", 1},
        {"width", kMapW},
        {"height", kMapH},
        {"block_width", kBlockW},
        {"block_height", kBlockH},
        {"depth", 8},
        {"record_size", 32},
        {"blocks", 7},
        {"graphics", 7},
        {"gap_x", kBlockW},
        {"gap_y", kBlockH},
        {"stagger_x", 4},
        {"stagger_y", 3},
        {"click_mask", 4},
    };
    for (const auto &[key, value] : numbers) EXPECT_EQ(h[key].integer(), value) << key;
    EXPECT_EQ(h["byte_order"].str(), "little-endian");
    EXPECT_TRUE(h["gaps_in_file"].boolean());
    EXPECT_TRUE(h["problem"].is_null());

    EXPECT_TRUE(doc["load"]["ok"].boolean());
    EXPECT_EQ(doc["load"]["depth"].integer(), 16);
    EXPECT_EQ(doc["load"]["error"].integer(), 0);
    EXPECT_EQ(doc["load"]["error_name"].str(), "MAPERR_NONE");
    const Json &contents = doc["map"];
    ASSERT_EQ(contents["layers"].items().size(), 2u);
    EXPECT_EQ(contents["layers"][0].integer(), 0);
    EXPECT_EQ(contents["layers"][1].integer(), 3);
    EXPECT_EQ(contents["blocks"].integer(), 7);
    EXPECT_EQ(contents["graphics"].integer(), 7);
    EXPECT_EQ(contents["animations"].integer(), 2);
    EXPECT_EQ(contents["novc"].str(), "1-2");
}

// Headers of every length the format knows, and byte orders.
TEST(MaptoolInfo, HeaderFieldsFollowTheBodyLengthAndByteOrder) {
    // The longer a header is, the more fields it has: those of 24 and 28 bytes have neither gaps
    // nor staggers, 36 bytes add these, and 38 the click mask. A body of 37 bytes ends in the
    // middle of the click mask, so its gaps are still readable though the map does not load. The
    // flag 2 shows that only 1 means little-endian.
    const struct {
        int size, lsb_flag;
        bool gaps_in_file, click_mask_in_file, loads;
        std::string problem;
    } cases[] = {
        {24, 0, false, false, true, ""},
        {28, 1, false, false, true, ""},
        {36, 2, true, false, true, ""},
        {38, 1, true, true, true, ""},
        {30, 0, false, false, false, "a body of 30 bytes ends inside a field"},
        {37, 1, true, false, false, "a body of 37 bytes ends inside a field"},
    };
    for (const auto &c : cases) {
        const WorkDir dir;
        fmp::Map map = level_map();
        map.header.size = c.size;
        map.header.lsb_flag = c.lsb_flag;
        // These three values are set for each length, but a short header is cut off before them.
        // They come back only when the file really has them; otherwise the gap must be the block
        // width of 8 and the other two 0.
        map.header.gap_x = 10;
        map.header.stagger_y = 2;
        map.header.click_mask = 3;
        const ToolRun run = run_tool({"info", dir.write("m.fmp", map), "--json"});
        // The report has to appear in full even when the map does not load; only the exit status
        // tells of the failure. So the fields below are checked for the two broken lengths, too.
        EXPECT_EQ(run.status, c.loads ? 0 : 1) << run;
        const Json h = parse_json(run.out)["header"];
        EXPECT_EQ(h["size"].integer(), c.size);
        EXPECT_EQ(h["byte_order"].str(), c.lsb_flag == 1 ? "little-endian" : "big-endian");
        EXPECT_EQ(h["width"].integer(), kMapW) << c.size;
        EXPECT_EQ(h["graphics"].integer(), 7) << c.size;
        EXPECT_EQ(h["gaps_in_file"].boolean(), c.gaps_in_file) << c.size;
        EXPECT_EQ(h["gap_x"].integer(), c.gaps_in_file ? 10 : kBlockW) << c.size;
        EXPECT_EQ(h["stagger_y"].integer(), c.gaps_in_file ? 2 : 0) << c.size;
        EXPECT_EQ(h["click_mask_in_file"].boolean(), c.click_mask_in_file) << c.size;
        EXPECT_EQ(h["click_mask"].integer(), c.click_mask_in_file ? 3 : 0) << c.size;
        if (c.problem.empty())
            EXPECT_TRUE(h["problem"].is_null()) << c.size;
        else
            EXPECT_EQ(h["problem"].str(), c.problem);
    }
}

// What the module says about the map, loaded here.
std::string module_says(const std::string &path) {
    // Loads at 32 bits, which is the tool's default depth, so that the texts of both can be
    // compared word for word. MapLoad leaves its error code in the global maperror, which a caller
    // may read after this returns, as long as no other load comes between. "sound" is also the
    // word that the check command prints.
    const FakeScreen screen(32);
    if (MapLoad(path.c_str()) == 0) return "sound";
    return MapErrorText();
}

struct ContainerCase {
    std::string name;
    fmp::Bytes bytes;
    bool fmp;             // begins as an FMP container
    size_t chunks;        // chunks listed
    bool last_whole;      // the last listed chunk lies inside the file
    std::string problem;  // part of the first problem
};

std::vector<ContainerCase> container_cases() {
    const fmp::Bytes whole = level_map().build();
    // The first n bytes of the whole map, as if the file had been cut there.
    auto cut = [&](size_t n) { return fmp::Bytes(whole.begin(), whole.begin() + long(n)); };
    const auto places = chunk_places(level_map().chunks());
    // Chunk 2 is the one with the block records, after the header and the palette. The cases aim
    // at it because two whole chunks lie before it and others after it.
    const ChunkPlace &bkdt = places[2];
    fmp::Bytes huge_length = whole;  // "BKDT" claims 4 GiB - 1
    // The length field is the four bytes after the tag. With all bits set it is far larger than
    // the file, and a sum of offset and length in 32 bits would wrap round.
    for (int k = 0; k < 4; ++k) huge_length[size_t(bkdt.offset) + 4 + size_t(k)] = 0xFF;
    fmp::Bytes long_form = whole;  // form length 1000 bytes too long
    const std::uint32_t claimed = std::uint32_t(whole.size() - 8 + 1000);
    // The form length is big-endian, so the shift goes 24, 16, 8, 0 for the bytes 4 to 7.
    for (int k = 0; k < 4; ++k) long_form[4 + size_t(k)] = std::uint8_t(claimed >> (24 - 8 * k));
    fmp::Bytes not_fmap = whole;
    not_fmap[11] = 'X';
    // A chunk is listed once its 8 header bytes are there. A cut 5 bytes into the chunk at 834
    // leaves two listed; a cut 20 bytes into it leaves three, the last one not whole. Where no
    // chunks are listed, last_whole is not looked at.
    return {
        {"empty", {}, false, 0, true, "holds 0 bytes, fewer than the 12"},
        {"five bytes", cut(5), false, 0, true, "holds 5 bytes, fewer than the 12"},
        {"not FORM", fmp::Bytes{'F', 'O', 'R', 'X', 0, 0, 0, 4, 'F', 'M', 'A', 'P'}, false, 0, true,
         "does not begin with \"FORM\""},
        {"not FMAP", not_fmap, false, 0, true, "bytes 8 to 11 are not \"FMAP\""},
        {"cut in a chunk header", cut(size_t(bkdt.offset) + 5), true, 2, true, "the form length"},
        {"cut in a body", cut(size_t(bkdt.offset) + 20), true, 3, false, "the form length"},
        {"a chunk of 4 GiB", huge_length, true, 3, false,
         "chunk \"BKDT\" at byte " + std::to_string(bkdt.offset)},
        {"form longer than the file", long_form, true, places.size(), true,
         "the form length " + std::to_string(claimed)},
    };
}

TEST(MaptoolInfo, BrokenContainersAreReportedNotTrusted) {
    for (const ContainerCase &c : container_cases()) {
        const WorkDir dir;
        const std::string path = dir.write("broken.fmp", c.bytes);
        const ToolRun text = run_tool({"info", path});
        EXPECT_EQ(text.status, 1) << c.name << "\n" << text;
        EXPECT_TRUE(contains(text.out, "problem: ")) << c.name << "\n" << text;
        EXPECT_TRUE(contains(text.out, "load at 32 bits: fails")) << c.name << "\n" << text;
        // Compared in full: the name of the command, the file once, then the module's own sentence
        // and nothing more.
        EXPECT_EQ(text.err, "maptool info: " + path + ": " + module_says(path) + "\n")
            << c.name << text;

        const ToolRun run = run_tool({"info", path, "--json"});
        EXPECT_EQ(run.status, 1) << c.name;
        const Json doc = parse_json(run.out);
        EXPECT_EQ(doc["container"]["fmp"].boolean(), c.fmp) << c.name;
        // items() returns a vector of copies, which this reference keeps alive; it does not point
        // into the temporaries of the expression.
        const auto &problems = doc["container"]["problems"].items();
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_TRUE(contains(problems[0].str(), c.problem)) << c.name << ": " << problems[0].str();
        ASSERT_EQ(doc["chunks"].items().size(), c.chunks) << c.name;
        // With no chunks there is no last one, and back() on an empty list is undefined.
        if (c.chunks > 0) {
            EXPECT_EQ(doc["chunks"].items().back()["whole"].boolean(), c.last_whole) << c.name;
        }
        EXPECT_FALSE(doc["load"]["ok"].boolean());
        EXPECT_TRUE(doc["map"].is_null());
    }
}

TEST(MaptoolInfo, AFileCutAtAChunkBoundaryIsToldApartFromOneCutInAHeader) {
    const fmp::Bytes whole = level_map().build();
    const size_t bkdt = size_t(chunk_places(level_map().chunks())[2].offset);
    // 0 cuts exactly between two chunks, 5 in the middle of the next chunk's header.
    for (const size_t into : {0, 5}) {
        const WorkDir dir;
        const fmp::Bytes cut(whole.begin(), whole.begin() + long(bkdt + into));
        const ToolRun run = run_tool({"info", dir.write("cut.fmp", cut), "--json"});
        EXPECT_EQ(run.status, 1) << run;
        const Json doc = parse_json(run.out);
        std::string problems;
        for (const Json &p : doc["container"]["problems"].items()) problems += p.str() + "\n";
        const std::string at = "at byte " + std::to_string(bkdt);
        // Both messages are looked for in both cases, one expected and the other expected to be
        // missing. A tool that printed both each time would fail.
        EXPECT_EQ(contains(problems, "inside the chunk header " + at), into > 0) << problems;
        EXPECT_EQ(contains(problems, "ends " + at + ", where the form length announces another"),
                  into == 0)
            << problems;
    }
}

TEST(MaptoolInfo, BytesAfterTheLastChunkAreANoteNotAProblem) {
    const WorkDir dir;
    fmp::Bytes bytes = level_map().build();
    // Taken before the bytes are added, so it is the offset of the first one that is not read. The
    // form length stays as it was and does not cover them, which is why the container has no
    // problem.
    const size_t size = bytes.size();
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k', '!'});
    const ToolRun run = run_tool({"info", dir.write("m.fmp", bytes), "--json"});
    EXPECT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_TRUE(doc["container"]["problems"].items().empty());
    ASSERT_EQ(doc["container"]["notes"].items().size(), 1u);
    EXPECT_EQ(doc["container"]["notes"][0].str(),
              "the 5 bytes from byte " + std::to_string(size) + " on are not read");
}

// Every "MPHD" chunk the loader meets replaces the header before it, so a
// map has its last one: info reports that one, in text and in JSON, as the
// module loads it, and notes that there were several.
TEST(MaptoolInfo, OfSeveralHeadersTheLastIsReportedAsTheLoaderKeepsIt) {
    const struct {
        std::string name;
        int first_size, first_lsb_flag;  // an earlier header, of a 40 x 30 map
        int last_size, last_lsb_flag;    // the map's own header
    } cases[] = {
        {"a short header, then a whole one", 24, 1, 38, 0},
        {"a whole header, then one without the click mask", 38, 0, 36, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fmp::Map map = level_map();
        map.header.size = c.last_size;
        map.header.lsb_flag = c.last_lsb_flag;
        // Copied after the map's own size and byte order are set, then given other values for
        // nearly everything the test compares. A value kept from the wrong header is thus seen at
        // once.
        fmp::Map earlier = map;
        earlier.header.width = 40;
        earlier.header.height = 30;
        earlier.header.size = c.first_size;
        earlier.header.lsb_flag = c.first_lsb_flag;
        earlier.header.stagger_y = 7;
        earlier.header.click_mask = 5;
        std::vector<fmp::Chunk> chunks = map.chunks();
        // Only the header chunk of the other map is taken, and it goes in front. The check after
        // it makes sure that the map's own header is now the second chunk.
        chunks.insert(chunks.begin(), earlier.chunks().front());
        ASSERT_EQ(chunks[1].tag, "MPHD");
        const WorkDir dir;
        const std::string path = dir.write("headers.fmp", fmp::form(chunks));

        const FakeScreen screen(32);
        ASSERT_EQ(MapLoad(path.c_str()), 0) << MapErrorText();
        ASSERT_EQ(mapwidth, kMapW);
        ASSERT_EQ(mapheight, kMapH);
        // This depends on the length of the first header: 12 + 8 + 24 = 44 in one case and 12 + 8
        // + 38 = 58 in the other.
        const std::string last_at = std::to_string(chunk_places(chunks)[1].offset);
        const std::string note = "the file holds 2 \"MPHD\" chunks: each replaces the header " +
                                 std::string("before it, so the one at byte ") + last_at +
                                 " counts";

        const ToolRun json = run_tool({"info", path, "--json"});
        ASSERT_EQ(json.status, 0) << json;
        const Json doc = parse_json(json.out);
        // From here on the tool is compared with the module's globals and not with constants.
        // Whatever the loader makes of a field that the shorter last header lacks, info has to
        // report the same.
        const Json &h = doc["header"];
        EXPECT_EQ(h["size"].integer(), c.last_size);
        EXPECT_EQ(h["width"].integer(), mapwidth);
        EXPECT_EQ(h["height"].integer(), mapheight);
        EXPECT_EQ(h["byte_order"].str(), mapislsb ? "little-endian" : "big-endian");
        EXPECT_EQ(h["stagger_y"].integer(), mapblockstaggery);
        EXPECT_EQ(h["click_mask"].integer(), mapclickmask);
        EXPECT_TRUE(h["problem"].is_null());
        ASSERT_EQ(doc["container"]["notes"].items().size(), 1u) << json.out;
        EXPECT_EQ(doc["container"]["notes"][0].str(), note);

        const ToolRun text = run_tool({"info", path});
        ASSERT_EQ(text.status, 0) << text;
        const Strings header =
            section(text.out, "header: \"MPHD\", " + std::to_string(c.last_size) + " bytes");
        EXPECT_EQ(field(header, "size"),
                  std::to_string(mapwidth) + " x " + std::to_string(mapheight) + " blocks")
            << text.out;
        EXPECT_TRUE(contains(text.out, "  note: " + note + "\n")) << text.out;
        // The globals above are read until here, so the map is freed last in each round.
        MapFreeMem();
    }
}

// Maps with bytes changed all over: every command reports and exits with
// 0 or 1, never crashes, and the JSON stays valid.
TEST(MaptoolInfo, CorruptedMapsAreReportedNeverCrashedOn) {
    const WorkDir dir;
    const fmp::Bytes whole = level_map().build();
    const std::string out = dir.path("out.bmp");
    for (size_t k = 0; k < 48; ++k) {
        fmp::Bytes bytes = whole;
        // Steps through the file in a fixed pattern, 5, 102, 199 and so on, wrapping at the end,
        // so a failure can be repeated from its k alone.
        const size_t at = (k * 97 + 5) % bytes.size();
        // Every fourth round cuts the file at that place. The others overwrite one byte with 0xFF
        // or 0x80, or flip two of its bits, which changes the byte whatever it was.
        if (k % 4 == 3)
            bytes.resize(at);
        else
            bytes[at] = std::uint8_t(k % 4 == 0 ? 0xFF : k % 4 == 1 ? 0x80 : bytes[at] ^ 0x41);
        const std::string path = dir.write("corrupt.fmp", bytes);
        const ToolRun info = run_tool({"info", path, "--json"});
        EXPECT_TRUE(info.status == 0 || info.status == 1) << k << "\n" << info;
        EXPECT_NO_THROW(parse_json(info.out)) << k;
        for (const Strings &args : {Strings{"render", path, "-o", out}, Strings{"cells", path},
                                    Strings{"blocks", path}}) {
            const ToolRun run = run_tool(args);
            EXPECT_TRUE(run.status == 0 || run.status == 1) << k << "\n" << run;
            // Whether the map loads must not depend on the command: when info succeeds, the others
            // have to succeed, and when it fails, they have to fail.
            EXPECT_EQ(run.status == 0, info.status == 0) << k << "\n" << run;
        }
    }
}

// The file loader decodes a chunk that reaches past the form's end whole
// and stops after it: the map loads, and the container is reported as it is.
TEST(MaptoolInfo, AChunkPastTheFormsEndIsAProblemEvenWhenTheMapLoads) {
    const WorkDir dir;
    fmp::Bytes bytes = level_map().build();
    // 10 bytes less than the true length, so the form ends at byte size - 10. That lies inside the
    // last chunk, whose body is the 60 bytes of layer 3, and no other chunk is touched.
    const std::uint32_t form_length = std::uint32_t(bytes.size() - 8 - 10);
    for (int k = 0; k < 4; ++k) bytes[4 + size_t(k)] = std::uint8_t(form_length >> (24 - 8 * k));
    const auto places = chunk_places(level_map().chunks());
    const ToolRun run = run_tool({"info", dir.write("m.fmp", bytes), "--json"});
    EXPECT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    ASSERT_EQ(doc["container"]["problems"].items().size(), 1u) << run.out;
    EXPECT_EQ(doc["container"]["problems"][0].str(),
              "chunk \"LYR3\" at byte " + std::to_string(places.back().offset) +
                  ": its body reaches past the form's end at byte " +
                  std::to_string(bytes.size() - 10));
    EXPECT_EQ(doc["chunks"].items().size(), places.size());
}

// Names, tags and texts with quotes, backslashes, control characters and
// bytes that are not UTF-8 come back exactly from the JSON document.
TEST(MaptoolInfo, JsonStringsAreEscaped) {
    const WorkDir dir;
    fmp::Map map = level_map();
    map.novc = "1-2,\"\\\t";
    // The length is given, so the tag is exactly these four bytes: 01, a quote, FF and a line
    // break.
    const std::string odd_tag = std::string("\x01\"\xFF\n", 4);
    map.extra.push_back({odd_tag, {1, 2, 3}});
    map.extra.push_back({"LYR\\", {}});
    const std::string name = "we\"ird\\ n\xC3\xA9me.fmp";
    const std::string path = dir.write(name, map);
    const ToolRun run = run_tool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_EQ(doc["file"].str(), path);
    EXPECT_EQ(doc["map"]["novc"].str(), map.novc);
    // The writer puts the extra chunks after its own, so the two odd tags are the last two of the
    // list.
    const auto &chunks = doc["chunks"].items();
    ASSERT_GE(chunks.size(), 2u);
    // 0xFF is no UTF-8: it comes back as the character U+00FF.
    EXPECT_EQ(chunks[chunks.size() - 2]["tag"].str(), "\x01\"\xC3\xBF\n");
    EXPECT_EQ(chunks.back()["tag"].str(), "LYR\\");

    // Text output has rules of its own: bytes that cannot be printed appear as \x and two hex
    // digits and a backslash is doubled, but a quote stays as it is.
    const ToolRun text = run_tool({"info", path});
    EXPECT_TRUE(contains(text.out, "\\x01\"\\xFF\\x0A")) << text.out;
    EXPECT_TRUE(contains(text.out, "\"1-2,\"\\\\\\x09\"")) << text.out;
}

TEST(MaptoolInfo, PackedFilesAreReadAsTheLoaderReadsThem) {
    const WorkDir dir;
    const fmp::Bytes bytes = level_map().build();
    const std::string path = dir.path("packed.fmp");
    // Mode "wp" makes Allegro compress what is written. The file has to be closed before the tool
    // runs, as the last bytes may still be in the buffer.
    PACKFILE *file = pack_fopen(path.c_str(), "wp");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(pack_fwrite(bytes.data(), long(bytes.size()), file), long(bytes.size()));
    pack_fclose(file);
    // Makes sure that the file on disk really is in packed form. If it began with "FORM" like a
    // plain map, the test would prove nothing about unpacking.
    ASSERT_NE(harness::read_text(path).substr(0, 4), "FORM");

    const ToolRun run = run_tool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_TRUE(doc["packed"].boolean());
    // The size after unpacking, not that of the file on disk; the chunk offsets refer to the same
    // unpacked bytes.
    EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(doc["chunks"].items().size(), level_map().chunks().size());
    EXPECT_TRUE(doc["load"]["ok"].boolean());
}

TEST(MaptoolInfo, AMissingFileFails) {
    const WorkDir dir;
    const ToolRun run = run_tool({"info", dir.path("none.fmp")});
    // Status 1 and not 2: the command line is right, it is the file that fails. There is no report
    // either, as nothing could be read.
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "none.fmp: cannot open the file: No such file")) << run;
}

// ---- check -------------------------------------------------------------------

struct BrokenMap {
    std::string name;
    std::function<fmp::Bytes()> bytes;  // null: no file at all
    std::string error;                  // the maperror name
    Strings parts;                      // what the message must say: chunk, limit
};

fmp::Map without_animations() {
    fmp::Map m = level_map();
    // With the animations gone, a negative cell would name a record that does not exist and the
    // map would fail for that reason. Those cells become block 1, so the map loads until a test
    // breaks it in its own way.
    m.anims.clear();
    m.sequence.clear();
    for (int &cell : m.layers[0]) cell = cell < 0 ? 1 : cell;
    return m;
}

std::vector<BrokenMap> broken_maps() {
    auto changed = [](std::function<void(fmp::Map &)> change) {
        // The inner function keeps its own copy of the change, because it runs only after this
        // list has been returned. Each call starts from a new level map, so no case sees what
        // another one did.
        return [change] {
            fmp::Map m = level_map();
            change(m);
            return m.build();
        };
    };
    auto changed_plain = [](std::function<void(fmp::Map &)> change) {
        return [change] {
            fmp::Map m = without_animations();
            change(m);
            return m.build();
        };
    };
    // Each map is broken in one way, and the parts name what the message must tell: the chunk, the
    // place and the limit. The offsets 12, 58 and 834 are where the first three chunks of
    // level_map() lie.
    return {
        {"records shorter than 32 bytes",
         changed([](fmp::Map &m) { m.header.block_rec_size = 16; }),
         "MAPERR_READ",
         {"in chunk \"BKDT\" at byte 834: ", "block records of 16 bytes, at least 32"}},
        {"a short palette",
         changed([](fmp::Map &m) { m.palette.resize(200); }),
         "MAPERR_READ",
         {"in chunk \"CMAP\" at byte 58: ", "a palette of 600 bytes, 768 are needed"}},
        {"a header that ends inside a field",
         changed([](fmp::Map &m) { m.header.size = 33; }),
         "MAPERR_READ",
         {"in chunk \"MPHD\" at byte 12: ", "a header of 33 bytes ends inside a field"}},
        {"version 2",
         changed([](fmp::Map &m) { m.header.version = 2; }),
         "MAPERR_VERSION",
         {"\"MPHD\"", "version 2, only 0 and 1 are known"}},
        {"map type 4",
         changed([](fmp::Map &m) { m.header.map_type = 4; }),
         "MAPERR_VERSION",
         {"\"MPHD\"", "map type 4, only 0 to 3 are known"}},
        {"a cell naming block 40",
         changed([](fmp::Map &m) { m.layers[3][7] = 40; }),
         "MAPERR_READ",
         {"cell 7 of layer 3 shows block 40", "7 block records"}},
        {"a cell naming animation -3",
         changed([](fmp::Map &m) { m.layers[0][2] = -3; }),
         "MAPERR_READ",
         {"cell 2 of layer 0 shows animation -3", "2 animation records"}},
        {"an animation past the sequence",
         changed([](fmp::Map &m) { m.anims[1].end = 5; }),
         "MAPERR_READ",
         {"animation -1 runs from position 0 to 5", "the sequence has 3 entries"}},
        {"animations without a terminator",
         changed_plain([](fmp::Map &m) {
             // Added to the map without animations, which has no such chunk of its own, so this is
             // the one the loader reads.
             m.extra.push_back({"ANDT", fmp::Bytes(16, 0)});
         }),
         "MAPERR_READ",
         {"in chunk \"ANDT\" at byte", "no terminator record in 16 bytes"}},
        {"a graphic out of range",
         changed([](fmp::Map &m) { m.blocks[4].fg2 = 9; }),
         "MAPERR_READ",
         {"block 4's", "graphic 9, the map has 7"}},
        {"a text without its zero",
         changed([](fmp::Map &m) {
             // Clears the text first, so that the writer makes no chunk of its own and the one
             // with two letters and no zero stands alone.
             m.novc.clear();
             m.extra.push_back({"NOVC", {'1', '2'}});
         }),
         "MAPERR_READ",
         {"in chunk \"NOVC\" at byte", "the text of 2 bytes has no terminating zero"}},
        {"graphics cut short",
         changed([](fmp::Map &m) {
             // The count is written out so that the header still promises 7 graphics when the data
             // is one byte short. They need 7 x 8 x 6 = 336 bytes.
             m.header.num_graphics = kGraphics;
             m.gfx.pop_back();
         }),
         "MAPERR_READ",
         {"7 graphics of 8 x 6 pixels at 8 bits need 336 bytes"}},
        {"8-bit graphics without a palette",
         changed([](fmp::Map &m) { m.palette.clear(); }),
         "MAPERR_READ",
         {"8-bit graphics without a palette cannot be shown at 32 bits"}},
        {"a run past the row's end",
         changed_plain([](fmp::Map &m) {
             // In this map type the layer is stored as runs, which are built by hand here, so both
             // plain layers go. The first run has 7 cells for a row of 6. The four rows after it
             // are right, so that the error can only come from the first.
             m.header.map_type = 2;
             m.layers[0].clear();
             m.layers[3].clear();
             fmp::Run run;
             run.kind = fmp::Run::kRepeat;
             run.count = 7;
             run.value = 1;
             fmp::Run row = run;  // the rows after it, whole
             row.count = kMapW;
             m.extra.push_back({"BODY", fmp::layer_runs({run, row, row, row, row}, false)});
         }),
         "MAPERR_READ",
         {"in chunk \"BODY\" at byte", "a run of 7 cells in row 0 passes the row's end"}},
        {"a file cut inside a body",
         [] {
             // The last chunk is layer 3 with 60 bytes, so taking 10 away cuts into its body while
             // its header stays whole.
             const fmp::Bytes whole = level_map().build();
             return fmp::Bytes(whole.begin(), whole.end() - 10);
         },
         "MAPERR_READ",
         {"cut short in chunk", "the file ends inside its body"}},
        {"not a map",
         [] { return fmp::Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; },
         "MAPERR_READ",
         {"not an FMP map: the file does not begin with \"FORM\""}},
        {"a missing file",
         nullptr,
         "MAPERR_OPEN",
         {"cannot open the file: No such file or directory"}},
    };
}

const std::map<int, std::string> kErrorNames = {
    {MAPERR_OUTOFMEM, "MAPERR_OUTOFMEM"}, {MAPERR_READ, "MAPERR_READ"},
    {MAPERR_OPEN, "MAPERR_OPEN"},         {MAPERR_NOSCREEN, "MAPERR_NOSCREEN"},
    {MAPERR_BITMAP, "MAPERR_BITMAP"},     {MAPERR_VERSION, "MAPERR_VERSION"},
};

TEST(MaptoolCheck, EachBrokenMapIsNamedWithWhatIsWrong) {
    for (const BrokenMap &b : broken_maps()) {
        const WorkDir dir;
        // A case without a function writes nothing and only names a path in the empty directory.
        const std::string path =
            b.bytes ? dir.write("broken.fmp", b.bytes()) : dir.path("missing.fmp");
        const std::string text = module_says(path);
        ASSERT_NE(text, "sound") << b.name;
        // Reads the code that the load in module_says has just left behind, so no other load may
        // come between the two. at() throws for a code that is not in the table.
        ASSERT_EQ(kErrorNames.at(maperror), b.error) << b.name << ": " << text;

        const ToolRun run = run_tool({"check", path});
        EXPECT_EQ(run.status, 1) << b.name << "\n" << run;
        // The file once, then the module's sentence; not the code.
        EXPECT_EQ(run.out, path + ": " + text + "\n") << b.name;
        // Equality with the module's text alone would also hold if the module said nothing useful.
        // The parts make sure that the sentence names what is wrong.
        for (const std::string &part : b.parts)
            EXPECT_TRUE(contains(run.out, part)) << b.name << ": " << part << "\n" << run.out;
    }
}

TEST(MaptoolCheck, StatusIs0OnlyWhenEveryMapIsSound) {
    const WorkDir dir;
    const std::string level = dir.write("level.fmp", level_map());
    const std::string staggered = dir.write("staggered.fmp", staggered_map());
    const std::string truecolour = dir.write("truecolour.fmp", truecolour_map());
    fmp::Map broken = level_map();
    broken.header.version = 3;
    const std::string bad = dir.write("bad.fmp", broken);

    const ToolRun sound = run_tool({"check", level, staggered, truecolour});
    EXPECT_EQ(sound.status, 0) << sound;
    EXPECT_EQ(sound.out, level + ": sound\n" + staggered + ": sound\n" + truecolour + ": sound\n");
    EXPECT_EQ(sound.err, "");

    // The broken map stands in the middle: the check has to go on after it, report the maps in the
    // order given, and still end with status 1.
    const ToolRun mixed = run_tool({"check", level, bad, staggered});
    EXPECT_EQ(mixed.status, 1) << mixed;
    const Strings lines = lines_of(mixed.out);
    ASSERT_EQ(lines.size(), 3u) << mixed;
    EXPECT_EQ(lines[0], level + ": sound");
    EXPECT_EQ(lines[1], bad + ": " + module_says(bad));
    EXPECT_TRUE(contains(lines[1], "version 3, only 0 and 1 are known")) << lines[1];
    EXPECT_EQ(lines[2], staggered + ": sound");
}

// A map of 8-bit graphics without a palette shows at 8 bits only.
TEST(MaptoolCheck, TheDepthDecidesWhetherSomeMapsLoad) {
    const WorkDir dir;
    fmp::Map map = level_map();
    map.palette.clear();
    const std::string path = dir.write("nopalette.fmp", map);
    // At 8 bits the indices are used as they are, so the map loads. The depths in the loop need a
    // colour for each index, which only a palette could give.
    EXPECT_EQ(run_tool({"check", path, "--depth", "8"}).status, 0);
    for (const char *depth : {"15", "16", "24", "32"}) {
        const ToolRun run = run_tool({"check", path, "--depth", depth});
        EXPECT_EQ(run.status, 1) << depth;
        EXPECT_TRUE(contains(run.out, std::string("cannot be shown at ") + depth + " bits"))
            << run.out;
    }
}

// ---- cells and blocks --------------------------------------------------------

TEST(MaptoolCells, GridShowsEveryCellInAlignedColumns) {
    const WorkDir dir;
    const std::string path = dir.write("level.fmp", level_map());
    // The first case gives no layer, so it also checks that layer 0 is the default.
    const struct {
        Strings layer_args;
        int layer;
        std::vector<int> cells;
    } cases[] = {{{}, 0, kLayer0}, {{"--layer", "3"}, 3, layer3()}};
    for (const auto &c : cases) {
        Strings args = {"cells", path};
        args.insert(args.end(), c.layer_args.begin(), c.layer_args.end());
        const ToolRun run = run_tool(args);
        ASSERT_EQ(run.status, 0) << run;
        const Strings lines = lines_of(run.out);
        // Two lines come before the rows: the title and the column headings.
        ASSERT_EQ(lines.size(), size_t(kMapH) + 2) << run.out;
        EXPECT_EQ(lines[0], "layer " + std::to_string(c.layer) + ": 6 x 5 cells");
        EXPECT_EQ(words_of(lines[1]), (Strings{"row", "|", "0", "1", "2", "3", "4", "5"}));
        for (int row = 0; row < kMapH; ++row) {
            Strings expected = {std::to_string(row), "|"};
            for (int column = 0; column < kMapW; ++column)
                expected.push_back(std::to_string(c.cells[size_t(row * kMapW + column)]));
            // Row 1, column 1 is cell 1 x 6 + 1 = 7, the first animated cell, so the grid has to
            // show -1 and not the block that the animation stands at.
            EXPECT_EQ(words_of(lines[size_t(row) + 2]), expected) << row;
        }
        // Aligned: every number of a column ends where its heading ends.
        for (size_t i = 2; i < lines.size(); ++i)
            EXPECT_EQ(word_ends(lines[i]), word_ends(lines[1])) << run.out;
    }
}

TEST(MaptoolCells, JsonRowsAreTheLayer) {
    const WorkDir dir;
    const std::string path = dir.write("level.fmp", level_map());
    const ToolRun run = run_tool({"cells", path, "--json", "--layer", "0"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_EQ(doc["layer"].integer(), 0);
    EXPECT_EQ(doc["width"].integer(), kMapW);
    EXPECT_EQ(doc["height"].integer(), kMapH);
    ASSERT_EQ(doc["rows"].items().size(), size_t(kMapH));
    for (int row = 0; row < kMapH; ++row) {
        // The sizes are checked before the cells, so a short row is reported as such and a row
        // that is too long does not pass unseen.
        ASSERT_EQ(doc["rows"][size_t(row)].items().size(), size_t(kMapW));
        for (int column = 0; column < kMapW; ++column)
            EXPECT_EQ(doc["rows"][size_t(row)][size_t(column)].integer(),
                      kLayer0[size_t(row * kMapW + column)]);
    }
    // Each row reads as a row: one line of the document.
    int row_lines = 0;
    // A line counts when it has both an opening and a closing bracket. The line that opens the
    // list of rows has only the first, and the one that ends it only the last.
    for (const std::string &line : lines_of(run.out))
        row_lines += line.find('[') != std::string::npos && line.find(']') != std::string::npos;
    EXPECT_EQ(row_lines, kMapH) << run.out;
}

TEST(MaptoolCells, AMissingLayerOrABrokenMapFails) {
    const WorkDir dir;
    const std::string path = dir.write("level.fmp", level_map());
    // Layer 5 is within 0 to 7, so the command line is right and the status is 1. A layer of 8
    // would be a usage mistake with status 2.
    const ToolRun missing = run_tool({"cells", path, "--layer", "5"});
    EXPECT_EQ(missing.status, 1) << missing;
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, "the map has no layer 5 (its layers: 0, 3)")) << missing;

    fmp::Map broken = level_map();
    broken.header.map_type = 9;
    const std::string bad_path = dir.write("bad.fmp", broken);
    const ToolRun bad = run_tool({"cells", bad_path});
    EXPECT_EQ(bad.status, 1) << bad;
    EXPECT_EQ(bad.err, "maptool cells: " + bad_path + ": " + module_says(bad_path) + "\n") << bad;
    EXPECT_TRUE(contains(bad.err, "map type 9, only 0 to 3 are known")) << bad;
}

// The graphic numbers as the table shows them: "-" for an empty foreground.
std::string graphic_text(std::int64_t g, bool foreground) {
    // A foreground of 0 means that nothing is drawn there, while a background of 0 is a graphic
    // like others and keeps its number.
    return foreground && g == 0 ? "-" : std::to_string(g);
}

Strings flag_names(int flags) {
    static const char *const names[8] = {"flag0",       "flag1",      "flag2",     "flag3",
                                         "see_through", "stack_next", "left_half", "right_half"};
    // Goes from the lowest bit up, which is the order the tool has to print. The last block, with
    // the see-through flag and the bits 2 and 8, gives flag1, flag3 and see_through.
    Strings set;
    for (int bit = 0; bit < 8; ++bit)
        if (flags >> bit & 1) set.push_back(names[bit]);
    return set;
}

TEST(MaptoolBlocks, TableShowsGraphicsUsersAndFlags) {
    const WorkDir dir;
    const ToolRun run = run_tool({"blocks", dir.write("level.fmp", level_map())});
    ASSERT_EQ(run.status, 0) << run;
    const Strings lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), kBlocks.size() + 1) << run.out;
    EXPECT_EQ(words_of(lines[0]), (Strings{"block", "bg", "fg", "fg2", "fg3", "user1", "user2",
                                           "user3", "user4", "user5", "user6", "user7", "flags"}));
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        const fmp::Block &b = kBlocks[i];
        std::string flags;
        // Joined by commas without spaces, so that words_of sees the flags as a single word, the
        // last of its line.
        for (const std::string &name : flag_names(b.flags))
            flags += (flags.empty() ? "" : ",") + name;
        const Strings expected = {
            std::to_string(i),          graphic_text(b.bg, false), graphic_text(b.fg, true),
            graphic_text(b.fg2, true),  graphic_text(b.fg3, true), std::to_string(b.user1),
            std::to_string(b.user2),    std::to_string(b.user3),   std::to_string(b.user4),
            std::to_string(b.user5),    std::to_string(b.user6),   std::to_string(b.user7),
            flags.empty() ? "-" : flags};
        EXPECT_EQ(words_of(lines[i + 1]), expected) << i;
    }
    // The number columns end where their headings end; the flags start
    // where theirs starts.
    const std::vector<size_t> ends = word_ends(lines[0]);
    const size_t flags_at = lines[0].find("flags");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<size_t> row_ends = word_ends(lines[i]);
        // The lengths must agree first, because std::equal is given only the start of the second
        // list and would read past a shorter one.
        ASSERT_EQ(row_ends.size(), ends.size()) << lines[i];
        // Leaves out the last column: numbers are aligned at their right end, flags at their left,
        // which the next two checks cover.
        EXPECT_TRUE(std::equal(ends.begin(), ends.end() - 1, row_ends.begin())) << lines[i];
        EXPECT_NE(lines[i][flags_at], ' ') << lines[i];
        EXPECT_EQ(lines[i][flags_at - 1], ' ') << lines[i];
    }
}

TEST(MaptoolBlocks, JsonGivesTheSameRecords) {
    const WorkDir dir;
    const ToolRun run = run_tool({"blocks", dir.write("level.fmp", level_map()), "--json"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    ASSERT_EQ(doc["blocks"].items().size(), kBlocks.size());
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        const fmp::Block &b = kBlocks[i];
        const Json &j = doc["blocks"][i];
        EXPECT_EQ(j["index"].integer(), static_cast<long long>(i));
        EXPECT_EQ(j["bg"].integer(), b.bg);
        const std::pair<const char *, std::int64_t> foregrounds[] = {
            {"fg", b.fg}, {"fg2", b.fg2}, {"fg3", b.fg3}};
        for (const auto &[key, g] : foregrounds) {
            // JSON gives null for an empty foreground where the table shows "-". The background is
            // a number in both.
            if (g == 0)
                EXPECT_TRUE(j[key].is_null()) << i << key;
            else
                EXPECT_EQ(j[key].integer(), g) << i << key;
        }
        // The level map sets these to a negative number, one above 16 bits and others near the top
        // of a byte or a 16-bit word, so a field read too narrow or with the wrong sign shows up.
        const long long users[] = {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7};
        for (int u = 0; u < 7; ++u)
            EXPECT_EQ(j["user" + std::to_string(u + 1)].integer(), users[u]) << i;
        Strings flags;
        for (const Json &name : j["flags"].items()) flags.push_back(name.str());
        EXPECT_EQ(flags, flag_names(b.flags)) << i;
    }
}

// ---- render ------------------------------------------------------------------

// The files a render case may use, all in one directory.
struct RenderFiles {
    // Has to stay the first member. Members are initialised in the order of their declaration, and
    // the ones below write their files into this directory while they are being initialised.
    WorkDir dir;
    std::string level = dir.write("level.fmp", level_map());
    std::string staggered = dir.write("staggered.fmp", staggered_map());
    std::string truecolour = dir.write("truecolour.fmp", truecolour_map());
    // A layer image in index form, and a second one in the older offset
    // form (every cell a multiple of 16: blocks at 32 bytes).
    std::string mar = dir.write("one.mar", layer_image([] {
                                    // Blocks 0 to 6 with animation -1 at each ninth cell from cell
                                    // 4 on, so that the picture differs from those of both layers
                                    // in the map.
                                    std::vector<int> cells;
                                    for (int i = 0; i < kMapW * kMapH; ++i)
                                        cells.push_back(i % 9 == 4 ? -1 : (i * 3) % 7);
                                    return cells;
                                }()));
    std::string old_mar = dir.write("old.mar", layer_image([] {
                                        // Block numbers times 32, the size of one record, so cell
                                        // 5 holds 160 for block 5. Each fourth cell is negative.
                                        // Only the form of the numbers tells such a file from the
                                        // other kind, and the tool gets no option for it.
                                        std::vector<int> cells;
                                        for (int i = 0; i < kMapW * kMapH; ++i)
                                            cells.push_back(i % 4 == 0 ? -32 : 32 * (i % 6));
                                        return cells;
                                    }()));
    std::string sky = write_sky();

    // A 24-bit picture of 20 x 14 pixels, every pixel its own colour.
    std::string write_sky() const {
        // Allegro needs a colour depth and a screen in place before bitmaps are made, which this
        // stands in for. The picture is 20 x 14 pixels, which is no whole number of 8 x 6 blocks
        // either way.
        const FakeScreen screen(32);
        BITMAP *picture = create_bitmap_ex(24, 20, 14);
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

// A case is built before there are any files, so it names a map by a pointer to a member and picks
// it from the RenderFiles of the running test. Depth, width and height are what the tool must
// report, and also what the expected bitmap is made with.
struct RenderCase {
    std::string name;
    std::string RenderFiles::*map;
    Strings options;
    const char *extension;
    int depth;
    int w, h;
    Drawing draw;
};

// Test names and messages show a case by its name.
void PrintTo(const RenderCase &c, std::ostream *os) {
    *os << c.name;
}

void fill(BITMAP *bmp, int r, int g, int b) {
    // makecol depends on the current colour depth, and at 8 bits on the current palette, so both
    // have to be set before this runs.
    clear_to_color(bmp, makecol(r, g, b));
}

// The default: backgrounds opaque, then the first foregrounds, the whole
// plain map (6 x 5 cells of 8 x 6 pixels) on black.
void plain_default(BITMAP *bmp, const RenderFiles &) {
    fill(bmp, 0, 0, 0);
    MapDrawBG(bmp, 0, 0, 0, 0, 48, 30);
    MapDrawFG(bmp, 0, 0, 0, 0, 48, 30, 0);
}

// The whole staggered map: even rows start one pitch left and up, shifted
// by one stagger (4, 3); odd rows by two.  Even rows cover x -4 .. 44 and
// y -3 .. 15, odd rows x 0 .. 48 and y 0 .. 12: 52 x 18 from (-4, -3).
void staggered_default(BITMAP *bmp, const RenderFiles &) {
    fill(bmp, 0, 0, 0);
    MapDrawBG(bmp, -4, -3, 0, 0, 52, 18);
    MapDrawFG(bmp, -4, -3, 0, 0, 52, 18, 0);
}

void every_row(BITMAP *bmp, int x, int y, int w, int h) {
    // 40 is more than the 5 rows that the maps here have. Rows are drawn from the top down,
    // backgrounds having been drawn before by the caller.
    for (int row = 0; row < 40; ++row) MapDrawRow(bmp, x, y, 0, 0, w, h, row, nullptr);
}

void with_parallax(BITMAP *bmp, const RenderFiles &f, int x, int y, int w, int h) {
    PALETTE unused;
    // Gives the palette defined contents. load_bitmap wants a place for one, but nothing here uses
    // it afterwards.
    std::memcpy(unused, default_palette, sizeof unused);
    BITMAP *picture = load_bitmap(f.sky.c_str(), unused);
    // A failed ASSERT leaves only this helper, not the drawing that called it. The failure is
    // recorded all the same, and the test fails.
    ASSERT_NE(picture, nullptr);
    BITMAP *parallax = MapMakeParallaxBitmap(picture, 0);
    ASSERT_NE(parallax, nullptr);
    MapDrawParallax(bmp, parallax, x, y, 0, 0, w, h);
    destroy_bitmap(parallax);
    destroy_bitmap(picture);
}

std::vector<RenderCase> render_cases() {
    using F = RenderFiles;
    // The words SKY, MAR and OLDMAR in the options stand for files and are replaced when the test
    // runs. Each drawing repeats by hand what its options ask for, with the window's corner as the
    // map position and its size as the size drawn.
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
             // The order matters: the sky first, then the see-through backgrounds over it. The
             // options say nothing of --bg, so this case also checks that --parallax alone makes
             // the backgrounds see-through.
             fill(bmp, 0, 0, 0);
             with_parallax(bmp, f, 0, 0, 48, 30);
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
             // The animations move before anything is drawn, as drawing shows the blocks they
             // stand at.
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
             // The level map has no layer 1, so the file has to be loaded before that layer can be
             // chosen. The tool gets the options in the same order.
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
             // Only the second file is loaded here, although the tool is given both for the same
             // layer. The pictures agree only if nothing of the first is left.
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
             // The window reaches past the map on all sides: the map's 48 x 30 pixels begin at (6,
             // 4) in the picture, leaving 6 pixels left, right and below and 4 above. There the
             // background colour has to show, in 8 bits as an entry of the palette.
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
             // The window begins 2 pixels above the map, so the top two lines show only this
             // colour.
             fill(bmp, 10, 20, 30);
             MapDrawBGT(bmp, 3, -2, 0, 0, 25, 17);
             MapDrawFG(bmp, 3, -2, 0, 0, 25, 17, 2);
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
        // Allegro's palettes have 6 bits a component, so 252 becomes 63. Since colour() gives
        // multiples of 4 only, no information is lost.
        pal[i] = {static_cast<unsigned char>(c.r >> 2), static_cast<unsigned char>(c.g >> 2),
                  static_cast<unsigned char>(c.b >> 2), 0};
    }
    set_palette(pal);
}

std::string substituted(const std::string &word, const RenderFiles &f) {
    // A word is replaced when it begins with one of these names, and the rest is kept: "MAR:1"
    // becomes the path of one.mar followed by ":1". "OLDMAR" does not begin with "MAR", so the two
    // cannot be confused. Numbers and options pass through unchanged.
    const std::pair<std::string, const std::string *> names[] = {
        {"OLDMAR", &f.old_mar}, {"MAR", &f.mar}, {"SKY", &f.sky}};
    for (const auto &[name, path] : names)
        if (word.rfind(name, 0) == 0) return *path + word.substr(name.size());
    return word;
}

class MaptoolRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(MaptoolRender, PictureIsWhatTheModuleDraws) {
    const RenderCase &c = GetParam();
    // Each case writes its own set of files into its own directory, so no picture from another
    // case can be taken for this one's.
    const RenderFiles files;
    const std::string map = files.*c.map;
    const std::string out = files.dir.path(std::string("out.") + c.extension);
    Strings args = {"render", map, "-o", out};
    for (const std::string &option : c.options) args.push_back(substituted(option, files));
    const ToolRun run = run_tool(args);
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, out + ": " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                           " pixels at " + std::to_string(c.depth) + " bits\n");
    // Byte 25 of a PNG is the colour type: 8 bytes of signature, 8 of chunk length and name, 4 of
    // width, 4 of height and 1 of bit depth come before it. 2 is RGB and 3 is a palette; a file
    // with alpha would have 6.
    if (std::string(c.extension) == "png") {  // RGB or palette, never with an alpha channel
        const std::string png = harness::read_text(out);
        ASSERT_GT(png.size(), 25u);
        EXPECT_TRUE(png[25] == 2 || png[25] == 3) << int(png[25]);
    }

    // The order of these steps matters. Depth comes first, as bitmaps and colours depend on it,
    // then the PNG reader for load_bitmap, then at 8 bits the palette, so that colours are matched
    // against it when the map is loaded and the picture drawn.
    const FakeScreen screen(c.depth);
    register_png_file_type();
    if (c.depth == 8) set_map_palette();
    ASSERT_EQ(MapLoad(map.c_str()), 0) << MapErrorText();
    if (c.depth == 8) MapSetPal8();
    BITMAP *expected = create_bitmap(c.w, c.h);
    c.draw(expected, files);
    PALETTE written;
    // The palette starts out as Allegro's default, not the map's. At 8 bits the comparison below
    // can therefore pass only if the map's palette was really read from the written file.
    std::memcpy(written, default_palette, sizeof written);
    BITMAP *actual = load_bitmap(out.c_str(), written);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(bitmap_color_depth(actual), c.depth);
    EXPECT_TRUE(harness::Matches(actual, harness::PictureOf(expected)));
    if (c.depth == 8)
        for (int i = 0; i < PAL_SIZE; ++i) {
            const fmp::Rgb want = colour(i);
            EXPECT_EQ(written[i].r, want.r >> 2) << i;
            EXPECT_EQ(written[i].g, want.g >> 2) << i;
            EXPECT_EQ(written[i].b, want.b >> 2) << i;
        }
    destroy_bitmap(actual);
    destroy_bitmap(expected);
    MapFreeMem();
}

// gtest asks for the cases before any test runs, so building the list must not touch Allegro or
// write files. The drawings are only stored then and run inside their tests. Names have to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, MaptoolRender, ::testing::ValuesIn(render_cases()),
                         harness::ParamName());

// A render that draws nothing of the map is no proof: the cases must show
// the map, and differ where their options differ.
TEST(MaptoolRenderCases, OptionsChangeThePicture) {
    const RenderFiles files;
    auto render = [&](Strings options) {
        // Written over by each render, so its bytes are read back before the next one starts.
        const std::string out = files.dir.path("p.bmp");
        Strings args = {"render", files.level, "-o", out};
        for (const std::string &o : options) args.push_back(substituted(o, files));
        EXPECT_EQ(run_tool(args).status, 0);
        return harness::read_text(out);
    };
    const std::string plain = render({});
    // These options keep the picture at 48 x 30 pixels, and so does the window, which only moves
    // by one pixel. A difference therefore comes from what is drawn and not from the size.
    for (const Strings &options :
         {Strings{"--ticks", "1"}, Strings{"--fg", "1"}, Strings{"--bg", "see-through"},
          Strings{"--rows"}, Strings{"--layer", "3"}, Strings{"--mar", "MAR:0"},
          Strings{"--parallax", "SKY"}, Strings{"--window", "1,0,48,30"}})
        EXPECT_NE(render(options), plain) << ::testing::PrintToString(options);
}

struct RenderFailure {
    std::string name;
    // A function, because the paths are known only once the files of the running case exist. It
    // may also write further files of its own into their directory.
    std::function<Strings(const RenderFiles &)> args;  // after "render"; OUT is the output
    std::string message;
};

TEST(MaptoolRender, FailuresSayWhatFailedAndWriteNothing) {
    const std::vector<RenderFailure> cases = {
        {"a map that does not load",
         [](const RenderFiles &f) {
             fmp::Map m = level_map();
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
             return Strings{f.level, "-o", "OUT", "--mar",
                            f.dir.write("short.mar", fmp::Bytes(10, 0)) + ":2"};
         },
         "short.mar: cannot be put into layer 2: it holds 10 bytes, a layer of 6 x 5 cells needs "
         "60"},
        {"a layer file naming a missing block",
         [](const RenderFiles &f) {
             std::vector<int> cells(kMapW * kMapH, 1);
             // The blocks are 0 to 6, so 7 is the first number that does not exist; the file has
             // the right size otherwise.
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
             // One pixel narrower than a block, while its height would do, so the width alone has
             // to be enough for the refusal.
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
             return Strings{f.level, "-o", f.dir.path("no/such/dir/out.png")};
         },
         "out.png: cannot write the picture"},
        {"a map without cells",
         [](const RenderFiles &f) {
             fmp::Map m = without_animations();
             // A map without columns has no cells, and the writer leaves out empty layers. The
             // empty chunk is added by hand so that the map still has its layer 0 and gets past
             // loading.
             m.header.width = 0;
             m.layers[0].clear();
             m.layers[3].clear();
             m.extra.push_back({"BODY", {}});
             return Strings{f.dir.write("empty.fmp", m), "-o", "OUT"};
         },
         "the map of 0 x 5 blocks covers no pixels"},
        {"a map too large for one picture",
         [](const RenderFiles &f) {
             fmp::Map m = without_animations();
             // 5000 blocks of 8 pixels are 40000 pixels. As a --window this width is a usage
             // mistake with status 2, but here it is known only after the map is loaded, so the
             // status is 1.
             m.header.width = 5000;
             m.header.height = 1;
             m.layers[0].assign(5000, 1);
             m.layers[3].clear();
             return Strings{f.dir.write("huge.fmp", m), "-o", "OUT"};
         },
         "the whole map is 40000 x 6 pixels, too large for one picture; choose a part with "
         "--window"},
    };
    for (const RenderFailure &c : cases) {
        // New files for each case, so the output cannot exist beforehand and a picture found at
        // the end was written by this run.
        const RenderFiles files;
        const std::string out = files.dir.path("out.png");
        Strings args = {"render"};
        for (const std::string &a : c.args(files)) args.push_back(a == "OUT" ? out : a);
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err.rfind("maptool render: ", 0), 0u) << c.name << "\n" << run;
        EXPECT_TRUE(contains(run.err, c.message)) << c.name << "\n" << run;
        EXPECT_FALSE(exists(out)) << c.name;
    }
}

TEST(MaptoolRender, ParallaxOnAStaggeredMapIsLeftOutWithAWarning) {
    const RenderFiles files;
    const std::string out = files.dir.path("s.bmp");
    const ToolRun run = run_tool({"render", files.staggered, "-o", out, "--parallax", files.sky});
    // A warning and not a failure: the picture is still made, so the status is 0 while stderr is
    // not empty.
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_TRUE(contains(run.err, "warning: the parallax picture is not drawn on a staggered map"))
        << run;
}

// The README shows the game's level as the tool renders it; the picture
// must stay what the tool makes of the level that the build writes.
TEST(MaptoolRender, TheReadmePictureIsTheGamesLevel) {
    const harness::TempFile out("level.bmp");
    // GAME_MAP and README_PICTURE are paths given by the build. When the level or the drawing
    // changes, this test fails until the picture is rendered again with the command in the message
    // below.
    const ToolRun run = run_tool({"render", GAME_MAP, "-o", out.path()});
    ASSERT_EQ(run.status, 0) << run;

    const FakeScreen screen(32);
    register_png_file_type();
    // load_bitmap accepts a null palette when the caller has no use for it. Both pictures are
    // loaded at the same 32 bits, so they can be compared although one is a BMP.
    BITMAP *rendered = load_bitmap(out.path().c_str(), nullptr);
    BITMAP *shown = load_bitmap(README_PICTURE, nullptr);
    ASSERT_NE(rendered, nullptr);
    ASSERT_NE(shown, nullptr) << README_PICTURE;
    EXPECT_TRUE(harness::Matches(shown, harness::PictureOf(rendered)))
        << "render the level again: maptool render " << GAME_MAP << " -o " << README_PICTURE;
    destroy_bitmap(shown);
    destroy_bitmap(rendered);
}

}  // namespace
