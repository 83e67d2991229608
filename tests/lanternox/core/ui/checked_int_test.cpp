/*
 * Tests the fixed-width integer helpers u8, u16, u32, i8, i16 and i32. A parameterised test
 * checks, for each type, that the checked conversion accepts the minimum, the maximum and zero,
 * and throws an OverflowError for one past either end. The error must carry the type's bounds and
 * mention the rejected value, and the plain conversion must wrap around like a cast. Further tests
 * pin the exact bounds of each width and the text parser from_text, which returns no value for
 * malformed input but throws for well-formed numbers outside the range.
 */
#include "lanternox/core/ui/checked_int.h"

#include <gtest/gtest.h>

#include <string>

namespace lanternox {
namespace {

using lanternox_files::OverflowError;

// One row per type: its range, and what its checked and plain conversions make of the values
// just inside and just outside it.
struct RangeCase {
    // The type's name, used as the test suffix and in failure messages.
    std::string name;
    long long min, max;
    // The checked and plain conversions, with results widened to long long so that one struct can
    // describe every width.
    long long (*checked)(long long);
    long long (*plain)(long long);
};

// Parameters show as their type's name, in test names and failure messages alike.
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

// Captureless lambdas convert to plain function pointers, so each type's static checked and plain
// functions fit the same two RangeCase fields.
template <typename T>
RangeCase range_case() {
    return {std::string(T::NAME), T::MIN, T::MAX, [](long long v) -> long long { return T::checked(v); },
            [](long long v) -> long long { return T::plain(v); }};
}

class CheckedIntRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CheckedIntRanges, AcceptTheWholeRangeAndRefuseOneBeyondEitherEnd) {
    const RangeCase& type = GetParam();
    EXPECT_EQ(type.checked(type.min), type.min);
    EXPECT_EQ(type.checked(type.max), type.max);
    EXPECT_EQ(type.checked(0), 0);
    // For u8 the two values are -1 and 256; for u32, max + 1 = 4294967296 still fits in a long
    // long.
    for (long long outside : {type.min - 1, type.max + 1}) {
        try {
            type.checked(outside);
            ADD_FAILURE() << type.name << " took " << outside;
        } catch (const OverflowError& error) {
            EXPECT_EQ(error.min, type.min);
            EXPECT_EQ(error.max, type.max);
            // The message has to contain the decimal form of the rejected value, for example "256"
            // for u8.
            EXPECT_NE(std::string(error.what()).find(std::to_string(outside)), std::string::npos) << error.what();
        }
    }
    // The plain conversion wraps like a cast: one past the top is the bottom.
    EXPECT_EQ(type.plain(type.max + 1), type.min);
}

// The name generator makes each instantiation's suffix the type name, such as
// AllTypes/CheckedIntRanges.AcceptTheWholeRangeAndRefuseOneBeyondEitherEnd/u8.
INSTANTIATE_TEST_SUITE_P(AllTypes, CheckedIntRanges,
                         ::testing::Values(range_case<u8>(), range_case<u16>(), range_case<u32>(), range_case<i8>(),
                                           range_case<i16>(), range_case<i32>()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(CheckedInt, RangesAreTheFieldWidths) {
    EXPECT_EQ(u8::MAX, 255);
    EXPECT_EQ(u16::MAX, 65535);
    EXPECT_EQ(u32::MAX, 4294967295LL);
    EXPECT_EQ(i8::MIN, -128);
    EXPECT_EQ(i16::MIN, -32768);
    EXPECT_EQ(i32::MIN, -2147483648LL);
    EXPECT_EQ(u8_checked(255), 255);
    EXPECT_THROW(u16_checked(-1), OverflowError);
    EXPECT_THROW(i32_checked(2147483648LL), OverflowError);
}

TEST(CheckedInt, FromTextReadsWhatUsersType) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Surrounding whitespace and a single leading sign are accepted. Empty or blank text,
    // fractions, exponents, trailing characters, inner spaces, a repeated sign or a hex prefix all
    // give no value.
    const Case cases[] = {
        {"12", 12},
        {"  12\t", 12},
        {"+7", 7},
        {"0", 0},
        {"-0", 0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = i16::from_text(c.text);
        EXPECT_EQ(read.has_value(), c.value.has_value()) << '"' << c.text << '"';
        // Values are compared only when both sides have one; a mismatch in presence has already
        // been reported on the line above.
        if (read && c.value) {
            EXPECT_EQ(*read, *c.value) << '"' << c.text << '"';
        }
    }
}

TEST(CheckedInt, FromTextRefusesNumbersOutsideTheFieldHoweverLong) {
    // Numbers outside the range throw instead of giving no value, even ones far beyond what a long
    // long holds, and the error reports u8's bounds 0 and 255.
    for (const char* text : {"256", "-1", "99999999999999999999999999", "-99999999999999999999999999"}) {
        try {
            u8::from_text(text);
            ADD_FAILURE() << text << " was taken";
        } catch (const OverflowError& error) {
            EXPECT_EQ(error.min, 0);
            EXPECT_EQ(error.max, 255);
        }
    }
    // The boundary texts read back as the narrow type itself, not as a widened integer.
    EXPECT_EQ(u8::from_text("255"), uint8_t{255});
    EXPECT_EQ(i8::from_text("-128"), int8_t{-128});
}

}  // namespace
}  // namespace lanternox
