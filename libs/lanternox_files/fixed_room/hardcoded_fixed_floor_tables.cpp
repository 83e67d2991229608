// The fixed-room tables in the game binaries. Each is a block of records, little-endian:
// | table (block, binary)                               | record size | fields in order                   |
// |-----------------------------------------------------|-------------|-----------------------------------|
// | EntitySpawnEntry (FixedFloorEntitySpawns, ov. 29)   | 6           | u16 tile_id, item_id, monster_id  |
// | ItemSpawn (FixedFloorItemSpawns, ov. 29)            | 4           | u16 item_id, u16 quantity         |
// | MonsterSpawn (FixedFloorMonsterSpawns, ov. 29)      | 4           | u16 md_idx, u8 stats_entry, u8 enemy_settings |
// | TileSpawn (FixedFloorTileSpawns, ov. 29)            | 4           | u8 trap_id, trap_data, room_id, flags |
// | MonsterSpawnStats (FixedFloorMonsterSpawnStats, ov. 10) | 12      | u16 level, hp, exp_yield; u8 attack, special_attack, defense, special_defense; u16 unkA |
// | FixedFloorProperties (FixedFloorProperties, ov. 10) | 12          | u32 music_track, u8 null, then u8 0/1 moves_enabled, orbs_enabled, exit_floor_when_defeating_enemies, unk4, unk5, unk8, unk9 |
// | u8 (FixedFloorOverrides, ov. 29)                    | 1           | the override room id              |
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"

#include <string>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/binary_block.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Names of the binaries, used as keys into the static data's bin_sections.
constexpr const char* OVERLAY_29 = "overlay29";
constexpr const char* OVERLAY_10 = "overlay10";

// A table of records: the block, checked to hold `record` records of `size` bytes.
struct RecordTable {
    const Pmd2BinaryBlock* block = nullptr;
    size_t count = 0;
    const char* kind = "";
};

// The block must divide evenly into records, and its declared type must be the record name with
// that count. For example, a 400-byte block with 4-byte ItemSpawn records must be declared
// "ItemSpawn[100]", or the call throws.
RecordTable find_table(const Pmd2Data& data, const char* binary, const char* name, const char* record,
                       size_t size, const char* kind) {
    const Pmd2BinaryBlock* block = data.bin_sections.get(binary).blocks.find(name);
    if (!block) throw Error("The static data has no block " + std::string(name) + " in " + binary + ".");
    const size_t count = block->length / size;
    const std::string expected = std::string(record) + "[" + std::to_string(count) + "]";
    if (block->length % size != 0 || block->type != expected) {
        throw Error("The block " + std::string(name) + " of " + binary + " is declared as " + block->type + " over " +
                    std::to_string(block->length) + " bytes; " + kind + " needs records of " + std::to_string(size) +
                    " bytes (" + record + "[n]).");
    }
    return {block, count, kind};
}

// Reads exactly count records from the block's bytes. Each read_one lambda below consumes exactly
// the record size that find_table checked (6, 4, 4, 4, 12, 12 or 1 bytes), so records stay
// aligned.
template <typename T, typename ReadOne>
std::vector<T> read_table(std::span<const uint8_t> binary, const RecordTable& table, ReadOne read_one) {
    lxbase::ByteReader r(block_bytes(binary, *table.block, table.kind), table.kind);
    std::vector<T> out;
    out.reserve(table.count);
    for (size_t i = 0; i < table.count; ++i) out.push_back(read_one(r));
    return out;
}

// The length is checked before anything is written, so a wrong-sized table leaves the binary
// unchanged. Each write_one lambda writes exactly one record's size, so the buffer adds up to the
// block's length before it is copied in.
template <typename T, typename WriteOne>
void write_table(std::vector<uint8_t>& binary, const std::vector<T>& values, const RecordTable& table,
                 WriteOne write_one) {
    if (values.size() != table.count) {
        throw Error(std::string("The ") + table.kind + " must hold " + std::to_string(table.count) + " entries, not " +
                    std::to_string(values.size()) + ".");
    }
    lxbase::ByteWriter w(table.block->length);
    for (const T& value : values) write_one(w, value);
    write_block(binary, *table.block, w.buffer(), table.kind);
}

