// Floor lists, version 1 (little-endian):
// | offset | size | field                                                               |
// |--------|------|---------------------------------------------------------------------|
// | 0      | 4    | magic "LXMF"                                                        |
// | 4      | 2    | version (1)                                                         |
// | 6      | 2    | reserved, 0                                                         |
// | 8      | 4    | L, the number of floor lists                                        |
// | 12     |      | L lists: u32 floor count F, then F floors                           |
// A floor:
// |        | 36   | layout (table below)                                                |
// |        | 2    | M, monster count; M entries of u16 md index, u8 level, u16 main      |
// |        |      | weight, u16 monster house weight                                    |
// |        | 50   | 25 trap weights (u16), in trap kind order                           |
// |        |      | 6 item lists (floor, shop, monster house, buried, two more): u16 C,  |
// |        |      | C x (u16 category, u16 weight), u16 I, I x (u16 item, u16 weight)   |
// Layout: u8 structure, i8 room_density, u8 tileset_id, u8 music_id, u8 weather,
// u8 floor_connectivity, i8 initial_enemy_density, u8 kecleon_shop_chance,
// u8 monster_house_chance, u8 unused_chance, u8 sticky_item_chance, u8 dead_ends (0/1),
// u8 secondary_terrain, u8 terrain_settings (bit i: field i), u8 unk_e (0/1), u8 item_density,
// u8 trap_density, u8 floor_number, u8 fixed_floor_id, u8 extra_hallway_density,
// u8 buried_item_density, u8 water_density, u8 darkness_level, u8 kecleon_shop_item_positions,
// u8 empty_monster_house_chance, u8 unk_hidden_stairs, u8 hidden_stairs_spawn_chance, u8 0,
// i32 max_coin_amount, u16 enemy_iq, i16 iq_booster_boost.
// The last floor ends the file.
//
// Floor summary, version 1: magic "LXMG", u16 version, u16 0, u32 list count, then per list a
// u32 floor count and per floor u8 tileset_id, u8 fixed_floor_id.
#include "lanternox_files/dungeon_data/mappa_bin.h"

#include <map>
#include <stdexcept>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

// Checks the range first, then rounds up to a multiple of 5. For 12 the remainder is 2, so the
// result is 12 + 3 = 15. For −12 the C++ remainder is −2, so the result is −12 − (−2) = −10, again
// toward the larger value. Exact multiples come back unchanged.
int32_t round_max_coin_amount(int64_t value) {
    if (value < MAX_COIN_AMOUNT_MIN || value > MAX_COIN_AMOUNT_MAX) {
        throw OverflowError(std::to_string(value) + " is no money amount a floor can hold", MAX_COIN_AMOUNT_MIN,
                            MAX_COIN_AMOUNT_MAX);
    }
    const int64_t remainder = value % 5;
    return static_cast<int32_t>(remainder > 0 ? value + (5 - remainder) : value - remainder);
}

namespace FileType {
// One shared handler object per format, used wherever the file type is looked up.
const MappaBinHandler MAPPA_BIN;
const MappaGBinHandler MAPPA_G_BIN;
}  // namespace FileType

