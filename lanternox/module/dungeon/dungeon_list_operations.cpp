// The operations of the dungeon module that change the dungeon list as a whole: restrictions,
// regrouping and floor counts.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;

namespace {

// The largest value a one-byte dungeon field can hold; a group's total floor count is held to it
// as well.
constexpr int regroup_U8_MAX = 255;

// The dungeons of the group that holds `dungeon_id`, in floor order; the dungeon alone when it is
// in no group.
std::vector<int> regroup_members_of(const std::vector<DungeonGroupOrId>& dungeons, int dungeon_id) {
    for (const auto& element : dungeons) {
        if (const auto* group = std::get_if<DungeonGroup>(&element)) {
            if (std::find(group->dungeon_ids.begin(), group->dungeon_ids.end(), dungeon_id) != group->dungeon_ids.end()) {
                return group->dungeon_ids;
            }
        }
    }
    return {dungeon_id};
}

void regroup_check_u8(int value, int dungeon_id, const char* field) {
    if (value < 0 || value > regroup_U8_MAX) {
        throw lf::OverflowError("Dungeon " + std::to_string(dungeon_id) + ": " + field + " would be " +
                                    std::to_string(value) + ", which does not fit in one byte.",
                                0, regroup_U8_MAX);
    }
}

std::vector<int> regroup_members_of(const DungeonGroupOrId& element) {
    if (const auto* group = std::get_if<DungeonGroup>(&element)) return group->dungeon_ids;
    return {std::get<int>(element)};
}

}  // namespace

// --- Restrictions ------------------------------------------------------------------------------

std::vector<lf::DungeonRestriction> DungeonModule::get_dungeon_restrictions() {
    // Read fresh from ARM9 on every call, so a change written by save_dungeon_restrictions shows
    // up on the next read.
    return lf::HardcodedDungeons::get_dungeon_restrictions(project.get_binary(BinaryName::ARM9),
                                                           *project.load_rom_data());
}

void DungeonModule::update_dungeon_restrictions(int dungeon_id, const lf::DungeonRestriction& restriction) {
    // Replaces one entry in a freshly read full list and writes the whole list back.
    auto all = get_dungeon_restrictions();
    if (dungeon_id < 0 || static_cast<size_t>(dungeon_id) >= all.size()) {
        throw std::out_of_range("There are no restrictions of dungeon " + std::to_string(dungeon_id) + ".");
    }
    all[static_cast<size_t>(dungeon_id)] = restriction;
    save_dungeon_restrictions(all);
}

void DungeonModule::save_dungeon_restrictions(const std::vector<lf::DungeonRestriction>& list) {
    const auto static_data = project.load_rom_data();
    // The ROM data is loaded before modify_binary, so the lambda only has to patch the ARM9 bytes.
    project.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lf::HardcodedDungeons::set_dungeon_restrictions(list, arm9, *static_data);
    });
}

// --- Regrouping --------------------------------------------------------------------------------

