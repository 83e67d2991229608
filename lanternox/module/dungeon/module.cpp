/*
 * Builds and serves the item tree of the dungeon editor: dungeons, dungeon groups, dojo dungeons,
 * their floors and the fixed rooms. It also reads and writes the floor data, dungeon list, floor
 * attribute files and fixed floor tables behind those entries. The constructor preloads the floor
 * file and keeps any failure. `load_tree_items` then either reports that failure and builds
 * nothing, or creates the validator, fills the tree and keeps the entries in maps keyed by dungeon
 * id, floor key and fixed room index. Edits go through `project.modify_binary` or the opened
 * files. The `mark_*` methods flag both the project file and the matching tree entry upwards.
 */
#include "lanternox/module/dungeon/module.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <typeinfo>

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "base/demangle.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/md/md.h"
#include "lanternox/module/dungeon/widget/dungeon_main_page.h"
#include "lanternox/module/dungeon/widget/dungeon_page.h"
#include "lanternox/module/dungeon/widget/fixed_page.h"
#include "lanternox/module/dungeon/widget/fixed_rooms_page.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

using lanternox_files::_;
using lanternox_files::f;
namespace lf = lanternox_files;

namespace {

// Created on first use and reused after that.
std::shared_ptr<spdlog::logger> dungeon_module_log() {
    static auto log = get_logger("lanternox.module.dungeon");
    return log;
}

// Each view class is built once and shared by every tree entry that uses it. The entries store a
// pointer to it.
const ViewClass& dungeon_main_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonMainPage, DungeonModule>();
    return view;
}

const ViewClass& dungeon_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonDungeonPage, DungeonModule>();
    return view;
}

const ViewClass& invalid_dungeon_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonInvalidDungeonPage, DungeonModule>();
    return view;
}

const ViewClass& fixed_room_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonFixedPage, DungeonModule>();
    return view;
}

const ViewClass& floor_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonFloorPage, DungeonModule>();
    return view;
}

const ViewClass& fixed_rooms_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonFixedRoomsPage, DungeonModule>();
    return view;
}

// A new status page data object is made for each call.
std::shared_ptr<LxStatusPageData> dojos_view_data() {
    return std::make_shared<LxStatusPageData>(
        "lanternox-illust-dungeons", _("Dojo Dungeons"),
        _("Dojo Dungeons are the dungeons used in the Marowak Dojo.\nYou can not change the number of floors for Dojo "
          "Dungeons."));
}

}  // namespace

// --- Item data ---------------------------------------------------------------------------------

bool DungeonViewInfo::equals(const ItemRecord& other) const {
    // `other` is taken to be a DungeonViewInfo. Two infos are equal when both the id and the
    // editability flag match.
    const auto& o = static_cast<const DungeonViewInfo&>(other);
    return dungeon_id == o.dungeon_id && length_can_be_edited == o.length_can_be_edited;
}

std::string DungeonViewInfo::to_string() const {
    return "DungeonViewInfo(" + std::to_string(dungeon_id) + ")";
}

std::optional<int64_t> DungeonViewInfo::presence_number(std::string_view field) const {
    if (field == "dungeon_id") return dungeon_id;
    return std::nullopt;
}

bool FloorViewInfo::equals(const ItemRecord& other) const {
    const auto& o = static_cast<const FloorViewInfo&>(other);
    // The dungeons match if they are the same pointer (both null included) or both set and equal
    // by value.
    return floor_id == o.floor_id && (dungeon == o.dungeon || (dungeon && o.dungeon && dungeon->equals(*o.dungeon)));
}

std::string FloorViewInfo::to_string() const {
    // Prints "None" for a floor without a dungeon.
    return "FloorViewInfo(" + std::to_string(floor_id) + ", " + (dungeon ? dungeon->to_string() : "None") + ")";
}

// The dotted name reaches into the owning dungeon, and yields a value only if there is one.
std::optional<int64_t> FloorViewInfo::presence_number(std::string_view field) const {
    if (field == "floor_id") return floor_id;
    if (field == "dungeon.dungeon_id" && dungeon) return dungeon->dungeon_id;
    return std::nullopt;
}

// --- Module ------------------------------------------------------------------------------------

DungeonModule::DungeonModule(RomProject& rom_project) : AbstractModule(rom_project) {
    // Any failure while preloading is stored rather than thrown. Loading of the rest of the
    // project then goes on, and `load_tree_items` reports the error instead of building the tree.
    try {
        dungeon_module_log()->debug("Preloading Mappa...");
        get_mappa();
        dungeon_module_log()->debug("Mappa loaded.");
    } catch (...) {
        errored = std::current_exception();
    }
}

DungeonModule::~DungeonModule() = default;

const ModuleClass& DungeonModule::module_class() const {
    return ModuleClass::of<DungeonModule>();
}