// Each accessor looks the block up again on every call. A getter and its setter share one
// accessor, so they always use the same block, size and count.
RecordTable entity_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_29, "FixedFloorEntitySpawns", "EntitySpawnEntry", 6, "entity spawn table");
}
RecordTable item_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_29, "FixedFloorItemSpawns", "ItemSpawn", 4, "item spawn list");
}
RecordTable monster_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_29, "FixedFloorMonsterSpawns", "MonsterSpawn", 4, "monster spawn list");
}
RecordTable tile_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_29, "FixedFloorTileSpawns", "TileSpawn", 4, "tile spawn list");
}
RecordTable stats_table(const Pmd2Data& d) {
    // The stats and properties live in overlay10, unlike the other tables, so callers must pass
    // that binary to their getter and setter.
    return find_table(d, OVERLAY_10, "FixedFloorMonsterSpawnStats", "MonsterSpawnStats", 12,
                      "monster spawn stats table");
}
RecordTable properties_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_10, "FixedFloorProperties", "FixedFloorProperties", 12, "fixed floor properties");
}
RecordTable overrides_table(const Pmd2Data& d) {
    return find_table(d, OVERLAY_29, "FixedFloorOverrides", "u8", 1, "fixed floor overrides");
}

}  // namespace

std::vector<EntitySpawnEntry> HardcodedFixedFloorTables::get_entity_spawn_table(std::span<const uint8_t> overlay29,
                                                                                const Pmd2Data& data) {
    // Each record is tile, item and monster index, 2 bytes each. The matching setter must write
    // them in this same order.
    return read_table<EntitySpawnEntry>(overlay29, entity_table(data), [](lxbase::ByteReader& r) {
        EntitySpawnEntry e;
        e.tile_id = r.u16("tile_id");
        e.item_id = r.u16("item_id");
        e.monster_id = r.u16("monster_id");
        return e;
    });
}

void HardcodedFixedFloorTables::set_entity_spawn_table(std::vector<uint8_t>& overlay29,
                                                       const std::vector<EntitySpawnEntry>& table,
                                                       const Pmd2Data& data) {
    // Writes the three u16 fields in the order the getter reads them.
    write_table(overlay29, table, entity_table(data), [](lxbase::ByteWriter& w, const EntitySpawnEntry& e) {
        w.u16(e.tile_id);
        w.u16(e.item_id);
        w.u16(e.monster_id);
    });
}

std::vector<ItemSpawn> HardcodedFixedFloorTables::get_item_spawn_list(std::span<const uint8_t> overlay29,
                                                                      const Pmd2Data& data) {
    // Each record is two u16 values: item id, then quantity.
    return read_table<ItemSpawn>(overlay29, item_table(data), [](lxbase::ByteReader& r) {
        ItemSpawn e;
        e.item_id = r.u16("item_id");
        e.quantity = r.u16("quantity");
        return e;
    });
}

void HardcodedFixedFloorTables::set_item_spawn_list(std::vector<uint8_t>& overlay29,
                                                    const std::vector<ItemSpawn>& table, const Pmd2Data& data) {
    write_table(overlay29, table, item_table(data), [](lxbase::ByteWriter& w, const ItemSpawn& e) {
        w.u16(e.item_id);
        w.u16(e.quantity);
    });
}

std::vector<MonsterSpawn> HardcodedFixedFloorTables::get_monster_spawn_list(std::span<const uint8_t> overlay29,
                                                                            const Pmd2Data& data) {
    // The enemy_settings byte is cast to MonsterSpawnType without a range check. Any stored value
    // is kept and written back unchanged by the setter.
    return read_table<MonsterSpawn>(overlay29, monster_table(data), [](lxbase::ByteReader& r) {
        MonsterSpawn e;
        e.md_idx = r.u16("md_idx");
        e.stats_entry = r.u8("stats_entry");
        e.enemy_settings = static_cast<MonsterSpawnType>(r.u8("enemy_settings"));
        return e;
    });
}

void HardcodedFixedFloorTables::set_monster_spawn_list(std::vector<uint8_t>& overlay29,
                                                       const std::vector<MonsterSpawn>& table, const Pmd2Data& data) {
    // Writes 2 + 1 + 1 = 4 bytes, matching the size that find_table checks.
    write_table(overlay29, table, monster_table(data), [](lxbase::ByteWriter& w, const MonsterSpawn& e) {
        w.u16(e.md_idx);
        w.u8(e.stats_entry);
        w.u8(static_cast<uint8_t>(e.enemy_settings));
    });
}

std::vector<TileSpawn> HardcodedFixedFloorTables::get_tile_spawn_list(std::span<const uint8_t> overlay29,
                                                                      const Pmd2Data& data) {
    // All four bytes are kept raw, trap_id included, so a trap id of 25 or above survives a read
    // and write unchanged.
    return read_table<TileSpawn>(overlay29, tile_table(data), [](lxbase::ByteReader& r) {
        TileSpawn e;
        e.trap_id = r.u8("trap_id");
        e.trap_data = r.u8("trap_data");
        e.room_id = r.u8("room_id");
        e.flags = r.u8("flags");
        return e;
    });
}

