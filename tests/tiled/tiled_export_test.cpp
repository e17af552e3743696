// maptool export, checked with Tiled's own tools.
//
// Every test writes its maps with the FMP writer, exports them with the
// built maptool and has tmxrasterizer draw the TMX: the picture must be,
// pixel for pixel, what maptool render draws of the FMP map.  The TMX is
// also read back (pugixml, and Tiled's own JSON export) for the properties,
// animations and cells that a picture does not show.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "fmp.h"
#include "fmpwriter.h"
#include "harness/files.h"
#include "harness/params.h"
#include "harness/process.h"
#include "harness/tiled.h"

namespace {

using Strings = std::vector<std::string>;
using harness::ProgramRun;

constexpr int kColumns = 5, kRows = 4;
constexpr int kCells = kColumns * kRows;
constexpr int kGraphics = 6;

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// ---- Maps ------------------------------------------------------------------

struct Geometry {
    int block_w, block_h, gap_x, gap_y;
};

// Pixel (x, y) of graphic g: a colour of its own, or the mask colour on a
// diagonal pattern, so that every graphic has see-through pixels.
bool masked_pixel(int g, int x, int y) {
    return (x * 3 + y * 5 + g) % 7 == 0;
}
fmp::Rgb colour_of(int g, int x, int y) {
    if (masked_pixel(g, x, y)) return {255, 0, 255};
    return {std::uint8_t(40 * g + 9 * x), std::uint8_t(30 + 13 * y + 3 * x),
            std::uint8_t(220 - 31 * g + 5 * y)};
}

// Palette index i of an 8-bit map: index 0 is the mask, the others differ.
std::vector<fmp::Rgb> palette() {
    std::vector<fmp::Rgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    return colours;
}

fmp::Bytes graphics(int depth, const Geometry &geometry) {
    if (depth == 8) {
        std::vector<std::vector<std::uint8_t>> pictures(kGraphics);
        for (int g = 0; g < kGraphics; ++g)
            for (int y = 0; y < geometry.block_h; ++y)
                for (int x = 0; x < geometry.block_w; ++x)
                    pictures[std::size_t(g)].push_back(
                        masked_pixel(g, x, y) ? 0
                                              : std::uint8_t(1 + (g * 37 + x * 5 + y * 11) % 255));
        return fmp::graphics8(pictures);
    }
    std::vector<std::vector<fmp::Rgb>> pictures(kGraphics);
    for (int g = 0; g < kGraphics; ++g)
        for (int y = 0; y < geometry.block_h; ++y)
            for (int x = 0; x < geometry.block_w; ++x)
                pictures[std::size_t(g)].push_back(colour_of(g, x, y));
    return fmp::graphics(depth, pictures);
}

// Blocks with and without foregrounds; graphic 0 is drawn as a background
// too.  Block 5 has fg2 and fg3 but no fg.
std::vector<fmp::Block> blocks() {
    return {
        {0, 0, 0, 0}, {1, 2, 0, 0}, {3, 0, 4, 0}, {2, 4, 0, 1}, {5, 3, 1, 2}, {4, 0, 5, 3},
    };
}

// Layer 0 mixes every block and animation -1; layer 1 is another pattern,
// which nothing visible may show.
std::vector<int> layer0_cells() {
    std::vector<int> cells;
    for (int i = 0; i < kCells; ++i) cells.push_back(i % 7 == 3 ? -1 : (i * 3 + i / kColumns) % 6);
    return cells;
}
std::vector<int> layer1_cells() {
    std::vector<int> cells;
    for (int i = 0; i < kCells; ++i) cells.push_back(i % 5 == 1 ? -1 : (i * 2 + 1) % 6);
    return cells;
}

// A plain map of kColumns x kRows cells in two layers, with one animation
// (looping back, so its first frame is its last block).
fmp::Map plain_map(int depth, const Geometry &geometry) {
    fmp::Map map;
    map.header.depth = depth;
    map.header.width = kColumns;
    map.header.height = kRows;
    map.header.block_width = geometry.block_w;
    map.header.block_height = geometry.block_h;
    map.header.gap_x = geometry.gap_x;
    map.header.gap_y = geometry.gap_y;
    if (depth == 8) map.palette = palette();
    map.blocks = blocks();
    map.sequence = {1, 4, 5};
    map.anims = {fmp::Anim{2, 5, 0, 0, 0, 0, 3}};
    map.gfx = graphics(depth, geometry);
    map.layers[0] = layer0_cells();
    map.layers[1] = layer1_cells();
    return map;
}

// ---- Running the tools -----------------------------------------------------

class Work {
  public:
    std::string path(const std::string &name) const { return dir_.path(name); }
    std::string write(const std::string &name, const fmp::Map &map) const {
        const std::string p = path(name);
        if (!fmp::write_file(p, map.build())) ADD_FAILURE() << "cannot write " << p;
        return p;
    }

