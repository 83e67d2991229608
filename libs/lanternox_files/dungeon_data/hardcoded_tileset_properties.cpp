// Tileset tables in the game binaries.
// OVERLAY_10 block "TilesetProperties": 7 bytes per tileset and background, in tileset order:
// | offset | size | field                                        |
// |--------|------|----------------------------------------------|
// | 0      | 1    | map_color (TilesetMapColor)                  |
// | 1      | 1    | stirring_effect (TilesetStirringEffect)      |
// | 2      | 1    | secret_power_effect (TilesetSecretPowerEffect) |
// | 3      | 1    | camouflage_type (PokeType)                   |
// | 4      | 1    | nature_power_move_entry (TilesetNaturePowerMoveEntry) |
// | 5      | 1    | weather_effect (TilesetWeatherEffect)        |
// | 6      | 1    | full_water_floor (0 or 1)                    |
// ARM9 block "SecondaryTerrains": 1 byte per tileset, a SecondaryTerrainTableEntry.
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

#include <string>

#include "base/byte_reader.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Seven one-byte fields per record. A block of 7 × n bytes holds n records.
constexpr size_t TILESET_PROPERTIES_RECORD = 7;

// Cuts the block's bytes out of the whole binary at the offset and length the static data gives.
// The reader is named by `kind` so that its errors say which table failed.
std::span<const uint8_t> tileset_block_bytes(std::span<const uint8_t> binary, const Pmd2BinaryBlock& block,
                                             const char* kind) {
    lxbase::ByteReader r(binary, kind);
    return r.span_at(block.offset, block.length, "table");
}

// Decodes one byte as a member of the tileset enumeration E through tileset_enum_from_value. A
// byte with no matching member is reported through r.fail with the field name and the byte's
// offset.
template <typename E>
E tileset_field(lxbase::ByteReader& r, const char* field) {
    // The position is taken before the read, so a failure points at the offending byte itself and
    // not at the byte after it.
    const size_t at = r.pos();
    const uint8_t raw = r.u8(field);
    auto member = tileset_enum_from_value<E>(raw);
    if (!member) r.fail(field, at, "holds the unknown value " + std::to_string(raw));
    return *member;
}

// Copies a fully built table into the binary at the block's offset. The checks come first, so a
// table of the wrong length or a block outside the binary throws Error and nothing is copied.
void write_tileset_block(std::vector<uint8_t>& binary, const Pmd2BinaryBlock& block, const std::vector<uint8_t>& table,
                         const char* kind) {
    // The last test is written as length > size − offset, and only after offset ≤ size is known.
    // This keeps the subtraction from wrapping and avoids computing offset + length, which could
    // overflow.
    if (table.size() != block.length || block.offset > binary.size() || block.length > binary.size() - block.offset) {
        throw Error(std::string("The ") + kind + " does not fit its place in the binary.");
    }
    std::copy(table.begin(), table.end(), binary.begin() + block.offset);
}

}  // namespace

std::vector<TilesetProperties> HardcodedDungeons::get_tileset_properties(std::span<const uint8_t> overlay10,
                                                                         const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.overlay10().blocks.get("TilesetProperties");
    lxbase::ByteReader r(tileset_block_bytes(overlay10, block, "tileset properties"), "tileset properties");
    // The record count is the block length divided by seven. Any remainder bytes are not read.
    std::vector<TilesetProperties> list(block.length / TILESET_PROPERTIES_RECORD);
    for (auto& record : list) {
        record.map_color = tileset_field<TilesetMapColor>(r, "map_color");
        record.stirring_effect = tileset_field<TilesetStirringEffect>(r, "stirring_effect");
        record.secret_power_effect = tileset_field<TilesetSecretPowerEffect>(r, "secret_power_effect");
        // camouflage_type is a PokeType, not one of the tileset enumerations, so it is decoded
        // with poke_type_from_value. It still records the position first so that failures are
        // reported the same way.
        const size_t at = r.pos();
        const uint8_t type = r.u8("camouflage_type");
        auto poke_type = poke_type_from_value(type);
        if (!poke_type) r.fail("camouflage_type", at, "holds the unknown type " + std::to_string(type));
        record.camouflage_type = *poke_type;
        record.nature_power_move_entry = tileset_field<TilesetNaturePowerMoveEntry>(r, "nature_power_move_entry");
        record.weather_effect = tileset_field<TilesetWeatherEffect>(r, "weather_effect");
        const size_t water_at = r.pos();
        const uint8_t water = r.u8("full_water_floor");
        // Only 0 and 1 are accepted, so a stored 2 fails instead of being read as true. Because of
        // this, rewriting the table yields the same byte.
        if (water > 1) r.fail("full_water_floor", water_at, "is neither 0 nor 1");
        record.full_water_floor = water == 1;
    }
    return list;
}

