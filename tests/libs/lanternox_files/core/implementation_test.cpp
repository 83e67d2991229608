/*
 * Tests the choice between the native and portable implementations: parsing override names,
 * switching at run time, and reading the override from the variable named by
 * IMPLEMENTATION_ENV_VAR. The choice and the environment are process-wide state shared with later
 * tests, so the tests that change them put back what they found. The first read of the override
 * needs a fresh process, which the death tests provide.
 */
#include "lanternox_files/core/implementation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lanternox_files {
namespace {

TEST(ImplementationTypeTest, ParsesOverrideValues) {
    struct Case {
        const char* text;
        std::optional<ImplementationType> expected;
    };
    // Parsing ignores case but nothing else: the empty text, unknown words and a trailing space
    // all give nullopt.
    const Case cases[] = {
        {"native", ImplementationType::NATIVE},
        {"NATIVE", ImplementationType::NATIVE},
        {"portable", ImplementationType::PORTABLE},
        {"Portable", ImplementationType::PORTABLE},
        {"", std::nullopt},
        {"rust", std::nullopt},
        {"native ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_implementation_type(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ImplementationTypeTest, ChangeIsReported) {
    ImplementationType before = get_implementation_type();
    change_implementation_type(ImplementationType::PORTABLE);
    EXPECT_EQ(get_implementation_type(), ImplementationType::PORTABLE);
    EXPECT_STREQ(implementation_type_name(get_implementation_type()), "portable");
    change_implementation_type(ImplementationType::NATIVE);
    EXPECT_EQ(get_implementation_type(), ImplementationType::NATIVE);
    // Restoring the earlier choice keeps this test from changing what later tests in the same
    // process see.
    change_implementation_type(before);
}

TEST(ImplementationTypeTest, OverrideIsSetOnlyWithAValue) {
    const char* saved = std::getenv(IMPLEMENTATION_ENV_VAR);
    std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;

    unsetenv(IMPLEMENTATION_ENV_VAR);
    EXPECT_FALSE(is_implementation_type_overridden());
    setenv(IMPLEMENTATION_ENV_VAR, "", 1);
    // An empty value counts as unset. Any non-empty value counts as an override, even one that
    // does not parse.
    EXPECT_FALSE(is_implementation_type_overridden());
    setenv(IMPLEMENTATION_ENV_VAR, "portable", 1);
    EXPECT_TRUE(is_implementation_type_overridden());
    setenv(IMPLEMENTATION_ENV_VAR, "something else", 1);
    EXPECT_TRUE(is_implementation_type_overridden());

    if (restore) {
        setenv(IMPLEMENTATION_ENV_VAR, restore->c_str(), 1);
    } else {
        unsetenv(IMPLEMENTATION_ENV_VAR);
    }
}

// The override is read when the choice is first asked for, so it needs a fresh process.
TEST(ImplementationTypeDeathTest, OverrideSetsTheInitialChoice) {
    // In the "threadsafe" style each child runs the test binary again, so get_implementation_type
    // starts with no choice read yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(IMPLEMENTATION_ENV_VAR, "Portable", 1);
            std::exit(get_implementation_type() == ImplementationType::PORTABLE ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // An override that does not parse leaves the initial choice at native.
    EXPECT_EXIT(
        {
            setenv(IMPLEMENTATION_ENV_VAR, "bogus", 1);
            std::exit(get_implementation_type() == ImplementationType::NATIVE ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lanternox_files
