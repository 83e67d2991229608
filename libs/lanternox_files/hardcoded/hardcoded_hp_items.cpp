/*
 * Reads and writes three u16 healing amounts kept in overlay 10, one block per item. Every
 * accessor goes through read_table_value or write_table_value, which look up the block by name on
 * each call and refuse a block of another type.
 */
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// The cast keeps the value intact, since the block's u16 type bounds it to 0..65535.
uint16_t get(const std::vector<uint8_t>& overlay10, const Pmd2Data& data, const char* block) {
    return static_cast<uint16_t>(read_table_value(overlay10, data, "overlay10", block, "u16"));
}

// A value a u16 cannot hold raises OverflowError, and the bytes stay unchanged.
void set(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data, const char* block) {
    write_table_value(value, overlay10, data, "overlay10", block, "u16");
}

}  // namespace

uint16_t HardcodedHpItems::get_life_seed_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return get(overlay10, data, "LifeSeedHp");
}
void HardcodedHpItems::set_life_seed_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    set(value, overlay10, data, "LifeSeedHp");
}
uint16_t HardcodedHpItems::get_oran_berry_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return get(overlay10, data, "OranBerryHp");
}
void HardcodedHpItems::set_oran_berry_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    set(value, overlay10, data, "OranBerryHp");
}
uint16_t HardcodedHpItems::get_sitrus_berry_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return get(overlay10, data, "SitrusBerryHp");
}
void HardcodedHpItems::set_sitrus_berry_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    set(value, overlay10, data, "SitrusBerryHp");
}

}  // namespace lanternox_files