  private:
    harness::TempDir dir_{"tiled-export-test"};
};

ProgramRun maptool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

// Exports `map` to `tmx`; a test failure unless it succeeds.
ProgramRun exported(const std::string &map, const std::string &tmx, const Strings &options = {}) {
    Strings args = {"export", map, tmx};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun run = maptool(args);
    EXPECT_EQ(run.status, 0) << run;
    return run;
}

// A map written as map.fmp and exported to map.tmx: a test failure unless
// the export succeeds.
struct Export {
    std::string map, tmx;
    ProgramRun run;
};
Export export_map(const Work &work, const fmp::Map &source) {
    Export e{work.write("map.fmp", source), work.path("map.tmx"), {}};
    e.run = exported(e.map, e.tmx);
    return e;
}

harness::RgbaPicture rendered(const Work &work, const std::string &map, const Strings &options) {
    const std::string out = work.path("render.png");
    Strings args = {"render", map, "-o", out};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun run = maptool(args);
    EXPECT_EQ(run.status, 0) << run;
    return harness::read_png_rgba(out);
}

harness::RgbaPicture rasterized(const Work &work, const std::string &tmx, const Strings &options) {
    const std::string out = work.path("tiled.png");
    Strings args = options;
    args.push_back(tmx);
    args.push_back(out);
    const ProgramRun run = harness::run_tiled_tool("tmxrasterizer", args);
    EXPECT_EQ(run.status, 0) << run;
    return harness::read_png_rgba(out);
}

// The top-left w x h pixels of a picture at least that large.
harness::RgbaPicture top_left(const harness::RgbaPicture &picture, int w, int h) {
    harness::RgbaPicture part;
    if (w > picture.w || h > picture.h) {
        ADD_FAILURE() << "a picture of " << picture.w << " x " << picture.h << " has no " << w
                      << " x " << h << " part";
        return part;
    }
    part.w = w, part.h = h;
    for (int y = 0; y < h; ++y) {
        const auto row = picture.px.begin() + std::ptrdiff_t(y) * picture.w * 4;
        part.px.insert(part.px.end(), row, row + std::ptrdiff_t(w) * 4);
    }
    return part;
}

pugi::xml_document read_tmx(const std::string &path) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(path.c_str());
    EXPECT_TRUE(result) << path << ": " << result.description();
    return doc;
}

pugi::xml_node tileset(const pugi::xml_document &doc, const char *name) {
    return doc.child("map").find_child_by_attribute("tileset", "name", name);
}

pugi::xml_node tile(const pugi::xml_document &doc, const char *set, int id) {
    return tileset(doc, set).find_child_by_attribute("tile", "id", std::to_string(id).c_str());
}

// The gids of a CSV layer.
std::vector<long long> csv_gids(const pugi::xml_document &doc, const std::string &layer) {
    const pugi::xml_node data =
        doc.child("map").find_child_by_attribute("layer", "name", layer.c_str()).child("data");
    EXPECT_STREQ(data.attribute("encoding").value(), "csv") << layer;
    std::vector<long long> gids;
    std::istringstream in(data.text().get());
    for (std::string item; std::getline(in, item, ',');) gids.push_back(std::stoll(item));
    return gids;
}

// ---- Whole maps at every source depth --------------------------------------

struct PlainCase {
    const char *name;
    int depth;
    Geometry geometry;
};

void PrintTo(const PlainCase &c, std::ostream *os) {
    *os << c.name;
}

class PlainMaps : public ::testing::TestWithParam<PlainCase> {};

// tmxrasterizer draws the visible layers, layer 0's backgrounds and first
// foregrounds, as maptool render draws the map: the hidden layers, with
// other cells in layer 1 and graphics in fg2 and fg3, stay hidden.
TEST_P(PlainMaps, TiledDrawsWhatRenderDraws) {
    const PlainCase &c = GetParam();
    const Work work;
    const Export e = export_map(work, plain_map(c.depth, c.geometry));
    const std::string &map = e.map, &tmx = e.tmx;
    EXPECT_TRUE(harness::SameOnBlack(rasterized(work, tmx, {}), rendered(work, map, {})));
}