namespace {

// The magics tell a full floor-list file ("LXMF") from a floor summary ("LXMG"). Both formats are
// at version 1.
constexpr char MAPPA_MAGIC[4] = {'L', 'X', 'M', 'F'};
constexpr char MAGIC_G[4] = {'L', 'X', 'M', 'G'};
constexpr uint16_t MAPPA_VERSION = 1;
// The layout block is 36 bytes. A monster entry is 7: u16 md index, u8 level, and two u16 weights.
constexpr size_t LAYOUT_SIZE = 36;
constexpr size_t MONSTER_SIZE = 7;
// The smallest floor possible is its layout, the u16 monster count with no monsters, the trap
// weights, and six item lists of two zero u16 counts (4 bytes each). With 25 trap kinds that is 36
// + 2 + 50 + 24 = 112 bytes, which checked_count uses to bound a floor count.
constexpr size_t MIN_FLOOR_SIZE = LAYOUT_SIZE + 2 + MAPPA_TRAP_TYPE_COUNT * 2 + 6 * 4;

// Accepts only 0 or 1, so a flag read and written back keeps its byte.
bool read_flag(lxbase::ByteReader& r, const char* field) {
    const size_t at = r.pos();
    const uint8_t v = r.u8(field);
    if (v > 1) r.fail(field, at, "is neither 0 nor 1");
    return v == 1;
}

// Field order must stay identical to write_layout. The three enumeration fields are cast without a
// membership check, so unknown values pass through and are written back unchanged.
MappaFloorLayout read_layout(lxbase::ByteReader& r) {
    MappaFloorLayout l;
    l.structure = static_cast<MappaFloorStructureType>(r.u8("structure"));
    l.room_density = r.i8("room_density");
    l.tileset_id = r.u8("tileset_id");
    l.music_id = r.u8("music_id");
    l.weather = static_cast<MappaFloorWeather>(r.u8("weather"));
    l.floor_connectivity = r.u8("floor_connectivity");
    l.initial_enemy_density = r.i8("initial_enemy_density");
    l.kecleon_shop_chance = r.u8("kecleon_shop_chance");
    l.monster_house_chance = r.u8("monster_house_chance");
    l.unused_chance = r.u8("unused_chance");
    l.sticky_item_chance = r.u8("sticky_item_chance");
    l.dead_ends = read_flag(r, "dead_ends");
    l.secondary_terrain = r.u8("secondary_terrain");
    const uint8_t bits = r.u8("terrain_settings");
    auto& t = l.terrain_settings;
    // Bit i of the byte goes to fields[i]. A byte of 0x05 sets has_secondary_terrain (bit 0) and
    // generate_imperfect_rooms (bit 2).
    bool* fields[8] = {&t.has_secondary_terrain, &t.unk1, &t.generate_imperfect_rooms, &t.unk3,
                       &t.unk4,                  &t.unk5, &t.unk6,                     &t.unk7};
    for (int i = 0; i < 8; ++i) *fields[i] = (bits >> i) & 1;
    l.unk_e = read_flag(r, "unk_e");
    l.item_density = r.u8("item_density");
    l.trap_density = r.u8("trap_density");
    l.floor_number = r.u8("floor_number");
    l.fixed_floor_id = r.u8("fixed_floor_id");
    l.extra_hallway_density = r.u8("extra_hallway_density");
    l.buried_item_density = r.u8("buried_item_density");
    l.water_density = r.u8("water_density");
    l.darkness_level = static_cast<MappaFloorDarknessLevel>(r.u8("darkness_level"));
    l.kecleon_shop_item_positions = r.u8("kecleon_shop_item_positions");
    l.empty_monster_house_chance = r.u8("empty_monster_house_chance");
    l.unk_hidden_stairs = r.u8("unk_hidden_stairs");
    l.hidden_stairs_spawn_chance = r.u8("hidden_stairs_spawn_chance");
    const size_t at = r.pos();
    // The byte before max_coin_amount must be 0. write_layout always writes 0 there.
    if (r.u8("layout padding") != 0) r.fail("layout padding", at, "is not 0");
    l.max_coin_amount = r.i32("max_coin_amount");
    l.enemy_iq = r.u16("enemy_iq");
    l.iq_booster_boost = r.i16("iq_booster_boost");
    return l;
}

void write_layout(lxbase::ByteWriter& w, const MappaFloorLayout& l) {
    w.u8(static_cast<uint8_t>(l.structure));
    w.i8(l.room_density);
    w.u8(l.tileset_id);
    w.u8(l.music_id);
    w.u8(static_cast<uint8_t>(l.weather));
    w.u8(l.floor_connectivity);
    w.i8(l.initial_enemy_density);
    w.u8(l.kecleon_shop_chance);
    w.u8(l.monster_house_chance);
    w.u8(l.unused_chance);
    w.u8(l.sticky_item_chance);
    w.u8(l.dead_ends ? 1 : 0);
    w.u8(l.secondary_terrain);
    const auto& t = l.terrain_settings;
    const bool fields[8] = {t.has_secondary_terrain, t.unk1, t.generate_imperfect_rooms, t.unk3,
                            t.unk4,                  t.unk5, t.unk6,                     t.unk7};
    uint8_t bits = 0;
    // The inverse of the unpacking in read_layout: fields[i] sets bit i, so the byte round-trips
    // exactly.
    for (int i = 0; i < 8; ++i) bits = static_cast<uint8_t>(bits | (fields[i] ? 1 << i : 0));
    w.u8(bits);
    w.u8(l.unk_e ? 1 : 0);
    w.u8(l.item_density);
    w.u8(l.trap_density);
    w.u8(l.floor_number);
    w.u8(l.fixed_floor_id);
    w.u8(l.extra_hallway_density);
    w.u8(l.buried_item_density);
    w.u8(l.water_density);
    w.u8(static_cast<uint8_t>(l.darkness_level));
    w.u8(l.kecleon_shop_item_positions);
    w.u8(l.empty_monster_house_chance);
    w.u8(l.unk_hidden_stairs);
    w.u8(l.hidden_stairs_spawn_chance);
    // The zero byte that read_layout requires before max_coin_amount.
    w.u8(0);
    w.i32(l.max_coin_amount);
    w.u16(l.enemy_iq);
    w.i16(l.iq_booster_boost);
}

// Reads a u16 count of (id, weight) pairs. checked_count is given 4 bytes per pair before the
// vector reserves that many.
std::vector<std::pair<uint16_t, uint16_t>> read_pairs(lxbase::ByteReader& r, const char* field) {
    const size_t count = r.checked_count(r.u16(field), 4, field);
    std::vector<std::pair<uint16_t, uint16_t>> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t id = r.u16(field);
        // The id is read into its own variable first, so the two u16 reads happen in file order.
        // Evaluation order inside one call's arguments is not fixed.
        out.emplace_back(id, r.u16(field));
    }
    return out;
}

