/*
 * Checks VersionNumber::parse, compare_versions and is_older_version: a list of version texts in
 * strictly rising order is compared pairwise, listed pairs must compare equal, listed texts must
 * not parse, and is_older_version answers false whenever either side is no version.
 */
#include "lanternox_files/web/version_number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternox_files {
namespace {

TEST(VersionNumber, OrderOfReleasesAndTheirSuffixes) {
    // Each entry is newer than the one before it.
    const std::vector<std::string> ascending = {
        "0.9",        "1.2.3",        "1.6.0.dev0",  "1.6.0.dev1+abc1234", "1.6.0a1.dev0", "1.6.0a1",
        "1.6.0a2",    "1.6.0b1",      "1.6.0rc1",    "1.6.0",              "1.6.0.post1.dev0",
        "1.6.0.post1", "1.6.1.dev0",  "1.10",        "v2.0.0",
    };
    // Every pair is compared, each entry with itself included, so both directions and equality are
    // covered; 1.10 above 1.6.1 shows parts compare as numbers.
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            const auto a = VersionNumber::parse(ascending[i]);
            const auto b = VersionNumber::parse(ascending[j]);
            ASSERT_TRUE(a && b) << ascending[i] << " / " << ascending[j];
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            const int got = compare_versions(*a, *b);
            // Only the sign of compare_versions is checked, so any magnitude it returns is
            // accepted.
            EXPECT_EQ((got > 0) - (got < 0), expected) << ascending[i] << " vs " << ascending[j];
        }
    }
}

TEST(VersionNumber, EqualVersionsAndTextsThatAreNoVersion) {
    // Local '+' suffixes, missing trailing zeros, a '-' before a pre-release tag and leading zeros
    // do not change the order.
    const std::pair<const char*, const char*> equal[] = {
        {"1.2", "1.2.0"}, {"1.6.0+local", "1.6.0"}, {"1.0rc1", "1.0-rc1"}, {"01.2", "1.2"}};
    for (const auto& [a, b] : equal) {
        ASSERT_TRUE(VersionNumber::parse(a) && VersionNumber::parse(b)) << a << " " << b;
        EXPECT_EQ(compare_versions(*VersionNumber::parse(a), *VersionNumber::parse(b)), 0) << a << " " << b;
    }
    // Empty parts, stray characters, suffixes without their number, unknown tags and a component
    // too large to hold are all rejected.
    for (const char* text : {"", "dev", "unknown", "1.", ".1", "1..2", "1.2.x", "1.2 ", "1.2+", "1.2+a/b",
                             "1.0.post", "1.0.dev", "99999999999999999999999.0", "1.0rc", "1.0c1"}) {
        EXPECT_FALSE(VersionNumber::parse(text)) << '"' << text << '"';
    }
}

TEST(VersionNumber, IsOlderNeedsTwoVersionNumbers) {
    EXPECT_TRUE(is_older_version("1.2.3", "1.3.0"));
    EXPECT_TRUE(is_older_version("1.6.0.dev0+abc1234", "1.6.0"));
    EXPECT_FALSE(is_older_version("1.3.0", "1.3.0"));
    EXPECT_FALSE(is_older_version("1.4.0", "1.3.0"));
    // An unparsable text on either side gives false rather than an error.
    EXPECT_FALSE(is_older_version("dev", "1.3.0"));
    EXPECT_FALSE(is_older_version("unknown", "1.3.0"));
    EXPECT_FALSE(is_older_version("1.2.3", "latest"));
}

}  // namespace
}  // namespace lanternox_files
