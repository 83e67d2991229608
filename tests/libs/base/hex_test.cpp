/*
 * Checks that lxbase::hex writes 64-bit values in lower case after 0x without leading zeros: zero
 * gives 0x0, UINT64_MAX sixteen f digits.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Hex, IsLowerCaseWithPrefixAndNoPadding) {
    struct Case {
        uint64_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0x0"}, Case{0x1a4, "0x1a4"}, Case{0xDEADBEEF, "0xdeadbeef"},
                          Case{UINT64_MAX, "0xffffffffffffffff"}}) {
        EXPECT_EQ(lxbase::hex(c.value), c.text);
    }
}

}  // namespace
