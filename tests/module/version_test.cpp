// The version: the headers carry the number the build was configured with,
// the calls give the linked libraries' number, and the one-int form orders
// versions as their parts do.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "fmp.h"
#include "tilemap.h"

namespace {

std::string joined(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

TEST(Version, HeadersCarryTheVersionTheBuildWasConfiguredWith) {
    // One side is made a std::string so that the characters are compared. With two plain C strings
    // EXPECT_EQ would compare their addresses.
    EXPECT_EQ(FMP_VERSION_STRING, std::string(BUILD_VERSION));
    EXPECT_EQ(joined(FMP_VERSION_MAJOR, FMP_VERSION_MINOR, FMP_VERSION_PATCH), BUILD_VERSION);
    EXPECT_EQ(TILEMAP_VERSION_STRING, std::string(BUILD_VERSION));
    EXPECT_EQ(joined(TILEMAP_VERSION_MAJOR, TILEMAP_VERSION_MINOR, TILEMAP_VERSION_PATCH),
              BUILD_VERSION);
}

TEST(Version, CallsGiveTheLinkedLibrariesVersionInTheHeadersForm) {
    // The macros are fixed when this test is compiled, while the call answers from the library, so
    // a header and a library of different versions would disagree here.
    EXPECT_EQ(fmp_version(),
              FMP_VERSION_OF(FMP_VERSION_MAJOR, FMP_VERSION_MINOR, FMP_VERSION_PATCH));
    EXPECT_EQ(fmp_version(), FMP_VERSION_NUMBER);
    EXPECT_EQ(MapVersion(), TILEMAP_VERSION_OF(TILEMAP_VERSION_MAJOR, TILEMAP_VERSION_MINOR,
                                               TILEMAP_VERSION_PATCH));
    EXPECT_EQ(MapVersion(), TILEMAP_VERSION_NUMBER);
    EXPECT_EQ(MapVersion(), fmp_version());  // one number for the whole project
}

struct Triple {
    int major, minor, patch;
    // Tuples compare major first, then minor, then patch, which is the order the one int must
    // reproduce. The tuple holds references, so it must not outlive its Triple.
    auto tied() const { return std::tie(major, minor, patch); }
};

// The one int is the documented sum, and it compares as the parts compare,
// also where a part is at its largest.
TEST(Version, OneIntOrdersVersionsAsTheirParts) {
    // 1 * 1000000 + 2 * 1000 + 3.
    EXPECT_EQ(FMP_VERSION_OF(1, 2, 3), 1002003);
    EXPECT_EQ(TILEMAP_VERSION_OF(1, 2, 3), 1002003);
    // The values sit where one part gives way to the next: 0.0.999 is 999 and 0.1.0 is 1000. The
    // largest, 999999999, still fits a 32-bit int.
    const std::vector<Triple> versions = {{0, 0, 0},   {0, 0, 1}, {0, 0, 999},    {0, 1, 0},
                                          {0, 1, 999}, {0, 2, 0}, {0, 999, 999},  {1, 0, 0},
                                          {1, 0, 1},   {2, 0, 0}, {999, 999, 999}};
    // Every ordered pair is tried, a version with itself included, so both less-than and equality
    // are checked in both directions.
    for (const Triple &a : versions)
        for (const Triple &b : versions) {
            const int one_a = FMP_VERSION_OF(a.major, a.minor, a.patch);
            const int one_b = FMP_VERSION_OF(b.major, b.minor, b.patch);
            EXPECT_EQ(one_a < one_b, a.tied() < b.tied())
                << joined(a.major, a.minor, a.patch) << " against "
                << joined(b.major, b.minor, b.patch);
            EXPECT_EQ(one_a == one_b, a.tied() == b.tied());
            EXPECT_EQ(TILEMAP_VERSION_OF(a.major, a.minor, a.patch), one_a);
        }
}

TEST(Version, AtLeastHoldsForThisVersionAndEarlierOnes) {
    const int major = FMP_VERSION_MAJOR, minor = FMP_VERSION_MINOR, patch = FMP_VERSION_PATCH;
    // The false cases are the nearest later versions by each part. The lower parts drop to 0
    // there, so a check that compared the parts separately instead of in order would give itself
    // away.
    const struct {
        Triple version;
        bool at_least;
    } cases[] = {
        {{major, minor, patch}, true},      {{0, 0, 0}, true},
        {{major, minor, patch + 1}, false}, {{major, minor + 1, 0}, false},
        {{major + 1, 0, 0}, false},
    };
    for (const auto &c : cases) {
        const Triple &v = c.version;
        const std::string shown = joined(v.major, v.minor, v.patch);
        EXPECT_EQ(FMP_VERSION_AT_LEAST(v.major, v.minor, v.patch), c.at_least) << shown;
        EXPECT_EQ(TILEMAP_VERSION_AT_LEAST(v.major, v.minor, v.patch), c.at_least) << shown;
    }
}

}  // namespace