void DungeonModule::regroup_dungeons(const std::vector<DungeonGroupOrId>& groups) {
    // Each dungeon must appear exactly once across the groups. seen counts the appearances: an
    // out-of-range id or a second appearance clears complete, and a zero left in seen means a
    // dungeon was left out. Nothing changes before this check passes.
    auto& dungeons = get_dungeon_list();
    std::vector<int> seen(dungeons.size(), 0);
    bool complete = true;
    for (const auto& element : groups) {
        for (int id : regroup_members_of(element)) {
            if (id < 0 || static_cast<size_t>(id) >= dungeons.size() || seen[static_cast<size_t>(id)]++ > 0) {
                complete = false;
            }
        }
    }
    if (!complete || std::find(seen.begin(), seen.end(), 0) != seen.end()) {
        throw lf::Error("Some dungeons were missing in the new group list. This is a bug.");
    }

    auto mappa = get_mappa();
    const auto& old_lists = mappa->floor_lists;
    // The dojo list keeps index DOJO_MAPPA_ENTRY in the new layout; its floors are copied
    // unchanged, and its reorder entry has no start or end.
    const lf::MappaBin::FloorList dojo_floors =
        old_lists.size() > DOJO_MAPPA_ENTRY ? old_lists[DOJO_MAPPA_ENTRY] : lf::MappaBin::FloorList{};
    std::vector<lf::MappaBin::FloorList> new_lists;
    lf::FloorReorderList reorder;
    // Changes go into a copy, so a throw below leaves the module's list untouched.
    auto changed = dungeons;
    auto place_dojo_floors = [&] {
        new_lists.push_back(dojo_floors);
        reorder.push_back({lf::FloorReorderPart{.list = DOJO_MAPPA_ENTRY, .start = std::nullopt, .end = std::nullopt}});
    };

    for (const auto& element : groups) {
        // When the next index would be the dojo's, the dojo list is placed first, and this group
        // moves one index up.
        if (new_lists.size() == DOJO_MAPPA_ENTRY) place_dojo_floors();
        reorder.emplace_back();
        const int n = static_cast<int>(new_lists.size());
        lf::MappaBin::FloorList floors;
        const auto members = regroup_members_of(element);
        int total = 0;
        // The group total is summed before the loop so that every member can receive it as
        // number_floors_in_group.
        for (int id : members) total += dungeons[static_cast<size_t>(id)].number_floors;
        for (int id : members) {
            const auto& old = dungeons[static_cast<size_t>(id)];
            const int end = old.start_after + old.number_floors;
            // A member whose floors run past its list stops the regroup; nothing has been changed
            // at this point.
            if (old.mappa_index < 0 || static_cast<size_t>(old.mappa_index) >= old_lists.size() ||
                old.start_after < 0 || old.number_floors < 0 ||
                static_cast<size_t>(end) > old_lists[static_cast<size_t>(old.mappa_index)].size()) {
                throw lf::Error("Dungeon " + std::to_string(id) +
                                " refers to floors its floor list does not hold; fix the dungeon errors first.");
            }
            const auto& source = old_lists[static_cast<size_t>(old.mappa_index)];
            // reorder records the source range of each piece in the same order as the new lists;
            // the floor ranks and mission flags are later moved by it.
            reorder.back().push_back({.list = old.mappa_index, .start = old.start_after, .end = end});
            auto& d = changed[static_cast<size_t>(id)];
            d.number_floors_in_group = total;
            d.mappa_index = n;
            // Example: a group of dungeons with 3 and 4 floors gets starts 0 and 3 in one 7-floor
            // list, and both get number_floors_in_group 7.
            d.start_after = static_cast<int>(floors.size());
            floors.insert(floors.end(), source.begin() + old.start_after, source.begin() + end);
        }
        new_lists.push_back(std::move(floors));
    }
    // With fewer groups than the dojo index, empty lists fill the gap so the dojo still lands at
    // its index.
    if (new_lists.size() <= DOJO_MAPPA_ENTRY) {
        while (new_lists.size() < DOJO_MAPPA_ENTRY) {
            new_lists.emplace_back();
            reorder.emplace_back();
        }
        place_dojo_floors();
    }
    // Every value must fit before anything changes, so that the floor lists and the dungeon list
    // never part.
    for (size_t id = 0; id < changed.size(); ++id) {
        const auto& d = changed[id];
        regroup_check_u8(d.number_floors, static_cast<int>(id), "number_floors");
        regroup_check_u8(d.mappa_index, static_cast<int>(id), "mappa_index");
        regroup_check_u8(d.start_after, static_cast<int>(id), "start_after");
        regroup_check_u8(d.number_floors_in_group, static_cast<int>(id), "number_floors_in_group");
    }

    // Each list except the dojo's is renumbered from 1 in its new order.
    for (size_t l = 0; l < new_lists.size(); ++l) {
        if (l == DOJO_MAPPA_ENTRY) continue;
        for (size_t p = 0; p < new_lists[l].size(); ++p) new_lists[l][p]->layout.floor_number = static_cast<uint8_t>(p + 1);
    }
    // The module state is changed only now, after every check has passed.
    mappa->floor_lists = std::move(new_lists);
    dungeons = changed;

    // The floor lists and the dungeon list are saved, then ranks and mission flags follow the same
    // reorder; their files are marked only when they exist.
    mark_root_as_modified();
    save_mappa();
    save_dungeon_list(changed);
    reorder_floors_ranks(reorder);
    reorder_floors_mf(reorder);
    if (has_floor_ranks()) project.mark_as_modified(lf::FLOOR_RANKS_PATH);
    if (has_mission_forbidden()) project.mark_as_modified(lf::FLOOR_MISSION_FORBIDDEN_PATH);
    // The tree is rebuilt only when root is set.
    if (root) rebuild_dungeon_tree();
}

// --- Floor counts ------------------------------------------------------------------------------

int DungeonModule::floor_count_limit(int dungeon_id) {
    // The limit is 255 minus the floors of the other members of the group, and never below 0.
    // Example: for the 60-floor dungeon in a group of 100, 60 and 40 floors, the limit is 255-140
    // = 115.
    const auto& dungeons = get_dungeon_list();
    int others = 0;
    for (int id : regroup_members_of(load_dungeons(), dungeon_id)) {
        if (id != dungeon_id && id >= 0 && static_cast<size_t>(id) < dungeons.size()) {
            others += dungeons[static_cast<size_t>(id)].number_floors;
        }
    }
    return std::max(regroup_U8_MAX - others, 0);
}

