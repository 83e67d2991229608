/*
 * Tests the dungeon module's list-wide operations: regroup_dungeons moves dungeons between floor
 * lists, change_floor_count grows or shrinks one dungeon inside a shared list, and the restriction
 * table is read and written in arm9. The fixture re-reads state through the module on each call.
 * floors_of slices a floor list by start_after and number_floors, and dungeons_in_arm9 reads the
 * list straight from the binary to compare with the module's copy. nothing_marked checks there are
 * no modified paths or tree marks. Operations that throw are checked to leave the floor lists, the
 * definitions and those marks as they were.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "demo_dungeon_restrictions.h"
#include "fixed_rooms_fixture.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox {
namespace {

using dungeon::DungeonGroup;
using dungeon::DungeonGroupOrId;
namespace lf = lanternox_files;
using FloorPtr = std::shared_ptr<lf::MappaFloor>;

class DungeonListOperationsTest : public test::FixedRoomsFixture {
protected:
    lf::MappaBin& mappa() { return *module->get_mappa(); }
    std::vector<lf::DungeonDefinition> dungeons() { return module->get_dungeon_list(); }
    // The floors a dungeon uses, as the floor model holds them.
    std::vector<FloorPtr> floors_of(int id) {
        // at() throws on an id or list index out of range instead of reading past the vectors.
        const auto d = dungeons().at(static_cast<size_t>(id));
        const auto& list = mappa().floor_lists.at(static_cast<size_t>(d.mappa_index));
        // The slice keeps the shared pointers, so comparing two results checks that they are the
        // same floor objects, not merely equal ones.
        return {list.begin() + d.start_after, list.begin() + d.start_after + d.number_floors};
    }
    std::shared_ptr<lf::FloorAttributes> attributes(const char* path) {
        return project->open_file_in_rom(path, lf::FileType::FLOOR_ATTRIBUTES);
    }
    std::vector<lf::DungeonDefinition> dungeons_in_arm9() {
        return lf::HardcodedDungeons::get_dungeon_list(project->get_binary(BinaryName::ARM9),
                                                       *project->load_rom_data());
    }
    // True only if no ROM path is modified and the Dungeons row carries no modified mark.
    bool nothing_marked() {
        return project->get_modified_paths().empty() && !top_row("Dungeons")->is_modified();
    }
};

// Floors alike but for their number, which is their position.
bool same_floor(const lf::MappaFloor& a, const lf::MappaFloor& b) {
    // Copies a and takes b's floor number, so the comparison ignores position. For example, a
    // floor copied from number 3 to number 5 still counts as the same.
    auto renumbered = a;
    renumbered.layout.floor_number = b.layout.floor_number;
    return renumbered == b;
}

// The demo's grouping merged, in order, into `count` floor lists.
std::vector<DungeonGroupOrId> merged_into(const std::vector<DungeonGroupOrId>& current, size_t count) {
    std::vector<std::vector<int>> chunks(count);
    for (size_t i = 0; i < current.size(); ++i) {
        // Entry i goes to chunk i*count/size, which splits the entries evenly in order. For
        // example, 10 entries into 3 chunks give sizes 4, 3 and 3.
        auto& chunk = chunks[i * count / current.size()];
        if (const auto* group = std::get_if<DungeonGroup>(&current[i])) {
            chunk.insert(chunk.end(), group->dungeon_ids.begin(), group->dungeon_ids.end());
        } else {
            chunk.push_back(std::get<int>(current[i]));
        }
    }
    std::vector<DungeonGroupOrId> result;
    for (const auto& chunk : chunks) {
        // A chunk of one dungeon stays a plain id; otherwise it becomes a group whose base is its
        // first dungeon and which has no start ids.
        if (chunk.size() == 1) {
            result.emplace_back(chunk.front());
        } else {
            result.emplace_back(DungeonGroup{.base_dungeon_id = chunk.front(), .dungeon_ids = chunk, .start_ids = {}});
        }
    }
    return result;
}

class RegroupingTest : public DungeonListOperationsTest, public testing::WithParamInterface<size_t> {};

TEST_P(RegroupingTest, KeepsEveryFloorWithItsDungeonAndTheDojoFloorsAtList53) {
    const size_t count = GetParam();
    {
        open();
        const auto groups = merged_into(module->load_dungeons(), count);
        std::map<int, std::vector<FloorPtr>> floors_before;
        std::map<int, std::vector<std::optional<int>>> ranks_before, flags_before;
        // Snapshots the floor objects, ranks and mission flags of all 180 dungeons by their
        // position within each dungeon.
        for (int id = 0; id < 180; ++id) {
            floors_before[id] = floors_of(id);
            const auto d = dungeons()[static_cast<size_t>(id)];
            for (int k = 0; k < d.number_floors; ++k) {
                ranks_before[id].push_back(module->get_floor_rank(id, d.start_after + k));
                flags_before[id].push_back(module->get_floor_mf(id, d.start_after + k));
            }
        }
        const auto dojo_floors = mappa().floor_lists[53];

        module->regroup_dungeons(groups);

        const auto& lists = mappa().floor_lists;
        // Groups fill lists in order but skip list 53. With 10 groups, lists 10 to 52 stay empty
        // and there are 54 lists; with 60 groups, the last 7 go to lists 54 to 60, giving 61.
        ASSERT_EQ(lists.size(), std::max<size_t>(count + 1, 54));
        // The dojo floors must be the very same objects as before.
        EXPECT_EQ(lists[53], dojo_floors);
        for (size_t l = count; l < 53; ++l) EXPECT_TRUE(lists[l].empty()) << "filler list " << l;
        for (size_t g = 0; g < groups.size(); ++g) {
            const size_t list = g < 53 ? g : g + 1;
            const auto members = std::holds_alternative<int>(groups[g])
                                     ? std::vector<int>{std::get<int>(groups[g])}
                                     : std::get<DungeonGroup>(groups[g]).dungeon_ids;
            // Members sit in their group's order, each starting where the last one ended, so
            // start_after is the running sum of earlier floor counts.
            int start = 0;
            for (int id : members) {
                const auto d = dungeons()[static_cast<size_t>(id)];
                EXPECT_EQ(d.mappa_index, static_cast<int>(list)) << id;
                EXPECT_EQ(d.start_after, start) << id;
                EXPECT_EQ(d.number_floors_in_group, static_cast<int>(lists[list].size())) << id;
                EXPECT_EQ(floors_of(id), floors_before[id]) << id;
                for (int k = 0; k < d.number_floors; ++k) {
                    EXPECT_EQ(module->get_floor_rank(id, start + k), ranks_before[id][static_cast<size_t>(k)]) << id;
                    EXPECT_EQ(module->get_floor_mf(id, start + k), flags_before[id][static_cast<size_t>(k)]) << id;
                }
                start += d.number_floors;
            }
            // Floor numbers are 1-based positions in the list after regrouping.
            for (size_t p = 0; p < lists[list].size(); ++p) ASSERT_EQ(lists[list][p]->layout.floor_number, p + 1);
        }
        // The arm9 table must agree with the module's list, and the mappa and both attribute
        // tables must be marked as modified.
        EXPECT_EQ(dungeons_in_arm9(), dungeons());
        EXPECT_TRUE(module->get_validator().validate(module->get_dungeon_list()));
        EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
        EXPECT_TRUE(project->is_modified(lf::FLOOR_RANKS_PATH));
        EXPECT_TRUE(project->is_modified(lf::FLOOR_MISSION_FORBIDDEN_PATH));
        EXPECT_TRUE(top_row("Dungeons")->is_modified());
    }
}

INSTANTIATE_TEST_SUITE_P(IntoListCounts, RegroupingTest, testing::Values(10, 53, 60));

TEST_F(DungeonListOperationsTest, ARegroupingThatCannotBeAppliedChangesNothing) {
    open();
    const auto current = module->load_dungeons();
    auto missing = current;
    // One list drops the dungeon at position 4, another names dungeon 5 a second time, and merging
    // all groups into one list passes 255 floors.
    missing.erase(missing.begin() + 4);
    auto twice = current;
    twice.emplace_back(5);
    struct Case {
        const char* what;
        std::vector<DungeonGroupOrId> groups;
    };
    const Case cases[] = {{"a dungeon missing", missing},
                          {"a dungeon named twice", twice},
                          {"a group of more than 255 floors", merged_into(current, 1)}};
    // Each case is compared with this snapshot, so one failed regrouping must not leave changes
    // that the next case would then see.
    const auto lists_before = mappa().floor_lists;
    const auto dungeons_before = dungeons();
    for (const auto& c : cases) {
        EXPECT_THROW(module->regroup_dungeons(c.groups), lf::Error) << c.what;
        EXPECT_EQ(mappa().floor_lists, lists_before) << c.what;
        EXPECT_EQ(dungeons(), dungeons_before) << c.what;
        EXPECT_TRUE(nothing_marked()) << c.what;
    }
}

// Parameters: the dungeon whose count changes, its new count, and the start_after expected for
// each member of the group 10, 11, 12.
struct FloorCountCase {
    const char* what;
    int dungeon_id;
    int new_count;
    std::map<int, int> starts_after;
};

class GroupFloorCountTest : public DungeonListOperationsTest, public testing::WithParamInterface<FloorCountCase> {};

// Demo group on one list: 10 (3 floors from 0), 11 (4 from 3), 12 (5 from 7).
INSTANTIATE_TEST_SUITE_P(Changes, GroupFloorCountTest, testing::Values(
        FloorCountCase{"the first member loses two floors", 10, 1, {{10, 0}, {11, 1}, {12, 5}}},
        FloorCountCase{"a middle member loses two floors", 11, 2, {{10, 0}, {11, 3}, {12, 5}}},
        FloorCountCase{"a middle member gains three floors", 11, 7, {{10, 0}, {11, 3}, {12, 10}}},
        FloorCountCase{"the last member gains one floor", 12, 6, {{10, 0}, {11, 3}, {12, 7}}}));

TEST_P(GroupFloorCountTest, MovesTheLaterMembersAndKeepsTheTablesAligned) {
    const auto& c = GetParam();
    SCOPED_TRACE(c.what);
    {
        open();
        std::map<int, std::vector<FloorPtr>> before;
        for (int id : {10, 11, 12}) before[id] = floors_of(id);
        module->change_floor_count(c.dungeon_id, c.new_count);
        int total = 0;
        for (int id : {10, 11, 12}) total += dungeons()[static_cast<size_t>(id)].number_floors;
        const auto list = static_cast<size_t>(dungeons()[10].mappa_index);
        // The shared list holds exactly the members' floors, with none left over and none missing.
        EXPECT_EQ(mappa().floor_lists[list].size(), static_cast<size_t>(total));
        for (int id : {10, 11, 12}) {
            const auto d = dungeons()[static_cast<size_t>(id)];
            EXPECT_EQ(d.start_after, c.starts_after.at(id)) << id;
            EXPECT_EQ(d.number_floors_in_group, total) << id;
            const auto now = floors_of(id);
            // Members other than the changed one keep the same floor objects, even when they are
            // shifted.
            if (id != c.dungeon_id) {
                EXPECT_EQ(now, before[id]) << id;
                continue;
            }
            ASSERT_EQ(d.number_floors, c.new_count);
            const auto& old = before[id];
            // Shrinking keeps a prefix of the old floors. Growing appends new objects equal, apart
            // from their number, to the former last floor.
            const size_t kept = std::min(old.size(), now.size());
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<long>(kept), old.begin()));
            for (size_t k = kept; k < now.size(); ++k) {
                EXPECT_NE(now[k], old.back());
                EXPECT_TRUE(same_floor(*now[k], *old.back())) << "a copy of the former last floor";
            }
        }
        for (size_t p = 0; p < mappa().floor_lists[list].size(); ++p) {
            ASSERT_EQ(mappa().floor_lists[list][p]->layout.floor_number, p + 1);
        }
        for (const char* path : {lf::FLOOR_RANKS_PATH, lf::FLOOR_MISSION_FORBIDDEN_PATH}) {
            // Each attribute table holds one entry more than the list's floors. For example, 12
            // floors give 13 entries.
            EXPECT_EQ(attributes(path)->lists[list].size(), static_cast<size_t>(total) + 1) << path;
            EXPECT_TRUE(project->is_modified(path)) << path;
        }
        EXPECT_EQ(dungeons_in_arm9(), dungeons());
        EXPECT_TRUE(module->get_validator().validate(module->get_dungeon_list()));
        // The tree shows the members' floors at their new keys.
        for (int id : {10, 11, 12}) {
            const auto d = dungeons()[static_cast<size_t>(id)];
            EXPECT_EQ(module->get_dungeon_entry(id)->children().size(), static_cast<size_t>(d.number_floors)) << id;
            // Tree entries are keyed by list position, so the first floor is found at start_after
            // after any shift.
            EXPECT_TRUE(module->get_floor_entry(id, d.start_after)) << id;
        }
        EXPECT_TRUE(module->get_dungeon_entry(c.dungeon_id)->is_modified());
    }
}

TEST_F(DungeonListOperationsTest, AddedFloorsAreIndependentCopiesAndTheAttributeTablesFollow) {
    open();
    // Dungeon 1 owns list 1, whose ranks count up from 1 and whose second floor forbids missions.
    ASSERT_EQ(dungeons()[1].mappa_index, 1);
    ASSERT_EQ(dungeons()[1].number_floors, 2);
    // Grows dungeon 1 from 2 to 5 floors, so floors 2 to 4 are copies of floor 1.
    module->change_floor_count(1, 5);
    const auto floors = floors_of(1);
    ASSERT_EQ(floors.size(), 5u);
    // Changing floor 3 alone shows each copy is a separate object.
    floors[3]->layout.tileset_id = static_cast<uint8_t>(floors[3]->layout.tileset_id + 1);
    EXPECT_TRUE(same_floor(*floors[2], *floors[4]));
    EXPECT_FALSE(same_floor(*floors[3], *floors[4]));
    EXPECT_TRUE(same_floor(*floors[2], *floors[1]));
    for (int key = 0; key < 5; ++key) {
        // New floors take the last floor's rank and mission flag; only key 0 keeps rank 1 and flag
        // 0.
        EXPECT_EQ(module->get_floor_rank(1, key), key == 0 ? 1 : 2) << key;
        EXPECT_EQ(module->get_floor_mf(1, key), key == 0 ? 0 : 1) << key;
    }
    // Shrinking back to 1 keeps the original first floor and cuts both tables to 2 entries.
    module->change_floor_count(1, 1);
    EXPECT_EQ(floors_of(1), std::vector<FloorPtr>{floors[0]});
    EXPECT_EQ(attributes(lf::FLOOR_RANKS_PATH)->lists[1].size(), 2u);
    EXPECT_EQ(attributes(lf::FLOOR_MISSION_FORBIDDEN_PATH)->lists[1].size(), 2u);

    // A last floor of rank 0 still grows the rank table, with zeros.
    const auto list2 = static_cast<size_t>(dungeons()[2].mappa_index);
    const int count2 = dungeons()[2].number_floors;
    // Adding 3 floors makes the rank table count2 + 4 long, and the copied rank 0 is stored for
    // the new floors.
    module->change_floor_count(2, count2 + 3);
    EXPECT_EQ(attributes(lf::FLOOR_RANKS_PATH)->lists[list2].size(), static_cast<size_t>(count2 + 4));
    EXPECT_EQ(module->get_floor_rank(2, count2 + 2), 0);
}

TEST_F(DungeonListOperationsTest, CountsThatChangeNothing) {
    open();
    const auto lists_before = mappa().floor_lists;
    const auto dungeons_before = dungeons();
    // Setting a count to its current value must mark nothing.
    module->change_floor_count(11, dungeons_before[11].number_floors);
    EXPECT_TRUE(nothing_marked());
    for (const int count : {0, -1, 256}) {
        EXPECT_THROW(module->change_floor_count(11, count), lf::OverflowError) << count;
    }
    // The group 10, 11, 12 holds 12 floors; 11 may grow to 247 at most.
    EXPECT_THROW(module->change_floor_count(11, 248), lf::OverflowError);
    // Dungeon 185 lies in the dojo range, whose count cannot be changed here.
    EXPECT_THROW(module->change_floor_count(185, 3), lf::Error) << "a dojo dungeon";
    EXPECT_EQ(mappa().floor_lists, lists_before);
    EXPECT_EQ(dungeons(), dungeons_before);
    EXPECT_TRUE(nothing_marked());
    module->change_floor_count(11, 247);
    // 3 + 247 + 5 = 255, the largest total the group may hold.
    EXPECT_EQ(dungeons()[10].number_floors_in_group, 255);
}

TEST_F(DungeonListOperationsTest, RestrictionsAreReadFreshAndOneDungeonIsReplaced) {
    open();
    auto all = module->get_dungeon_restrictions();
    ASSERT_EQ(all, lanternox_demo::demo_dungeon_restrictions());
    auto changed = all[5];
    changed.turn_limit = -7;
    changed.money_allowed = !changed.money_allowed;
    // The change is written into arm9, where HardcodedDungeons reads back the full table with only
    // entry 5 replaced.
    module->update_dungeon_restrictions(5, changed);
    all[5] = changed;
    EXPECT_EQ(lf::HardcodedDungeons::get_dungeon_restrictions(project->get_binary(BinaryName::ARM9),
                                                              *project->load_rom_data()),
              all);
    // Never cached: a table written behind the module's back is what the next call reads.
    all[9].max_party_members = 2;
    const auto static_data = project->load_rom_data();
    // The table is written into the binary directly, bypassing the module, so the next read must
    // show dungeon 9's new party size.
    project->modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lf::HardcodedDungeons::set_dungeon_restrictions(all, arm9, *static_data);
    });
    EXPECT_EQ(module->get_dungeon_restrictions(), all);
}

}  // namespace
}  // namespace lanternox
