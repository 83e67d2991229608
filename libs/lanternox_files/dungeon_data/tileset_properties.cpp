/*
 * Lists the members of the tileset enumerations, one specialization of tileset_enum_members per
 * enumeration. Each entry pairs a value with an upper-case identifier name and a display label.
 * Every table is a function-local static array, built once on first call. Each is returned as a
 * span over that array, so the span stays valid for the rest of the program. Callers see the
 * members in the order written here.
 */
#include "lanternox_files/dungeon_data/tileset_properties.h"

namespace lanternox_files {

template <>
std::span<const TilesetEnumMember<TilesetMapColor>> tileset_enum_members<TilesetMapColor>() {
    using E = TilesetMapColor;
    // Eight colours. The identifier name matches the enumerator, and the label is for display.
    static const TilesetEnumMember<E> members[] = {
        {E::WHITE, "WHITE", "White"},       {E::BLACK, "BLACK", "Black"}, {E::RED, "RED", "Red"},
        {E::GREEN, "GREEN", "Green"},       {E::BLUE, "BLUE", "Blue"},    {E::YELLOW, "YELLOW", "Yellow"},
        {E::MAGENTA, "MAGENTA", "Magenta"}, {E::CYAN, "CYAN", "Cyan"},
    };
    // The static array converts to a span of all its entries, and the span does not dangle after
    // return.
    return members;
}

// Eight effects. The label for WATER_SPLASH is spaced ("Water splash"), unlike its identifier.
template <>
std::span<const TilesetEnumMember<TilesetStirringEffect>> tileset_enum_members<TilesetStirringEffect>() {
    using E = TilesetStirringEffect;
    static const TilesetEnumMember<E> members[] = {
        {E::NONE, "NONE", "None"},       {E::SAND, "SAND", "Sand"},
        {E::DUST, "DUST", "Dust"},       {E::GRASS, "GRASS", "Grass"},
        {E::LEAVES, "LEAVES", "Leaves"}, {E::WATER_SPLASH, "WATER_SPLASH", "Water splash"},
        {E::SNOW, "SNOW", "Snow"},       {E::EMBERS, "EMBERS", "Embers"},
    };
    return members;
}

template <>
std::span<const TilesetEnumMember<TilesetSecretPowerEffect>> tileset_enum_members<TilesetSecretPowerEffect>() {
    using E = TilesetSecretPowerEffect;
    // Eleven effects, from status conditions through stat drops to FLINCH.
    static const TilesetEnumMember<E> members[] = {
        {E::POISON, "POISON", "Poison"},
        {E::SLEEP, "SLEEP", "Sleep"},
        {E::PARALYSIS, "PARALYSIS", "Paralysis"},
        {E::CONFUSION, "CONFUSION", "Confusion"},
        {E::FREEZE, "FREEZE", "Freeze"},
        {E::BURN, "BURN", "Burn"},
        {E::LOWER_ATTACK, "LOWER_ATTACK", "Lower attack"},
        {E::LOWER_DEFENSE, "LOWER_DEFENSE", "Lower defense"},
        {E::LOWER_SPEED, "LOWER_SPEED", "Lower speed"},
        {E::LOWER_ACCURACY, "LOWER_ACCURACY", "Lower accuracy"},
        {E::FLINCH, "FLINCH", "Flinch"},
    };
    return members;
}

// Twelve moves. The labels keep each word capitalised ("Tidal Wave"), unlike the other tables.
template <>
std::span<const TilesetEnumMember<TilesetNaturePowerMoveEntry>> tileset_enum_members<TilesetNaturePowerMoveEntry>() {
    using E = TilesetNaturePowerMoveEntry;
    static const TilesetEnumMember<E> members[] = {
        {E::TIDAL_WAVE, "TIDAL_WAVE", "Tidal Wave"},
        {E::SPORE_CLOUD, "SPORE_CLOUD", "Spore Cloud"},
        {E::SHADE_BLAST, "SHADE_BLAST", "Shade Blast"},
        {E::STAR_BURST, "STAR_BURST", "Star Burst"},
        {E::GROUND_SHOCK, "GROUND_SHOCK", "Ground Shock"},
        {E::LEAF_STORM, "LEAF_STORM", "Leaf Storm"},
        {E::BUBBLE_STREAM, "BUBBLE_STREAM", "Bubble Stream"},
        {E::ROCK_FALL, "ROCK_FALL", "Rock Fall"},
        {E::PRISM_RAY, "PRISM_RAY", "Prism Ray"},
        {E::FROST_BEAM, "FROST_BEAM", "Frost Beam"},
        {E::MUD_SHOT, "MUD_SHOT", "Mud Shot"},
        {E::MIND_WAVE, "MIND_WAVE", "Mind Wave"},
    };
    return members;
}

// Nine entries, in the same order and count as MappaFloorWeather's members, but named RAIN where
// that enumeration says RAINY.
template <>
std::span<const TilesetEnumMember<TilesetWeatherEffect>> tileset_enum_members<TilesetWeatherEffect>() {
    using E = TilesetWeatherEffect;
    static const TilesetEnumMember<E> members[] = {
        {E::CLEAR, "CLEAR", "Clear"},    {E::SUNNY, "SUNNY", "Sunny"}, {E::SANDSTORM, "SANDSTORM", "Sandstorm"},
        {E::CLOUDY, "CLOUDY", "Cloudy"}, {E::RAIN, "RAIN", "Rain"},    {E::HAIL, "HAIL", "Hail"},
        {E::FOG, "FOG", "Fog"},          {E::SNOW, "SNOW", "Snow"},    {E::RANDOM, "RANDOM", "Random"},
    };
    return members;
}

template <>
std::span<const TilesetEnumMember<SecondaryTerrainTableEntry>> tileset_enum_members<SecondaryTerrainTableEntry>() {
    using E = SecondaryTerrainTableEntry;
    // Three terrain kinds: water, lava and chasm.
    static const TilesetEnumMember<E> members[] = {
        {E::WATER, "WATER", "Water"},
        {E::LAVA, "LAVA", "Lava"},
        {E::CHASM, "CHASM", "Chasm"},
    };
    // Returned the same way as the other tables, as a span over static storage.
    return members;
}

}  // namespace lanternox_files
