#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon/room_graphics.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"

namespace pugi {
class xml_node;
}

namespace lanternox_files {
class MappaBin;
struct MappaFloor;
class FixedBin;
class DungeonBinPack;
class ZMappaT;
class DungeonValidator;
class Md;
struct FixedFloor;
struct ItemPEntry;
}  // namespace lanternox_files

namespace lanternox {
class LxStatusPageData;
}

namespace lanternox::dungeon {

// Shared by the dungeon editors.
inline constexpr int COUNT_VALID_TILESETS = 199;
inline constexpr int TILESET_FIRST_BG = 170;
inline constexpr int MAX_ITEMS = 1400;
inline constexpr int SPECIAL_ITEMS = 100;
inline constexpr int SPECIAL_MONSTERS = 10;
// Fixed room ids a floor can name (0: none).
inline constexpr int COUNT_VALID_FIXED_FLOORS = 256;
// The Kecleon shopkeeper; the second index is the other gender.
inline constexpr int KECLEON_MD_INDEX[2] = {383, 983};

inline constexpr int DOJO_DUNGEONS_FIRST = 180;
inline constexpr int DOJO_DUNGEONS_LAST = 191;
inline constexpr int DOJO_MAPPA_ENTRY = 53;

inline constexpr const char* ICON_ROOT = "lanternox-e-dungeon-symbolic";
inline constexpr const char* ICON_DUNGEONS = "lanternox-folder-symbolic";
inline constexpr const char* ICON_FIXED_ROOMS = "lanternox-e-dungeon-fixed-floor-symbolic";
inline constexpr const char* ICON_GROUP = "lanternox-folder-symbolic";
inline constexpr const char* ICON_DUNGEON = "lanternox-e-dungeon-symbolic";
inline constexpr const char* ICON_FLOOR = "lanternox-e-dungeon-floor-symbolic";

// The label of the fixed rooms' tree entry, before translation.
inline constexpr const char* FIXED_ROOMS_NAME = "Fixed Rooms";

// The five global tables of the fixed rooms, in the order the module hands them out.
struct FixedFloorEntityLists {
    std::vector<lanternox_files::EntitySpawnEntry> entities;
    std::vector<lanternox_files::ItemSpawn> items;
    std::vector<lanternox_files::MonsterSpawn> monsters;
    std::vector<lanternox_files::TileSpawn> tiles;
    std::vector<lanternox_files::MonsterSpawnStats> stats;
};

// The item data of a dungeon entry.
class DungeonViewInfo : public ItemRecord, public PresenceFields {
public:
    DungeonViewInfo(int id, bool can_edit_length) : dungeon_id(id), length_can_be_edited(can_edit_length) {}
    int dungeon_id;
    bool length_can_be_edited;  // false for the dojo dungeons

    bool equals(const ItemRecord& other) const override;
    std::string to_string() const override;
    std::optional<int64_t> presence_number(std::string_view field) const override;
};

// The item data of a floor entry. `floor_id` is the floor's position in its dungeon's floor list
// (for a dojo dungeon, within that dungeon); it is also the floor entry's key.
class FloorViewInfo : public ItemRecord, public PresenceFields {
public:
    FloorViewInfo(int id, std::shared_ptr<DungeonViewInfo> dungeon_info)
        : floor_id(id), dungeon(std::move(dungeon_info)) {}
    int floor_id;
    std::shared_ptr<DungeonViewInfo> dungeon;

    bool equals(const ItemRecord& other) const override;
    std::string to_string() const override;
    // "floor_id" and "dungeon.dungeon_id".
    std::optional<int64_t> presence_number(std::string_view field) const override;
};

// Dungeons that share one floor list; `base_dungeon_id` is the member whose floors come first.
struct DungeonGroup {
    int base_dungeon_id = 0;
    std::vector<int> dungeon_ids;
    std::vector<int> start_ids;

