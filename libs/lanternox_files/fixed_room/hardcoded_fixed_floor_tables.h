#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/fixed_room/monster_spawn_type.h"

namespace lanternox_files {

class Pmd2Data;

// An entity of the fixed rooms: a tile, an item and a monster, each an index into its list.
struct EntitySpawnEntry {
    uint16_t tile_id = 0;
    uint16_t item_id = 0;
    uint16_t monster_id = 0;

    friend bool operator==(const EntitySpawnEntry&, const EntitySpawnEntry&) = default;
};

struct ItemSpawn {
    uint16_t item_id = 0;  // 0: no item
    uint16_t quantity = 0;

    friend bool operator==(const ItemSpawn&, const ItemSpawn&) = default;
};

struct MonsterSpawn {
    uint16_t md_idx = 0;  // 0: no monster
    uint8_t stats_entry = 0;  // index into the stats table; used by ENEMY_STRONG and ALLY_HELP
    MonsterSpawnType enemy_settings = MonsterSpawnType::NEUTRAL;

    friend bool operator==(const MonsterSpawn&, const MonsterSpawn&) = default;
};

// The terrain and trap of an entity's cell.
struct TileSpawn {
    static constexpr uint8_t NO_TRAP = 25;
    static constexpr uint8_t TRAP_VISIBLE = 0x01;      // bit of trap_data
    static constexpr uint8_t TRAP_UNBREAKABLE = 0x02;  // bit of trap_data
    static constexpr uint8_t SECONDARY_TERRAIN = 0x01;  // bit of flags

    uint8_t trap_id = NO_TRAP;  // a MappaTrapType below 25, else no trap
    uint8_t trap_data = 0;      // eight flag bits
    uint8_t room_id = 0;
    uint8_t flags = 0;  // eight flag bits

    bool is_secondary_terrain() const { return (flags & SECONDARY_TERRAIN) != 0; }
    bool trap_is_visible() const { return (trap_data & TRAP_VISIBLE) != 0; }
    bool can_be_broken() const { return (trap_data & TRAP_UNBREAKABLE) == 0; }

    friend bool operator==(const TileSpawn&, const TileSpawn&) = default;
};

struct MonsterSpawnStats {
    uint16_t level = 0;
    uint16_t hp = 0;
    uint16_t exp_yield = 0;
    uint8_t attack = 0;
    uint8_t special_attack = 0;
    uint8_t defense = 0;
    uint8_t special_defense = 0;
    uint16_t unkA = 0;

    friend bool operator==(const MonsterSpawnStats&, const MonsterSpawnStats&) = default;
};

// The settings of one fixed room id.
struct FixedFloorProperties {
    static constexpr uint8_t COMPLETE_FLOOR = 1;  // bits of `null`
    static constexpr uint8_t BOSS_FIGHT = 2;
    static constexpr uint8_t FREE_LAYOUT = 4;

    uint32_t music_track = 0;  // 0: the floor's music
    uint8_t null = 0;
    bool moves_enabled = true;
    bool orbs_enabled = true;
    bool exit_floor_when_defeating_enemies = false;
    bool unk4 = false;
    bool unk5 = true;
    bool unk8 = true;
    bool unk9 = true;

    friend bool operator==(const FixedFloorProperties&, const FixedFloorProperties&) = default;
};

// The global tables of the fixed rooms inside the game binaries: the entity spawn table, the
// item, monster and tile spawn lists and the overrides in OVERLAY_29; the monster spawn stats and
// the properties in OVERLAY_10. Each is a block of the static data; its number of records is the
// block's and never changes.
//
// Readers take (binary, static data) and throw FormatError for a binary too short for the block;
// writers take (binary, table, static data) and refuse (Error, changing nothing) a table of
// another length than the block's. Both refuse a block that the static data lacks or declares
// with another type.
struct HardcodedFixedFloorTables {
    static std::vector<EntitySpawnEntry> get_entity_spawn_table(std::span<const uint8_t> overlay29,
                                                                const Pmd2Data& data);
    static void set_entity_spawn_table(std::vector<uint8_t>& overlay29, const std::vector<EntitySpawnEntry>& table,
                                       const Pmd2Data& data);

    static std::vector<ItemSpawn> get_item_spawn_list(std::span<const uint8_t> overlay29, const Pmd2Data& data);
    static void set_item_spawn_list(std::vector<uint8_t>& overlay29, const std::vector<ItemSpawn>& table,
                                    const Pmd2Data& data);

    static std::vector<MonsterSpawn> get_monster_spawn_list(std::span<const uint8_t> overlay29, const Pmd2Data& data);
    static void set_monster_spawn_list(std::vector<uint8_t>& overlay29, const std::vector<MonsterSpawn>& table,
                                       const Pmd2Data& data);

    static std::vector<TileSpawn> get_tile_spawn_list(std::span<const uint8_t> overlay29, const Pmd2Data& data);
    static void set_tile_spawn_list(std::vector<uint8_t>& overlay29, const std::vector<TileSpawn>& table,
                                    const Pmd2Data& data);

    static std::vector<MonsterSpawnStats> get_monster_spawn_stats_table(std::span<const uint8_t> overlay10,
                                                                        const Pmd2Data& data);
    static void set_monster_spawn_stats_table(std::vector<uint8_t>& overlay10,
                                              const std::vector<MonsterSpawnStats>& table, const Pmd2Data& data);

    // One record per fixed room id. Flags are stored as 0 or 1; any other byte reads as set.
    static std::vector<FixedFloorProperties> get_fixed_floor_properties(std::span<const uint8_t> overlay10,
                                                                        const Pmd2Data& data);
    static void set_fixed_floor_properties(std::vector<uint8_t>& overlay10,
                                           const std::vector<FixedFloorProperties>& table, const Pmd2Data& data);

    // One value per fixed room id: the room used instead once the dungeon was cleared, 0 for none.
    static std::vector<uint8_t> get_fixed_floor_overrides(std::span<const uint8_t> overlay29, const Pmd2Data& data);
    static void set_fixed_floor_overrides(std::vector<uint8_t>& overlay29, const std::vector<uint8_t>& table,
                                          const Pmd2Data& data);
};

}  // namespace lanternox_files
