// The tests' own reader of the JSON that maptool writes.
#include "common.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace maptool_test {
namespace {

// The reader itself must refuse what is not JSON, or the checks that lean
// on it prove nothing.
TEST(MaptoolJsonReader, RefusesMalformedDocuments) {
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
    EXPECT_THROW(ok["d"], std::exception);
    EXPECT_THROW(ok["a"][3], std::exception);
    EXPECT_THROW(ok["a"][0].str(), std::exception);
    EXPECT_THROW(ok["c"]["a"].integer(), std::exception);
    EXPECT_THROW(ok["b"].items(), std::exception);
}

}  // namespace
}  // namespace maptool_test