void DungeonModule::load_tree_items(ItemTree& tree) {
    // The tree stays unbuilt here, so `root` stays empty and `handle_request` answers nothing.
    if (errored) {
        display_error(errored,
                      _("The dungeon floor data of this ROM is corrupt. Lanternox will still try to open it, but "
                        "dungeon editing will not be available. Expect other bugs. Please fix your ROM."),
                      {.error_title = "Lanternox"});
        return;
    }
    // The validator must exist before `fill_dungeons_branch`, because `add_dungeon` asks
    // `is_invalid`, which reads its results.
    validator = std::make_unique<lf::DungeonValidator>(get_mappa());
    // Stored for the fill methods and the `mark_*` methods, which add and flag entries later.
    item_tree = &tree;
    // The optional attribute files are read first, so that one that cannot be read counts as
    // absent everywhere from here on.
    attributes(lf::FLOOR_RANKS_PATH);
    attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    // The root has no parent and item data 0. `rebuild_dungeon_tree` later clears only its
    // children.
    root = tree.add_entry(nullptr, {
                                       .icon = ICON_ROOT,
                                       .name = _(DUNGEONS_NAME),
                                       .module = this,
                                       .view_class = &dungeon_main_page_view(),
                                       .item_data = 0,
                                   });
    const auto static_data = project.load_rom_data();
    const lf::HandlerOptions with_static_data{.static_data = static_data};
    // The fixed rooms must be open before `fill_fixed_rooms_branch`, which makes one entry per
    // room.
    fixed_rooms = project.open_file_in_rom(lf::FIXED_BIN_PATH, lf::FileType::FIXED_BIN, with_static_data);
    dungeon_bin = project.open_file_in_rom(lf::DUNGEON_BIN_PATH, lf::FileType::DUNGEON_BIN, THREADSAFE,
                                           with_static_data);
    // Runs on the cached dungeon list. Dungeons it flags get the invalid page and no floors.
    validator->validate(get_dungeon_list());
    // Also refills `inconsistent` through `load_dungeons`, which `is_invalid` checks next to the
    // validator.
    fill_dungeons_branch();
    fill_fixed_rooms_branch();
    // One dialog per attribute file whose read failed at any point up to here, shown after the
    // tree is complete.
    for (const auto& [path, failure] : unreadable_attributes) {
        display_failure(failure, "Lanternox",
                        f(_("The file {path} of this ROM could not be read. It is left as it is and its values can not "
                            "be edited; everything else of the dungeons can."),
                          fmt::arg("path", path)));
    }
}

// The fixed rooms branch is a second top-level entry, beside the dungeon root.
void DungeonModule::fill_fixed_rooms_branch() {
    fixed_room_root = item_tree->add_entry(nullptr, {
                                                        .icon = ICON_FIXED_ROOMS,
                                                        .name = _(FIXED_ROOMS_NAME),
                                                        .module = this,
                                                        .view_class = &fixed_rooms_page_view(),
                                                        .item_data = 0,
                                                    });
    // Cleared so that index i of `fixed_room_entries` is fixed room i. `get_fixed_floor_entry`
    // relies on that.
    fixed_room_entries.clear();
    for (size_t i = 0; i < fixed_rooms->fixed_floors.size(); ++i) {
        fixed_room_entries.push_back(
            item_tree->add_entry(*fixed_room_root, {
                                                       .icon = ICON_FIXED_ROOMS,
                                                       .name = f(_("Fixed Room {i}"), fmt::arg("i", i)),
                                                       .module = this,
                                                       .view_class = &fixed_room_page_view(),
                                                       .item_data = static_cast<int64_t>(i),
                                                   }));
    }
}

void DungeonModule::fill_dungeons_branch() {
    for (const auto& element : load_dungeons()) {
        // An element is either a group of dungeons sharing one floor list, or the id of a lone
        // dungeon.
        if (const auto* group = std::get_if<DungeonGroup>(&element)) {
            const auto group_entry = item_tree->add_entry(*root, {
                                                                     .icon = ICON_GROUP,
                                                                     .name = generate_group_label(group->base_dungeon_id),
                                                                     .module = this,
                                                                     .view_class = &LxStatusPage::view_class(),
                                                                     .item_data = ItemData(make_status_page_data_group(
                                                                         group->base_dungeon_id)),
                                                                 });
            for (size_t i = 0; i < group->dungeon_ids.size(); ++i) {
                // A member's start id becomes its first floor key. A member starting after 4
                // floors of the group gets keys 4, 5, …, labelled "Floor 5" onwards.
                add_dungeon(group_entry, group->dungeon_ids[i], group->start_ids[i]);
            }
        } else {
            // A lone dungeon's floors start at key 0.
            add_dungeon(*root, std::get<int>(element), 0);
        }
    }
    const auto dojos = item_tree->add_entry(*root, {
                                                       .icon = ICON_DUNGEONS,
                                                       .name = _("Dojo Dungeons"),
                                                       .module = this,
                                                       .view_class = &LxStatusPage::view_class(),
                                                       .item_data = ItemData(dojos_view_data()),
                                                   });
    // The range is inclusive. Dojo dungeons have no floor offset, and their length cannot be
    // edited.
    for (int id = DOJO_DUNGEONS_FIRST; id <= DOJO_DUNGEONS_LAST; ++id) add_dungeon(dojos, id, 0);
}

// Before the validator exists, only the dungeons that `load_dungeons` found inconsistent count.
bool DungeonModule::is_invalid(int dungeon_id) const {
    return (validator && validator->invalid_dungeons.contains(dungeon_id)) ||
           std::find(inconsistent.begin(), inconsistent.end(), dungeon_id) != inconsistent.end();
}

void DungeonModule::add_dungeon(const ItemTreeEntryRef& parent, int dungeon_id, int first_floor_key) {
    // Only dungeons below the first dojo id may change their number of floors.
    auto info = std::make_shared<DungeonViewInfo>(dungeon_id, dungeon_id < DOJO_DUNGEONS_FIRST);
    const auto entry = item_tree->add_entry(parent, {
                                                        .icon = ICON_DUNGEON,
                                                        .name = generate_dungeon_label(dungeon_id),
                                                        .module = this,
                                                        .view_class = is_invalid(dungeon_id)
                                                                          ? &invalid_dungeon_page_view()
                                                                          : &dungeon_page_view(),
                                                        .item_data = ItemData(info),
                                                    });
    // Overwrites any earlier entry for the same id. `fill_floors` finds the entry through this
    // map, so the insert must come first.
    dungeon_entries.insert_or_assign(dungeon_id, entry);
    // Invalid dungeons are listed but get no floor entries.
    if (!is_invalid(dungeon_id)) fill_floors(dungeon_id, first_floor_key);
}