INSTANTIATE_TEST_SUITE_P(Depths, PlainMaps,
                         ::testing::Values(PlainCase{"8 bits", 8, {8, 8, 8, 8}},
                                           PlainCase{"15 bits, tall blocks", 15, {8, 11, 8, 8}},
                                           PlainCase{"16 bits, large blocks", 16, {10, 12, 7, 8}},
                                           PlainCase{"24 bits, short blocks", 24, {8, 5, 8, 7}},
                                           PlainCase{"32 bits", 32, {9, 7, 9, 7}}),
                         harness::ParamName());

// The tileset pictures hold the graphics' own colours, opaque, the mask
// colour included: red stays red whatever order the module packs it in.
TEST(TiledExportPictures, TilesetsHoldTheGraphicsColours) {
    const Work work;
    const Geometry geometry{6, 5, 6, 5};
    const Export e = export_map(work, plain_map(24, geometry));
    const pugi::xml_document doc = read_tmx(e.tmx);
    const harness::RgbaPicture blocks_picture = harness::read_png_rgba(work.path("map-blocks.png"));
    const harness::RgbaPicture graphics_picture =
        harness::read_png_rgba(work.path("map-graphics.png"));
    // The colour of tile `tile` at (x, y) in a tileset's picture.
    auto colour_at = [&](const harness::RgbaPicture &picture, const char *set, int tile, int x,
                         int y) {
        const int columns = tileset(doc, set).attribute("columns").as_int();
        const int px = tile % columns * geometry.block_w + x;
        const int py = tile / columns * geometry.block_h + y;
        const std::uint8_t *c = &picture.px[(std::size_t(py) * picture.w + px) * 4];
        return std::vector<int>{c[0], c[1], c[2], c[3]};
    };
    auto source = [](int g, int x, int y) {
        const fmp::Rgb c = colour_of(g, x, y);
        return std::vector<int>{c.r, c.g, c.b, 255};
    };
    for (int y = 0; y < geometry.block_h; ++y)
        for (int x = 0; x < geometry.block_w; ++x) {
            for (int g = 0; g < kGraphics; ++g)
                ASSERT_EQ(colour_at(graphics_picture, "graphics", g, x, y), source(g, x, y))
                    << "graphic " << g << " at " << x << ", " << y;
            ASSERT_EQ(colour_at(graphics_picture, "graphics", kGraphics, x, y),
                      (std::vector<int>{255, 0, 255, 255}))
                << "the empty tile at " << x << ", " << y;
            for (std::size_t b = 0; b < blocks().size(); ++b)
                ASSERT_EQ(colour_at(blocks_picture, "blocks", int(b), x, y),
                          source(int(blocks()[b].bg), x, y))
                    << "block " << b << " at " << x << ", " << y;
            // The animation starts on the last of blocks 1, 4, 5.
            ASSERT_EQ(colour_at(blocks_picture, "blocks", int(blocks().size()), x, y),
                      source(int(blocks()[5].bg), x, y));
        }
}

// Each tile layer alone, hidden ones included, draws what render draws of
// that FMP layer and part: a background layer as render without
// foregrounds, a foreground as render without backgrounds on black.
TEST(TiledExportLayers, EachTileLayerDrawsItsLayerAndPart) {
    const Work work;
    const Export e = export_map(work, plain_map(16, {10, 12, 7, 8}));
    const std::string &map = e.map, &tmx = e.tmx;
    const Strings parts = {"bg", "fg", "fg2", "fg3"};
    for (int layer = 0; layer < 2; ++layer)
        for (std::size_t part = 0; part < parts.size(); ++part) {
            const std::string name = "layer " + std::to_string(layer) + " " + parts[part];
            const Strings render_options =
                part == 0 ? Strings{"--layer", std::to_string(layer), "--fg", "none"}
                          : Strings{"--layer", std::to_string(layer),   "--bg", "none",
                                    "--fg",    std::to_string(part - 1)};
            EXPECT_TRUE(harness::SameOnBlack(
                rasterized(work, tmx, {"--ignore-visibility", "--show-layer", name}),
                rendered(work, map, render_options)))
                << name;
        }
}

