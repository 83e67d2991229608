/*
 * Reads and writes the new-game starter settings kept in the game's binaries: four single values
 * in ARM9 and two species lists in overlay 13. Each accessor looks up its block again through
 * BinaryTable::find, using the binary name, block name and type string with the Pmd2Data passed
 * in. It then reads from or writes into the caller's byte vector, so nothing is cached between
 * calls. The list accessors go through read_u16s and write_u16s, which convert between the table's
 * long long values and u16 ids. Getters narrow the value read to their declared return type.
 */
#include "lanternox_files/hardcoded/hardcoded_starters.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// Every ARM9 lookup of this file goes through here, so only the block name and type string differ
// between the accessors.
BinaryTable arm9_value(const Pmd2Data& data, const char* block, const char* type) {
    return BinaryTable::find(data, "arm9", block, type);
}

// The type string carries the element count the table is looked up with: 32 u16 here, 21 for the
// partners.
BinaryTable players_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "overlay13", "PersonalityTestPlayers", "u16[32]");
}

BinaryTable partners_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "overlay13", "PersonalityTestPartners", "u16[21]");
}

// Each long long from table.read is narrowed by static_cast, which keeps only the low 16 bits
// (65537 would become 1); the order of the table is kept.
std::vector<uint16_t> read_u16s(const BinaryTable& table, const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> ids;
    for (long long value : table.read(bytes)) ids.push_back(static_cast<uint16_t>(value));
    return ids;
}

// Widens each id to long long, the element type table.write takes, keeping the list's order. No
// length check happens here.
void write_u16s(const BinaryTable& table, const std::vector<uint16_t>& ids, std::vector<uint8_t>& bytes) {
    table.write(std::vector<long long>(ids.begin(), ids.end()), bytes);
}

}  // namespace

uint16_t HardcodedDefaultStarters::get_player_md_id(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    // read_one yields a long long; the cast keeps its low 16 bits.
    return static_cast<uint16_t>(arm9_value(data, "DefaultPlayerId", "u16").read_one(arm9));
}

// The value goes to write_one as given, with no range check in this function.
void HardcodedDefaultStarters::set_player_md_id(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    arm9_value(data, "DefaultPlayerId", "u16").write_one(value, arm9);
}

uint16_t HardcodedDefaultStarters::get_partner_md_id(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    return static_cast<uint16_t>(arm9_value(data, "DefaultPartnerId", "u16").read_one(arm9));
}

void HardcodedDefaultStarters::set_partner_md_id(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    arm9_value(data, "DefaultPartnerId", "u16").write_one(value, arm9);
}

uint8_t HardcodedDefaultStarters::get_player_level(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    // The level block is a u8, so the cast keeps the low 8 bits of what read_one returns.
    return static_cast<uint8_t>(arm9_value(data, "PlayerStartLevel", "u8").read_one(arm9));
}

void HardcodedDefaultStarters::set_player_level(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    arm9_value(data, "PlayerStartLevel", "u8").write_one(value, arm9);
}

uint8_t HardcodedDefaultStarters::get_partner_level(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    return static_cast<uint8_t>(arm9_value(data, "PartnerStartLevel", "u8").read_one(arm9));
}

void HardcodedDefaultStarters::set_partner_level(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    arm9_value(data, "PartnerStartLevel", "u8").write_one(value, arm9);
}

std::vector<uint16_t> HardcodedPersonalityTestStarters::get_player_md_ids(const std::vector<uint8_t>& overlay13,
                                                                          const Pmd2Data& data) {
    return read_u16s(players_table(data), overlay13);
}

void HardcodedPersonalityTestStarters::set_player_md_ids(const std::vector<uint16_t>& ids,
                                                         std::vector<uint8_t>& overlay13, const Pmd2Data& data) {
    write_u16s(players_table(data), ids, overlay13);
}

std::vector<uint16_t> HardcodedPersonalityTestStarters::get_partner_md_ids(const std::vector<uint8_t>& overlay13,
                                                                           const Pmd2Data& data) {
    return read_u16s(partners_table(data), overlay13);
}

void HardcodedPersonalityTestStarters::set_partner_md_ids(const std::vector<uint16_t>& ids,
                                                          std::vector<uint8_t>& overlay13, const Pmd2Data& data) {
    write_u16s(partners_table(data), ids, overlay13);
}

}  // namespace lanternox_files