void DungeonModule::fill_floors(int dungeon_id, int first_floor_key) {
    // Throws if the dungeon has no entry, so `add_dungeon` must have run for this id.
    auto dungeon_entry = dungeon_entries.at(dungeon_id);
    auto info = dungeon_entry.entry().item_data.record<DungeonViewInfo>();
    // Children and the floor map are reset, so a second call rebuilds the floors instead of adding
    // to them.
    dungeon_entry.delete_all_children();
    auto& floors = floor_entries[dungeon_id];
    floors.clear();
    // Keys run from `first_floor_key` to `first_floor_key + count - 1`. With first key 3 and count
    // 2, the keys are 3 and 4, labelled "Floor 4" and "Floor 5". Every floor shares the dungeon's
    // info object.
    const int count = get_number_floors(dungeon_id);
    for (int k = 0; k < count; ++k) {
        const int key = first_floor_key + k;
        floors.insert_or_assign(key, item_tree->add_entry(dungeon_entry, {
                                                                              .icon = ICON_FLOOR,
                                                                              .name = generate_floor_label(key),
                                                                              .module = this,
                                                                              .view_class = &floor_page_view(),
                                                                              .item_data = ItemData(
                                                                                  std::make_shared<FloorViewInfo>(
                                                                                      key, info)),
                                                                          }));
    }
}

// Modified marks live on the entries, which are about to be deleted. They are collected by id and
// key first and put back on the new entries. A mark whose dungeon or floor no longer exists after
// the rebuild is dropped.
void DungeonModule::rebuild_dungeon_tree() {
    if (!root) throw std::logic_error("The dungeon tree was not built.");
    std::vector<int> marked_dungeons;
    std::vector<std::pair<int, int>> marked_floors;
    for (const auto& [id, entry] : dungeon_entries) {
        if (entry.valid() && entry.is_modified()) marked_dungeons.push_back(id);
    }
    for (const auto& [id, floors] : floor_entries) {
        for (const auto& [key, entry] : floors) {
            if (entry.valid() && entry.is_modified()) marked_floors.emplace_back(id, key);
        }
    }
    // Only the dungeons branch is rebuilt. The fixed rooms branch hangs from its own root and is
    // untouched.
    root->delete_all_children();
    dungeon_entries.clear();
    floor_entries.clear();
    fill_dungeons_branch();
    for (int id : marked_dungeons) {
        if (auto entry = get_dungeon_entry(id)) item_tree->mark_as_modified(*entry, RecursionType::UP);
    }
    for (const auto& [id, key] : marked_floors) {
        if (auto entry = get_floor_entry(id, key)) item_tree->mark_as_modified(*entry, RecursionType::UP);
    }
}

std::optional<ItemTreeEntryRef> DungeonModule::get_dungeon_entry(int dungeon_id) const {
    const auto found = dungeon_entries.find(dungeon_id);
    if (found == dungeon_entries.end()) return std::nullopt;
    return found->second;
}

std::optional<ItemTreeEntryRef> DungeonModule::get_floor_entry(int dungeon_id, int floor_key) const {
    const auto dungeon = floor_entries.find(dungeon_id);
    if (dungeon == floor_entries.end()) return std::nullopt;
    const auto floor = dungeon->second.find(floor_key);
    if (floor == dungeon->second.end()) return std::nullopt;
    return floor->second;
}

