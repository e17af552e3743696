// maptool version and --version.
#include "common.h"

#include <gtest/gtest.h>

#include <string>

namespace maptool_test {
namespace {

// The tool's version, which is the project's, on the first line as is the
// custom, then the versions of the libraries it runs with; status 0.
TEST(MaptoolUsage, VersionNamesTheToolAndItsLibraries) {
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

}  // namespace
}  // namespace maptool_test
