#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lanternox_files/md/poke_type.h"

namespace lanternox_files {

// One member of an enumeration of the dungeon tables: its value, its name as declared and the
// name shown to users (English; callers translate).
template <typename E>
struct TilesetEnumMember {
    E value;
    const char* name;
    const char* print_name;
};

// Colour of the tileset's cells on the dungeon map.
enum class TilesetMapColor : uint8_t { WHITE = 0, BLACK, RED, GREEN, BLUE, YELLOW, MAGENTA, CYAN };
// What a monster walking over the floor stirs up.
enum class TilesetStirringEffect : uint8_t { NONE = 0, SAND, DUST, GRASS, LEAVES, WATER_SPLASH, SNOW, EMBERS };
// The side effect of the secret power move in this tileset.
enum class TilesetSecretPowerEffect : uint8_t {
    POISON = 0,
    SLEEP,
    PARALYSIS,
    CONFUSION,
    FREEZE,
    BURN,
    LOWER_ATTACK,
    LOWER_DEFENSE,
    LOWER_SPEED,
    LOWER_ACCURACY,
    FLINCH
};
// The move the nature power move turns into in this tileset.
enum class TilesetNaturePowerMoveEntry : uint8_t {
    TIDAL_WAVE = 0,
    SPORE_CLOUD,
    SHADE_BLAST,
    STAR_BURST,
    GROUND_SHOCK,
    LEAF_STORM,
    BUBBLE_STREAM,
    ROCK_FALL,
    PRISM_RAY,
    FROST_BEAM,
    MUD_SHOT,
    MIND_WAVE
};
// The weather the tileset starts its floors with.
enum class TilesetWeatherEffect : uint8_t { CLEAR = 0, SUNNY, SANDSTORM, CLOUDY, RAIN, HAIL, FOG, SNOW, RANDOM };
// The secondary terrain of a tileset: what its water cells are.
enum class SecondaryTerrainTableEntry : uint8_t { WATER = 0, LAVA, CHASM };

// The members of each enumeration above in declaration order.
template <typename E>
std::span<const TilesetEnumMember<E>> tileset_enum_members();
template <>
std::span<const TilesetEnumMember<TilesetMapColor>> tileset_enum_members<TilesetMapColor>();
template <>
std::span<const TilesetEnumMember<TilesetStirringEffect>> tileset_enum_members<TilesetStirringEffect>();
template <>
std::span<const TilesetEnumMember<TilesetSecretPowerEffect>> tileset_enum_members<TilesetSecretPowerEffect>();
template <>
std::span<const TilesetEnumMember<TilesetNaturePowerMoveEntry>> tileset_enum_members<TilesetNaturePowerMoveEntry>();
template <>
std::span<const TilesetEnumMember<TilesetWeatherEffect>> tileset_enum_members<TilesetWeatherEffect>();
template <>
std::span<const TilesetEnumMember<SecondaryTerrainTableEntry>> tileset_enum_members<SecondaryTerrainTableEntry>();

template <typename E>
int value(E member) {
    return static_cast<int>(member);
}

// The member with this value, or nothing.
template <typename E>
std::optional<E> tileset_enum_from_value(int v) {
    for (const auto& m : tileset_enum_members<E>()) {
        if (static_cast<int>(m.value) == v) return m.value;
    }
    return std::nullopt;
}

// The display name of a member (its value in decimal for a value the enumeration lacks).
template <typename E>
std::string print_name(E member) {
    for (const auto& m : tileset_enum_members<E>()) {
        if (m.value == member) return m.print_name;
    }
    return std::to_string(static_cast<int>(member));
}

// The properties of one dungeon tileset or background, a record of the table in OVERLAY_10.
struct TilesetProperties {
    TilesetMapColor map_color = TilesetMapColor::WHITE;
    TilesetStirringEffect stirring_effect = TilesetStirringEffect::NONE;
    TilesetSecretPowerEffect secret_power_effect = TilesetSecretPowerEffect::POISON;
    PokeType camouflage_type = PokeType::NONE;
    TilesetNaturePowerMoveEntry nature_power_move_entry = TilesetNaturePowerMoveEntry::TIDAL_WAVE;
    TilesetWeatherEffect weather_effect = TilesetWeatherEffect::CLEAR;
    bool full_water_floor = false;

    friend bool operator==(const TilesetProperties&, const TilesetProperties&) = default;
};

}  // namespace lanternox_files