void HardcodedFixedFloorTables::set_tile_spawn_list(std::vector<uint8_t>& overlay29,
                                                    const std::vector<TileSpawn>& table, const Pmd2Data& data) {
    write_table(overlay29, table, tile_table(data), [](lxbase::ByteWriter& w, const TileSpawn& e) {
        w.u8(e.trap_id);
        w.u8(e.trap_data);
        w.u8(e.room_id);
        w.u8(e.flags);
    });
}

std::vector<MonsterSpawnStats> HardcodedFixedFloorTables::get_monster_spawn_stats_table(
    std::span<const uint8_t> overlay10, const Pmd2Data& data) {
    // Reads 3 × 2 + 4 × 1 + 2 = 12 bytes, matching the record size that stats_table declares.
    return read_table<MonsterSpawnStats>(overlay10, stats_table(data), [](lxbase::ByteReader& r) {
        MonsterSpawnStats e;
        e.level = r.u16("level");
        e.hp = r.u16("hp");
        e.exp_yield = r.u16("exp_yield");
        e.attack = r.u8("attack");
        e.special_attack = r.u8("special_attack");
        e.defense = r.u8("defense");
        e.special_defense = r.u8("special_defense");
        e.unkA = r.u16("unkA");
        return e;
    });
}

void HardcodedFixedFloorTables::set_monster_spawn_stats_table(std::vector<uint8_t>& overlay10,
                                                              const std::vector<MonsterSpawnStats>& table,
                                                              const Pmd2Data& data) {
    // The field order must stay the same as in the getter, or every record after the first would
    // shift.
    write_table(overlay10, table, stats_table(data), [](lxbase::ByteWriter& w, const MonsterSpawnStats& e) {
        w.u16(e.level);
        w.u16(e.hp);
        w.u16(e.exp_yield);
        w.u8(e.attack);
        w.u8(e.special_attack);
        w.u8(e.defense);
        w.u8(e.special_defense);
        w.u16(e.unkA);
    });
}

std::vector<FixedFloorProperties> HardcodedFixedFloorTables::get_fixed_floor_properties(
    std::span<const uint8_t> overlay10, const Pmd2Data& data) {
    return read_table<FixedFloorProperties>(overlay10, properties_table(data), [](lxbase::ByteReader& r) {
        FixedFloorProperties e;
        // The byte after music_track is kept raw in null, bits included. The seven flags are then
        // read one byte each.
        e.music_track = r.u32("music_track");
        e.null = r.u8("null");
        // Flags are turned into bools, so a stored 2 reads as true and is written back by the
        // setter as 1, not 2.
        e.moves_enabled = r.u8("moves_enabled") != 0;
        e.orbs_enabled = r.u8("orbs_enabled") != 0;
        e.exit_floor_when_defeating_enemies = r.u8("exit_floor_when_defeating_enemies") != 0;
        e.unk4 = r.u8("unk4") != 0;
        e.unk5 = r.u8("unk5") != 0;
        e.unk8 = r.u8("unk8") != 0;
        e.unk9 = r.u8("unk9") != 0;
        return e;
    });
}

void HardcodedFixedFloorTables::set_fixed_floor_properties(std::vector<uint8_t>& overlay10,
                                                           const std::vector<FixedFloorProperties>& table,
                                                           const Pmd2Data& data) {
    write_table(overlay10, table, properties_table(data), [](lxbase::ByteWriter& w, const FixedFloorProperties& e) {
        w.u32(e.music_track);
        w.u8(e.null);
        // The initializer list gives the write order. It must match the read order in
        // get_fixed_floor_properties: 4 + 1 + 7 = 12 bytes.
        for (bool flag : {e.moves_enabled, e.orbs_enabled, e.exit_floor_when_defeating_enemies, e.unk4, e.unk5, e.unk8,
                          e.unk9}) {
            w.u8(flag ? 1 : 0);
        }
    });
}

std::vector<uint8_t> HardcodedFixedFloorTables::get_fixed_floor_overrides(std::span<const uint8_t> overlay29,
                                                                          const Pmd2Data& data) {
    // One raw byte per fixed room id, with no conversion.
    return read_table<uint8_t>(overlay29, overrides_table(data), [](lxbase::ByteReader& r) { return r.u8("override"); });
}

void HardcodedFixedFloorTables::set_fixed_floor_overrides(std::vector<uint8_t>& overlay29,
                                                          const std::vector<uint8_t>& table, const Pmd2Data& data) {
    // Like every setter here, this refuses a table whose length differs from the block's count
    // before changing any byte.
    write_table(overlay29, table, overrides_table(data), [](lxbase::ByteWriter& w, uint8_t value) { w.u8(value); });
}

}  // namespace lanternox_files
