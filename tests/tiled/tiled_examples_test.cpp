// Tiled's own example maps, as the Debian package `tiled` ships them, each
// imported (plain and with --exact) and checked with Tiled's tools: drawn
// as tmxrasterizer draws its tile layers, or refused for the right reason;
// and each import exported again, which tmxrasterizer draws as maptool
// draws the FMP map.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "harness/files.h"
#include "harness/process.h"
#include "harness/tiled.h"

namespace {

namespace fs = std::filesystem;
using harness::ProgramRun;
using Strings = std::vector<std::string>;

// Where the package puts them; Debian compresses the larger ones, as it
// does all documentation, and a designer unpacks them to open them.
constexpr const char *kExamples = "/usr/share/doc/tiled/examples";

enum class Outcome {
    kExact,           // imported, drawn as Tiled draws it, with and without --exact
    kExactWithExact,  // imported; drawn as Tiled draws it only with --exact
    kRefused,         // refused with `reason`
};

struct Example {
    std::string map;  // relative to the examples
    Outcome outcome;
    std::string reason;  // what the refusal or the plain import's warning says
};

void PrintTo(const Example &e, std::ostream *os) {
    *os << e.map;
}

const std::vector<Example> &examples() {
    static const std::vector<Example> list = {
        {"desert.tmx", Outcome::kExact, ""},
        {"hexagonal-mini.tmx", Outcome::kRefused, "a hexagonal map; FMP draws orthogonal maps"},
        {"isometric_grass_and_water.tmx", Outcome::kRefused,
         "an isometric map; FMP draws orthogonal maps"},
        {"isometric_staggered_grass_and_water.tmx", Outcome::kRefused,
         "an infinite map; FMP maps have a fixed size"},
        {"orthogonal-outside.tmx", Outcome::kExact, ""},
        {"perspective_walls.tmx", Outcome::kRefused,
         "tiles of another size: 64 x 64 pixels on a grid of 31 x 31"},
        {"rpg/island.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_001.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_002.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_003.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_004.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_005.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_006.tmx", Outcome::kExactWithExact, "its opacity is left out"},
        {"sewer_automap/rule_007.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_008.tmx", Outcome::kExact, ""},
        {"sewer_automap/rule_009.tmx", Outcome::kExact, ""},
        {"sewer_automap/sewers.tmx", Outcome::kExact, ""},
        {"sewers.tmx", Outcome::kExactWithExact, "its opacity is left out"},
        {"sticker-knight/map/sandbox.tmx", Outcome::kExact, ""},
        {"sticker-knight/map/sandbox2.tmx", Outcome::kExact, ""},
        {"sticker-knight/ui/title.json", Outcome::kExact, ""},
        {"test_hexagonal_tile_60x60x30.tmx", Outcome::kRefused,
         "a hexagonal map; FMP draws orthogonal maps"},
    };
    return list;
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

ProgramRun maptool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

// The object and image layers of a map, which the import leaves out and
// tmxrasterizer is told to leave out too.
Strings layers_not_of_tiles(const std::string &path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    Strings names;
    if (!text.empty() && text[0] == '{') {
        const auto walk = [&](const auto &self, const nlohmann::json &layers) -> void {
            for (const auto &layer : layers) {
                const std::string type = layer.value("type", "");
                if (type == "objectgroup" || type == "imagelayer")
                    names.push_back(layer.value("name", ""));
                if (type == "group") self(self, layer.value("layers", nlohmann::json::array()));
            }
        };
        walk(walk, nlohmann::json::parse(text).at("layers"));
        return names;
    }
    pugi::xml_document doc;
    doc.load_string(text.c_str());
    for (const pugi::xpath_node n : doc.select_nodes("//objectgroup | //imagelayer"))
        names.push_back(n.node().attribute("name").value());
    return names;
}

// The examples, copied and unpacked as a designer would.
class Unpacked {
  public:
    Unpacked() {
        fs::copy(kExamples, dir_.path("examples"), fs::copy_options::recursive);
        const ProgramRun run = harness::run_program("gzip", {"-d", "-r", dir_.path("examples")});
        EXPECT_EQ(run.status, 0) << run;
    }
    std::string map(const std::string &name) const { return dir_.path("examples/" + name); }
    std::string path(const std::string &name) const { return dir_.path(name); }

  private:
    harness::TempDir dir_{"tiled-examples-test"};
};

struct Drawn {
    ProgramRun import;
    harness::RgbaPicture fmp, tiled;
};

// Imports `map` with `options`, and draws the FMP map (every foreground)
// and Tiled's picture of the map's tile layers.
Drawn import_and_draw(const Unpacked &u, const std::string &map, const Strings &options) {
    Drawn d;
    Strings args = {"import", map, u.path("out.fmp")};
    args.insert(args.end(), options.begin(), options.end());
    d.import = maptool(args);
    if (d.import.status != 0) return d;
    const ProgramRun render =
        maptool({"render", "--all", u.path("out.fmp"), "-o", u.path("fmp.png")});
    EXPECT_EQ(render.status, 0) << render;
    Strings raster;
    for (const std::string &name : layers_not_of_tiles(map))
        raster.insert(raster.end(), {"--hide-layer", name});
    raster.insert(raster.end(), {map, u.path("tiled.png")});
    const ProgramRun tiled = harness::run_tiled_tool("tmxrasterizer", raster);
    EXPECT_EQ(tiled.status, 0) << tiled;
    d.fmp = harness::read_png_rgba(u.path("fmp.png"));
    d.tiled = harness::read_png_rgba(u.path("tiled.png"));
    return d;
}

// The FMP map exported again is drawn by tmxrasterizer as maptool draws
// it (the export shows layer 0's background and foreground).
void expect_export_draws_the_same(const Unpacked &u) {
    const ProgramRun exported = maptool({"export", u.path("out.fmp"), u.path("again.tmx")});
    ASSERT_EQ(exported.status, 0) << exported;
    const ProgramRun render = maptool({"render", u.path("out.fmp"), "-o", u.path("again-fmp.png")});
    ASSERT_EQ(render.status, 0) << render;
    const ProgramRun tiled =
        harness::run_tiled_tool("tmxrasterizer", {u.path("again.tmx"), u.path("again.png")});
    ASSERT_EQ(tiled.status, 0) << tiled;
    EXPECT_TRUE(harness::SameOnBlack(harness::read_png_rgba(u.path("again-fmp.png")),
                                     harness::read_png_rgba(u.path("again.png"))));
}

class TiledExample : public ::testing::TestWithParam<Example> {
  protected:
    void SetUp() override {
        if (!fs::is_directory(kExamples))
            GTEST_SKIP() << kExamples << " is not there (documentation left out of this system)";
    }
};

TEST_P(TiledExample, ImportsAsTiledDrawsItOrIsRefusedForTheRightReason) {
    const Example &e = GetParam();
    const Unpacked u;
    const std::string map = u.map(e.map);
    const Drawn plain = import_and_draw(u, map, {});
    if (e.outcome == Outcome::kRefused) {
        EXPECT_EQ(plain.import.status, 1) << plain.import;
        EXPECT_TRUE(contains(plain.import.err, e.reason)) << plain.import;
        EXPECT_TRUE(contains(import_and_draw(u, map, {"--exact"}).import.err, e.reason));
        EXPECT_FALSE(fs::exists(u.path("out.fmp")));
        return;
    }
    ASSERT_EQ(plain.import.status, 0) << plain.import;
    if (e.outcome == Outcome::kExact) {
        EXPECT_TRUE(harness::SameOnBlack(plain.fmp, plain.tiled));
    } else {  // what the plain import leaves out shows, and it says so
        EXPECT_NE(harness::PixelsDifferingOnBlack(plain.fmp, plain.tiled), 0u);
        EXPECT_TRUE(contains(plain.import.err, e.reason)) << plain.import;
    }
    expect_export_draws_the_same(u);

    const Drawn exact = import_and_draw(u, map, {"--exact"});
    ASSERT_EQ(exact.import.status, 0) << exact.import;
    EXPECT_TRUE(harness::SameOnBlack(exact.fmp, exact.tiled));
    expect_export_draws_the_same(u);
}

INSTANTIATE_TEST_SUITE_P(Debian, TiledExample, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example> &info) {
                             std::string name;
                             for (const char c : info.param.map)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// A map as Debian ships it, compressed, is refused with the advice to
// unpack it (Tiled does not open it either), and nothing is written.
TEST(TiledExamples, AMapStillCompressedIsRefusedWithAdviceToUnpackIt) {
    const std::string packed = std::string(kExamples) + "/orthogonal-outside.tmx.gz";
    if (!fs::exists(packed)) GTEST_SKIP() << packed << " is not there";
    const harness::TempDir dir{"tiled-examples-test"};
    const ProgramRun run = maptool({"import", packed, dir.path("out.fmp")});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(contains(run.err, packed + ": a file compressed with gzip, which Tiled does not "
                                           "open either: unpack it first (gunzip)"))
        << run;
    EXPECT_FALSE(fs::exists(dir.path("out.fmp")));
}

// The table holds every map the package ships, so that one it gains is not
// left untried.
TEST(TiledExamples, TheTableNamesEveryMapThePackageShips) {
    if (!fs::is_directory(kExamples)) GTEST_SKIP() << kExamples << " is not there";
    Strings shipped, listed;
    for (const auto &entry : fs::recursive_directory_iterator(kExamples)) {
        std::string name = fs::relative(entry.path(), kExamples).string();
        if (name.ends_with(".gz")) name.resize(name.size() - 3);
        if (name.ends_with(".tmx") || name.ends_with(".tmj") ||
            (name.ends_with(".json") && !name.ends_with(".tiled-project")))
            shipped.push_back(name);
    }
    for (const Example &e : examples()) listed.push_back(e.map);
    std::sort(shipped.begin(), shipped.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(shipped, listed);
}

}  // namespace