TEST(TiledExportLayers, OnlyLayerZerosBackgroundAndFirstForegroundAreVisible) {
    const Work work;
    fmp::Map source = plain_map(24, {8, 8, 8, 8});
    source.layers[1].clear();
    source.layers[2] = layer1_cells();  // layer 1 is missing below layer 2
    const Export e = export_map(work, source);
    const std::string &tmx = e.tmx;
    const ProgramRun &run = e.run;
    EXPECT_TRUE(contains(run.err, "maptool export: warning: the map has no layer 1")) << run;
    const pugi::xml_document doc = read_tmx(tmx);
    Strings names, visible;
    for (const pugi::xml_node layer : doc.child("map").children("layer")) {
        names.push_back(layer.attribute("name").value());
        if (layer.attribute("visible").as_int(1) != 0) visible.push_back(names.back());
    }
    Strings expected;
    for (int layer = 0; layer < 3; ++layer)
        for (const char *part : {"bg", "fg", "fg2", "fg3"})
            expected.push_back("layer " + std::to_string(layer) + " " + part);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(visible, (Strings{"layer 0 bg", "layer 0 fg"}));
    const std::vector<long long> empty(kCells, 0);
    EXPECT_EQ(csv_gids(doc, "layer 1 bg"), empty);
    EXPECT_NE(csv_gids(doc, "layer 2 bg"), empty);
}

// ---- Animations --------------------------------------------------------------

// Frame durations as Tiled holds them: frame j of T ticks ends at
// round((j + 1) * T * 1000 / 60) ms.
long long frame_end_ms(long long frames, int ticks) {
    return (frames * ticks * 1000 + 30) / 60;
}

struct AnimCase {
    int type, delay;
    int cycle;  // frames in one cycle of the 4-entry sequence
};

void PrintTo(const AnimCase &c, std::ostream *os) {
    *os << "type " << c.type << ", delay " << c.delay;
}

int ticks_of(int delay) {
    return delay <= 128 ? delay + 1 : 1;
}

// The time in ms, in the middle of the frame that the module shows after
// `ticks`, at which Tiled shows the same frame.
long long middle_ms(const AnimCase &c, long long ticks) {
    const int t = ticks_of(c.delay);
    const long long cycle_ticks = 1LL * c.cycle * t;
    const long long cycles = ticks / cycle_ticks, frame = ticks % cycle_ticks / t;
    return cycles * frame_end_ms(c.cycle, t) +
           (frame_end_ms(frame, t) + frame_end_ms(frame + 1, t)) / 2;
}

// A map whose cells show one animation of four blocks over a few plain
// blocks; the frames' blocks have foregrounds on some frames only.
fmp::Map anim_map(int type, int delay) {
    fmp::Map map = plain_map(32, {8, 8, 8, 8});
    map.sequence = {1, 2, 4, 0};
    map.anims = {fmp::Anim{type, delay, 0, 0, 0, 0, 4}};
    return map;
}

class Animations : public ::testing::TestWithParam<AnimCase> {};

