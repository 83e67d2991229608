/*
 * Tests the dungeon grouping tree and the dungeon main page against real GTK objects.
 * GroupsStoreTest fills a DungeonGroupsStore over a Gtk::TreeStore, applies drops to it and reads
 * the result back three ways: shape() flattens the rows to text, drag_id() names the dragged
 * dungeon, and collect() turns the rows back into groups. DungeonMainPageTest opens fixture
 * projects, some seeded with dungeon errors, and answers the page's modal dialogs through
 * test::ModalSteps. It then checks the floor lists, dungeon records, validator, tree views and
 * modified flags. Each ModalSteps driver is built before the call that opens its dialog, and
 * steps_done() is read after that call returns.
 */
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treestore.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dungeon_pages_fixture.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/dungeon/widget/dungeon_groups_store.h"
#include "lanternox/module/dungeon/widget/dungeon_main_page.h"
#include "lanternox/module/dungeon/widget/dungeon_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox {
namespace {

using dungeon::DungeonGroup;
using dungeon::DungeonGroupOrId;
using dungeon::DungeonGroupsStore;
using dungeon::LxDungeonInvalidDungeonPage;
using dungeon::LxDungeonMainPage;
namespace lf = lanternox_files;

// --- Group editor rows ---------------------------------------------------------------------------

struct GroupColumns : Gtk::TreeModelColumnRecord {
    // Column 0 is is_group, 1 the id and 2 the label, in the order add() gives them; the
    // broken-row cases write column 0 by index and rely on this order.
    Gtk::TreeModelColumn<bool> is_group;
    Gtk::TreeModelColumn<Glib::ustring> id;
    Gtk::TreeModelColumn<Glib::ustring> name;
    GroupColumns() {
        add(is_group);
        add(id);
        add(name);
    }
};

class GroupsStoreTest : public testing::Test {
public:
    // Registers the gtkmm wrapper types once for the whole suite, before any TreeStore is made.
    static void SetUpTestSuite() { Gtk::Main::init_gtkmm_internals(); }
    void SetUp() override {
        // Static, so one column record outlives every store built from it, including the stores
        // rebuilt each time a test calls SetUp() again.
        static GroupColumns columns;
        store = Gtk::TreeStore::create(columns);
        // Group rows are labelled "G<id>" and dungeon rows "D<id>", which shape() checks on every
        // row. After fill, the top-level positions are the six dungeons 0 to 5 at positions 0 to
        // 5, group 10 at 6, group 20 at 7 and dungeon 30 at 8.
        rows = std::make_unique<DungeonGroupsStore>(
            store, [](int id) { return "G" + std::to_string(id); }, [](int id) { return "D" + std::to_string(id); });
        // 0 1 2 3 4 5, then 10 11 12 as a group, then 7 3-like pair 20 21, then 30.
        rows->fill({0, 1, 2, 3, 4, 5, DungeonGroup{10, {10, 11, 12}, {0, 3, 7}}, DungeonGroup{20, {20, 21}, {0, 2}}, 30});
    }
    // The rows in one line: a group as [id:members], its label checked on the way.
    std::string shape() {
        // For example, the starting rows give "0 1 2 3 4 5 [10: 10 11 12] [20: 20 21] 30". A wrong
        // label fails the test but still lets the string be built.
        std::string out;
        for (const auto& row : store->children()) {
            const auto id = row.get_value(GroupColumns().id).raw();
            if (!out.empty()) out += " ";
            if (row.get_value(GroupColumns().is_group)) {
                EXPECT_EQ(row.get_value(GroupColumns().name).raw(), "G" + id);
                out += "[" + id + ":";
                for (const auto& member : row.children()) {
                    // Members must be dungeon rows, because groups are not nested.
                    EXPECT_FALSE(member.get_value(GroupColumns().is_group));
                    out += " " + member.get_value(GroupColumns().id).raw();
                }
                out += "]";
            } else {
                EXPECT_EQ(row.get_value(GroupColumns().name).raw(), "D" + id);
                out += id;
            }
        }
        return out;
    }
    // find_dungeon locates a dungeon's row at either level, so this path may point at a top-level
    // row or at a member such as "6:1".
    Gtk::TreeModel::Path path_of(int id) { return store->get_path(rows->find_dungeon(id)); }
    // A top-level row by position. For example, 6 is group 10's own row, which path_of cannot
    // reach because it takes a dungeon id.
    Gtk::TreeModel::Path group_path(int top_level_position) { return Gtk::TreeModel::Path(std::to_string(top_level_position)); }

