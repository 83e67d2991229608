/*
 * Computes CRC-16 with a 256-entry table built at compile time, one table lookup per input byte.
 */
#include "base/crc16.h"

#include <array>

namespace lxbase {

namespace {

constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        // Each entry is its index run through eight shift steps, XORing the reflected polynomial
        // 0xA001 whenever a 1 bit falls out.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto TABLE = make_table();

}  // namespace

uint16_t crc16(std::span<const uint8_t> data, uint16_t initial) {
    uint16_t crc = initial;
    // The low byte of the running value mixed with the input byte picks the entry. Empty data
    // returns `initial` unchanged, so passing a previous result continues a checksum over data
    // split into parts.
    for (uint8_t b : data) crc = static_cast<uint16_t>((crc >> 8) ^ TABLE[(crc ^ b) & 0xFF]);
    return crc;
}

}  // namespace lxbase
