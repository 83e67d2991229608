#pragma once

#include <cstddef>
#include <cstdint>

// Offsets and limits of the cartridge layout shared by the reader and the writer.
namespace nds::layout {

// Header fields.
constexpr size_t TITLE = 0x00, TITLE_SIZE = 12;
constexpr size_t GAME_CODE = 0x0C, GAME_CODE_SIZE = 4;
constexpr size_t MAKER_CODE = 0x10, MAKER_CODE_SIZE = 2;
constexpr size_t UNIT_CODE = 0x12;
constexpr size_t DEVICE_CAPACITY = 0x14;
constexpr size_t ROM_VERSION = 0x1E;
constexpr size_t ARM9_OFFSET = 0x20, ARM9_ENTRY = 0x24, ARM9_RAM = 0x28, ARM9_SIZE = 0x2C;
constexpr size_t ARM7_OFFSET = 0x30, ARM7_ENTRY = 0x34, ARM7_RAM = 0x38, ARM7_SIZE = 0x3C;
constexpr size_t FNT_OFFSET = 0x40, FNT_SIZE = 0x44;
constexpr size_t FAT_OFFSET = 0x48, FAT_SIZE = 0x4C;
constexpr size_t ARM9_OVT_OFFSET = 0x50, ARM9_OVT_SIZE = 0x54;
constexpr size_t ARM7_OVT_OFFSET = 0x58, ARM7_OVT_SIZE = 0x5C;
constexpr size_t BANNER_OFFSET = 0x68;
constexpr size_t USED_ROM_SIZE = 0x80;
constexpr size_t HEADER_SIZE = 0x84;
constexpr size_t HEADER_CRC = 0x15E;  // CRC16 of bytes 0x000..0x15D

// The header proper, and the area before the ARM9 binary that the writer always reserves (the
// ARM9 starts at 0x4000 on every cartridge because the secure area sits there).
constexpr size_t HEADER_MIN = 0x200;
constexpr size_t HEADER_AREA = 0x4000;

// Every binary, table and file starts on this boundary in images we write.
constexpr size_t ALIGNMENT = 0x200;
constexpr uint8_t PADDING = 0xFF;

// Many ARM9 binaries are followed by a 12-byte footer that starts with this word.
constexpr uint32_t ARM9_FOOTER_MAGIC = 0xDEC00621;
constexpr size_t ARM9_FOOTER_SIZE = 12;

constexpr size_t FAT_ENTRY = 8;
constexpr size_t OVT_ENTRY = 32;
constexpr size_t FNT_DIR_ENTRY = 8;

// Folder ids are 0xF000 | n, so at most 4096 folders, and file ids stay below 0xF000.
constexpr uint32_t FOLDER_ID_BASE = 0xF000;
constexpr size_t MAX_FOLDERS = 0x1000;
constexpr size_t MAX_FILES = 0xF000;
constexpr size_t MAX_NAME = 127;
// Keeps listings of hostile images linear in their size; real games stay far below it.
constexpr size_t MAX_PATH = 1024;

// ROM size is 128 KiB << device capacity.
constexpr uint64_t CAPACITY_UNIT = 0x20000;

}  // namespace nds::layout