std::optional<ItemTreeEntryRef> DungeonModule::handle_request(const OpenRequest& request) {
    // Nothing can be opened when loading failed or before the tree is built.
    if (errored || !root) return std::nullopt;
    if (request.type == REQUEST_TYPE_DUNGEONS) return root;
    if (request.type == REQUEST_TYPE_DUNGEON_FIXED_FLOOR) {
        if (!request.identifier.is_int()) return std::nullopt;
        // A non-integer identifier, or one outside the room range, gives nothing.
        return get_fixed_floor_entry(static_cast<int>(request.identifier.as_int()));
    }
    if (request.type == REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY) {
        if (request.identifier.is_int()) {
            // Left for the fixed rooms page to read when it opens. The rooms root opens even
            // without an integer identifier.
            LxDungeonFixedRoomsPage::focus_entity_on_open = static_cast<int>(request.identifier.as_int());
        }
        return fixed_room_root;
    }
    if (request.type == REQUEST_TYPE_DUNGEON_FLOOR) {
        // The identifier must be a pair of integers naming an existing floor. Failures caught
        // below as `std::exception` are logged with their type and answered with nullopt, not
        // raised to the caller.
        try {
            const auto& id = request.identifier;
            if (!id.is_pair() || !id.first().is_int() || !id.second().is_int()) {
                throw lf::Error("The identifier " + id.to_string() + " is not a pair of dungeon and floor.");
            }
            auto entry = get_floor_entry(static_cast<int>(id.first().as_int()), static_cast<int>(id.second().as_int()));
            if (!entry) throw std::out_of_range("There is no floor entry for " + id.to_string() + ".");
            return entry;
        } catch (const std::exception& e) {
            dungeon_module_log()->warn("Could not fulfill floor open request: {}:{}", lxbase::type_name(typeid(e)),
                                       e.what());
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Named after the group's base dungeon, for example "\"Name\" Group".
std::string DungeonModule::generate_group_label(int base_dungeon_id) {
    const auto name =
        project.get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(base_dungeon_id));
    return f("\"{dname}\" Group", fmt::arg("dname", name));
}

std::string DungeonModule::generate_dungeon_label(int dungeon_id) {
    return std::to_string(dungeon_id) + ": " +
           project.get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(dungeon_id));
}

std::string DungeonModule::generate_floor_label(int floor_i) {
    // Floor keys start at 0 and labels at 1, so key 0 is "Floor 1".
    return f("Floor {floor}", fmt::arg("floor", floor_i + 1));
}

std::shared_ptr<LxStatusPageData> DungeonModule::make_status_page_data_group(int base_dungeon_id) {
    return std::make_shared<LxStatusPageData>(
        "lanternox-illust-dungeons", generate_group_label(base_dungeon_id),
        _("Dungeon groups contain multiple dungeon to create one big continuous dungeon.\nYou can edit groups under "
          "\"Dungeons\"."));
}

void DungeonModule::mark_floor_as_modified(const FloorViewInfo& info, bool modified_mappag) {
    // When the flag is set, the derived file is regenerated through `save_mappa`, which also marks
    // the floor file. Otherwise only the floor file is marked.
    if (modified_mappag) {
        save_mappa();
    } else {
        project.mark_as_modified(lf::MAPPA_PATH);
    }
    // A floor without a dungeon marks only the files, not any tree entry.
    if (info.dungeon) {
        if (auto entry = get_floor_entry(info.dungeon->dungeon_id, info.floor_id)) {
            item_tree->mark_as_modified(*entry, RecursionType::UP);
        }
    }
}

void DungeonModule::mark_dungeon_as_modified(int dungeon_id, bool modified_mappa) {
    // The string provider is always marked, whether or not the floor data changed.
    project.get_string_provider()->mark_as_modified();
    if (modified_mappa) save_mappa();
    if (auto entry = get_dungeon_entry(dungeon_id)) item_tree->mark_as_modified(*entry, RecursionType::UP);
}

void DungeonModule::mark_root_as_modified() {
    if (root && item_tree) item_tree->mark_as_modified(*root, RecursionType::UP);
}

// --- Floors ------------------------------------------------------------------------------------

std::shared_ptr<lf::MappaBin> DungeonModule::get_mappa() {
    return project.open_file_in_rom(lf::MAPPA_PATH, lf::FileType::MAPPA_BIN);
}

// `info.dungeon` must be set. Dojo dungeons share one floor list at fixed offsets: the ones up to
// 189 have 5 floors each, 190 sits at 50 and 191 to 211 at 51 onwards. For example, dojo id
// `DOJO_DUNGEONS_FIRST + 2`, floor 1, gives position 1 + 2 × 5 = 11. Every other dungeon reads its
// own list, with the floor key as the position.
std::shared_ptr<lf::MappaFloor> DungeonModule::get_mappa_floor(const FloorViewInfo& info) {
    const int d = info.dungeon->dungeon_id;
    const int f_id = info.floor_id;
    int list = 0;
    int position = f_id;
    if (d >= DOJO_DUNGEONS_FIRST && d <= 189) {
        list = DOJO_MAPPA_ENTRY;
        position = f_id + (d - DOJO_DUNGEONS_FIRST) * 5;
    } else if (d == 190) {
        list = DOJO_MAPPA_ENTRY;
        position = f_id + 50;
    } else if (d >= 191 && d <= 211) {
        list = DOJO_MAPPA_ENTRY;
        position = f_id + 51;
    } else {
        const auto& dungeons = get_dungeon_list();
        if (d < 0 || static_cast<size_t>(d) >= dungeons.size()) {
            throw std::out_of_range("There is no dungeon " + std::to_string(d) + ".");
        }
        list = dungeons[static_cast<size_t>(d)].mappa_index;
    }
    // Both the list and the position are range-checked, so a bad id throws `std::out_of_range`
    // instead of reading past a vector.
    auto mappa = get_mappa();
    if (list < 0 || static_cast<size_t>(list) >= mappa->floor_lists.size() || position < 0 ||
        static_cast<size_t>(position) >= mappa->floor_lists[static_cast<size_t>(list)].size()) {
        throw std::out_of_range("Floor list " + std::to_string(list) + " has no floor " + std::to_string(position) +
                                ".");
    }
    return mappa->floor_lists[static_cast<size_t>(list)][static_cast<size_t>(position)];
}

int DungeonModule::get_number_floors(int dungeon_id) {
    // These counts match the dojo offsets in `get_mappa_floor`. Other ids come from the dungeon
    // list, and `at()` throws past its end.
    if (dungeon_id >= DOJO_DUNGEONS_FIRST && dungeon_id <= 189) return 5;
    if (dungeon_id == 190) return 1;
    if (dungeon_id == 191) return 48;
    return get_dungeon_list().at(static_cast<size_t>(dungeon_id)).number_floors;
}

void DungeonModule::save_mappa() {
    auto mappa = get_mappa();
    // The floor file is only marked, but the derived file is serialized from the current floor
    // data and written right away.
    project.mark_as_modified(lf::MAPPA_PATH);
    project.save_file_manually(lf::MAPPAG_PATH,
                               lf::FileType::MAPPA_G_BIN.serialize(lf::convert_mappa_to_mappag(*mappa)));
}

void DungeonModule::import_from_xml(const std::vector<std::pair<int, int>>& floors, const pugi::xml_node& xml) {
    const auto static_data = project.load_rom_data();
    const auto& categories = static_data->dungeon_data.item_categories;
    // All or nothing: every floor is found, and the XML read into a copy of it and checked, before
    // any floor changes.
    std::vector<std::shared_ptr<lf::MappaFloor>> targets;
    std::vector<lf::MappaFloor> imported;
    for (const auto& [dungeon_id, floor_key] : floors) {
        // The editability flag plays no part in looking up the floor.
        auto target = get_mappa_floor(FloorViewInfo(floor_key, std::make_shared<DungeonViewInfo>(dungeon_id, false)));
        lf::MappaFloor copy = *target;
        // The XML is applied to the copy, so a throw here or in the check below leaves every real
        // floor as it was.
        lf::mappa_floor_xml_import(xml, copy, categories);
        // A floor's number is its place in its floor list, whatever floor the XML came from.
        copy.layout.floor_number = target->layout.floor_number;
        check_floor_is_offered(copy, *target);
        targets.push_back(std::move(target));
        imported.push_back(std::move(copy));
    }
    // The second loop runs only when every floor imported and passed its check. Each floor is then
    // replaced and marked, which regenerates the derived file once per floor.
    for (size_t i = 0; i < targets.size(); ++i) {
        *targets[i] = std::move(imported[i]);
        mark_floor_as_modified(FloorViewInfo(floors[i].second, std::make_shared<DungeonViewInfo>(floors[i].first, false)),
                               true);
    }
}

void DungeonModule::check_floor_is_offered(const lf::MappaFloor& imported, const lf::MappaFloor& before) {
    // Every refusal throws a user-facing error, which aborts the check at the first value that is
    // not offered.
    const auto refuse = [](const char* field, long long value) {
        throw lf::UserValueError(f(_("The floor sets {field} to {value}, which the floor editor does not offer."),
                                   fmt::arg("field", field), fmt::arg("value", value)));
    };
    // Compares as uint8_t against the choices the editor offers for that field.
    const auto offered = [](const std::vector<std::pair<uint8_t, const char*>>& members, auto value) {
        return std::any_of(members.begin(), members.end(),
                           [&](const auto& member) { return member.first == static_cast<uint8_t>(value); });
    };
    const auto& now = imported.layout;
    const auto& was = before.layout;
    // Only changed values are checked, so a floor that already held an unoffered value may keep
    // it. A tileset is refused at or above the count of valid tilesets.
    if (now.tileset_id != was.tileset_id && now.tileset_id >= COUNT_VALID_TILESETS) {
        refuse("tileset_id", now.tileset_id);
    }
    // A music id must index the dungeon music list.
    if (now.music_id != was.music_id && now.music_id >= get_dungeon_music_lists().first.size()) {
        refuse("music_id", now.music_id);
    }
    if (now.structure != was.structure && !offered(lf::mappa_floor_structure_type_members(), now.structure)) {
        refuse("structure", static_cast<long long>(now.structure));
    }
    if (now.weather != was.weather && !offered(lf::mappa_floor_weather_members(), now.weather)) {
        refuse("weather", static_cast<long long>(now.weather));
    }
    if (now.darkness_level != was.darkness_level &&
        !offered(lf::mappa_floor_darkness_level_members(), now.darkness_level)) {
        refuse("darkness_level", static_cast<long long>(now.darkness_level));
    }
    // The spawn list names every monster but the Kecleon and the decoy, which it keeps apart.
    const size_t monster_count = get_monster_md()->size();
    // A monster passes if it is the Kecleon or the decoy, or if its index is known (1 up to the
    // monster count minus 1; 0 fails this test), or if the floor already held it before.
    for (const auto& monster : imported.monsters) {
        const bool kept_apart = monster.md_index == KECLEON_MD_INDEX[0] || monster.md_index == KECLEON_MD_INDEX[1] ||
                                monster.md_index == lf::DUMMY_MD_INDEX;
        const bool known = monster.md_index > 0 && monster.md_index < monster_count;
        const bool held_before = std::any_of(before.monsters.begin(), before.monsters.end(),
                                             [&](const auto& old) { return old.md_index == monster.md_index; });
        if (!kept_apart && !known && !held_before) refuse("md_index", monster.md_index);
    }
}

std::shared_ptr<lf::MappaFloor> DungeonModule::mappa_generate_new_floor() {
    const auto& categories = project.load_rom_data()->dungeon_data.item_categories;
    auto mappa = get_mappa();
    // The template floor must exist. An empty list is reported to the user as a value error.
    if (mappa->floor_lists.empty() || mappa->floor_lists[0].empty()) {
        // The ROM's content, not a fault of the program: shown without a report.
        throw lf::UserValueError(_("A new floor is made as a copy of the first floor of floor list 0, but that list "
                                   "has no floor."));
    }
    // Round-tripping through XML yields a new floor object, built from floor list 0's first floor
    // but separate from it.
    const auto xml = lf::mappa_floor_to_xml(*mappa->floor_lists[0][0], categories);
    return std::make_shared<lf::MappaFloor>(lf::mappa_floor_from_xml(xml.document_element(), categories));
}

int DungeonModule::mappa_generate_and_insert_new_floor_list() {
    auto mappa = get_mappa();
    // The floor list count taken before the addition.
    const int index = static_cast<int>(mappa->floor_lists.size());
    mappa->add_floor_list({mappa_generate_new_floor()});
    return index;
}

// --- Dungeon list ------------------------------------------------------------------------------

std::vector<lf::DungeonDefinition>& DungeonModule::get_dungeon_list() {
    // Read from ARM9 once and reused. Callers get a reference to this cache, so editing it does
    // not write anything until `save_dungeon_list`.
    if (!cached_dungeon_list) {
        cached_dungeon_list = lf::HardcodedDungeons::get_dungeon_list(project.get_binary(BinaryName::ARM9),
                                                                      *project.load_rom_data());
    }
    return *cached_dungeon_list;
}

void DungeonModule::save_dungeon_list(const std::vector<lf::DungeonDefinition>& list) {
    const auto static_data = project.load_rom_data();
    project.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lf::HardcodedDungeons::set_dungeon_list(list, arm9, *static_data);
    });
    // Dropped after the write, so the next `get_dungeon_list` reads back from the modified ARM9.
    cached_dungeon_list.reset();
}