    Glib::RefPtr<Gtk::TreeStore> store;
    std::unique_ptr<DungeonGroupsStore> rows;
};

TEST_F(GroupsStoreTest, DropsMakeChangeAndDissolveGroups) {
    using P = Gtk::TreeViewDropPosition;
    const std::string start = "0 1 2 3 4 5 [10: 10 11 12] [20: 20 21] 30";
    ASSERT_EQ(shape(), start);
    struct Case {
        const char* what;
        int dragged;
        std::function<Gtk::TreeModel::Path(GroupsStoreTest&)> target;
        P position;
        std::string result;
    };
    // Targets are lambdas over the fixture, so each path is taken from the store as rebuilt for
    // that case rather than from an earlier case's store. In the re-basing case, moving 10 behind
    // 12 leaves 11 first, so the group takes 11 as its id.
    const Case cases[] = {
        {"a dungeon into a top-level dungeon makes a group there", 5, [](auto& t) { return t.path_of(3); },
         Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE, "0 1 2 [3: 3 5] 4 [10: 10 11 12] [20: 20 21] 30"},
        {"the first of two members dragged out dissolves the group", 20, [](auto& t) { return t.path_of(0); },
         Gtk::TREE_VIEW_DROP_BEFORE, "0 1 2 3 4 5 [10: 10 11 12] 20 21 30"},
        {"the first of three behind the last re-bases and moves the group", 10, [](auto& t) { return t.path_of(12); },
         Gtk::TREE_VIEW_DROP_AFTER, "0 1 2 3 4 5 [11: 11 12 10] [20: 20 21] 30"},
        {"a member before another member", 12, [](auto& t) { return t.path_of(11); }, Gtk::TREE_VIEW_DROP_BEFORE,
         "0 1 2 3 4 5 [10: 10 12 11] [20: 20 21] 30"},
        {"a top-level dungeon onto a group's row joins at its end", 4, [](auto& t) { return t.group_path(6); },
         Gtk::TREE_VIEW_DROP_INTO_OR_AFTER, "0 1 2 3 5 [10: 10 11 12 4] [20: 20 21] 30"},
        {"a member into another group leaves a lone dungeon behind", 21, [](auto& t) { return t.path_of(11); },
         Gtk::TREE_VIEW_DROP_INTO_OR_AFTER, "0 1 2 3 4 5 [10: 10 11 21 12] 20 30"},
        {"between two top-level rows changes nothing", 4, [](auto& t) { return t.path_of(1); },
         Gtk::TREE_VIEW_DROP_AFTER, start},
        {"onto itself changes nothing", 11, [](auto& t) { return t.path_of(11); }, Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE,
         start},
    };
    for (const auto& c : cases) {
        // Rebuilds the store from the starting rows, so every case starts from `start` and not
        // from the previous case's result.
        SetUp();
        // drop returns an optional path: empty when the rows did not change, otherwise the dragged
        // dungeon's new row.
        const auto moved = rows->drop(c.dragged, c.target(*this), c.position);
        EXPECT_EQ(shape(), c.result) << c.what;
        // A result equal to `start` means the drop must report no move; any other result must
        // report exactly the path where the dragged dungeon now sits.
        if (c.result == start) {
            EXPECT_FALSE(moved) << c.what;
        } else {
            ASSERT_TRUE(moved) << c.what;
            EXPECT_EQ(*moved, path_of(c.dragged)) << c.what;
        }
    }
}

TEST_F(GroupsStoreTest, OnlyDungeonRowsAreDraggedAndTheRowsCollectIntoGroups) {
    // Group rows cannot be dragged, so drag_id is empty for them. Member rows ("6:1" is 11) and
    // top-level dungeons give their dungeon id.
    EXPECT_FALSE(rows->drag_id(store->get_iter("6"))) << "a group row";
    EXPECT_EQ(rows->drag_id(store->get_iter("6:1")), 11);
    EXPECT_EQ(rows->drag_id(store->get_iter("0")), 0);
    // Moving 12 before 10 re-bases group 10 on 12. collect then yields 9 entries: six lone
    // dungeons, the two groups and dungeon 30. The rebuilt group's third field comes back empty.
    rows->drop(12, path_of(10), Gtk::TREE_VIEW_DROP_BEFORE);
    const auto groups = rows->collect();
    ASSERT_EQ(groups.size(), 9u);
    EXPECT_EQ(std::get<DungeonGroup>(groups[6]), (DungeonGroup{12, {12, 10, 11}, {}}));
    EXPECT_EQ(std::get<int>(groups[8]), 30);

    struct Broken {
        const char* message;
        std::function<void()> make;
    };
    // Each maker leaves a row shape that fill never produces, and collect must reject it with this
    // exact lf::Error text. The first case clears a group row's is_group flag while the row keeps
    // its child; the second flags a member as a group; the third fills a group that has no
    // members.
    const Broken broken[] = {
        {"Only groups may have children.",
         [&] { rows->fill({DungeonGroup{1, {1}, {}}}), store->children().begin()->set_value(0, false); }},
        {"Group was not allowed on this level.",
         [&] {
             rows->fill({DungeonGroup{1, {1}, {}}});
             store->children().begin()->children().begin()->set_value(0, true);
         }},
        {"Empty groups are not allowed.", [&] { rows->fill({DungeonGroup{1, {}, {}}}); }},
    };
    for (const auto& b : broken) {
        b.make();
        try {
            rows->collect();
            // Reached only if collect returned instead of throwing.
            ADD_FAILURE() << b.message;
        } catch (const lf::Error& e) {
            EXPECT_EQ(std::string(e.what()), b.message);
        }
    }
}

// --- The pages ---------------------------------------------------------------------------------

class DungeonMainPageTest : public test::DungeonPagesFixture {
protected:
    // Shows the main page through the item data of the "Dungeons" row at the top of the tree.
    LxDungeonMainPage& open_main() { return show<LxDungeonMainPage>(top_row("Dungeons")->entry().item_data); }

