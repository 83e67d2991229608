/*
 * Pairs each named spawn type with its name and editor text in one fixed table, which the lookups
 * scan linearly. A raw byte without a row, such as 11 to 14, gets no info.
 */
#include "lanternox_files/fixed_room/monster_spawn_type.h"

#include <array>

namespace lanternox_files {

namespace {

using M = MonsterSpawnType;

// Twelve rows, one per enumerator, kept in enumerator order so that monster_spawn_types can hand
// out the array as it is.
constexpr std::array<MonsterSpawnTypeInfo, 12> MONSTER_SPAWN_TYPES = {{
    {M::NEUTRAL, "NEUTRAL", "Neutral, does not fight"},
    {M::ENEMY_NORMAL, "ENEMY_NORMAL", "Enemy"},
    {M::ENEMY_STRONG, "ENEMY_STRONG", "Enemy with own stats"},
    {M::ENEMY_NORMAL_2, "ENEMY_NORMAL_2", "Enemy (second kind)"},
    {M::ENEMY_OUTLAW, "ENEMY_OUTLAW", "Enemy outlaw"},
    {M::ALLY, "ALLY", "Ally"},
    {M::ALLY_HELP, "ALLY_HELP", "Ally that helps, with own stats"},
    {M::OUTLAW, "OUTLAW", "Outlaw"},
    {M::OUTLAW_RUN, "OUTLAW_RUN", "Outlaw that runs away"},
    {M::NPC_STANDING, "NPC_STANDING", "Bystander, stands still"},
    {M::NPC_WANDERING, "NPC_WANDERING", "Bystander, walks around"},
    {M::UNKNOWN_F, "UNKNOWN_F", "Enemy (unknown kind)"},
}};

}  // namespace

std::span<const MonsterSpawnTypeInfo> monster_spawn_types() {
    return MONSTER_SPAWN_TYPES;
}

// Linear scan: a stored byte such as 12 finds no row and yields nullopt rather than an error.
std::optional<MonsterSpawnTypeInfo> monster_spawn_type_info(MonsterSpawnType type) {
    for (const auto& info : MONSTER_SPAWN_TYPES) {
        if (info.type == type) return info;
    }
    return std::nullopt;
}

bool monster_spawn_type_uses_stats(MonsterSpawnType type) {
    return type == M::ENEMY_STRONG || type == M::ALLY_HELP;
}

}  // namespace lanternox_files
