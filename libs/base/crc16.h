#pragma once

#include <cstdint>
#include <span>

namespace lxbase {

// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF), the checksum the cartridge
// header and banner use.
uint16_t crc16(std::span<const uint8_t> data, uint16_t initial = 0xFFFF);

}  // namespace lxbase
