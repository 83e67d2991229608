/*
 * Gets and sets the text-speed byte of ARM9, looking up its block on every call and reading or
 * writing it in the caller's byte vector.
 */
#include "lanternox_files/hardcoded/hardcoded_text_speed.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

BinaryTable text_speed(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "TextSpeed", "u8");
}

}  // namespace

uint8_t HardcodedTextSpeed::get_text_speed(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    // read_one returns a long long; the block is a u8, so only the low 8 bits are kept.
    return static_cast<uint8_t>(text_speed(data).read_one(arm9));
}

void HardcodedTextSpeed::set_text_speed(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    text_speed(data).write_one(value, arm9);
}

}  // namespace lanternox_files
