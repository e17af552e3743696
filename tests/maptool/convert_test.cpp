// maptool convert: the map saved again at each map type and byte order
// draws and reads the same; failures name the file and leave OUT alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common.h"

namespace {

using namespace maptool_test;

// Reads bytes unchanged, without line-end translation. A file that does not open gives an empty
// string, so two unwritten pictures would compare equal; the checks of render's exit status rule
// that out.
std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MaptoolConvert, EveryMapTypeAndByteOrderReadsAndDrawsTheSame) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
    // The source's cells and blocks are the reference. The outputs are compared as raw text, so
    // the layout of the JSON must match as well as its values.
    const ToolRun cells = run_tool({"cells", map, "--json"});
    const ToolRun blocks = run_tool({"blocks", map, "--json"});
    ASSERT_EQ(run_tool({"render", map, "-o", dir.path("want.png")}).status, 0);
    // Four map types in two byte orders make eight conversions, each written over the same
    // out.fmp.
    for (const char *type : {"0", "1", "2", "3"})
        for (const char *order : {"big", "little"}) {
            SCOPED_TRACE(std::string("map type ") + type + ", " + order);
            const std::string out = dir.path("out.fmp");
            const ToolRun run =
                run_tool({"convert", map, out, "--map-type", type, "--byte-order", order});
            ASSERT_EQ(run.status, 0) << run;
            EXPECT_EQ(run.out, "") << run;
            const nlohmann::json info =
                nlohmann::json::parse(run_tool({"info", out, "--json"}).out);
            EXPECT_EQ(info["header"]["map_type"], std::stoi(type)) << info;
            EXPECT_EQ(run_tool({"cells", out, "--json"}).out, cells.out);
            EXPECT_EQ(run_tool({"blocks", out, "--json"}).out, blocks.out);
            // The assert stops the test before a got.png left by the previous round could be
            // compared in place of the new one.
            ASSERT_EQ(run_tool({"render", out, "-o", dir.path("got.png")}).status, 0);
            EXPECT_EQ(read_all(dir.path("got.png")), read_all(dir.path("want.png")));
        }
}

TEST(MaptoolConvert, FailuresNameTheFileAndLeaveOutAlone) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
    // The text "kept" marks OUT as untouched. It is read back only after both the missing source
    // and the bad option, so neither failure may create, empty or replace the file.
    const std::string out = dir.write_text("out.fmp", "kept");
    const ToolRun missing = run_tool({"convert", dir.path("none.fmp"), out});
    EXPECT_EQ(missing.status, 1) << missing;
    EXPECT_TRUE(contains(missing.err, dir.path("none.fmp") + ": cannot open the file")) << missing;
    // Here the source loads and only the writing fails, which is still status 1; status 2 is kept
    // for wrong usage, such as an unknown byte order or no OUT at all.
    std::filesystem::create_directory(dir.path("folder"));
    const ToolRun folder = run_tool({"convert", map, dir.path("folder")});
    EXPECT_EQ(folder.status, 1) << folder;
    EXPECT_TRUE(contains(folder.err, dir.path("folder") + ": cannot be written: Is a directory"))
        << folder;
    const ToolRun usage = run_tool({"convert", map, out, "--byte-order", "middle"});
    EXPECT_EQ(usage.status, 2) << usage;
    EXPECT_TRUE(contains(usage.err, "\"middle\" is neither big nor little")) << usage;
    EXPECT_EQ(run_tool({"convert", map}).status, 2);
    EXPECT_EQ(read_all(out), "kept");
}

}  // namespace