TEST_P(Animations, TiledShowsTheFrameRenderShowsAfterSoManyTicks) {
    const AnimCase &c = GetParam();
    const Work work;
    const Export e = export_map(work, anim_map(c.type, c.delay));
    const std::string &map = e.map, &tmx = e.tmx;
    const long long t = ticks_of(c.delay);
    for (const long long ticks : {0LL, 2 * t + 1, (2LL * c.cycle + 1) * t, 5LL * c.cycle * t - 1}) {
        const std::string ms = std::to_string(middle_ms(c, ticks));
        EXPECT_TRUE(harness::SameOnBlack(rasterized(work, tmx, {"--advance-animations", ms}),
                                         rendered(work, map, {"--ticks", std::to_string(ticks)})))
            << ticks << " ticks, " << ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Looping, Animations,
                         ::testing::Values(AnimCase{1, 0, 4}, AnimCase{1, 200, 4},
                                           AnimCase{2, 3, 4}, AnimCase{5, 0, 6}, AnimCase{5, 3, 6},
                                           AnimCase{6, 200, 6}, AnimCase{6, 3, 6}),
                         harness::ParamName());

TEST(TiledExportAnimations, FrameDurationsNeverAddUpRoundingErrors) {
    const Work work;
    const Export e = export_map(work, anim_map(1, 0));
    const std::string &tmx = e.tmx;
    const pugi::xml_document doc = read_tmx(tmx);
    const int animation_tile = int(blocks().size());
    std::vector<int> tiles, durations;
    for (const pugi::xml_node frame :
         tile(doc, "blocks", animation_tile).child("animation").children()) {
        tiles.push_back(frame.attribute("tileid").as_int());
        durations.push_back(frame.attribute("duration").as_int());
    }
    EXPECT_EQ(tiles, (std::vector<int>{1, 2, 4, 0}));
    EXPECT_EQ(durations, (std::vector<int>{17, 16, 17, 17}));
}

// Types 3 and 4 run once, which Tiled cannot play: a still tile on the
// first frame, what the animation does kept in properties, and a warning.
TEST(TiledExportAnimations, OnceAnimationsAreStillTilesWithProperties) {
    for (const int type : {3, 4}) {
        const Work work;
        const Export e = export_map(work, anim_map(type, 7));
        const std::string &map = e.map, &tmx = e.tmx;
        const ProgramRun &run = e.run;
        EXPECT_TRUE(contains(run.err, "maptool export: warning: animation 0 (cell -1) runs once"))
            << run;
        const pugi::xml_document doc = read_tmx(tmx);
        const pugi::xml_node anim_tile = tile(doc, "blocks", int(blocks().size()));
        EXPECT_FALSE(anim_tile.child("animation")) << type;
        std::map<std::string, std::string> properties;
        for (const pugi::xml_node p : anim_tile.child("properties").children())
            properties[std::string(p.attribute("name").value()) + ":" +
                       p.attribute("type").value()] = p.attribute("value").value();
        EXPECT_EQ(properties, (std::map<std::string, std::string>{
                                  {"animation:string", type == 3 ? "once" : "once-hold"},
                                  {"delay:int", "7"},
                                  {"frames:string", "1,2,4,0"}}));
        EXPECT_TRUE(harness::SameOnBlack(rasterized(work, tmx, {"--advance-animations", "500"}),
                                         rendered(work, map, {})))
            << type;
    }
}

// ---- Properties --------------------------------------------------------------

fmp::Map map_with_user_values() {
    fmp::Map map = plain_map(24, {8, 8, 8, 8});
    map.blocks[1].user1 = -5;
    map.blocks[1].user2 = 70000;
    map.blocks[1].flags = fmp::kSolid | fmp::kSeeThrough;
    map.blocks[2].user3 = 0xFFFF;
    map.blocks[2].user4 = 300;
    map.blocks[2].user7 = 255;
    map.blocks[2].flags = 1 << 3 | fmp::kStackNext | fmp::kLeftHalf | fmp::kRightHalf;
    map.blocks[3].user5 = 1;
    map.blocks[3].user6 = 2;
    map.blocks[3].flags = 1 << 1 | 1 << 2;
    return map;
}

using Properties = std::map<std::string, std::string>;  // "name:type" -> value

// The properties the exported blocks 0 to 3 must carry: non-zero user
// values (user3 and user4 as the module holds them, 0 to 65535) and the flags set.
std::vector<Properties> expected_block_properties() {
    return {
        {},
        {{"user1:int", "-5"},
         {"user2:int", "70000"},
         {"flag0:bool", "true"},
         {"see_through:bool", "true"}},
        {{"user3:int", "65535"},
         {"user4:int", "300"},
         {"user7:int", "255"},
         {"flag3:bool", "true"},
         {"stack_next:bool", "true"},
         {"left_half:bool", "true"},
         {"right_half:bool", "true"}},
        {{"user5:int", "1"}, {"user6:int", "2"}, {"flag1:bool", "true"}, {"flag2:bool", "true"}}};
}

TEST(TiledExportProperties, BlockTilesCarryTheirUserValuesAndFlags) {
    const Work work;
    const Export e = export_map(work, map_with_user_values());
    const std::string &tmx = e.tmx;
    const pugi::xml_document doc = read_tmx(tmx);
    const std::vector<Properties> expected = expected_block_properties();
    for (std::size_t b = 0; b < expected.size(); ++b) {
        Properties got;
        for (const pugi::xml_node p : tile(doc, "blocks", int(b)).child("properties").children())
            got[std::string(p.attribute("name").value()) + ":" + p.attribute("type").value()] =
                p.attribute("value").value();
        EXPECT_EQ(got, expected[b]) << "block " << b;
    }
}

// Tiled reads the whole map and saves it again as JSON with the same
// properties and animations.
TEST(TiledExportProperties, TiledSavesThePropertiesAndAnimationsItRead) {
    const Work work;
    fmp::Map source = map_with_user_values();
    source.anims = {fmp::Anim{1, 3, 0, 0, 0, 0, 2}, fmp::Anim{4, 2, 0, 0, 0, 0, 2}};
    const std::string map = work.write("map.fmp", source);
    const std::string tmx = work.path("map.tmx"), json = work.path("map.tmj");
    exported(map, tmx);
    const ProgramRun run = harness::run_tiled_tool("tiled", {"--export-map", "json", tmx, json});
    ASSERT_EQ(run.status, 0) << run;
    const nlohmann::json doc = nlohmann::json::parse(harness::read_text(json));
    const nlohmann::json &blocks_set = doc["tilesets"][0];
    EXPECT_EQ(blocks_set["name"], "blocks");
    std::map<int, nlohmann::json> tiles;
    for (const nlohmann::json &t : blocks_set["tiles"]) tiles[t["id"].get<int>()] = t;
    const std::vector<Properties> expected = expected_block_properties();
    for (std::size_t b = 1; b < expected.size(); ++b) {
        Properties got;
        for (const nlohmann::json &p : tiles[int(b)]["properties"]) {
            const std::string type = p["type"];
            got[p["name"].get<std::string>() + ":" + type] =
                type == "bool" ? (p["value"].get<bool>() ? "true" : "false")
                               : std::to_string(p["value"].get<long long>());
        }
        EXPECT_EQ(got, expected[b]) << "block " << b;
    }
    // Animation 0 is cell -2, tile 6 + 0; it loops over blocks 1, 4 at 4 ticks.
    const nlohmann::json &looping = tiles[6]["animation"];
    ASSERT_EQ(looping.size(), 2u) << tiles[6];
    EXPECT_EQ(looping[1]["tileid"], 4);
    EXPECT_EQ(looping[0]["duration"], 67);
    EXPECT_EQ(looping[1]["duration"], 66);
    bool once_kept = false;
    for (const nlohmann::json &p : tiles[7]["properties"])
        once_kept |= p["name"] == "animation" && p["value"] == "once-hold";
    EXPECT_TRUE(once_kept) << tiles[7];
}

// ---- Staggered maps ----------------------------------------------------------

fmp::Map staggered_map(int stagger_x, int stagger_y) {
    fmp::Map map = plain_map(32, {8, 10, 8, 6});
    map.header.stagger_x = stagger_x;
    map.header.stagger_y = stagger_y;
    return map;
}

TEST(TiledExportStaggered, StaggeredMapsKeepTheirCells) {
    const Work work;
    const Export e = export_map(work, staggered_map(4, 3));
    const std::string &tmx = e.tmx;
    const ProgramRun &run = e.run;
    EXPECT_FALSE(contains(run.err, "warning")) << run;
    const pugi::xml_document doc = read_tmx(tmx);
    const pugi::xml_node m = doc.child("map");
    EXPECT_STREQ(m.attribute("orientation").value(), "staggered");
    EXPECT_STREQ(m.attribute("staggeraxis").value(), "y");
    EXPECT_STREQ(m.attribute("staggerindex").value(), "odd");
    EXPECT_EQ(m.attribute("tilewidth").as_int(), 8);
    EXPECT_EQ(m.attribute("tileheight").as_int(), 6);
    EXPECT_STREQ(tileset(doc, "blocks").child("image").attribute("trans").value(), "ff00ff");
    // Blocks are tiles 0 to 5, animation 0 (cell -1) tile 6; gids start at 1.
    std::vector<long long> expected;
    for (const int cell : layer0_cells()) expected.push_back(cell < 0 ? 7 : 1 + cell);
    EXPECT_EQ(csv_gids(doc, "layer 0 bg"), expected);
    expected.clear();
    for (const int cell : layer1_cells()) expected.push_back(cell < 0 ? 7 : 1 + cell);
    EXPECT_EQ(csv_gids(doc, "layer 1 bg"), expected);
    // Graphics start at gid 8: graphic g is 8 + g, the empty tile 14, the
    // animation's fg 15 (its frames have some).
    expected.clear();
    for (const int cell : layer0_cells()) {
        const std::int64_t fg = cell < 0 ? 0 : blocks()[std::size_t(cell)].fg;
        expected.push_back(cell < 0 ? 15 : fg == 0 ? 0 : 8 + fg);
    }
    EXPECT_EQ(csv_gids(doc, "layer 0 fg"), expected);
}

// With staggers of half the gaps, Tiled's staggered layout is the
// module's, and its picture starts where render's does.  Backgrounds are
// drawn masked there and graphic 0 not at all, so it is left blank here.
TEST(TiledExportStaggered, TiledDrawsWhatRenderDraws) {
    for (const Geometry geometry : {Geometry{8, 6, 8, 6}, Geometry{8, 10, 8, 6}}) {
        const Work work;
        fmp::Map source = plain_map(24, geometry);
        source.header.stagger_x = geometry.gap_x / 2;
        source.header.stagger_y = geometry.gap_y / 2;
        const std::size_t graphic_bytes = std::size_t(geometry.block_w) * geometry.block_h * 3;
        for (std::size_t i = 0; i < graphic_bytes; i += 3)
            source.gfx[i] = 255, source.gfx[i + 1] = 0, source.gfx[i + 2] = 255;
        const Export e = export_map(work, source);
        // Tiled's picture is the grid's size: blocks taller than the rows
        // are cut at its bottom edge, where render's picture goes on.
        const harness::RgbaPicture tiled = rasterized(work, e.tmx, {});
        const harness::RgbaPicture want = rendered(work, e.map, {});
        EXPECT_EQ(want.h, tiled.h + geometry.block_h - geometry.gap_y);
        EXPECT_TRUE(harness::SameOnBlack(tiled, top_left(want, tiled.w, tiled.h)))
            << geometry.block_h;
    }
}

TEST(TiledExportStaggered, StaggersThatAreNotHalfTheGapsAreWarnedOf) {
    const Work work;
    const Export e = export_map(work, staggered_map(3, 3));
    EXPECT_TRUE(contains(e.run.err, "maptool export: warning: the staggers (3, 3) are not half"))
        << e.run;
}

// ---- Layer data and failures -------------------------------------------------

TEST(TiledExportEncodings, EveryEncodingDrawsTheSamePicture) {
    const Work work;
    const std::string map = work.write("map.fmp", plain_map(32, {9, 7, 9, 7}));
    const harness::RgbaPicture want = rendered(work, map, {});
    for (const char *encoding : {"csv", "base64", "zlib", "gzip", "zstd"}) {
        const std::string tmx = work.path(std::string(encoding) + ".tmx");
        exported(map, tmx, {"--encoding", encoding});
        const pugi::xml_document doc = read_tmx(tmx);
        const pugi::xml_node data = doc.child("map").child("layer").child("data");
        const std::string compression = data.attribute("compression").value();
        EXPECT_EQ(std::string(data.attribute("encoding").value()) + compression,
                  encoding == std::string("csv")      ? "csv"
                  : encoding == std::string("base64") ? "base64"
                                                      : "base64" + std::string(encoding));
        EXPECT_TRUE(harness::SameOnBlack(rasterized(work, tmx, {}), want)) << encoding;
    }
}

bool exists(const std::string &path) {
    return std::filesystem::exists(path);
}

TEST(TiledExportFailures, AMapThatDoesNotLoadWritesNothing) {
    const Work work;
    fmp::Map broken = plain_map(32, {8, 8, 8, 8});
    broken.layers[0].resize(kCells - 3);  // a layer cut short
    const std::string map = work.write("map.fmp", broken);
    const std::string tmx = work.path("map.tmx");
    { std::ofstream(tmx) << "before"; }
    const ProgramRun run = maptool({"export", map, tmx});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(contains(run.err, "maptool export: " + map + ": malformed map in chunk \"BODY\""))
        << run;
    EXPECT_EQ(harness::read_text(tmx), "before");
    EXPECT_FALSE(exists(work.path("map-blocks.png")));
    EXPECT_FALSE(exists(work.path("map-graphics.png")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path("")),
                            std::filesystem::directory_iterator()),
              2);  // the map and the old TMX, nothing half written
}

