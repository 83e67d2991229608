/*
 * Checks `lxbase::crc16` against a fixed nine-digit input and against empty input.
 */
#include "base/crc16.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(Crc16, MatchesTheModbusCheckValue) {
    std::string_view check = "123456789";
    EXPECT_EQ(lxbase::crc16({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0x4B37);
    // Empty input yields 0xFFFF.
    EXPECT_EQ(lxbase::crc16({}), 0xFFFF);
}
