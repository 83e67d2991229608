/*
 * Tests encode_spawn_weights, which writes relative weights in a cumulative form ending at 10000,
 * and calculate_relative_weights, which turns stored lists back into shares. Entries with weight 0
 * are stored as 0 and are skipped by the running total. Read-back shares are divided by their
 * common factor.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "lanternox_files/dungeon_data/spawn_weights.h"

namespace {

using lanternox_files::calculate_relative_weights;
using lanternox_files::encode_spawn_weights;
using Weights = std::vector<int64_t>;

// Label, weights given, the expected stored form, and what reading that form back gives.
struct EncodingCase {
    const char* what;
    Weights relative;
    Weights stored;
    Weights read_back;
};

TEST(SpawnWeightsTest, EncodesAndReadsBackTheCumulativeForm) {
    // {1,1,2} is stored as 2500, 5000, 10000; the differences 2500, 2500, 5000 divide by 2500 to
    // 1, 1, 2. For {57,43}, 57/100 is formed before scaling, and truncating gives 5699, not 5700;
    // 43/100 gives 4300. {1,20000} truncates 1/20001 of 10000 to 0.
    const std::vector<EncodingCase> cases = {
        {"shares that are not whole numbers", {1, 0, 2}, {3333, 0, 10000}, {3333, 0, 6667}},
        {"whole shares come back reduced", {1, 1, 2}, {2500, 5000, 10000}, {1, 1, 2}},
        {"four rising weights", {1, 2, 3, 4}, {1000, 3000, 6000, 10000}, {1, 2, 3, 4}},
        {"the quotient is taken first", {57, 43}, {5699, 10000}, {5699, 4301}},
        {"the same weights the other way round", {43, 57}, {4300, 10000}, {43, 57}},
        {"a share that truncates to nothing", {1, 20000}, {0, 10000}, {0, 1}},
        {"zeros between others", {2, 0, 0, 3}, {4000, 0, 0, 10000}, {2, 0, 0, 3}},
        {"all zero", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"one weight alone", {0, 7, 0}, {0, 10000, 0}, {0, 1, 0}},
        {"empty", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Weights stored = encode_spawn_weights(c.relative);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(calculate_relative_weights(stored), c.read_back);
    }
}

TEST(SpawnWeightsTest, ReadsStoredListsAsTheGameDoes) {
    // A leading stored 0 is a zero share; then 2500, 2500, 5000 reduce to 1, 1, 2.
    EXPECT_EQ(calculate_relative_weights(Weights{0, 2500, 5000, 10000}), (Weights{0, 1, 1, 2}));
    // Zeros are passed over, so 10000 is taken against 4000, giving 6000; then 4000 and 6000
    // reduce to 2 and 3.
    EXPECT_EQ(calculate_relative_weights(Weights{4000, 0, 0, 10000}), (Weights{2, 0, 0, 3}));
    // A list whose values fall gives a negative share, shown as it comes.
    EXPECT_EQ(calculate_relative_weights(Weights{6000, 3000, 10000}), (Weights{6, -3, 7}));
}

TEST(SpawnWeightsTest, GuaranteedRowsTakeNoShare) {
    const bool first[] = {true, false, false};
    // The guaranteed first row gets the given marker, and the other two split 1 and 3 of 4: 2500
    // and 10000.
    EXPECT_EQ(encode_spawn_weights(Weights{5, 1, 3}, first, 0xFFFF), (Weights{0xFFFF, 2500, 10000}));
    // The guaranteed row is never the last set entry, and alone it leaves the others at 0.
    const bool last[] = {false, false, true};
    EXPECT_EQ(encode_spawn_weights(Weights{1, 0, 9}, last, 0xFFFF), (Weights{10000, 0, 0xFFFF}));
    const bool only[] = {true, false};
    EXPECT_EQ(encode_spawn_weights(Weights{4, 0}, only, 0xFFFF), (Weights{0xFFFF, 0}));
}

// Two int64 maximums would overflow a plain sum; the expected rows show halves and quarters of the
// scale instead.
TEST(SpawnWeightsTest, HugeWeightsDoNotOverflowTheSum) {
    constexpr int64_t big = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(encode_spawn_weights(Weights{big, big}), (Weights{5000, 10000}));
    EXPECT_EQ(encode_spawn_weights(Weights{big, big, big, big}), (Weights{2500, 5000, 7500, 10000}));
}

}  // namespace