TEST(TiledExportFailures, AnUnwritableOutputFailsAndLeavesNothing) {
    const Work work;
    const std::string map = work.write("map.fmp", plain_map(32, {8, 8, 8, 8}));
    const std::string tmx = work.path("missing/map.tmx");
    const ProgramRun run = maptool({"export", map, tmx});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(contains(run.err, "cannot be written")) << run;
    // A directory in place of the TMX: the pictures are written first and
    // must not stay behind.
    std::filesystem::create_directory(work.path("taken.tmx"));
    const ProgramRun taken = maptool({"export", map, work.path("taken.tmx")});
    EXPECT_EQ(taken.status, 1) << taken;
    EXPECT_FALSE(exists(work.path("taken-blocks.png")));
    EXPECT_FALSE(exists(work.path("taken-graphics.png")));
    EXPECT_FALSE(exists(work.path("taken-blocks.png.part")));
}

// Tilesets are laid out nearly square; wide blocks can still make a
// picture that Tiled could not read.
TEST(TiledExportFailures, ATilesetPictureTooLargeFailsAndLeavesNothing) {
    const Work work;
    fmp::Map wide = plain_map(8, {20000, 1, 20000, 1});
    const std::string map = work.write("map.fmp", wide);
    const ProgramRun run = maptool({"export", map, work.path("map.tmx")});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(contains(run.err,
                         "map-blocks.png: the blocks tileset would be a picture of 60000 x "
                         "3 pixels, more than 32768 on a side"))
        << run;
    EXPECT_FALSE(exists(work.path("map.tmx")));
}