    // The fix dialog: its rows are read, `untick` rows unticked, then `response`; the message box
    // that follows is answered and its text kept.
    struct FixRun {
        // Dungeon ids from column 2 of the page's errors store, in row order.
        std::vector<int> listed;
        // Solution texts from column 5, one per listed row.
        std::vector<std::string> solutions;
        std::string message;
        // Number of ModalSteps steps that matched: 1 when only the fix dialog appeared, 2 when the
        // result box followed.
        size_t steps = 0;
    };
    FixRun run_fixer(LxDungeonMainPage& page, int response, const std::set<int>& untick = {},
                     const std::string& shot = {}) {
        FixRun run;
        // The result box carries the same title as the fix dialog, so the first step excludes
        // message dialogs; otherwise it could also match the box.
        std::vector<test::ModalSteps::Step> steps{
            {[](Gtk::Window& w) { return w.get_title() == "Fix Dungeon Errors" && !dynamic_cast<Gtk::MessageDialog*>(&w); },
             [&, response](Gtk::Window& w) {
                 if (!shot.empty()) test::screenshot(w, shot);
                 for (const auto& row : page.errors_store()->children()) {
                     int id = 0;
                     Glib::ustring solution;
                     row->get_value(2, id);
                     row->get_value(5, solution);
                     run.listed.push_back(id);
                     run.solutions.push_back(solution.raw());
                     bool fix = false;
                     // Column 0 is the row's fix flag, which every listed error must start with
                     // set.
                     row->get_value(0, fix);
                     EXPECT_TRUE(fix);
                     if (untick.contains(id)) {
                         // Unticks through the page's own toggle handler with the row's path
                         // string, the same route a click on the check cell takes.
                         page.on_cr_errors_fix_toggled(page.errors_store()->get_path(row).to_string());
                     }
                 }
                 dynamic_cast<Gtk::Dialog&>(w).response(response);
                 return true;
             }}};
        // Only Apply is followed by a result box, so a cancelled run expects a single step.
        if (response == Gtk::RESPONSE_APPLY) {
            steps.push_back({[](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
                             [&](Gtk::Window& w) {
                                 auto& box = dynamic_cast<Gtk::MessageDialog&>(w);
                                 run.message = box.property_text().get_value();
                                 EXPECT_EQ(box.get_title(), "Fix Dungeon Errors");
                                 box.response(Gtk::RESPONSE_OK);
                                 return true;
                             }});
        }
        test::ModalSteps driver(std::move(steps));
        page.on_fix_dungeons_clicked();
        // Read after the click returns, since the modal dialogs run inside
        // on_fix_dungeons_clicked.
        run.steps = driver.steps_done();
        return run;
    }
    // Name of the view class a dungeon's tree entry opens; this tells the invalid-dungeon page
    // apart from the normal dungeon page.
    std::string view_of(int dungeon_id) { return module->get_dungeon_entry(dungeon_id)->entry().view_class->name(); }
};

const std::string SUCCESS = "Dungeon Errors were successfully fixed.";
const std::string ERRORS_LEFT =
    "Dungeon Errors were fixed.\nHowever there are still errors left. Re-open the dialog to fix the rest. If they are "
    "still not fixed, please report a bug!";

TEST_F(DungeonMainPageTest, TheFixerRepairsTheSeededErrorsAndKeepsEveryUsedFloor) {
    open({}, {.small = true, .dungeon_errors = true});
    auto& mappa = *module->get_mappa();
    const auto invalid_before = module->get_validator().invalid_dungeons;
    std::map<int, std::vector<std::shared_ptr<lf::MappaFloor>>> used_before;
    // For each valid dungeon among ids 0 to 179, this keeps the floors it uses: the slice
    // [start_after, start_after + number_floors) of its floor list. The checks near the end
    // compare these floors by value, so a fix may move a dungeon to a new list but must keep every
    // floor in use.
    for (int id = 0; id < 180; ++id) {
        if (invalid_before.contains(id)) continue;
        const auto d = module->get_dungeon_list()[static_cast<size_t>(id)];
        const auto& list = mappa.floor_lists[static_cast<size_t>(d.mappa_index)];
        used_before[id] = {list.begin() + d.start_after, list.begin() + d.start_after + d.number_floors};
    }
    const auto dungeons_before = module->get_dungeon_list();
    // New floor lists are appended, so the first one created gets index list_count and the next
    // list_count + 1.
    const size_t list_count = mappa.floor_lists.size();
    const size_t list52 = mappa.floor_lists[52].size();
    auto& page = open_main();

    // Cancelling changes nothing.
    const auto lists_before = mappa.floor_lists;
    // Cancel leaves the floor lists equal and marks no project path as modified.
    EXPECT_EQ(run_fixer(page, Gtk::RESPONSE_CANCEL).steps, 1u);
    EXPECT_EQ(mappa.floor_lists, lists_before);
    EXPECT_TRUE(project->get_modified_paths().empty());

    const auto run = run_fixer(page, Gtk::RESPONSE_APPLY, {}, "dungeon_fix_dialog");
    ASSERT_EQ(run.steps, 2u);
    // Every error but the wrong group totals (dungeons 11 and 25) is listed, by dungeon.
    ASSERT_EQ(run.listed, (std::vector<int>{20, 21, 23, 24, 26, 61}));
    EXPECT_EQ(run.solutions[4], "Correct the floor count for this\ndungeon. If no floor exists, generate\none.");
    EXPECT_EQ(run.solutions.back(), "Remove the unused floor.");
    EXPECT_EQ(run.message, SUCCESS);
    EXPECT_TRUE(module->get_validator().invalid_dungeons.empty());
    EXPECT_TRUE(module->get_validator().validate(module->get_dungeon_list()));

    // The repaired records, each against its dungeon before.
    const auto& after = module->get_dungeon_list();
    auto floors_of = [&](int id) { return mappa.floor_lists.at(static_cast<size_t>(after[static_cast<size_t>(id)].mappa_index)); };
    // Checks a dungeon alone in its list: it starts at 0, and its floor count, group total and
    // list length are all `floors`.
    auto lone = [&](int id, int floors) {
        const auto& d = after[static_cast<size_t>(id)];
        EXPECT_EQ(d.start_after, 0) << id;
        EXPECT_EQ(d.number_floors, floors) << id;
        EXPECT_EQ(d.number_floors_in_group, floors) << id;
        EXPECT_EQ(floors_of(id).size(), static_cast<size_t>(floors)) << id;
    };
    // A missing floor list and floors used twice: a new list each, with one floor.
    EXPECT_EQ(after[20].mappa_index, static_cast<int>(list_count));
    EXPECT_EQ(after[23].mappa_index, static_cast<int>(list_count) + 1);
    lone(20, 1);
    lone(23, 1);
    EXPECT_EQ(after[22], dungeons_before[22]) << "the dungeon whose floors were used twice keeps them";
    // Floors past the end: the count shrinks to the list; unused floors behind the last: it grows.
    EXPECT_EQ(after[21].mappa_index, dungeons_before[21].mappa_index);
    // Dungeon 21 pointed 3 floors past the end of its list, so its count shrinks to what the list
    // holds.
    lone(21, dungeons_before[21].number_floors - 3);
    EXPECT_EQ(after[24].mappa_index, dungeons_before[24].mappa_index);
    lone(24, dungeons_before[24].number_floors + 2);
    // A floor list without floors gets a new floor made from the first floor of list 0.
    EXPECT_EQ(after[26].mappa_index, dungeons_before[26].mappa_index);
    lone(26, 1);
    // Pointer comparison: the new floor is a separate object whose layout matches list 0's first
    // floor.
    EXPECT_NE(floors_of(26).front(), mappa.floor_lists[0].front()) << "a copy, not the same floor";
    EXPECT_EQ(floors_of(26).front()->layout.tileset_id, mappa.floor_lists[0].front()->layout.tileset_id);
    // Wrong group totals follow the group's floors.
    EXPECT_EQ(after[25].number_floors_in_group, after[25].number_floors);
    // Dungeons 10, 11 and 12 share one list of 3 + 4 + 5 = 12 floors, and each record's group
    // total must say so.
    for (int id : {10, 11, 12}) EXPECT_EQ(after[static_cast<size_t>(id)].number_floors_in_group, 3 + 4 + 5) << id;
    EXPECT_EQ(after[61], dungeons_before[61]);
    EXPECT_EQ(mappa.floor_lists[52].size(), list52 - 1) << "dungeon 61's unused floor 19 is gone";

    // Every dungeon the fixer touched opens the normal page again, and its tree entry has one
    // child per floor.
    for (int id : {11, 20, 21, 23, 24, 25, 26, 61}) {
        EXPECT_EQ(view_of(id), dungeon::LxDungeonDungeonPage::class_name()) << id;
        EXPECT_EQ(module->get_dungeon_entry(id)->children().size(),
                  static_cast<size_t>(module->get_number_floors(id)))
            << id;
    }
    // Compares floor contents, not pointers, at each dungeon's new start, so moved and copied
    // lists still pass.
    for (const auto& [id, floors] : used_before) {
        const auto d = after[static_cast<size_t>(id)];
        const auto& list = mappa.floor_lists[static_cast<size_t>(d.mappa_index)];
        for (size_t k = 0; k < floors.size(); ++k) {
            ASSERT_EQ(*list.at(static_cast<size_t>(d.start_after) + k), *floors[k]) << id << " floor " << k;
        }
    }
    // The attribute tables follow the group totals of every list in use.
    const auto ranks = project->open_file_in_rom(lf::FLOOR_RANKS_PATH, lf::FileType::FLOOR_ATTRIBUTES);
    // The ranks table has one entry per floor of the group plus one. For example, the 12-floor
    // group of dungeons 10 to 12 has 13 entries.
    for (const auto& d : after) {
        EXPECT_EQ(ranks->lists.at(static_cast<size_t>(d.mappa_index)).size(),
                  static_cast<size_t>(d.number_floors_in_group) + 1);
    }
    EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
    EXPECT_TRUE(top_row("Dungeons")->is_modified());
}

TEST_F(DungeonMainPageTest, AnUntickedErrorStaysAndAValidListStillSaves) {
    open({}, {.small = true, .dungeon_errors = true});
    auto& page = open_main();
    // Unticks dungeon 24's error, so its fix is skipped while the other fixes are applied.
    const auto run = run_fixer(page, Gtk::RESPONSE_APPLY, {24});
    EXPECT_EQ(run.message, ERRORS_LEFT);
    EXPECT_EQ(module->get_validator().invalid_dungeons, std::set<int>{24});
    EXPECT_EQ(view_of(24), LxDungeonInvalidDungeonPage::class_name());
    // The group editor refuses while an error is left.
    EXPECT_EQ(box_after([&] { page.on_edit_groups_clicked(); }).first,
              "The game currently contains invalid dungeons. Please click 'Fix Dungeon Errors' first.");
    // Reopening the page must list only the error left behind, which shows that the fixes were
    // stored and not just shown.
    close_page();

    auto& again = open_main();
    EXPECT_EQ(run_fixer(again, Gtk::RESPONSE_CANCEL).listed, (std::vector<int>{24}));
}

TEST_F(DungeonMainPageTest, ALoneDungeonAfterUnusedFloorsIsRepairedAndTheGroupsCanBeEdited) {
    open({}, {.small = true});
    // Dungeon 27, alone in its list of two floors, starts at the second: the first is unused. The
    // tree shows it as invalid, and the group editor refuses while it is.
    auto& d = module->get_dungeon_list()[27];
    ASSERT_EQ(d.number_floors, 2);
    // Starts dungeon 27 at the second floor of its two-floor list with one floor, leaving the
    // first floor unused.
    d = {.number_floors = 1, .mappa_index = d.mappa_index, .start_after = 1, .number_floors_in_group = 1};
    const auto floors_before = module->get_mappa()->floor_lists[static_cast<size_t>(d.mappa_index)];
    // The tree is built from the records, so it is rebuilt to show dungeon 27 as invalid.
    module->rebuild_dungeon_tree();
    EXPECT_EQ(view_of(27), LxDungeonInvalidDungeonPage::class_name());
    auto& page = open_main();
    const auto run = run_fixer(page, Gtk::RESPONSE_APPLY);
    EXPECT_EQ(run.listed, std::vector<int>{27});
    EXPECT_EQ(run.solutions,
              std::vector<std::string>{"Start the dungeon at the first floor of\nits list and add the unused floors to\nit."});
    EXPECT_EQ(run.message, SUCCESS);
    // It takes the whole list again, the floors as they were.
    const auto& after = module->get_dungeon_list()[27];
    EXPECT_EQ(after.start_after, 0);
    EXPECT_EQ(after.number_floors, 2);
    EXPECT_EQ(after.number_floors_in_group, 2);
    // The fix only widens the dungeon back over its list; the floors themselves are unchanged.
    EXPECT_EQ(module->get_mappa()->floor_lists[static_cast<size_t>(after.mappa_index)], floors_before);
    EXPECT_TRUE(module->get_validator().invalid_dungeons.empty());
    EXPECT_EQ(view_of(27), dungeon::LxDungeonDungeonPage::class_name());
    EXPECT_EQ(module->get_dungeon_entry(27)->children().size(), 2u);
    // The group editor opens now.
    test::ModalSteps steps({{[](Gtk::Window& w) { return w.get_title() == "Edit Dungeon Groups"; },
                             [](Gtk::Window& w) {
                                 dynamic_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_CANCEL);
                                 return true;
                             }}});
    page.on_edit_groups_clicked();
    EXPECT_EQ(steps.steps_done(), 1u);
}

TEST_F(DungeonMainPageTest, AFixThatCannotBeMadeTakesBackTheOthersAndSaysWhy) {
    open({}, {.small = true, .dungeon_errors = true});
    // New floors are copies of the first floor of list 0; without one, the fixes that need a new
    // floor fail.
    auto& mappa = *module->get_mappa();
    // With list 0 empty, the fixes that must create a floor have nothing to copy, so the whole run
    // fails.
    mappa.floor_lists[0].clear();
    const auto lists_before = mappa.floor_lists;
    const auto dungeons_before = module->get_dungeon_list();
    auto& page = open_main();
    const auto run = run_fixer(page, Gtk::RESPONSE_APPLY);
    ASSERT_EQ(run.steps, 2u);
    EXPECT_EQ(run.message,
              "The dungeon errors could not be fixed. Nothing was changed.\nA new floor is made as a copy of the first "
              "floor of floor list 0, but that list has no floor.");
    // The fixes that could be made were undone too: the lists, records and modified paths all
    // match the state before the run.
    EXPECT_EQ(mappa.floor_lists, lists_before);
    EXPECT_EQ(module->get_dungeon_list(), dungeons_before);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(DungeonMainPageTest, WithoutErrorsTheFixerListsNothingAndStillSaves) {
    open();
    auto& page = open_main();
    const auto run = run_fixer(page, Gtk::RESPONSE_APPLY);
    EXPECT_TRUE(run.listed.empty());
    EXPECT_EQ(run.message, SUCCESS);
    // Even with nothing to fix, Apply writes the floor data and marks the Dungeons row as
    // modified.
    EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
    EXPECT_TRUE(top_row("Dungeons")->is_modified());
}

TEST_F(DungeonMainPageTest, TheGroupEditorRegroupsOnApply) {
    open();
    auto& page = open_main();
    // Opens the group editor, runs `change` while it is shown, answers with `response`, and
    // returns how many steps matched.
    auto edit = [&](int response, const std::function<void()>& change) {
        test::ModalSteps steps({{[](Gtk::Window& w) { return w.get_title() == "Edit Dungeon Groups"; },
                                 [&, response](Gtk::Window& w) {
                                     change();
                                     dynamic_cast<Gtk::Dialog&>(w).response(response);
                                     return true;
                                 }}});
        page.on_edit_groups_clicked();
        return steps.steps_done();
    };
    const auto before = module->get_dungeon_list();
    // Drops dungeon 5 into dungeon 4's row, which makes a group of 4 and 5.
    auto join_5_to_4 = [&] {
        auto& rows = page.groups_store();
        rows.drop(5, Gtk::TreeModel::Path(rows.find_dungeon(4)), Gtk::TREE_VIEW_DROP_INTO_OR_AFTER);
    };
    EXPECT_EQ(edit(Gtk::RESPONSE_CANCEL, join_5_to_4), 1u);
    EXPECT_EQ(module->get_dungeon_list(), before);
    EXPECT_EQ(edit(Gtk::RESPONSE_APPLY,
                   [&] {
                       join_5_to_4();
                       // The screenshot is taken while the editor is still open, found among the
                       // top-level windows by its title.
                       for (auto* w : Gtk::Window::list_toplevels()) {
                           if (w->get_title() == "Edit Dungeon Groups") {
                               test::screenshot(*w, "dungeon_group_editor");
                           }
                       }
                   }),
              1u);
    const auto after = module->get_dungeon_list();
    // After Apply, 5 shares 4's floor list and starts right after 4's floors. For example, if 4
    // has n floors, 5 has start_after n, and the group total is n plus 5's count.
    EXPECT_EQ(after[5].mappa_index, after[4].mappa_index);
    EXPECT_EQ(after[5].start_after, after[4].number_floors);
    EXPECT_EQ(after[4].number_floors_in_group, after[4].number_floors + after[5].number_floors);
    EXPECT_TRUE(module->get_validator().validate(module->get_dungeon_list()));
    const auto dungeons = top_row("Dungeons")->children();
    // The Dungeons row's child at position 4 is now the group row and carries the group label.
    EXPECT_EQ(dungeons[4].entry().name, module->generate_group_label(4));
}

TEST_F(DungeonMainPageTest, TheInvalidPageNamesTheDungeonAndOpensTheList) {
    // Records which views get opened, so the go-to button's effect can be read from `opened`.
    open_recording_views({.small = true, .dungeon_errors = true});
    ASSERT_EQ(view_of(20), LxDungeonInvalidDungeonPage::class_name());
    EXPECT_TRUE(module->get_dungeon_entry(20)->children().empty());
    auto& page = show<LxDungeonInvalidDungeonPage>(module->get_dungeon_entry(20)->entry().item_data);
    EXPECT_EQ(child<Gtk::Label>("label_dungeon_name").get_text(), page.get_dungeon_name());
    child<Gtk::Button>("btn_goto").clicked();
    EXPECT_EQ(opened, std::vector<std::string>{"Dungeons"});
    close_page();
    // Without a dungeon the page fails, out of create() once the widget is whole: no GLib critical
    // is logged (the fixture fails the test on one).
    EXPECT_THROW(LxDungeonInvalidDungeonPage::create(*module, ItemData(7)), std::invalid_argument);
}

}  // namespace
}  // namespace lanternox