void write_pairs(lxbase::ByteWriter& w, const std::vector<std::pair<uint16_t, uint16_t>>& pairs, const char* what) {
    // The count is stored as u16, so more than 65535 pairs is refused instead of wrapping.
    if (pairs.size() > 0xFFFF) throw Error(std::string("Floor lists cannot be written: too many ") + what);
    w.u16(static_cast<uint16_t>(pairs.size()));
    for (const auto& [id, weight] : pairs) {
        w.u16(id);
        w.u16(weight);
    }
}

MappaItemList read_item_list(lxbase::ByteReader& r) {
    MappaItemList list;
    list.categories = read_pairs(r, "item categories");
    list.items = read_pairs(r, "items");
    return list;
}

std::shared_ptr<MappaFloor> read_floor(lxbase::ByteReader& r) {
    auto floor = std::make_shared<MappaFloor>();
    floor->layout = read_layout(r);
    // Monster entries are 7 bytes each, so that is the per-entry size checked_count is given.
    const size_t monsters = r.checked_count(r.u16("monster count"), MONSTER_SIZE, "monster count");
    floor->monsters.reserve(monsters);
    for (size_t i = 0; i < monsters; ++i) {
        MappaMonster m;
        m.md_index = r.u16("md_index");
        m.level = r.u8("level");
        m.main_spawn_weight = r.u16("main_spawn_weight");
        m.monster_house_spawn_weight = r.u16("monster_house_spawn_weight");
        floor->monsters.push_back(m);
    }
    // The trap weights have no count in the file. Their number is fixed by the size of the weights
    // array.
    for (auto& weight : floor->traps.weights) weight = r.u16("trap weights");
    // The six item lists are read in this fixed order, which must match the order write_floor
    // uses.
    for (auto* list : {&floor->floor_items, &floor->shop_items, &floor->monster_house_items, &floor->buried_items,
                       &floor->unk_items1, &floor->unk_items2}) {
        *list = read_item_list(r);
    }
    return floor;
}

void write_floor(lxbase::ByteWriter& w, const MappaFloor& floor) {
    write_layout(w, floor.layout);
    // The monster count is a u16 in the file, so more than 65535 monsters is refused before
    // anything is written for it.
    if (floor.monsters.size() > 0xFFFF) throw Error("Floor lists cannot be written: too many monsters on a floor");
    w.u16(static_cast<uint16_t>(floor.monsters.size()));
    for (const auto& m : floor.monsters) {
        w.u16(m.md_index);
        w.u8(m.level);
        w.u16(m.main_spawn_weight);
        w.u16(m.monster_house_spawn_weight);
    }
    for (uint16_t weight : floor.traps.weights) w.u16(weight);
    for (const auto* list : {&floor.floor_items, &floor.shop_items, &floor.monster_house_items, &floor.buried_items,
                             &floor.unk_items1, &floor.unk_items2}) {
        write_pairs(w, list->categories, "item categories");
        write_pairs(w, list->items, "items");
    }
}

// Throws std::out_of_range for a missing list or position. With end_allowed, position == size is
// accepted, as insertion at the end needs. For a list of 3 floors, insert accepts 0..3 and remove
// accepts 0..2.
size_t checked_position(const MappaBin& mappa, size_t list_index, size_t position, bool end_allowed) {
    if (list_index >= mappa.floor_lists.size()) {
        throw std::out_of_range("There is no floor list " + std::to_string(list_index) + ".");
    }
    const size_t size = mappa.floor_lists[list_index].size();
    if (position > size || (!end_allowed && position == size)) {
        throw std::out_of_range("Floor list " + std::to_string(list_index) + " has no position " +
                                std::to_string(position) + ".");
    }
    return position;
}

}  // namespace