TEST(TiledExportFailures, UsageMistakesExitWith2) {
    const Work work;
    const std::string map = work.write("map.fmp", plain_map(32, {8, 8, 8, 8}));
    const struct {
        Strings args;
        const char *message;
    } cases[] = {
        {{"export", map}, "export takes a map and the TMX file to write"},
        {{"export", map, work.path("map.png")}, "must end in .tmx"},
        {{"export", map, work.path("map.tmx"), "--encoding", "lz4"}, "is none of csv"},
    };
    for (const auto &c : cases) {
        const ProgramRun run = maptool(c.args);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_TRUE(contains(run.err, c.message)) << run;
    }
    EXPECT_FALSE(exists(work.path("map.tmx")));
}

// ---- Round trip: FMP to TMX and back ---------------------------------------

// render's options for each part of each layer: the backgrounds alone, then
// each foreground alone.
std::vector<Strings> every_part(int layers) {
    std::vector<Strings> parts;
    for (int layer = 0; layer < layers; ++layer) {
        const std::string l = std::to_string(layer);
        parts.push_back({"--layer", l, "--fg", "none"});
        for (const char *fg : {"0", "1", "2"})
            parts.push_back({"--layer", l, "--bg", "none", "--fg", fg});
    }
    return parts;
}

// A map's block values cell by cell through every layer, as the reader
// resolves the cells (animations at tick 0).
struct CellValues {
    std::int32_t user1, user2;
    int user3, user4, user5, user6, user7, flags;
    bool operator==(const CellValues &) const = default;
};
std::vector<CellValues> cell_values(const std::string &path, int layers) {
    fmp_error error;
    fmp_map *map = fmp_open_file(path.c_str(), &error);
    if (!map) {
        ADD_FAILURE() << path << ": " << error.text;
        return {};
    }
    const fmp_block *blocks = fmp_get_blocks(map, nullptr);
    std::vector<CellValues> values;
    for (int layer = 0; layer < layers; ++layer)
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                const fmp_block &b = blocks[fmp_get_shown_block(map, layer, x, y)];
                values.push_back(
                    {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7, b.flags});
            }
    fmp_close(map);
    return values;
}