    explicit operator int() const { return base_dungeon_id; }
    friend bool operator==(const DungeonGroup&, const DungeonGroup&) = default;
};
using DungeonGroupOrId = std::variant<DungeonGroup, int>;

// Dungeons and their floors: the floor lists (BALANCE/mappa_s.bin) with their summary and the
// optional floor attribute files, and the ARM9 dungeon list. Builds the "Dungeons" branch of the
// tree and answers the dungeon open requests.
class DungeonModule : public AbstractModule {
public:
    static const char* name() { return "dungeon"; }
    static const char* class_name() { return "DungeonModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 210; }

    // Reads the floor lists at once; a failure is kept (the module is then errored) instead of
    // ending the ROM open.
    explicit DungeonModule(RomProject& rom_project);
    ~DungeonModule() override;
    const ModuleClass& module_class() const override;

    void load_tree_items(ItemTree& item_tree) override;
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;
    bool is_errored() const { return errored != nullptr; }

    // --- Tree, labels, marks -------------------------------------------------------------------
    // Builds the "Dungeons" branch anew; marks of dungeons and floors that are still there stay.
    void rebuild_dungeon_tree();
    std::string generate_group_label(int base_dungeon_id);
    std::string generate_dungeon_label(int dungeon_id);
    std::string generate_floor_label(int floor_i);
    std::shared_ptr<LxStatusPageData> make_status_page_data_group(int base_dungeon_id);
    void mark_floor_as_modified(const FloorViewInfo& info, bool modified_mappag = false);
    void mark_dungeon_as_modified(int dungeon_id, bool modified_mappa = true);
    void mark_root_as_modified();
    std::optional<ItemTreeEntryRef> get_dungeon_entry(int dungeon_id) const;
    std::optional<ItemTreeEntryRef> get_floor_entry(int dungeon_id, int floor_key) const;

    // --- Floors --------------------------------------------------------------------------------
    std::shared_ptr<lanternox_files::MappaBin> get_mappa();
    // std::out_of_range for a floor the lists do not hold.
    std::shared_ptr<lanternox_files::MappaFloor> get_mappa_floor(const FloorViewInfo& info);
    int get_number_floors(int dungeon_id);
    // Marks the floor lists and writes their summary anew.
    void save_mappa();
    // Applies the XML to each (dungeon, floor key) and marks each floor. All or nothing: the XML is
    // read into copies of the floors first, and a value the floor page does not offer (a tileset,
    // a music entry, a member of an enumeration, a monster without a name) refuses the import
    // with a user error naming the field. Values a floor holds already are left to it. Each floor
    // keeps its own floor number.
    void import_from_xml(const std::vector<std::pair<int, int>>& floors, const pugi::xml_node& xml);
    // An independent copy of the first floor of floor list 0.
    std::shared_ptr<lanternox_files::MappaFloor> mappa_generate_new_floor();
    int mappa_generate_and_insert_new_floor_list();

    // --- Dungeon list --------------------------------------------------------------------------
    // Read once and cached until save_dungeon_list; callers change it in place and hand it back.
    std::vector<lanternox_files::DungeonDefinition>& get_dungeon_list();
    void save_dungeon_list(const std::vector<lanternox_files::DungeonDefinition>& list);
    lanternox_files::DungeonValidator& get_validator();
    // The dungeons by floor list, ordered by the lowest id of each list. Adjusts the attribute
    // tables to the group totals (without marking them).
    std::vector<DungeonGroupOrId> load_dungeons();
    // Dungeons alone in their floor list whose start or count does not fit it, as the last
    // load_dungeons found them. They are shown without floors.
    const std::vector<int>& inconsistent_dungeons() const { return inconsistent; }

    // --- Restrictions, regrouping, floor counts (dungeon_list_operations.cpp) -------------------
    // The restrictions of every dungeon, read afresh from ARM9 on every call (never cached).
    std::vector<lanternox_files::DungeonRestriction> get_dungeon_restrictions();
    // Reads the table, replaces one dungeon's record and writes the table back.
    void update_dungeon_restrictions(int dungeon_id, const lanternox_files::DungeonRestriction& restriction);
    void save_dungeon_restrictions(const std::vector<lanternox_files::DungeonRestriction>& list);
    // Lays the floor lists out anew: one list per element, in order, with the dojo floors kept as
    // list 53; rewrites the dungeon list and the attribute tables and rebuilds the tree. Every
    // regular dungeon must be named once (Error otherwise); a value that would not fit its byte
    // is an OverflowError. Nothing changes on failure.
    void regroup_dungeons(const std::vector<DungeonGroupOrId>& groups);
    // Removes the dungeon's last floors or adds copies of its last floor, moves the later members
    // of its group and keeps the attribute tables aligned. A count outside 1..255 or a group total
    // above 255 is an OverflowError, a dungeon without a floor-list entry an Error; nothing
    // changes then. The current count changes and marks nothing.
    void change_floor_count(int dungeon_id, int new_count);
    // The most floors the dungeon can have: 255 less the floors of the other dungeons of its group.
    int floor_count_limit(int dungeon_id);

    // --- Floor attributes (each does nothing without its file) ---------------------------------
    // A file that cannot be read counts as absent: it is logged, left in the ROM as it is, and
    // reported once when the tree is built.
    bool has_floor_ranks() const;
    bool has_mission_forbidden() const;
    std::optional<int> get_floor_rank(int dungeon_id, int floor_key);
    std::optional<int> get_floor_mf(int dungeon_id, int floor_key);
    void set_floor_rank(int dungeon_id, int floor_key, int value);
    void set_floor_mf(int dungeon_id, int floor_key, int value);
    void extend_nb_floors_ranks(int dungeon_id, int first_floor_key, int count, int value = 0);
    void extend_nb_floors_mf(int dungeon_id, int first_floor_key, int count, int value);
    void adjust_nb_floors_ranks(int floor_list, int floor_count);
    void adjust_nb_floors_mf(int floor_list, int floor_count);
    void reorder_floors_ranks(const lanternox_files::FloorReorderList& reorder);
    void reorder_floors_mf(const lanternox_files::FloorReorderList& reorder);

    // --- Fixed rooms ----------------------------------------------------------------------------
    // The room model of BALANCE/fixed.bin, edited in place. std::out_of_range for an id the file
    // does not hold.
    lanternox_files::FixedFloor& get_fixed_floor(int fixed_room_id);
    size_t fixed_floor_count() const;
    // Marks BALANCE/fixed.bin and the room's entry (and its ancestors) modified.
    void mark_fixed_floor_as_modified(int fixed_room_id);
    std::optional<ItemTreeEntryRef> get_fixed_rooms_entry() const { return fixed_room_root; }
    std::optional<ItemTreeEntryRef> get_fixed_floor_entry(int fixed_room_id) const;
    // Read afresh from the binaries on every call: each caller holds its own copies.
    FixedFloorEntityLists get_fixed_floor_entity_lists();
    // Writes all five tables (four into overlay 29, the stats into overlay 10) and marks the
    // "Fixed Rooms" entry modified. A table the binaries refuse changes neither binary.
    void save_fixed_floor_entity_lists(const std::vector<lanternox_files::EntitySpawnEntry>& entities,
                                       const std::vector<lanternox_files::ItemSpawn>& items,
                                       const std::vector<lanternox_files::MonsterSpawn>& monsters,
                                       const std::vector<lanternox_files::TileSpawn>& tiles,
                                       const std::vector<lanternox_files::MonsterSpawnStats>& stats);
    std::vector<lanternox_files::FixedFloorProperties> get_fixed_floor_properties();
    // Reads the table afresh, replaces one room's record, writes it back and marks the room.
    void save_fixed_floor_properties(int fixed_room_id, const lanternox_files::FixedFloorProperties& properties);
    std::vector<uint8_t> get_fixed_floor_overrides();
    void save_fixed_floor_override(int fixed_room_id, uint8_t override_id);
    // The tileset of the first floor, in floor list order, that uses the room; 0 when none does.
    int get_default_tileset_for_fixed_floor(int fixed_room_id);

    // --- Descriptions of the fixed-room tables -------------------------------------------------
    // "Floor" or "Secondary", then the trap's name, "Vis." and "Unb." as they apply, joined by ", ".
    static std::string desc_fixed_floor_tile(const lanternox_files::TileSpawn& tile);
    // The trap part of the above: "Grimy Trap" for GRIMY_TRAP; empty for 25 and above.
    static std::string trap_title(int trap_id);
    // The item's name below MAX_ITEMS, else "(Special?)".
    std::string desc_fixed_floor_item(int item_id);
    // "Nothing" for index 0; else the display name, with the spawn kind's name in parentheses
    // unless `short_form`. An index or kind the tables do not cover reads "???".
    static std::string desc_fixed_floor_monster(int md_idx, int spawn_kind, const std::map<int, std::string>& names,
                                                const std::vector<std::string>& kind_names, bool short_form = false);
    std::string desc_fixed_floor_stats(int i, const lanternox_files::MonsterSpawnStats& entry);
    // The monster data of the monster module.
    std::shared_ptr<lanternox_files::Md> get_monster_md();

    // --- Shared floor resources ----------------------------------------------------------------
    // The dungeon music list and the random music lists, read afresh from overlay 10.
    std::pair<std::vector<lanternox_files::DungeonMusicEntry>, std::vector<lanternox_files::RandomMusicList>>
    get_dungeon_music_lists();
    // An item's data (BALANCE/item_p.bin); std::out_of_range for an id the file does not hold.
    lanternox_files::ItemPEntry get_item(int item_id);
    size_t item_count();
    // Stored spawn weights of one list to the relative weights the floor page shows.
    static std::vector<int64_t> calculate_relative_weights(const std::vector<int64_t>& stored);

    // --- Dungeon graphics of the room drawers --------------------------------------------------
    // Taken out of DUNGEON/dungeon.bin under its lock, used without it; the same models on every
    // call. std::out_of_range for an id past the tilesets (0..169) or backgrounds (0..28).
    DungeonTilesetModels get_dungeon_tileset(int tileset_id);
    DungeonBackgroundModels get_dungeon_background(int background_id);
    std::shared_ptr<lanternox_files::ZMappaT> get_zmappa();
    // Read from the data folder on every call.
    static DummyTileset get_dummy_tileset();

private:
    ModelContext<lanternox_files::DungeonBinPack>& dungeon_bin_context();
    std::shared_ptr<lanternox_files::FloorAttributes> attributes(const char* path);
    void fill_fixed_rooms_branch();
    std::optional<int> floor_list_of(int dungeon_id);
    void fill_dungeons_branch();
    void add_dungeon(const ItemTreeEntryRef& parent, int dungeon_id, int first_floor_key);
    void fill_floors(int dungeon_id, int first_floor_key);
    bool is_invalid(int dungeon_id) const;
    // Throws a user error naming the first value of `imported` that the floor page does not offer
    // and `before` does not hold already.
    void check_floor_is_offered(const lanternox_files::MappaFloor& imported, const lanternox_files::MappaFloor& before);

    std::exception_ptr errored;
    // The attribute files that could not be read, by path, with their failure.
    std::map<std::string, std::exception_ptr> unreadable_attributes;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root;
    std::map<int, ItemTreeEntryRef> dungeon_entries;
    std::map<int, std::map<int, ItemTreeEntryRef>> floor_entries;
    std::optional<std::vector<lanternox_files::DungeonDefinition>> cached_dungeon_list;
    std::unique_ptr<lanternox_files::DungeonValidator> validator;
    std::vector<int> inconsistent;
    std::shared_ptr<lanternox_files::FixedBin> fixed_rooms;
    std::optional<ItemTreeEntryRef> fixed_room_root;
    std::vector<ItemTreeEntryRef> fixed_room_entries;
    std::shared_ptr<ModelContext<lanternox_files::DungeonBinPack>> dungeon_bin;
};

}  // namespace lanternox::dungeon
