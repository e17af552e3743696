// maptool's usage: mistakes, help, and options in either form.
#include "common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maptool_test {
namespace {

// Runs maptool with lists of words and checks the exit status and what lands on stdout and stderr.
// Each test hands its words to run_tool and reads the status, out and err of the ToolRun that
// comes back. A mistake must give status 2, an empty stdout, and on stderr a message followed by a
// usage line; help must give status 0 and leave stderr empty. Tests that need a map write
// level_map() into a WorkDir of their own, so a refusal comes from the arguments and not from a
// missing file.
struct UsageCase {
    Strings args;
    std::string message;  // part of the first line on stderr
};

TEST(MaptoolUsage, MistakesExitWithStatus2AndAShortUsage) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
    const std::string out = dir.path("out.png");
    // A complete render command, to which the lambda below appends the words under test:
    // with({"--layer", "8"}) runs render on level.fmp with -o out.png --layer 8, so only the last
    // two words can be at fault.
    const Strings render = {"render", map, "-o", out};
    auto with = [&](Strings extra) {
        Strings args = render;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // The window rows aim at separate checks: a width of 40000 breaks the limit on one side, while
    // 20000 by 20000 passes that limit and must be refused with a different message.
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
        // Fatal, because the next checks index err[0] and err[1]; a shorter output ends the whole
        // test here instead of reading past the vector.
        ASSERT_GE(err.size(), 2u) << shown << "\n" << run;
        EXPECT_TRUE(contains(err[0], c.message)) << shown << "\n" << run;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(err[1].rfind("usage: maptool", 0), 0u) << shown << "\n" << run;
        // One WorkDir serves the whole table, so a picture written by one case would also fail
        // this check in the cases after it.
        EXPECT_FALSE(exists(out)) << shown;
    }
}

TEST(MaptoolUsage, HelpGoesToStdoutWithStatus0) {
    // Help wins over other mistakes on the same command line: the row with x.fmp names no output
    // and gives --bg a bad value, yet -h must still yield the render usage with status 0.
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
        // With no output at all, at(0) throws, which googletest reports as a failure of this test.
        EXPECT_EQ(lines_of(run.out).at(0), c.first_line) << run;
    }
    const std::string tool_help = run_tool({"--help"}).out;
    // The newline, two spaces and trailing space pin the name to the start of a line in the
    // command list, so a mention of the word elsewhere in the help does not count.
    for (const char *command :
         {"info", "check", "render", "cells", "blocks", "export", "import", "convert"})
        EXPECT_TRUE(contains(tool_help, std::string("\n  ") + command + " ")) << command;
    EXPECT_TRUE(contains(tool_help, "\n       maptool --version\n")) << tool_help;
    const std::string render_help = run_tool({"help", "render"}).out;
    for (const char *option : {"--layer", "--window", "--depth", "--bg", "--fg", "--rows",
                               "--parallax", "--ticks", "--mar", "--background"})
        EXPECT_TRUE(contains(render_help, option)) << option;
}

// A value follows its option as the next word or after "=", options come
// before, between or after the map, and "--" ends them.
TEST(MaptoolUsage, OptionsComeAnywhereInEitherForm) {
    const WorkDir dir;
    const std::string map = dir.write("level.fmp", level_map());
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
    // After the -- the word --json counts as a second map, so info sees two maps where it takes
    // exactly one.
    const ToolRun after_end = run_tool({"info", map, "--", "--json"});
    EXPECT_EQ(after_end.status, 2) << after_end;
    EXPECT_TRUE(contains(after_end.err, "exactly one map")) << after_end;
}

}  // namespace
}  // namespace maptool_test