lf::DungeonValidator& DungeonModule::get_validator() {
    // Only valid after `load_tree_items` has passed its error check.
    if (!validator) throw std::logic_error("The dungeon validator is made with the tree.");
    return *validator;
}

std::vector<DungeonGroupOrId> DungeonModule::load_dungeons() {
    const auto& dungeons = get_dungeon_list();
    const size_t list_count = get_mappa()->floor_lists.size();
    std::map<int, std::vector<int>> by_list;
    for (size_t i = 0; i < dungeons.size(); ++i) {
        const auto& d = dungeons[i];
        // Dungeons are grouped by the floor list they use, in id order within each list.
        by_list[d.mappa_index].push_back(static_cast<int>(i));
        // A floor list that does not exist gets no attribute table either.
        if (static_cast<size_t>(d.mappa_index) < list_count) {
            // Each member of a group resizes its list's attribute tables to its own group floor
            // count. This happens once per member.
            adjust_nb_floors_mf(d.mappa_index, d.number_floors_in_group);
            adjust_nb_floors_ranks(d.mappa_index, d.number_floors_in_group);
        }
    }
    for (auto& [list, ids] : by_list) {
        // A stable sort by start floor, so members with equal starts keep their id order.
        std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
            return dungeons[static_cast<size_t>(a)].start_after < dungeons[static_cast<size_t>(b)].start_after;
        });
    }
    // Rebuilt on each call, so a repaired dungeon stops counting as inconsistent after a reload.
    inconsistent.clear();
    std::vector<DungeonGroupOrId> result;
    std::vector<bool> list_done(256, false);
    for (size_t i = 0; i < dungeons.size(); ++i) {
        const auto& d = dungeons[i];
        const auto list = static_cast<size_t>(d.mappa_index);
        // Each floor list is emitted once, at its lowest dungeon id. Later members of the same
        // list are skipped.
        if (list < list_done.size() && list_done[list]) continue;
        if (list < list_done.size()) list_done[list] = true;
        const auto& ids = by_list.at(d.mappa_index);
        if (ids.size() == 1) {
            // A lone dungeon must start at its list's first floor and count the whole group; one
            // that does not is shown without floors, for the error fixer to repair.
            if (d.start_after != 0 || (i != 136 && d.number_floors != d.number_floors_in_group)) {
                // Dungeon 136 is exempt from the floor-count test, but not from the start test.
                inconsistent.push_back(static_cast<int>(i));
            }
            result.emplace_back(static_cast<int>(i));
        } else {
            DungeonGroup group;
            // After the sort, the base is the member with the lowest start floor. For example,
            // dungeons 5 (start 0) and 6 (start 4) on one list give base 5, ids [5, 6] and start
            // ids [0, 4].
            group.base_dungeon_id = ids.front();
            group.dungeon_ids = ids;
            for (int id : ids) group.start_ids.push_back(dungeons[static_cast<size_t>(id)].start_after);
            result.emplace_back(std::move(group));
        }
    }
    return result;
}