void DungeonModule::change_floor_count(int dungeon_id, int new_count) {
    auto& dungeons = get_dungeon_list();
    if (dungeon_id < 0 || static_cast<size_t>(dungeon_id) >= dungeons.size()) {
        throw lf::Error("The floor count of dungeon " + std::to_string(dungeon_id) + " can not be changed.");
    }
    if (new_count < 1 || new_count > regroup_U8_MAX) {
        throw lf::OverflowError("A dungeon has 1 to 255 floors, not " + std::to_string(new_count) + ".", 1, regroup_U8_MAX);
    }
    const auto members = regroup_members_of(load_dungeons(), dungeon_id);
    const bool in_group = members.size() > 1;
    auto& d = dungeons[static_cast<size_t>(dungeon_id)];
    const int m = d.mappa_index;
    const int s = d.start_after;
    const int old = d.number_floors;
    const int added = new_count - old;
    // An unchanged count returns before the floor lists are touched or anything is marked.
    if (added == 0) return;

    auto mappa = get_mappa();
    // The dungeon's current range must lie inside its list, because the copies and removals below
    // index from it.
    if (m < 0 || static_cast<size_t>(m) >= mappa->floor_lists.size() || s < 0 || old < 1 ||
        static_cast<size_t>(s + old) > mappa->floor_lists[static_cast<size_t>(m)].size()) {
        throw lf::Error("Dungeon " + std::to_string(dungeon_id) +
                        " refers to floors its floor list does not hold; fix the dungeon errors first.");
    }
    int new_total = 0;
    // The group total is computed with the new count in place of this dungeon's old one.
    for (int id : members) new_total += id == dungeon_id ? new_count : dungeons[static_cast<size_t>(id)].number_floors;
    if (new_total > regroup_U8_MAX) {
        throw lf::OverflowError("The dungeons of the group would have " + std::to_string(new_total) +
                                    " floors; a group holds at most 255.",
                                0, regroup_U8_MAX);
    }

    // Floors: the last ones go, or independent copies of the last one follow it (all made before
    // the list changes).
    const auto list = static_cast<size_t>(m);
    std::vector<std::shared_ptr<lf::MappaFloor>> copies;
    if (added > 0) {
        const auto& categories = project.load_rom_data()->dungeon_data.item_categories;
        // The dungeon's current last floor is written to XML once and read back once per copy, so
        // each added floor is a separate object.
        const auto xml = lf::mappa_floor_to_xml(*mappa->floor_lists[list][static_cast<size_t>(s + old - 1)], categories);
        for (int i = 0; i < added; ++i) {
            copies.push_back(
                std::make_shared<lf::MappaFloor>(lf::mappa_floor_from_xml(xml.document_element(), categories)));
        }
    }
    // Shrinking removes at index s+new_count repeatedly, and each removal shifts the later floors
    // down. Example: s 2, old 5, new 3 removes the floors at old indexes 5 and 6.
    for (int i = 0; i < -added; ++i) mappa->remove_floor_from_floor_list(list, static_cast<size_t>(s + new_count));
    for (size_t i = 0; i < copies.size(); ++i) {
        // Growth inserts right after the old last floor, so the floors of later group members move
        // down by added.
        mappa->insert_floor_in_floor_list(list, static_cast<size_t>(s + old) + i, copies[i]);
    }
    // Attributes follow, the new floors taking the former last floor's values.
    if (const auto rank = get_floor_rank(dungeon_id, s + old - 1)) {
        extend_nb_floors_ranks(dungeon_id, s + old, added, *rank);
    }
    if (has_floor_ranks()) project.mark_as_modified(lf::FLOOR_RANKS_PATH);
    if (const auto flag = get_floor_mf(dungeon_id, s + old - 1)) {
        extend_nb_floors_mf(dungeon_id, s + old, added, *flag);
    }
    if (has_mission_forbidden()) project.mark_as_modified(lf::FLOOR_MISSION_FORBIDDEN_PATH);

    d.number_floors = new_count;
    d.number_floors_in_group = new_total;
    // Members that start after this dungeon shift by the change, and every member gets the new
    // group total. Example: with starts 0, 5 and 9, if the dungeon at 5 grows by 2, the one at 9
    // moves to 11.
    if (in_group) {
        for (int id : members) {
            auto& member = dungeons[static_cast<size_t>(id)];
            if (id != dungeon_id && member.start_after > s) member.start_after += added;
            member.number_floors_in_group = new_total;
        }
    }
    auto& floors = mappa->floor_lists[list];
    // The whole list is renumbered from 1, because inserts and removals shifted every later floor.
    for (size_t p = 0; p < floors.size(); ++p) floors[p]->layout.floor_number = static_cast<uint8_t>(p + 1);

    // Starts are captured after the shift; a dungeon alone uses s.
    const auto starts = [&] {
        std::vector<std::pair<int, int>> result;
        for (int id : members) {
            result.emplace_back(id, in_group ? dungeons[static_cast<size_t>(id)].start_after : s);
        }
        return result;
    }();
    mark_dungeon_as_modified(dungeon_id, true);
    save_dungeon_list(dungeons);
    for (const auto& [id, start] : starts) {
        // fill_floors runs for each member at its start, but only where get_dungeon_entry(id)
        // yields an entry.
        if (get_dungeon_entry(id)) fill_floors(id, start);
    }
}

}  // namespace lanternox::dungeon
