#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"

namespace lanternox_files {

inline constexpr const char* MAPPA_PATH = "BALANCE/mappa_s.bin";
inline constexpr const char* MAPPAG_PATH = "BALANCE/mappa_gs.bin";

// The decoy entry every monster spawn list ends with.
inline constexpr uint16_t DUMMY_MD_INDEX = 536;
// The weight of an item that is always placed.
inline constexpr uint16_t GUARANTEED = 0xFFFF;
// The money item.
inline constexpr uint16_t POKE_ID = 183;
// Item ids below this have names.
inline constexpr uint16_t MAX_ITEM_ID = 1400;
// The game keeps a floor's money amount divided by 5: amounts are multiples of 5, and these are
// the bounds of what the field holds.
inline constexpr int64_t MAX_COIN_AMOUNT_MIN = -2147483648LL;
inline constexpr int64_t MAX_COIN_AMOUNT_MAX = 2147483645;
// A typed money amount rounded up to the next multiple of 5 (-7 gives -5). OverflowError when the
// amount lies outside the two bounds above.
int32_t round_max_coin_amount(int64_t value);
// The floor generator's grid.
inline constexpr int SIZE_X = 56;
inline constexpr int SIZE_Y = 32;

// Enumerations store their number: a value without a member survives reading and writing.
enum class MappaFloorStructureType : uint8_t {
    MEDIUM_LARGE = 0,
    SMALL = 1,
    SINGLE_MONSTER_HOUSE = 2,
    RING = 3,
    CROSSROADS = 4,
    TWO_ROOMS_ONE_MONSTER_HOUSE = 5,
    LINE = 6,
    CROSS = 7,
    SMALL_MEDIUM = 8,
    BEETLE = 9,
    OUTER_ROOMS = 10,
    MEDIUM = 11,
    MEDIUM_LARGE_12 = 12,
    MEDIUM_LARGE_13 = 13,
    MEDIUM_LARGE_14 = 14,
    MEDIUM_LARGE_15 = 15,
};

enum class MappaFloorDarknessLevel : uint8_t {
    NO_DARKNESS = 0,
    LIGHT_DARKNESS = 1,
    MEDIUM_DARKNESS = 2,
    HEAVY_DARKNESS = 3,
    FULL_DARKNESS = 4,
};

enum class MappaFloorWeather : uint8_t {
    CLEAR = 0,
    SUNNY = 1,
    SANDSTORM = 2,
    CLOUDY = 3,
    RAINY = 4,
    HAIL = 5,
    FOG = 6,
    SNOW = 7,
    RANDOM = 8,
};

// The members of each enumeration in declaration order, with their names ("MEDIUM_LARGE").
const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_structure_type_members();
const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_darkness_level_members();
const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_weather_members();

struct MappaFloorTerrainSettings {
    bool has_secondary_terrain = false;
    bool unk1 = false;
    bool generate_imperfect_rooms = false;
    bool unk3 = false;
    bool unk4 = false;
    bool unk5 = false;
    bool unk6 = false;
    bool unk7 = false;

    friend bool operator==(const MappaFloorTerrainSettings&, const MappaFloorTerrainSettings&) = default;
};

// What drives the floor generator, and the floor's tileset, music and fixed room.
struct MappaFloorLayout {
    MappaFloorStructureType structure = MappaFloorStructureType::MEDIUM_LARGE;
    int8_t room_density = 0;
    uint8_t tileset_id = 0;  // from 170 a dungeon background
    uint8_t music_id = 0;
    MappaFloorWeather weather = MappaFloorWeather::CLEAR;
    uint8_t floor_connectivity = 0;
    int8_t initial_enemy_density = 0;
    uint8_t kecleon_shop_chance = 0;
    uint8_t monster_house_chance = 0;
    uint8_t unused_chance = 0;
    uint8_t sticky_item_chance = 0;
    bool dead_ends = false;
    uint8_t secondary_terrain = 0;
    MappaFloorTerrainSettings terrain_settings;
    bool unk_e = false;
    uint8_t item_density = 0;
    uint8_t trap_density = 0;
    uint8_t floor_number = 0;    // position in its floor list + 1
    uint8_t fixed_floor_id = 0;  // 0: no fixed room
    uint8_t extra_hallway_density = 0;
    uint8_t buried_item_density = 0;
    uint8_t water_density = 0;
    MappaFloorDarknessLevel darkness_level = MappaFloorDarknessLevel::NO_DARKNESS;
    int32_t max_coin_amount = 0;
    uint8_t kecleon_shop_item_positions = 0;
    uint8_t empty_monster_house_chance = 0;
    uint8_t unk_hidden_stairs = 0;
    uint8_t hidden_stairs_spawn_chance = 0;
    uint16_t enemy_iq = 0;
    int16_t iq_booster_boost = 0;

