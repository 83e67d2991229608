#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/dungeon_data/tileset_properties.h"

namespace lanternox_files {

class Pmd2Data;

// One regular dungeon of the ARM9 dungeon list. Every field is stored as one byte; the model
// holds plain integers so that editors can compute freely, and writing refuses a value that does
// not fit (OverflowError).
struct DungeonDefinition {
    int number_floors = 0;
    int mappa_index = 0;             // the floor list of the dungeon (of its group)
    int start_after = 0;             // position of its first floor in that list, from 0
    int number_floors_in_group = 0;  // floors of all dungeons sharing the floor list

    friend bool operator==(const DungeonDefinition&, const DungeonDefinition&) = default;
};

// One marker of the world map: the script level on whose map it is drawn (-1: on none), the marker
// whose position it uses instead of its own (-1: none) and its position in map pixels.
struct MapMarkerPlacement {
    int16_t level_id = -1;
    int16_t reference_id = -1;
    int16_t x = 0;
    int16_t y = 0;

    friend bool operator==(const MapMarkerPlacement&, const MapMarkerPlacement&) = default;
};

// Which way a dungeon's floors are counted on the screen: deeper floors go down ("B1F") or up
// ("1F").
enum class DungeonRestrictionDirection : uint8_t {
    DOWN = 0,
    UP = 1,
};
// Every member, in the order of its value (the value is the position).
std::vector<DungeonRestrictionDirection> dungeon_restriction_directions();
// The name shown to the user, not translated ("Downwards", "Upwards").
std::string dungeon_restriction_direction_name(DungeonRestrictionDirection direction);

// The rules of one dungeon, from the ARM9 table of restrictions (one record per dungeon, dojo
// dungeons included). Bits and bytes of the record that no field names are kept as the binary
// holds them.
struct DungeonRestriction {
    DungeonRestrictionDirection direction = DungeonRestrictionDirection::DOWN;
    bool enemies_evolve_when_team_member_koed = false;
    bool enemies_grant_exp = false;
    bool recruiting_allowed = false;
    bool level_reset = false;
    bool money_allowed = false;
    bool leader_can_be_changed = false;
    bool dont_save_before_entering = false;
    bool iq_skills_disabled = false;
    bool traps_remain_invisible_on_attack = false;
    bool enemies_can_drop_chests = false;
    int8_t max_rescue_attempts = 0;
    int8_t max_items_allowed = 0;
    int8_t max_party_members = 0;
    int16_t turn_limit = 0;
    int16_t random_movement_chance = 0;

    friend bool operator==(const DungeonRestriction&, const DungeonRestriction&) = default;
};

// Tables of dungeon data that the game keeps inside its binaries, at the blocks the static data
// names.
class HardcodedDungeons {
public:
    // The block "TilesetProperties" of OVERLAY_10: one record per tileset and background (tileset
    // numbering, backgrounds after the tilesets). FormatError for a binary too short for the block
    // or a record holding a value its field does not know.
    static std::vector<TilesetProperties> get_tileset_properties(std::span<const uint8_t> overlay10,
                                                                 const Pmd2Data& static_data);
    // Writes the whole table into `overlay10`. Error (nothing written) when the list's length
    // differs from the block's record count or the binary is too short.
    static void set_tileset_properties(const std::vector<TilesetProperties>& list, std::vector<uint8_t>& overlay10,
                                       const Pmd2Data& static_data);

    // The block "SecondaryTerrains" of ARM9: one entry per tileset. FormatError as above.
    static std::vector<SecondaryTerrainTableEntry> get_secondary_terrains(std::span<const uint8_t> arm9,
                                                                          const Pmd2Data& static_data);
    static void set_secondary_terrains(const std::vector<SecondaryTerrainTableEntry>& table, std::vector<uint8_t>& arm9,
                                       const Pmd2Data& static_data);

    // The block "DungeonList" of the ARM9 binary: one entry per regular dungeon, indexed by
    // dungeon id. FormatError when the binary is too short for the block.
    static std::vector<DungeonDefinition> get_dungeon_list(std::span<const uint8_t> arm9, const Pmd2Data& static_data);
    // Writes the whole list into `arm9`. Error when the list's length differs from the block's
    // entry count, OverflowError for a field outside 0..255; `arm9` is unchanged on failure.
    static void set_dungeon_list(const std::vector<DungeonDefinition>& list, std::vector<uint8_t>& arm9,
                                 const Pmd2Data& static_data);

    // The block "DungeonRestrictions" of ARM9: one record per dungeon, indexed by dungeon id.
    // FormatError when the binary is too short for the block or a record holds a direction the
    // enumeration does not know.
    static std::vector<DungeonRestriction> get_dungeon_restrictions(std::span<const uint8_t> arm9,
                                                                    const Pmd2Data& static_data);
    // Writes the whole table into `arm9`, keeping the bits no field names. Error (nothing
    // written) when the list's length differs from the block's record count or the binary is too
    // short.
    static void set_dungeon_restrictions(const std::vector<DungeonRestriction>& list, std::vector<uint8_t>& arm9,
                                         const Pmd2Data& static_data);

    // The block "MapMarkerPlacements" of ARM9: one marker per location of the world map (dungeons,
    // then ground places), four i16 each. FormatError when the binary is too short for the block.
    static std::vector<MapMarkerPlacement> get_marker_placements(std::span<const uint8_t> arm9,
                                                                 const Pmd2Data& static_data);
    // Writes the whole table. Error (nothing written) for a list of another length than the block's.
    static void set_marker_placements(const std::vector<MapMarkerPlacement>& markers, std::vector<uint8_t>& arm9,
                                      const Pmd2Data& static_data);
};

}  // namespace lanternox_files