// Value–name pairs in ascending value order. Values 12 to 15 have their own names, so each of the
// 16 possible structure values can be shown.
const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_structure_type_members() {
    static const std::vector<std::pair<uint8_t, const char*>> members = {
        {0, "MEDIUM_LARGE"}, {1, "SMALL"},        {2, "SINGLE_MONSTER_HOUSE"}, {3, "RING"},
        {4, "CROSSROADS"},   {5, "TWO_ROOMS_ONE_MONSTER_HOUSE"}, {6, "LINE"}, {7, "CROSS"},
        {8, "SMALL_MEDIUM"}, {9, "BEETLE"},       {10, "OUTER_ROOMS"},         {11, "MEDIUM"},
        {12, "MEDIUM_LARGE_12"}, {13, "MEDIUM_LARGE_13"}, {14, "MEDIUM_LARGE_14"}, {15, "MEDIUM_LARGE_15"},
    };
    return members;
}

const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_darkness_level_members() {
    static const std::vector<std::pair<uint8_t, const char*>> members = {
        {0, "NO_DARKNESS"}, {1, "LIGHT_DARKNESS"}, {2, "MEDIUM_DARKNESS"}, {3, "HEAVY_DARKNESS"}, {4, "FULL_DARKNESS"},
    };
    return members;
}

const std::vector<std::pair<uint8_t, const char*>>& mappa_floor_weather_members() {
    static const std::vector<std::pair<uint8_t, const char*>> members = {
        {0, "CLEAR"}, {1, "SUNNY"}, {2, "SANDSTORM"}, {3, "CLOUDY"}, {4, "RAINY"},
        {5, "HAIL"},  {6, "FOG"},   {7, "SNOW"},      {8, "RANDOM"},
    };
    return members;
}

void MappaBin::insert_floor_in_floor_list(size_t list_index, size_t position, std::shared_ptr<MappaFloor> floor) {
    checked_position(*this, list_index, position, true);
    auto& list = floor_lists[list_index];
    // Takes a shared pointer, so the same floor object may sit in several places. Changing it
    // through one place changes it in all of them.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(floor));
}

void MappaBin::add_floor_to_floor_list(size_t list_index, std::shared_ptr<MappaFloor> floor) {
    // Position 0 with end_allowed passes for any existing list, so this call only validates
    // list_index.
    checked_position(*this, list_index, 0, true);
    floor_lists[list_index].push_back(std::move(floor));
}

void MappaBin::remove_floor_from_floor_list(size_t list_index, size_t position) {
    checked_position(*this, list_index, position, false);
    auto& list = floor_lists[list_index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
}

// Compares floors by value, not by pointer, so two files with equal floors held in different
// objects count as the same.
bool MappaBin::same_content(const MappaBin& other) const {
    if (floor_lists.size() != other.floor_lists.size()) return false;
    for (size_t l = 0; l < floor_lists.size(); ++l) {
        if (floor_lists[l].size() != other.floor_lists[l].size()) return false;
        for (size_t f = 0; f < floor_lists[l].size(); ++f) {
            if (!(*floor_lists[l][f] == *other.floor_lists[l][f])) return false;
        }
    }
    return true;
}

std::string MappaBin::to_string() const {
    size_t floors = 0;
    for (const auto& list : floor_lists) floors += list.size();
    return "MappaBin(" + std::to_string(floor_lists.size()) + " floor lists, " + std::to_string(floors) + " floors)";
}

// Keeps the sharing between floors. The map is keyed by each original floor's address, so a floor
// that appears in several lists is copied once. If list 0 and list 1 both hold floor A, the
// clone's lists both hold the same new copy of A.
std::unique_ptr<Model> MappaBin::clone() const {
    auto copy = std::make_unique<MappaBin>();
    std::map<const MappaFloor*, std::shared_ptr<MappaFloor>> copies;
    for (const auto& list : floor_lists) {
        FloorList new_list;
        for (const auto& floor : list) {
            auto& slot = copies[floor.get()];
            if (!slot) slot = std::make_shared<MappaFloor>(*floor);
            new_list.push_back(slot);
        }
        copy->floor_lists.push_back(std::move(new_list));
    }
    return copy;
}

std::string MappaGBin::to_string() const {
    return "MappaGBin(" + std::to_string(floor_lists.size()) + " floor lists)";
}

// Each floor keeps only its tileset_id and fixed_floor_id, in the same list and floor order, for
// the "LXMG" summary.
MappaGBin convert_mappa_to_mappag(const MappaBin& mappa) {
    MappaGBin out;
    out.floor_lists.reserve(mappa.floor_lists.size());
    for (const auto& list : mappa.floor_lists) {
        std::vector<MappaGFloor> floors;
        floors.reserve(list.size());
        for (const auto& floor : list) floors.push_back({floor->layout.tileset_id, floor->layout.fixed_floor_id});
        out.floor_lists.push_back(std::move(floors));
    }
    return out;
}

std::shared_ptr<Model> MappaBinHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "MAPPA_BIN");
    read_format_header(r, MAPPA_MAGIC, MAPPA_VERSION);
    // The reserved u16 sits at byte 6, right after the 6 bytes of magic and version.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto mappa = std::make_shared<MappaBin>();
    // Each list needs at least its 4-byte floor count, so the list count is bounded by the
    // remaining bytes before reserving.
    const size_t lists = r.checked_count(r.u32("floor list count"), 4, "floor list count");
    mappa->floor_lists.reserve(lists);
    for (size_t l = 0; l < lists; ++l) {
        // Bounds the floor count by MIN_FLOOR_SIZE per floor, so a huge count fails before
        // reserve() tries to allocate for it.
        const size_t floors = r.checked_count(r.u32("floor count"), MIN_FLOOR_SIZE, "floor count");
        MappaBin::FloorList list;
        list.reserve(floors);
        for (size_t f = 0; f < floors; ++f) list.push_back(read_floor(r));
        mappa->floor_lists.push_back(std::move(list));
    }
    // The last floor must end the file, so any trailing bytes are rejected.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return mappa;
}