struct RoundTripCase {
    std::string name;
    fmp::Map map;
    std::string encoding;
};

void PrintTo(const RoundTripCase &c, std::ostream *os) {
    *os << c.name;
}

fmp::Map with_anim(fmp::Map map, int type, int delay) {
    map.sequence = {1, 2, 4, 0, 5};
    map.anims = {fmp::Anim{type, delay, 0, 0, 0, 0, 5}};
    return map;
}

std::vector<RoundTripCase> round_trip_cases() {
    return {
        {"Depth8", plain_map(8, {8, 8, 8, 8}), "csv"},
        {"Depth15TallBlocks", plain_map(15, {8, 12, 8, 8}), "zlib"},
        {"Depth16WideGaps", plain_map(16, {6, 6, 8, 7}), "gzip"},
        {"UserValues", map_with_user_values(), "zstd"},
        {"LoopForward", with_anim(plain_map(32, {8, 8, 8, 8}), 1, 3), "base64"},
        {"BounceBack", with_anim(plain_map(24, {8, 8, 8, 8}), 6, 0), "csv"},
        {"Once", with_anim(plain_map(32, {8, 8, 8, 8}), 3, 2), "csv"},
        {"OnceHold", with_anim(plain_map(32, {8, 8, 8, 8}), 4, 1), "csv"},
        {"Staggered", with_anim(staggered_map(4, 3), 5, 1), "csv"},
    };
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// FMP to TMX to FMP draws the same on every layer, backgrounds and each
// foreground, through the animations, and keeps each cell's block values.
TEST_P(RoundTrip, DrawsTheSameOnEveryLayer) {
    const RoundTripCase &c = GetParam();
    const Work work;
    const Export e = export_map(work, c.map);
    ASSERT_EQ(exported(e.map, e.tmx, {"--encoding", c.encoding}).status, 0);
    const std::string back = work.path("back.fmp");
    // The export hides all but layer 0's bg and fg in Tiled, and marks them
    // to be kept: they come back without being asked for, and unwarned.
    const ProgramRun run = maptool({"import", e.tmx, back});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err.find("hidden in Tiled"), std::string::npos) << run;
    const int layers = 2;
    for (const Strings &part : every_part(layers))
        for (const int ticks : {0, 3, 7, 20}) {
            Strings options = part;
            options.insert(options.end(), {"--ticks", std::to_string(ticks)});
            EXPECT_TRUE(
                harness::SameOnBlack(rendered(work, back, options), rendered(work, e.map, options)))
                << ::testing::PrintToString(options);
        }
    EXPECT_EQ(cell_values(back, layers), cell_values(e.map, layers));
}

INSTANTIATE_TEST_SUITE_P(Maps, RoundTrip, ::testing::ValuesIn(round_trip_cases()),
                         harness::ParamName());

}  // namespace