// --- Floor attributes --------------------------------------------------------------------------

std::shared_ptr<lf::FloorAttributes> DungeonModule::attributes(const char* path) {
    // A missing file, or one whose read already failed, gives null without a retry.
    if (!project.file_exists(path) || unreadable_attributes.contains(path)) return nullptr;
    try {
        return project.open_file_in_rom(path, lf::FileType::FLOOR_ATTRIBUTES);
    } catch (const std::exception& e) {
        dungeon_module_log()->warn("{} could not be read and is treated as absent: {}", path, e.what());
        // The first failure per path is kept for `load_tree_items` to report. From then on, the
        // file counts as absent.
        unreadable_attributes.emplace(path, std::current_exception());
        return nullptr;
    }
}

bool DungeonModule::has_floor_ranks() const {
    // Does not read the file. It relies on `load_tree_items` having tried it already.
    return project.file_exists(lf::FLOOR_RANKS_PATH) && !unreadable_attributes.contains(lf::FLOOR_RANKS_PATH);
}

bool DungeonModule::has_mission_forbidden() const {
    return project.file_exists(lf::FLOOR_MISSION_FORBIDDEN_PATH) &&
           !unreadable_attributes.contains(lf::FLOOR_MISSION_FORBIDDEN_PATH);
}

std::optional<int> DungeonModule::floor_list_of(int dungeon_id) {
    const auto& dungeons = get_dungeon_list();
    // Ids outside the dungeon list have no floor list.
    if (dungeon_id < 0 || static_cast<size_t>(dungeon_id) >= dungeons.size()) return std::nullopt;
    return dungeons[static_cast<size_t>(dungeon_id)].mappa_index;
}

std::optional<int> DungeonModule::get_floor_rank(int dungeon_id, int floor_key) {
    auto table = attributes(lf::FLOOR_RANKS_PATH);
    const auto list = floor_list_of(dungeon_id);
    if (!table || !list || floor_key < 0) return std::nullopt;
    // Floor key k is attribute column k + 1, so key 0 reads column 1.
    return table->get_floor_attr(static_cast<size_t>(*list), static_cast<size_t>(floor_key) + 1);
}

std::optional<int> DungeonModule::get_floor_mf(int dungeon_id, int floor_key) {
    auto table = attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    const auto list = floor_list_of(dungeon_id);
    if (!table || !list || floor_key < 0) return std::nullopt;
    return table->get_floor_attr(static_cast<size_t>(*list), static_cast<size_t>(floor_key) + 1);
}

void DungeonModule::set_floor_rank(int dungeon_id, int floor_key, int value) {
    auto table = attributes(lf::FLOOR_RANKS_PATH);
    const auto list = floor_list_of(dungeon_id);
    // An absent or unreadable table, an unknown dungeon or a negative key makes this a silent
    // no-op. Otherwise the file is marked as changed.
    if (!table || !list || floor_key < 0) return;
    table->set_floor_attr(static_cast<size_t>(*list), static_cast<size_t>(floor_key) + 1, value);
    project.mark_as_modified(lf::FLOOR_RANKS_PATH);
}

void DungeonModule::set_floor_mf(int dungeon_id, int floor_key, int value) {
    auto table = attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    const auto list = floor_list_of(dungeon_id);
    if (!table || !list || floor_key < 0) return;
    table->set_floor_attr(static_cast<size_t>(*list), static_cast<size_t>(floor_key) + 1, value);
    project.mark_as_modified(lf::FLOOR_MISSION_FORBIDDEN_PATH);
}

void DungeonModule::extend_nb_floors_ranks(int dungeon_id, int first_floor_key, int count, int value) {
    auto table = attributes(lf::FLOOR_RANKS_PATH);
    const auto list = floor_list_of(dungeon_id);
    if (!table || !list || first_floor_key < 0) return;
    // Unlike the setters, this does not mark the file as modified.
    table->extend_nb_floors(static_cast<size_t>(*list), static_cast<size_t>(first_floor_key) + 1, count, value);
}