std::vector<uint8_t> MappaBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A reference dynamic_cast throws std::bad_cast when given a model of another type.
    const auto& mappa = dynamic_cast<const MappaBin&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, MAPPA_MAGIC, MAPPA_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(mappa.floor_lists.size()));
    for (const auto& list : mappa.floor_lists) {
        w.u32(static_cast<uint32_t>(list.size()));
        for (const auto& floor : list) {
            // A null floor pointer cannot be serialized, so it is refused.
            if (!floor) throw Error("Floor lists cannot be written: a floor list holds no floor");
            write_floor(w, *floor);
        }
    }
    return w.take();
}

std::function<MappaMonster(uint8_t, uint16_t, uint16_t, uint16_t)> MappaBinHandler::get_monster_model() {
    // The lambda takes level first and md_index last, unlike MappaMonster's field order. A call
    // with (5, 100, 0, 25) gives md_index 25, level 5, main weight 100 and monster house weight 0.
    return [](uint8_t level, uint16_t main_spawn_weight, uint16_t monster_house_spawn_weight, uint16_t md_index) {
        return MappaMonster{md_index, level, main_spawn_weight, monster_house_spawn_weight};
    };
}

std::function<MappaTrapList(const std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT>&)>
MappaBinHandler::get_trap_list_model() {
    // Wraps the weights, given in trap kind order, into a MappaTrapList.
    return [](const std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT>& weights) { return MappaTrapList(weights); };
}

std::shared_ptr<Model> MappaGBinHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "MAPPA_G_BIN");
    read_format_header(r, MAGIC_G, MAPPA_VERSION);
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto mappag = std::make_shared<MappaGBin>();
    const size_t lists = r.checked_count(r.u32("floor list count"), 4, "floor list count");
    for (size_t l = 0; l < lists; ++l) {
        // Each summary floor is 2 bytes, a tileset_id and a fixed_floor_id, so that is the
        // per-floor size for checked_count.
        const size_t floors = r.checked_count(r.u32("floor count"), 2, "floor count");
        std::vector<MappaGFloor> list(floors);
        for (auto& floor : list) {
            floor.tileset_id = r.u8("tileset_id");
            floor.fixed_floor_id = r.u8("fixed_floor_id");
        }
        mappag->floor_lists.push_back(std::move(list));
    }
    // As with the full format, the last list must end the file.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return mappag;
}

std::vector<uint8_t> MappaGBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& mappag = dynamic_cast<const MappaGBin&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, MAGIC_G, MAPPA_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(mappag.floor_lists.size()));
    for (const auto& list : mappag.floor_lists) {
        w.u32(static_cast<uint32_t>(list.size()));
        for (const auto& floor : list) {
            w.u8(floor.tileset_id);
            w.u8(floor.fixed_floor_id);
        }
    }
    return w.take();
}

}  // namespace lanternox_files