    friend bool operator==(const MappaFloorLayout&, const MappaFloorLayout&) = default;
};

// One entry of a monster spawn list. Weights are stored cumulative on a scale of 10000.
struct MappaMonster {
    uint16_t md_index = 0;
    uint8_t level = 0;
    uint16_t main_spawn_weight = 0;
    uint16_t monster_house_spawn_weight = 0;

    friend bool operator==(const MappaMonster&, const MappaMonster&) = default;
};

// The trap weights of a floor, one per trap kind, in the order of MappaTrapType.
struct MappaTrapList {
    MappaTrapList() { weights.fill(0); }
    explicit MappaTrapList(const std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT>& stored) : weights(stored) {}
    std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT> weights;

    friend bool operator==(const MappaTrapList&, const MappaTrapList&) = default;
};

// An item spawn list: category weights and item weights, each in the order stored. An item
// weight may be GUARANTEED.
struct MappaItemList {
    std::vector<std::pair<uint16_t, uint16_t>> categories;  // category id, weight
    std::vector<std::pair<uint16_t, uint16_t>> items;       // item id, weight

    friend bool operator==(const MappaItemList&, const MappaItemList&) = default;
};

struct MappaFloor {
    MappaFloorLayout layout;
    std::vector<MappaMonster> monsters;
    MappaTrapList traps;
    MappaItemList floor_items;
    MappaItemList shop_items;
    MappaItemList monster_house_items;
    MappaItemList buried_items;
    MappaItemList unk_items1;
    MappaItemList unk_items2;

    friend bool operator==(const MappaFloor&, const MappaFloor&) = default;
};

// BALANCE/mappa_s.bin: every dungeon floor, in numbered floor lists. Lists hold their floors by
// pointer, so a floor handed out stays the same object while lists around it change.
class MappaBin : public Model {
public:
    using FloorList = std::vector<std::shared_ptr<MappaFloor>>;
    std::vector<FloorList> floor_lists;

    void add_floor_list(FloorList floors) { floor_lists.push_back(std::move(floors)); }
    // std::out_of_range for a list or position that does not exist (a position may be the end).
    void insert_floor_in_floor_list(size_t list_index, size_t position, std::shared_ptr<MappaFloor> floor);
    void add_floor_to_floor_list(size_t list_index, std::shared_ptr<MappaFloor> floor);
    void remove_floor_from_floor_list(size_t list_index, size_t position);

    // Compares the floors' contents.
    bool same_content(const MappaBin& other) const;

    std::string to_string() const override;
    // Every floor copied; floors shared between lists stay shared in the copy.
    std::unique_ptr<Model> clone() const override;
};

// The floor summary (BALANCE/mappa_gs.bin): the tileset and fixed room of every floor.
struct MappaGFloor {
    uint8_t tileset_id = 0;
    uint8_t fixed_floor_id = 0;
    friend bool operator==(const MappaGFloor&, const MappaGFloor&) = default;
};

class MappaGBin : public Model {
public:
    std::vector<std::vector<MappaGFloor>> floor_lists;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<MappaGBin>(*this); }
};

MappaGBin convert_mappa_to_mappag(const MappaBin& mappa);

class MappaBinHandler : public TypedHandler<MappaBin> {
public:
    const char* name() const override { return "MAPPA_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // The record constructors of spawn entries and trap lists, as the floor editors make them.
    static std::function<MappaMonster(uint8_t level, uint16_t main_spawn_weight,
                                      uint16_t monster_house_spawn_weight, uint16_t md_index)>
    get_monster_model();
    static std::function<MappaTrapList(const std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT>& weights)>
    get_trap_list_model();
};

class MappaGBinHandler : public TypedHandler<MappaGBin> {
public:
    const char* name() const override { return "MAPPA_G_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const MappaBinHandler MAPPA_BIN;
extern const MappaGBinHandler MAPPA_G_BIN;
}  // namespace FileType

}  // namespace lanternox_files
