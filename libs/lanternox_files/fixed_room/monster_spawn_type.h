#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lanternox_files {

// How a monster of a fixed room behaves. Stored as one byte; a monster spawn keeps any of the
// 256 values, also those that name no member.
enum class MonsterSpawnType : uint8_t {
    NEUTRAL = 0,
    ENEMY_NORMAL = 1,
    ENEMY_STRONG = 2,
    ENEMY_NORMAL_2 = 3,
    ENEMY_OUTLAW = 4,
    ALLY = 5,
    ALLY_HELP = 6,
    OUTLAW = 7,
    OUTLAW_RUN = 8,
    NPC_STANDING = 9,
    NPC_WANDERING = 10,
    UNKNOWN_F = 15,
};

struct MonsterSpawnTypeInfo {
    MonsterSpawnType type;
    const char* name;         // "ENEMY_STRONG"
    const char* description;  // as the editor shows it

    uint8_t value() const { return static_cast<uint8_t>(type); }
};

// Every member, in the enumeration's order.
std::span<const MonsterSpawnTypeInfo> monster_spawn_types();
// None for a value that names no member.
std::optional<MonsterSpawnTypeInfo> monster_spawn_type_info(MonsterSpawnType type);
// The two kinds whose monsters take their stats from the monster spawn stats table.
bool monster_spawn_type_uses_stats(MonsterSpawnType type);

}  // namespace lanternox_files