void HardcodedDungeons::set_tileset_properties(const std::vector<TilesetProperties>& list,
                                               std::vector<uint8_t>& overlay10, const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.overlay10().blocks.get("TilesetProperties");
    // The expected record count is derived from the block length exactly as in
    // get_tileset_properties, so a list just read is accepted back.
    const size_t count = block.length / TILESET_PROPERTIES_RECORD;
    if (list.size() != count) {
        throw Error("The tileset properties must hold " + std::to_string(count) + " records, not " +
                    std::to_string(list.size()) + ".");
    }
    std::vector<uint8_t> table;
    table.reserve(block.length);
    // Each record is emitted in the same field order get_tileset_properties reads, with each
    // enumeration cast to its byte value.
    for (const auto& record : list) {
        table.push_back(static_cast<uint8_t>(record.map_color));
        table.push_back(static_cast<uint8_t>(record.stirring_effect));
        table.push_back(static_cast<uint8_t>(record.secret_power_effect));
        table.push_back(static_cast<uint8_t>(record.camouflage_type));
        table.push_back(static_cast<uint8_t>(record.nature_power_move_entry));
        table.push_back(static_cast<uint8_t>(record.weather_effect));
        table.push_back(record.full_water_floor ? 1 : 0);
    }
    // Pads with zero bytes up to the block length, so write_tileset_block's exact-length check
    // passes. A 100-byte block holds 14 records (98 bytes) and gets 2 zero bytes, which overwrite
    // the unread tail.
    table.resize(block.length, 0);
    write_tileset_block(overlay10, block, table, "tileset properties table");
}

std::vector<SecondaryTerrainTableEntry> HardcodedDungeons::get_secondary_terrains(std::span<const uint8_t> arm9,
                                                                                  const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.arm9().blocks.get("SecondaryTerrains");
    lxbase::ByteReader r(tileset_block_bytes(arm9, block, "secondary terrains"), "secondary terrains");
    // One byte per tileset, so the entry count equals the block length.
    std::vector<SecondaryTerrainTableEntry> table(block.length);
    for (auto& entry : table) entry = tileset_field<SecondaryTerrainTableEntry>(r, "secondary terrain");
    return table;
}

void HardcodedDungeons::set_secondary_terrains(const std::vector<SecondaryTerrainTableEntry>& table,
                                               std::vector<uint8_t>& arm9, const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.arm9().blocks.get("SecondaryTerrains");
    // The table must match the block's byte count exactly, since each entry takes one byte.
    if (table.size() != block.length) {
        throw Error("The secondary terrain table must hold " + std::to_string(block.length) + " entries, not " +
                    std::to_string(table.size()) + ".");
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(table.size());
    // Each entry is stored as its enumeration value. The result has exactly block.length bytes, as
    // write_tileset_block requires.
    for (auto entry : table) bytes.push_back(static_cast<uint8_t>(entry));
    write_tileset_block(arm9, block, bytes, "secondary terrain table");
}

}  // namespace lanternox_files
