// maptool blocks: the block records as a table and as JSON.
#include "common.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace maptool_test {
namespace {

// The graphic numbers as the table shows them: "-" for an empty foreground.
std::string graphic_text(std::int64_t g, bool foreground) {
    // Only a foreground 0 means "no graphic"; a background 0 is still printed as "0".
    return foreground && g == 0 ? "-" : std::to_string(g);
}

// Names of the set bits, lowest bit first; 10 (bits 1 and 3) gives flag1, flag3. Both tests
// compare against this order, so the tool has to list flags the same way.
Strings flag_names(int flags) {
    static const char *const names[8] = {"flag0",       "flag1",      "flag2",     "flag3",
                                         "see_through", "stack_next", "left_half", "right_half"};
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
    // One heading line and one line a block. It is an assertion because the loop below reads
    // lines[i + 1].
    ASSERT_EQ(lines.size(), kBlocks.size() + 1) << run.out;
    EXPECT_EQ(words_of(lines[0]), (Strings{"block", "bg", "fg", "fg2", "fg3", "user1", "user2",
                                           "user3", "user4", "user5", "user6", "user7", "flags"}));
    for (size_t i = 0; i < kBlocks.size(); ++i) {
        const fmp::Block &b = kBlocks[i];
        std::string flags;
        // Joined by commas without spaces, so that words_of sees the whole list as one word and
        // each row keeps 13 words.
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
    // The flags column is aligned on its left edge, so its start is looked up in the heading.
    const size_t flags_at = lines[0].find("flags");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<size_t> row_ends = word_ends(lines[i]);
        // std::equal below reads as many ends from the row as the heading has, less one, so the
        // counts have to agree first.
        ASSERT_EQ(row_ends.size(), ends.size()) << lines[i];
        // The last end is left out: it belongs to the flags, whose length changes from block to
        // block.
        EXPECT_TRUE(std::equal(ends.begin(), ends.end() - 1, row_ends.begin())) << lines[i];
        // Text at this position and a space just before it mean that the flags start exactly under
        // their heading.
        EXPECT_NE(lines[i][flags_at], ' ') << lines[i];
        EXPECT_EQ(lines[i][flags_at - 1], ' ') << lines[i];
    }
}

TEST(MaptoolBlocks, JsonGivesTheSameRecords) {
    const WorkDir dir;
    const ToolRun run = run_tool({"blocks", dir.write("level.fmp", level_map()), "--json"});
    ASSERT_EQ(run.status, 0) << run;
    // parse_json throws on a repeated key or a fraction, so those fail the test here too.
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
            // An empty foreground is null in JSON where the table has "-"; the background above is
            // compared as a number even when it is 0.
            if (g == 0)
                EXPECT_TRUE(j[key].is_null()) << i << key;
            else
                EXPECT_EQ(j[key].integer(), g) << i << key;
        }
        // Position u holds the value for key "user" + (u + 1), so the order of this array matters.
        const long long users[] = {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7};
        for (int u = 0; u < 7; ++u)
            EXPECT_EQ(j["user" + std::to_string(u + 1)].integer(), users[u]) << i;
        // Compared as a sequence: the same names in another order would fail.
        Strings flags;
        for (const Json &name : j["flags"].items()) flags.push_back(name.str());
        EXPECT_EQ(flags, flag_names(b.flags)) << i;
    }
}

}  // namespace
}  // namespace maptool_test
