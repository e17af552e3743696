// maptool cells: a layer's grid as text and JSON.
#include "common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maptool_test {
namespace {

TEST(MaptoolCells, GridShowsEveryCellInAlignedColumns) {
    const WorkDir dir;
    const std::string path = dir.write("level.fmp", level_map());
    // The first case passes no --layer and so checks that layer 0 is the default; the second picks
    // layer 3, whose number is not its position among the map's two layers.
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
        // The title, the column headings and then one line a row, which is why the rows are read
        // from index 2 on.
        ASSERT_EQ(lines.size(), size_t(kMapH) + 2) << run.out;
        EXPECT_EQ(lines[0], "layer " + std::to_string(c.layer) + ": 6 x 5 cells");
        EXPECT_EQ(words_of(lines[1]), (Strings{"row", "|", "0", "1", "2", "3", "4", "5"}));
        for (int row = 0; row < kMapH; ++row) {
            Strings expected = {std::to_string(row), "|"};
            // Cells are stored row by row: row 1, column 1 is index 1 * 6 + 1 = 7, which in
            // kLayer0 is -1. An animation cell is thus expected as its negative number, not as the
            // block it currently shows.
            for (int column = 0; column < kMapW; ++column)
                expected.push_back(std::to_string(c.cells[size_t(row * kMapW + column)]));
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
    // These size checks stop the test before the loops index rows or columns that the document
    // does not have.
    ASSERT_EQ(doc["rows"].items().size(), size_t(kMapH));
    for (int row = 0; row < kMapH; ++row) {
        ASSERT_EQ(doc["rows"][size_t(row)].items().size(), size_t(kMapW));
        for (int column = 0; column < kMapW; ++column)
            EXPECT_EQ(doc["rows"][size_t(row)][size_t(column)].integer(),
                      kLayer0[size_t(row * kMapW + column)]);
    }
    // Each row reads as a row: one line of the document.
    int row_lines = 0;
    // Counts the lines holding both brackets. A row spread over several lines would add nothing,
    // and a document written on a single line would count once, so only one line a row reaches
    // kMapH.
    for (const std::string &line : lines_of(run.out))
        row_lines += line.find('[') != std::string::npos && line.find(']') != std::string::npos;
    EXPECT_EQ(row_lines, kMapH) << run.out;
}

TEST(MaptoolCells, AMissingLayerOrABrokenMapFails) {
    const WorkDir dir;
    const std::string path = dir.write("level.fmp", level_map());
    // level_map has layers 0 and 3 only. The refusal goes to standard error and leaves standard
    // output empty, so a reader of the grid gets no partial output.
    const ToolRun missing = run_tool({"cells", path, "--layer", "5"});
    EXPECT_EQ(missing.status, 1) << missing;
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(contains(missing.err, "the map has no layer 5 (its layers: 0, 3)")) << missing;

    fmp::Map broken = level_map();
    // Outside the known types 0 to 3, so the load itself fails before a layer is chosen.
    broken.header.map_type = 9;
    const std::string bad_path = dir.write("bad.fmp", broken);
    const ToolRun bad = run_tool({"cells", bad_path});
    EXPECT_EQ(bad.status, 1) << bad;
    // module_says loads the same file in this process, so the tool has to pass on the module's
    // sentence unchanged, behind its own name and the path.
    EXPECT_EQ(bad.err, "maptool cells: " + bad_path + ": " + module_says(bad_path) + "\n") << bad;
    // The comparison above would accept whatever reason the module gives; this pins it to the map
    // type.
    EXPECT_TRUE(contains(bad.err, "map type 9, only 0 to 3 are known")) << bad;
}

}  // namespace
}  // namespace maptool_test