void DungeonModule::extend_nb_floors_mf(int dungeon_id, int first_floor_key, int count, int value) {
    auto table = attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    const auto list = floor_list_of(dungeon_id);
    if (!table || !list || first_floor_key < 0) return;
    table->extend_nb_floors(static_cast<size_t>(*list), static_cast<size_t>(first_floor_key) + 1, count, value);
}

void DungeonModule::adjust_nb_floors_ranks(int floor_list, int floor_count) {
    auto table = attributes(lf::FLOOR_RANKS_PATH);
    if (table && floor_list >= 0 && floor_count >= 0) {
        // The table is sized to the floor count plus 1, so that columns 1 through count exist for
        // floor keys 0 through count - 1. A count of 10 gives 11 entries.
        table->adjust_nb_floors(static_cast<size_t>(floor_list), static_cast<size_t>(floor_count) + 1);
    }
}

void DungeonModule::adjust_nb_floors_mf(int floor_list, int floor_count) {
    auto table = attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    if (table && floor_list >= 0 && floor_count >= 0) {
        table->adjust_nb_floors(static_cast<size_t>(floor_list), static_cast<size_t>(floor_count) + 1);
    }
}

void DungeonModule::reorder_floors_ranks(const lf::FloorReorderList& reorder) {
    // Without a readable table, there is nothing to reorder.
    if (auto table = attributes(lf::FLOOR_RANKS_PATH)) table->reorder_floors(reorder);
}

void DungeonModule::reorder_floors_mf(const lf::FloorReorderList& reorder) {
    if (auto table = attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH)) table->reorder_floors(reorder);
}

// --- Fixed rooms -------------------------------------------------------------------------------

lf::FixedFloor& DungeonModule::get_fixed_floor(int fixed_room_id) {
    // The fixed rooms are open only once the tree is built. The reference points into their
    // vector.
    if (!fixed_rooms) throw std::logic_error("The fixed rooms are opened with the tree.");
    if (fixed_room_id < 0 || static_cast<size_t>(fixed_room_id) >= fixed_rooms->fixed_floors.size()) {
        throw std::out_of_range("There is no fixed room " + std::to_string(fixed_room_id) + ".");
    }
    return fixed_rooms->fixed_floors[static_cast<size_t>(fixed_room_id)];
}

size_t DungeonModule::fixed_floor_count() const {
    return fixed_rooms ? fixed_rooms->fixed_floors.size() : 0;
}

std::optional<ItemTreeEntryRef> DungeonModule::get_fixed_floor_entry(int fixed_room_id) const {
    // Index i matches room i, because `fill_fixed_rooms_branch` builds the list in room order.
    if (fixed_room_id < 0 || static_cast<size_t>(fixed_room_id) >= fixed_room_entries.size()) return std::nullopt;
    return fixed_room_entries[static_cast<size_t>(fixed_room_id)];
}

void DungeonModule::mark_fixed_floor_as_modified(int fixed_room_id) {
    project.mark_as_modified(lf::FIXED_BIN_PATH);
    // The room file is always marked. The entry is marked only if the tree has one for this id.
    if (auto entry = get_fixed_floor_entry(fixed_room_id)) item_tree->mark_as_modified(*entry, RecursionType::UP);
}

FixedFloorEntityLists DungeonModule::get_fixed_floor_entity_lists() {
    const auto static_data = project.load_rom_data();
    const auto overlay29 = project.get_binary(BinaryName::OVERLAY_29);
    const auto overlay10 = project.get_binary(BinaryName::OVERLAY_10);
    using H = lf::HardcodedFixedFloorTables;
    // Entities, items, monsters and tiles come from overlay 29 and the stats from overlay 10, read
    // fresh on each call.
    return {
        .entities = H::get_entity_spawn_table(overlay29, *static_data),
        .items = H::get_item_spawn_list(overlay29, *static_data),
        .monsters = H::get_monster_spawn_list(overlay29, *static_data),
        .tiles = H::get_tile_spawn_list(overlay29, *static_data),
        .stats = H::get_monster_spawn_stats_table(overlay10, *static_data),
    };
}

void DungeonModule::save_fixed_floor_entity_lists(const std::vector<lf::EntitySpawnEntry>& entities,
                                                  const std::vector<lf::ItemSpawn>& items,
                                                  const std::vector<lf::MonsterSpawn>& monsters,
                                                  const std::vector<lf::TileSpawn>& tiles,
                                                  const std::vector<lf::MonsterSpawnStats>& stats) {
    const auto static_data = project.load_rom_data();
    using H = lf::HardcodedFixedFloorTables;
    // The stats are tried on a copy first, so that a refused stats table leaves overlay 29 alone.
    auto overlay10_check = project.get_binary(BinaryName::OVERLAY_10);
    // Applied to a copy of overlay 10. A throw here happens before either binary is modified.
    H::set_monster_spawn_stats_table(overlay10_check, stats, *static_data);
    project.modify_binary(BinaryName::OVERLAY_29, [&](std::vector<uint8_t>& overlay29) {
        H::set_entity_spawn_table(overlay29, entities, *static_data);
        H::set_item_spawn_list(overlay29, items, *static_data);
        H::set_monster_spawn_list(overlay29, monsters, *static_data);
        H::set_tile_spawn_list(overlay29, tiles, *static_data);
    });
    // The same stats are written again, this time into the project's own overlay 10.
    project.modify_binary(BinaryName::OVERLAY_10, [&](std::vector<uint8_t>& overlay10) {
        H::set_monster_spawn_stats_table(overlay10, stats, *static_data);
    });
    // Marked on the fixed rooms root, since these tables serve every room.
    if (fixed_room_root && item_tree) item_tree->mark_as_modified(*fixed_room_root, RecursionType::UP);
}

