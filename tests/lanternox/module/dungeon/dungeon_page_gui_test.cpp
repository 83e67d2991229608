/*
 * Tests the page for a single dungeon on fixture projects. It covers the restriction switches,
 * number entries and direction box, the per-language name entries with escaped line breaks, the
 * Dojo case, the floor-count dialog, and construction that fails. Each test opens a page through
 * the dungeon's tree entry, changes widgets found by id, and checks what reached the module's
 * restriction records, the string models, the floor counts and the modified flags.
 */
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_dungeon_restrictions.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "dungeon_pages_fixture.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/dungeon/widget/dungeon_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/str/str.h"

namespace lanternox {
namespace {

using dungeon::DungeonViewInfo;
using dungeon::LxDungeonDungeonPage;
namespace lf = lanternox_files;
using Restriction = lf::DungeonRestriction;

// The range is appended per field. For example, max items allowed gets "[-128,127]." (signed
// 8-bit) and turn limit gets "[-32768,32767]." (signed 16-bit).
const std::string RANGE_BOX = "The value you entered is invalid.\n\nValid values must be in the range ";

class DungeonPageTest : public test::DungeonPagesFixture {
protected:
    LxDungeonDungeonPage& open_page(int dungeon_id) {
        return show<LxDungeonDungeonPage>(module->get_dungeon_entry(dungeon_id)->entry().item_data);
    }
    // Read fresh from the module on each call, so it shows what a widget change stored.
    Restriction stored(int dungeon_id) {
        return module->get_dungeon_restrictions().at(static_cast<size_t>(dungeon_id));
    }
    // Modified flag of the dungeon's own tree entry.
    bool dungeon_marked(int dungeon_id) { return module->get_dungeon_entry(dungeon_id)->is_modified(); }
};

TEST_F(DungeonPageTest, OpeningAndLeavingWritesAndMarksNothing) {
    open();
    // ARM9 bytes from before the pages open, compared afterwards to show that viewing a page
    // writes nothing.
    const auto arm9 = project->get_binary(BinaryName::ARM9);
    for (int id : {1, 2, 10, 185}) {
        auto& page = open_page(id);
        EXPECT_EQ(page.get_dungeon_name(),
                  project->get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(id)));
        EXPECT_EQ(page.presence_text("dungeon_name"), page.get_dungeon_name());
        if (id == 1 || id == 185) test::screenshot(*window, "dungeon_page_" + std::to_string(id));
        close_page();
    }
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_FALSE(top_row("Dungeons")->is_modified());
}

TEST_F(DungeonPageTest, SwitchesShowTheirFieldsAndFourShowTheNegation) {
    struct Case {
        const char* id;
        bool Restriction::* field;
        // Set for switches that show the opposite of the stored flag. For example, dungeon 1
        // stores money_allowed true, so its switch starts off.
        bool negated;
    };
    const Case cases[] = {
        {"switch_enemies_evolve_when_team_member_koed", &Restriction::enemies_evolve_when_team_member_koed, false},
        {"switch_enemies_grant_exp", &Restriction::enemies_grant_exp, false},
        {"switch_recruiting_allowed", &Restriction::recruiting_allowed, false},
        {"switch_level_reset", &Restriction::level_reset, false},
        {"switch_money_allowed", &Restriction::money_allowed, true},
        {"switch_leader_can_be_changed", &Restriction::leader_can_be_changed, false},
        {"switch_dont_save_before_entering", &Restriction::dont_save_before_entering, true},
        {"switch_iq_skills_disabled", &Restriction::iq_skills_disabled, true},
        {"switch_traps_remain_invisible_on_attack", &Restriction::traps_remain_invisible_on_attack, true},
        {"switch_enemies_can_drop_chests", &Restriction::enemies_can_drop_chests, false},
    };
    open();
    // Dungeon 1 has every flag set, dungeon 2 none.
    for (int id : {1, 2}) {
        open_page(id);
        for (const auto& c : cases) {
            const bool before = stored(id).*c.field;
            auto& toggle = child<Gtk::Switch>(c.id);
            EXPECT_EQ(toggle.get_active(), c.negated ? !before : before) << c.id << " of " << id;
            // Flipping the switch must flip the stored flag, whichever way the switch shows it.
            toggle.set_active(!toggle.get_active());
            EXPECT_EQ(toggle.get_active(), c.negated ? before : !before) << "the switch takes the state: " << c.id;
            EXPECT_EQ(stored(id).*c.field, !before) << c.id << " of " << id;
        }
        EXPECT_TRUE(dungeon_marked(id));
    }
    // Only the changed dungeon's record moved.
    auto expected = lanternox_demo::demo_dungeon_restrictions();
    EXPECT_EQ(stored(0), expected[0]);
    EXPECT_EQ(stored(3), expected[3]);
    EXPECT_FALSE(project->is_modified(lf::MAPPA_PATH)) << "the floors were not touched";
}

TEST_F(DungeonPageTest, NumbersAreCheckedAgainstTheirWidthAndTheDirectionIsStored) {
    open();
    open_page(2);
    EXPECT_EQ(child<Gtk::Entry>("entry_turn_limit").get_text(), "1000");
    EXPECT_EQ(child<Gtk::Entry>("entry_max_items_allowed").get_text(), "16");
    EXPECT_EQ(child<Gtk::ComboBox>("cb_direction").get_active_row_number(), 0);

    auto& items = child<Gtk::Entry>("entry_max_items_allowed");
    // 128 does not fit the signed 8-bit range, so the box appears, the stored value stays 16 and
    // the dungeon is not marked.
    EXPECT_EQ(box_after([&] { items.set_text("128"); }).first, RANGE_BOX + "[-128,127].");
    EXPECT_EQ(stored(2).max_items_allowed, 16);
    EXPECT_FALSE(dungeon_marked(2));
    items.set_text("-5");
    EXPECT_EQ(stored(2).max_items_allowed, -5);
    EXPECT_TRUE(dungeon_marked(2));
    // Text that does not parse as a number leaves the stored value as it was.
    for (const char* ignored : {"abc", "", "-"}) {
        items.set_text(ignored);
        EXPECT_EQ(stored(2).max_items_allowed, -5) << ignored;
    }
    auto& turns = child<Gtk::Entry>("entry_turn_limit");
    EXPECT_EQ(box_after([&] { turns.set_text("32768"); }).first, RANGE_BOX + "[-32768,32767].");
    turns.set_text("-32768");
    EXPECT_EQ(stored(2).turn_limit, -32768);
    child<Gtk::Entry>("entry_random_movement_chance").set_text("77");
    EXPECT_EQ(stored(2).random_movement_chance, 77);

    child<Gtk::ComboBox>("cb_direction").set_active(1);
    EXPECT_EQ(stored(2).direction, lf::DungeonRestrictionDirection::UP);
}

TEST_F(DungeonPageTest, NamesRoundTripLineBreaksPerLanguage) {
    open();
    auto strings = project->get_string_provider();
    const auto languages = strings->get_languages();
    ASSERT_EQ(languages.size(), 3u);
    const auto index = strings->get_index(StringType::DUNGEON_NAMES_BANNER, 4);
    strings->get_model(languages[1])->strings[index] = "Two\nlines";
    open_page(4);
    auto& banner = child<Gtk::Entry>("entry_banner_lang1");
    // A stored line break is shown in the entry as a backslash followed by n, and is turned back
    // into a newline when stored.
    EXPECT_EQ(banner.get_text(), "Two\\nlines");
    for (int slot = 0; slot < 5; ++slot) {
        // The project has three languages, so only slots 0 to 2 are filled; slots 3 and 4 are
        // disabled and their labels are empty.
        const bool filled = slot < 3;
        EXPECT_EQ(child<Gtk::Entry>("entry_main_lang" + std::to_string(slot)).get_sensitive(), filled) << slot;
        EXPECT_EQ(child<Gtk::Label>("label_lang" + std::to_string(slot)).get_text(),
                  filled ? languages[static_cast<size_t>(slot)].name : "")
            << slot;
        if (!filled) {
            EXPECT_EQ(child<Gtk::Entry>("entry_selection_lang" + std::to_string(slot)).get_text(), "");
        }
    }
    const auto lang0 = strings->get_model(languages[0])->strings;
    const auto lang2 = strings->get_model(languages[2])->strings;
    // Editing language 1's banner changes only that language's model.
    banner.set_text("Now\\nthree\\nlines");
    EXPECT_EQ(strings->get_model(languages[1])->strings[index], "Now\nthree\nlines");
    EXPECT_EQ(strings->get_model(languages[0])->strings, lang0);
    EXPECT_EQ(strings->get_model(languages[2])->strings, lang2);
    EXPECT_TRUE(dungeon_marked(4));
    child<Gtk::Entry>("entry_main_lang0").set_text("");
    EXPECT_EQ(strings->get_value(StringType::DUNGEON_NAMES_MAIN, 4, languages[0]), "");
}

TEST_F(DungeonPageTest, ADojoDungeonHasNoRestrictionsAndAFixedFloorCount) {
    open();
    auto& page = open_page(180);
    // Dungeon 180 has no restriction record, so the restriction grid and the floor-count button
    // are disabled, but the names stay editable.
    EXPECT_FALSE(page.get_restrictions());
    EXPECT_EQ(child<Gtk::Label>("label_floor_count").get_text(),
              "This dungeon has 5 floors.\nSince this is a Dojo Dungeon, the floor count can not be changed.");
    EXPECT_FALSE(child<Gtk::Widget>("dungeon_restrictions_grid").get_sensitive());
    EXPECT_FALSE(child<Gtk::Button>("edit_floor_count").get_sensitive());
    EXPECT_TRUE(child<Gtk::Entry>("entry_main_lang0").get_sensitive());
}

TEST_F(DungeonPageTest, TheFloorCountDialogHandsTheCountToTheModule) {
    open();
    open_page(12);
    EXPECT_EQ(child<Gtk::Label>("label_floor_count").get_text(), "This dungeon has 5 floors.");
    auto& page = dynamic_cast<LxDungeonDungeonPage&>(*shown);
    std::string dialog_text;
    // Builds a step that answers the floor-count dialog with `response` after setting the spin
    // button to `count`, and keeps the dialog's label text.
    auto answer = [&](int response, int count) {
        return test::ModalSteps::Step{
            [](Gtk::Window& shown_window) { return shown_window.get_title() == "Change floor count"; },
            [&, response, count](Gtk::Window& shown_window) {
                dialog_text = test::find_child<Gtk::Label>(shown_window, "label_floor_count_in_dialog")->get_text();
                auto* spin = test::find_child<Gtk::SpinButton>(shown_window, "spin_floor_count");
                EXPECT_EQ(spin->get_value_as_int(), 5);
                EXPECT_EQ(spin->get_adjustment()->get_lower(), 1);
                // The group of dungeons 10, 11 and 12 (3 + 4 + 5 floors) holds at most 255.
                EXPECT_EQ(spin->get_adjustment()->get_upper(), 255 - 3 - 4);
                spin->set_value(count);
                dynamic_cast<Gtk::Dialog&>(shown_window).response(response);
                return true;
            }};
    };
    {
        test::ModalSteps steps({answer(Gtk::RESPONSE_CANCEL, 2)});
        page.on_edit_floor_count_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(dialog_text, "This dungeon currently has 5 floors.\nIt can have at most 248 floors.");
    EXPECT_EQ(module->get_number_floors(12), 5);
    EXPECT_TRUE(project->get_modified_paths().empty());
    {
        // Apply hands 7 to the module, and the tree entry then has 7 floor children.
        test::ModalSteps steps({answer(Gtk::RESPONSE_APPLY, 7)});
        page.on_edit_floor_count_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(module->get_number_floors(12), 7);
    EXPECT_EQ(module->get_dungeon_entry(12)->children().size(), 7u);
    EXPECT_TRUE(dungeon_marked(12));
}

TEST_F(DungeonPageTest, AFloorCountPastWhatTheGroupHoldsIsNeverApplied) {
    open();
    auto& page = open_page(11);
    // 250 floors for dungeon 11 would make its group 258: the box goes no higher than 247.
    test::ModalSteps steps({{[](Gtk::Window& w) { return w.get_title() == "Change floor count"; },
                             [&](Gtk::Window& w) {
                                 auto* spin = test::find_child<Gtk::SpinButton>(w, "spin_floor_count");
                                 // Typed text above the spin button's upper bound of 255 - 3 - 5 =
                                 // 247 is clamped, so dungeon 11 gets 247 floors and the group
                                 // totals exactly 255.
                                 spin->set_text("250");
                                 dynamic_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_APPLY);
                                 return true;
                             }}});
    page.on_edit_floor_count_clicked();
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_EQ(module->get_number_floors(11), 247);
    const auto& dungeons = module->get_dungeon_list();
    for (int id : {10, 11, 12}) EXPECT_EQ(dungeons[static_cast<size_t>(id)].number_floors_in_group, 255) << id;
    // The module itself refuses a count the group cannot hold, before anything changes.
    EXPECT_THROW(module->change_floor_count(10, 4), lf::OverflowError);
    EXPECT_EQ(module->get_number_floors(10), 3);
}

TEST_F(DungeonPageTest, ADungeonThatCannotBeShownFailsItsConstructionCleanly) {
    open();
    // The failure comes out of create() once the widget is whole: no GLib critical is logged (the
    // fixture fails the test on one).
    EXPECT_THROW(LxDungeonDungeonPage::create(*module, ItemData(7)), std::invalid_argument);
    // Dungeon id 999 is rejected as well.
    EXPECT_ANY_THROW(LxDungeonDungeonPage::create(*module, ItemData(std::make_shared<DungeonViewInfo>(999, true))));
}

}  // namespace
}  // namespace lanternox