std::vector<lf::FixedFloorProperties> DungeonModule::get_fixed_floor_properties() {
    return lf::HardcodedFixedFloorTables::get_fixed_floor_properties(project.get_binary(BinaryName::OVERLAY_10),
                                                                      *project.load_rom_data());
}

void DungeonModule::save_fixed_floor_properties(int fixed_room_id, const lf::FixedFloorProperties& properties) {
    auto table = get_fixed_floor_properties();
    // `at()` throws for a room past the table before anything is written. The whole table is then
    // written back with the one row replaced.
    table.at(static_cast<size_t>(fixed_room_id)) = properties;
    const auto static_data = project.load_rom_data();
    project.modify_binary(BinaryName::OVERLAY_10, [&](std::vector<uint8_t>& overlay10) {
        lf::HardcodedFixedFloorTables::set_fixed_floor_properties(overlay10, table, *static_data);
    });
    mark_fixed_floor_as_modified(fixed_room_id);
}

std::vector<uint8_t> DungeonModule::get_fixed_floor_overrides() {
    return lf::HardcodedFixedFloorTables::get_fixed_floor_overrides(project.get_binary(BinaryName::OVERLAY_29),
                                                                     *project.load_rom_data());
}

void DungeonModule::save_fixed_floor_override(int fixed_room_id, uint8_t override_id) {
    auto table = get_fixed_floor_overrides();
    // The same read, replace and write-back as the properties, but on overlay 29's override table.
    table.at(static_cast<size_t>(fixed_room_id)) = override_id;
    const auto static_data = project.load_rom_data();
    project.modify_binary(BinaryName::OVERLAY_29, [&](std::vector<uint8_t>& overlay29) {
        lf::HardcodedFixedFloorTables::set_fixed_floor_overrides(overlay29, table, *static_data);
    });
    mark_fixed_floor_as_modified(fixed_room_id);
}

int DungeonModule::get_default_tileset_for_fixed_floor(int fixed_room_id) {
    // A floor whose tileset the editor does not know has none to show the room with.
    for (const auto& floors : get_mappa()->floor_lists) {
        for (const auto& floor : floors) {
            if (floor->layout.fixed_floor_id == fixed_room_id && floor->layout.tileset_id < COUNT_VALID_TILESETS) {
                return floor->layout.tileset_id;
            }
        }
    }
    return 0;
}

std::string DungeonModule::trap_title(int trap_id) {
    const auto trap = lf::mappa_trap_type_from_value(trap_id);
    // Empty for an unknown trap value and for any value at or above `NO_TRAP`.
    if (!trap || trap_id >= lf::TileSpawn::NO_TRAP) return "";
    std::string title;
    bool word_start = true;
    // Underscores become spaces, and each word is capitalised with the rest lowercased:
    // "SOME_NAME" becomes "Some Name".
    for (const char c : std::string(lf::mappa_trap_type_name(*trap))) {
        if (c == '_') {
            title += ' ';
            word_start = true;
        } else {
            title += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                                : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            word_start = false;
        }
    }
    return title;
}

std::string DungeonModule::desc_fixed_floor_tile(const lf::TileSpawn& tile) {
    // Always starts with the terrain, then adds any trap, visibility and unbreakability, joined by
    // ", ". For example, a visible, breakable secondary tile without a trap gives "Secondary,
    // Vis.".
    std::vector<std::string> parts{tile.is_secondary_terrain() ? _("Secondary") : _("Floor")};
    if (const auto trap = trap_title(tile.trap_id); !trap.empty()) parts.push_back(trap);
    if (tile.trap_is_visible()) parts.push_back(_("Vis."));
    if (!tile.can_be_broken()) parts.push_back(_("Unb."));
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

std::string DungeonModule::desc_fixed_floor_item(int item_id) {
    // Ids from 0 up to `MAX_ITEMS - 1` get their item name. Any other id is described as special.
    if (item_id >= 0 && item_id < MAX_ITEMS) {
        return project.get_string_provider()->get_value(StringType::ITEM_NAMES, static_cast<size_t>(item_id));
    }
    return _("(Special?)");
}

std::string DungeonModule::desc_fixed_floor_monster(int md_idx, int spawn_kind,
                                                    const std::map<int, std::string>& names,
                                                    const std::vector<std::string>& kind_names, bool short_form) {
    if (md_idx == 0) return _("Nothing");
    const auto name = names.find(md_idx);
    const std::string display = name == names.end() ? "???" : name->second;
    if (short_form) return display;
    const bool known_kind = spawn_kind >= 0 && static_cast<size_t>(spawn_kind) < kind_names.size();
    return display + " (" + (known_kind ? kind_names[static_cast<size_t>(spawn_kind)] : std::string("???")) + ")";
}

std::string DungeonModule::desc_fixed_floor_stats(int i, const lf::MonsterSpawnStats& entry) {
    return f(_("{i} - Lvl: {level}, Atk: {attack}, Def: {defense}, Sp. Atk: {special_attack}, Sp. Def: "
               "{special_defense}, HP: {hp}"),
             fmt::arg("i", i), fmt::arg("level", entry.level), fmt::arg("attack", entry.attack),
             fmt::arg("defense", entry.defense), fmt::arg("special_attack", entry.special_attack),
             fmt::arg("special_defense", entry.special_defense), fmt::arg("hp", entry.hp));
}

std::shared_ptr<lf::Md> DungeonModule::get_monster_md() {
    // Looked up by the name "monster". A missing module, or one that is not the monster module,
    // throws `std::logic_error`.
    auto monsters = std::dynamic_pointer_cast<monster::MonsterModule>(project.get_module("monster"));
    if (!monsters) throw std::logic_error("The monster module is not loaded.");
    return monsters->monster_md;
}

}  // namespace lanternox::dungeon
