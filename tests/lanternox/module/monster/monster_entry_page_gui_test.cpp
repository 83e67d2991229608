/*
 * Tests for the monster entry page that build the page from the demo ROM through the
 * MonsterEntryPageTest fixture, then drive its widgets by id and check what they show and store.
 * Each test first calls open_rom, then open(n) to build the page for entry n. Data changed before
 * open is what the page shows; edits made afterwards through type, set_active or clicks go to the
 * module's MD entries, string model and tables. The tests also check which project files become
 * modified and which message boxes appear, with next_box returning the text of the box an edit
 * raised.
 */
#include "lanternox/module/monster/widget/monster_page.h"

#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/sprites/widget/lx_sprite.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_entry_fields.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "support/temp_config_dir.h"
#include "lanternox/support/widget_lookup.h"
#include "monster_page_fixture.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using Field = lanternox_files::MdEntryField;
using monster::LxMonsterMonsterPage;
using monster::MonsterModule;

using test::MonsterEntryPageTest;

// Non-default values are set before the page is built so the exclusive item, a flag and both
// evolution fields show more than zeros. The loop then visits every field in md_entry_fields and
// reads the widget whose id is the kind's prefix ("entry_", "cb_" or "switch_") followed by the
// field name.
TEST_F(MonsterEntryPageTest, EveryBoundWidgetShowsTheEntrysValue) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto& e = md(1);
    e.exclusive_item3 = 5;
    e.bitfield1_2 = true;
    e.evo_method = 3;
    e.evo_param1 = 5;
    open(1);
    for (const Field& field : lanternox_files::md_entry_fields()) {
        const std::string name = field.name;
        const int64_t value = field.get(e);
        SCOPED_TRACE(name);
        switch (field.kind) {
            case Field::Kind::NUMBER:
                if (name == "unk17" || name == "unk18") {
                    // Left empty without the patch that gives them a meaning.
                    EXPECT_EQ(entry_text("entry_" + name), "");
                } else if (name.starts_with("exclusive_item")) {
                    // An exclusive item entry shows the item name followed by the id padded to
                    // four digits, so the value 5 reads as "<name of item 5> (#0005)". Sixteen
                    // bytes hold any long long printed this way.
                    char digits[16];
                    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(value));
                    EXPECT_EQ(entry_text("entry_" + name),
                              project->get_string_provider()->get_value(StringType::ITEM_NAMES,
                                                                        static_cast<size_t>(value)) +
                                  " (#" + digits + ")");
                } else {
                    // Every other number is shown as its plain decimal value.
                    EXPECT_EQ(entry_text("entry_" + name), std::to_string(value));
                }
                break;
            case Field::Kind::ENUM: {
                // Column 0 of the combo box's active row holds the stored number. The ASSERT stops
                // the test rather than read from an empty iterator, and shown starts at -1 so a
                // failed read cannot look like a match.
                auto active = widget<Gtk::ComboBox>("cb_" + name).get_active();
                ASSERT_TRUE(active);
                int shown = -1;
                active->get_value(0, shown);
                EXPECT_EQ(shown, value);
                break;
            }
            case Field::Kind::FLAG:
                // A flag shows as an active switch exactly when its value is nonzero.
                EXPECT_EQ(widget<Gtk::Switch>("switch_" + name).get_active(), value != 0);
                break;
        }
    }
    // The entry id is shown as "$" plus four digits and the base id as "#" plus three digits, so
    // entry 1 gives "$0001" and "#001".
    EXPECT_EQ(label("label_id_name"), "$0001: " + name_at(1));
    EXPECT_EQ(label("label_base_id"), "#001");
    // Filling the page marks nothing.
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));
}

// Text that is not a number ("12a") is dropped without a message box, without a change and without
// marking the file. A number out of range raises one box with the allowed range and leaves the
// stored value alone. Only a valid number is stored and marks the MD file.
TEST_F(MonsterEntryPageTest, EditsStoreCheckedNumbersAndIgnoreText) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    const auto hp = md(1).base_hp;
    type("entry_base_hp", "12a");
    EXPECT_EQ(md(1).base_hp, hp);
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));

    const auto atk = md(1).base_atk;
    // Each case gives the entry id, the typed text and the range its box must name. Weight is
    // signed 16-bit, so -40000 falls below -32768; the thirty-digit text overflows any integer and
    // still gets the range message.
    struct Case {
        const char* field;
        const char* text;
        long long min, max;
    };
    for (const Case& c : {Case{"entry_base_atk", "300", 0, 255},
                          Case{"entry_base_atk", "123456789012345678901234567890", 0, 255},
                          Case{"entry_weight", "-40000", -32768, 32767}}) {
        SCOPED_TRACE(c.text);
        type(c.field, c.text);
        EXPECT_EQ(next_box(), range_text(c.min, c.max));
        EXPECT_EQ(entry_text(c.field), c.text);  // the field keeps what was typed
    }
    EXPECT_EQ(md(1).base_atk, atk);
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));

    // Surrounding spaces are accepted. " 77 " stores 77, marks the file and raises no box, so
    // next_box returns "".
    type("entry_base_atk", " 77 ");
    EXPECT_EQ(md(1).base_atk, 77);
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_EQ(next_box(), "");

    // Combo boxes and switches write the field their id names.
    widget<Gtk::ComboBox>("cb_type_secondary").set_active(4);
    EXPECT_EQ(md(1).type_secondary, 4);
    // The switch is read back after flipping rather than assumed to have changed, so the
    // comparison holds either way.
    widget<Gtk::Switch>("switch_can_evolve").set_active(!md(1).can_evolve);
    const bool flipped = widget<Gtk::Switch>("switch_can_evolve").get_active();
    EXPECT_EQ(md(1).can_evolve, flipped);
}

// Exclusive item text is parsed for its last "(#n)" group. Text without such a group leaves the
// stored id alone, and a group outside signed 16-bit raises the range box.
TEST_F(MonsterEntryPageTest, ExclusiveItemsTakeTheIdOfTheLastHashGroup) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // The demo's entry 7 holds an item id without an item; the page opens and shows the number.
    open(7);
    // 1500 has no item name, so the entry shows only "(#1500)" with nothing before it.
    EXPECT_EQ(md(7).exclusive_item1, 1500);
    EXPECT_EQ(entry_text("entry_exclusive_item1"), "(#1500)");
    // Of the two groups the last wins: "(#0123)" stores 123, not 1.
    type("entry_exclusive_item1", "Some (#0001) thing (#0123)");
    EXPECT_EQ(md(7).exclusive_item1, 123);
    // The 45 is not inside "(#...)", so the earlier 123 stays.
    type("entry_exclusive_item1", "Plain name 45");
    EXPECT_EQ(md(7).exclusive_item1, 123);
    // 40000 is above 32767, so the box names -32768..32767 and 123 is kept.
    type("entry_exclusive_item1", "x (#40000)");
    EXPECT_EQ(next_box(), range_text(-32768, 32767));
    EXPECT_EQ(md(7).exclusive_item1, 123);
}

// The name completions are shared by the pages of a project and follow renames made anywhere.
TEST_F(MonsterEntryPageTest, CompletionsShowTheNamesOfWhenThePageOpened) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto strings = project->get_string_provider();
    // Reads the text in column 0 of every row of the completion model behind the first exclusive
    // item entry.
    auto item_rows = [this] {
        std::vector<std::string> texts;
        const auto model = widget<Gtk::Entry>("entry_exclusive_item1").get_completion()->get_model();
        for (const auto& row : model->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            texts.push_back(text.raw());
        }
        return texts;
    };
    // Collects the raw GtkTreeModel pointers of all four exclusive item completions, so the test
    // can compare whether they are the same object rather than just equal in content.
    auto models = [this] {
        std::vector<GtkTreeModel*> shown;
        for (const char* id :
             {"entry_exclusive_item1", "entry_exclusive_item2", "entry_exclusive_item3", "entry_exclusive_item4"}) {
            shown.push_back(widget<Gtk::Entry>(id).get_completion()->get_model()->gobj());
        }
        return shown;
    };
    open(1);
    const auto first = item_rows();
    // Each of the demo's 1400 items gets a row, and row 5 pairs item 5's name with "(#0005)".
    ASSERT_EQ(first.size(), 1400u);
    EXPECT_EQ(first[5], strings->get_value(StringType::ITEM_NAMES, 5) + " (#0005)");
    const auto first_models = models();
    // All four exclusive item entries share one model.
    EXPECT_EQ(first_models, std::vector<GtkTreeModel*>(4, first_models[0]));
    // The entity store holds one text fewer than there are MD entries. Below, text index 2 carries
    // "(#0003)", so its texts begin at entry 1.
    ASSERT_EQ(module->entity_name_store.texts().size(), module->monster_md->size() - 1);
    // builds() counts rebuilds of the entity store; it is saved so the test can show that opening
    // another page without renames reuses the store.
    const int entity_builds = module->entity_name_store.builds();

    // Nothing renamed: the next page shows the same stores.
    open(2);
    EXPECT_EQ(models(), first_models);
    EXPECT_EQ(module->entity_name_store.builds(), entity_builds);

    // An item renamed in the string file, a monster renamed and one whose gender changed: the next
    // page shows them, the stores it replaced stay as they were.
    const Glib::RefPtr<Gtk::TreeModel> earlier =
        widget<Gtk::Entry>("entry_exclusive_item1").get_completion()->get_model();
    auto model = strings->get_model();
    // Renames are written straight into the flat string vector. get_index maps a string type and
    // id to a position in that vector.
    model->strings.at(strings->get_index(StringType::ITEM_NAMES, 5)) = "Renamed Orb";
    model->strings.at(strings->get_index(StringType::POKEMON_NAMES, 3)) = "Renamed Mon";
    // Picks MALE when the current gender value is 3 and GENDERLESS otherwise, so the stored gender
    // changes and the entity text must follow it.
    const auto other_gender = md(4).gender == 3 ? lanternox_files::Gender::MALE : lanternox_files::Gender::GENDERLESS;
    md(4).gender = static_cast<uint8_t>(other_gender);
    open(3);
    const auto now = item_rows();
    EXPECT_EQ(now[5], "Renamed Orb (#0005)");
    EXPECT_EQ(models(), std::vector<GtkTreeModel*>(4, models()[0]));
    // After the renames the next page gets a new model, still one object shared by all four
    // entries, while the earlier model keeps its old row 5.
    EXPECT_NE(models()[0], first_models[0]);
    const auto gender_text = [this](size_t md_index) {
        return std::string(lanternox_files::gender_print_name(lanternox_files::Gender(md(md_index).gender)));
    };
    const auto& entities = module->entity_name_store.texts();
    // Entity texts read "Name (gender) (#dddd)". Index 2 is monster 3 with its new name, and index
    // 3 is monster 4 with its new gender.
    EXPECT_EQ(entities.at(2), "Renamed Mon (" + gender_text(3) + ") (#0003)");
    EXPECT_EQ(entities.at(3), name_at(4) + " (" + lanternox_files::gender_print_name(other_gender) + ") (#0004)");
    Glib::ustring kept;
    earlier->children()[5]->get_value(0, kept);
    EXPECT_EQ(kept.raw(), first[5]);
}

TEST_F(MonsterEntryPageTest, ComputedLabelsFollowTheFieldTexts) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    struct Chance {
        std::array<const char*, 4> weights;
        std::array<const char*, 4> shown;
    };
    for (const Chance& c : {Chance{{"0", "7", "x", "-3"}, {"100.00%", "0.00%", "0.00%", "0.00%"}},
                            Chance{{"1", "1", "1", "1"}, {"25.00%", "25.00%", "25.00%", "25.00%"}},
                            Chance{{"5", "-5", "0", "0"}, {"???", "???", "???", "???"}},
                            Chance{{"2", "oops", "1", "1"}, {"???", "???", "???", "???"}}}) {
        const char* entries[] = {"entry_unk30", "entry_unk29", "entry_unk28", "entry_unk27"};
        // weights[3 - i] goes into entries[i], so weights[0] lands in entry_unk27 and weights[3]
        // in entry_unk30.
        for (int i = 0; i < 4; ++i) type(entries[i], c.weights[static_cast<size_t>(3 - i)]);
        SCOPED_TRACE(c.weights[0]);
        EXPECT_EQ(label("label_chance_no_drop"), c.shown[0]);
        EXPECT_EQ(label("label_chance_normal_items"), c.shown[1]);
        EXPECT_EQ(label("label_chance_exclusive1"), c.shown[2]);
        EXPECT_EQ(label("label_chance_exclusive2"), c.shown[3]);
    }

    // Method 3 is the "Items" evolution (its label is checked in a later test), so the parameter
    // is an item id. With 1400 items, 1400 is already invalid while 5 shows "#005:" and the item's
    // name.
    auto& method = widget<Gtk::ComboBox>("cb_evo_method");
    method.set_active(3);
    type("entry_evo_param1", "1400");
    EXPECT_EQ(label("label_param"), "??? Enter a valid parameter (#)");
    type("entry_evo_param1", "5");
    EXPECT_EQ(label("label_param"),
              "#005: " + project->get_string_provider()->get_value(StringType::ITEM_NAMES, 5));
    // With method 4 the same parameter names entry 5 with a four-digit id. 601 is rejected under
    // this method, and method 1 leaves the label empty.
    method.set_active(4);
    EXPECT_EQ(label("label_param"), "#0005: " + name_at(5));
    type("entry_evo_param1", "601");
    EXPECT_EQ(label("label_param"), "??? Enter a valid parameter (#)");
    method.set_active(1);
    EXPECT_EQ(label("label_param"), "");

    // A second form refers to its first form's base id; beyond num_entities there is no reference.
    type("entry_base_form_index", "603");
    // 603 has no base-form reference, while 600 shows entry 0's name as "#0000".
    EXPECT_EQ(label("label_base_form_index"), "??? Enter a valid Base ID (#)");
    type("entry_base_form_index", "600");
    EXPECT_EQ(label("label_base_form_index"), "#0000: " + name_at(0));
    type("entry_pre_evo_index", "603");
    // The pre-evolution label for 603 shows "$0603" with entry 3's name and "(F)".
    EXPECT_EQ(label("label_pre_evo_index"), "$0603: " + name_at(3) + " (F)");
    // monster_md->size() is one past the last entry, so it is the first id shown as invalid.
    type("entry_pre_evo_index", std::to_string(module->monster_md->size()));
    EXPECT_EQ(label("label_pre_evo_index"), "??? Enter a valid Entry ID ($)");
}

// The demo has three languages, one row each, and rows are 1-based. own_language_row is the row of
// the current language, and rows 4 and 5 stay insensitive with empty labels.
TEST_F(MonsterEntryPageTest, NameEditsInTheOwnRowRelabelAndOtherRowsRebuildTheirSortLists) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto strings = project->get_string_provider();
    const auto languages = strings->get_languages();
    ASSERT_EQ(languages.size(), 3u);
    open(2);
    const int own = page->own_language_row();
    EXPECT_EQ(languages[static_cast<size_t>(own - 1)].name, strings->get_language().name);
    for (int row = 4; row <= 5; ++row) {
        EXPECT_FALSE(widget<Gtk::Entry>("entry_lang" + std::to_string(row)).get_sensitive());
        EXPECT_EQ(label("label_lang" + std::to_string(row)), "");
    }
    EXPECT_EQ(label("label_lang1"), languages[0].name_localized + ":");

    // Picks a row that is not the page's own, so the rename below must leave the id label and tree
    // unchanged.
    const int other = own == 1 ? 2 : 1;
    const auto& other_language = languages[static_cast<size_t>(other - 1)];
    const std::string own_label = label("label_id_name");
    const std::string own_tree = tree_label(2);
    type("entry_lang" + std::to_string(other), "Zzyzx");
    EXPECT_EQ(name_at(2, other_language), "Zzyzx");
    EXPECT_EQ(label("label_id_name"), own_label);
    EXPECT_EQ(tree_label(2), own_tree);
    // Renaming in that language rewrites its two sort lists under BALANCE. n2m has 600 slots and
    // m2n 554, and n2m[m2n[2]] == 2 shows that they still map entry 2 back to itself.
    const std::string n2m_path = "BALANCE/" + other_language.sort_lists.n2m;
    const std::string m2n_path = "BALANCE/" + other_language.sort_lists.m2n;
    EXPECT_TRUE(project->is_modified(n2m_path));
    EXPECT_TRUE(project->is_modified(m2n_path));
    const auto n2m = project->open_file_in_rom(n2m_path, lanternox_files::FileType::VAL_LIST)->get_list();
    const auto m2n = project->open_file_in_rom(m2n_path, lanternox_files::FileType::VAL_LIST)->get_list();
    ASSERT_EQ(n2m.size(), 600u);
    ASSERT_EQ(m2n.size(), 554u);
    EXPECT_EQ(n2m[m2n[2]], 2);
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));

    // The page's own row: the id label and the tree follow at once. The group label reads the
    // current language too.
    type("entry_lang" + std::to_string(own), "Aabbey");
    EXPECT_EQ(label("label_id_name"), "$0002: Aabbey");
    EXPECT_NE(tree_label(2).find("$0002"), std::string::npos);
    bool group_relabelled = false;
    // Groups sit two levels below the tree's root, so each child of each root child is checked.
    for (const auto& root_child : tree->root()->children()) {
        for (const auto& group : root_child.children()) group_relabelled |= group.entry().name == "#002: Aabbey";
    }
    EXPECT_TRUE(group_relabelled);
    // A category edit only changes the string.
    type("entry_lang" + std::to_string(other) + "_cat", "Cat");
    EXPECT_EQ(strings->get_value(StringType::POKEMON_CATEGORIES, 2, other_language), "Cat");
}

// The name block is cut to 9 strings, so monster 9's name index equals the first string of the
// next block. Building the page raises no box. Writing the name raises exactly one error box and
// leaves that next string, the modified paths and the crash captures untouched.
TEST_F(MonsterEntryPageTest, ANameOutsideTheNameBlockIsRefusedAndTheNextBlockKept) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    test::InstalledCrashClient reports;
    // Reporting is allowed here, so any report the error produced would show up in captures.
    settings->set_allow_sentry(true);
    // The name block ends before monster 9: its string would be the next block's.
    auto& names = project->load_rom_data()->string_index_data.string_blocks.get("Pokemon Names");
    names.end = names.begin + 9;
    auto model = project->get_string_provider()->get_model();
    const std::string next_block_string = model->strings.at(names.begin + 9);
    {
        // The no-op handler answers any box that appears, and saw_dialog records whether one was
        // shown.
        test::DialogDriver quiet([](Gtk::MessageDialog&) {});
        open(9);
        EXPECT_FALSE(quiet.saw_dialog()) << "filling the page tells nothing";
    }
    std::vector<std::string> seen;
    {
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            // Title and text are joined with "|" so one string comparison checks both.
            seen.push_back(box.get_title() + "|" + box.property_text().get_value());
        });
        type("entry_lang" + std::to_string(page->own_language_row()), "Zzyzx");
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0],
              "Error changing the name or category.|There is no string 9 in the block 'Pokemon Names', which holds 9 "
              "strings: it cannot be written.");
    EXPECT_EQ(model->strings.at(names.begin + 9), next_block_string);
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_TRUE(reports->captures.empty());
}

TEST_F(MonsterEntryPageTest, APageThatCannotBeFilledFailsWholeAfterBeingBuilt) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // A string file that ends inside the name block: monster 9 has no name to show.
    auto model = project->get_string_provider()->get_model();
    // The string vector is cut at monster 5's name, so entry 9's name lies past its end.
    model->strings.resize(project->get_string_provider()->get_index(StringType::POKEMON_NAMES, 5));
    // create throws before reset receives a pointer, so page stays null and no half-built page
    // remains.
    EXPECT_THROW(page.reset(LxMonsterMonsterPage::create(*module, ItemData(int64_t{9}))), lanternox_files::Error);
    EXPECT_EQ(page, nullptr);
}

// Personality and idle animation are stored in their own tables, not in the MD entry. An
// out-of-range personality raises the 0..255 box and modifies nothing, while 7 is stored and marks
// the talk table.
TEST_F(MonsterEntryPageTest, PersonalityAndIdleAnimationFieldsWriteTheirTables) {
    ASSERT_NO_FATAL_FAILURE(open_rom(true));
    open(5);
    type("entry_personality", "300");
    EXPECT_EQ(next_box(), range_text(0, 255));
    EXPECT_TRUE(project->get_modified_paths().empty());
    type("entry_personality", "7");
    EXPECT_EQ(module->get_personality(5), 7);
    EXPECT_TRUE(project->is_modified(monster::TBL_TALK_FILE));

    auto& idle = widget<Gtk::ComboBox>("cb_idle_anim");
    ASSERT_TRUE(idle.get_sensitive());
    const auto old = module->get_idle_anim_type(5);
    ASSERT_TRUE(old);
    // Takes the first idle animation row whose value differs from the current one, selects it and
    // checks that the module now returns that value.
    for (const auto& row : idle.get_model()->children()) {
        int value = 0;
        row.get_value(0, value);
        if (value != static_cast<int>(*old)) {
            idle.set_active(row);
            EXPECT_EQ(static_cast<int>(*module->get_idle_anim_type(5)), value);
            break;
        }
    }
    EXPECT_NE(module->get_idle_anim_type(5), old);
    EXPECT_EQ(module->get_personality(5), 7) << "each field writes its own table";
}

// Entries 200 and 201 have English names that differ only in case and accent. The rebuilt lists
// must put 201 straight after 200, and n2m must invert m2n at every one of the 554 positions.
TEST_F(MonsterEntryPageTest, SortListsKeepNamesThatNormaliseAlikeInMonsterOrder) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    auto strings = project->get_string_provider();
    // The demo's two English names that differ only in case and accent.
    ASSERT_NE(name_at(200, std::string("English")), name_at(201, std::string("English")));
    module->update_monster_sort_lists(std::string("English"));
    const auto english = strings->get_language(std::string("English"));
    const auto n2m =
        project->open_file_in_rom("BALANCE/" + english.sort_lists.n2m, lanternox_files::FileType::VAL_LIST)->get_list();
    const auto m2n =
        project->open_file_in_rom("BALANCE/" + english.sort_lists.m2n, lanternox_files::FileType::VAL_LIST)->get_list();
    ASSERT_EQ(n2m.size(), 600u);
    ASSERT_EQ(m2n.size(), 554u);
    EXPECT_EQ(m2n[201], m2n[200] + 1);
    for (size_t i = 0; i < m2n.size(); ++i) EXPECT_EQ(n2m[m2n[i]], i);
    // Swapping the two names keeps them in monster order: the sort is stable, not by raw text.
    auto model = strings->get_model(english);
    const size_t at = strings->get_index(StringType::POKEMON_NAMES, 200);
    // Swapping the two strings leaves 200 still placed before 201, which shows the sort is stable.
    std::swap(model->strings[at], model->strings[at + 1]);
    module->update_monster_sort_lists(english);
    const auto again =
        project->open_file_in_rom("BALANCE/" + english.sort_lists.m2n, lanternox_files::FileType::VAL_LIST)->get_list();
    EXPECT_EQ(again[201], again[200] + 1);
    // A language the provider does not know throws lanternox_files::Error.
    EXPECT_THROW(module->update_monster_sort_lists(std::string("Klingon")), lanternox_files::Error);
}

TEST_F(MonsterEntryPageTest, TabsDependOnTheEntry) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // Returns the tab label text of notebook page n.
    auto tab_label = [this](int n) {
        return page->notebook().get_tab_label_text(*page->notebook().get_nth_page(n)).raw();
    };
    // Finds the tab by its title and selects it first, because a tab's content is built only when
    // it is first shown. The result is the text when the holder box has a single Label child,
    // "(page)" for any other single child, "(no tab)" when the holder is not a box with exactly
    // one child, and "(none)" when no tab has that title.
    auto tab_text = [this](const std::string& title) -> std::string {
        auto& notebook = page->notebook();
        for (int n = 0; n < notebook.get_n_pages(); ++n) {
            if (notebook.get_tab_label_text(*notebook.get_nth_page(n)) == title) {
                // A tab is built when first shown, into the page that holds it.
                notebook.set_current_page(n);
                auto* holder = dynamic_cast<Gtk::Box*>(notebook.get_nth_page(n));
                if (holder == nullptr || holder->get_children().size() != 1) return "(no tab)";
                auto* label = dynamic_cast<Gtk::Label*>(holder->get_children().front());
                return label ? label->get_text().raw() : "(page)";
            }
        }
        return "(none)";
    };
    open(0);
    EXPECT_EQ(tab_text("Portraits"), "This entry has no portraits.");
    EXPECT_EQ(tab_text("Stats and Moves"), "(page)");
    // Entity id 0: the error sprite.
    auto* preview = dynamic_cast<LxSprite*>(widget<Gtk::Box>("sprite_container").get_children().at(0));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->sprite_data().passed_fn_supports_callback);

    // Entry 603 shows a message instead of a stats page, and stats_page() is null. The last three
    // tabs are always Stats and Moves, Portraits and Sprites, and sprites_tab() is the last index.
    open(603);
    EXPECT_EQ(tab_text("Stats and Moves"), "Stats and moves are only editable for base forms.");
    EXPECT_EQ(page->stats_page(), nullptr);
    const int n = page->notebook().get_n_pages();
    EXPECT_EQ(tab_label(n - 3), "Stats and Moves");
    EXPECT_EQ(tab_label(n - 2), "Portraits");
    EXPECT_EQ(tab_label(n - 1), "Sprites");
    EXPECT_EQ(page->sprites_tab(), n - 1);
    auto* sprite = dynamic_cast<LxSprite*>(widget<Gtk::Box>("sprite_container").get_children().at(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->sprite_data().passed_fn_supports_callback);
}

// The chart is drawn only when the stats tab is shown, and only again after a stat edit. Leaving
// the tab and coming back costs nothing, while the switch after an edit redraws, even a switch to
// tab 0. The selected tab is kept in static state, so the next page opens on the sprites tab.
TEST_F(MonsterEntryPageTest, TheLastTabIsSharedAndTheChartIsDrawnOnce) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    show_in_window();
    ASSERT_NE(page->stats_page(), nullptr);
    EXPECT_EQ(page->stats_page()->times_rendered(), 0);
    // Stats and Moves is third from the end.
    const int stats_tab = page->notebook().get_n_pages() - 3;
    page->notebook().set_current_page(stats_tab);
    page->notebook().set_current_page(stats_tab + 1);
    page->notebook().set_current_page(stats_tab);
    EXPECT_EQ(page->stats_page()->times_rendered(), 1);
    // A stat edit asks for the chart again at the next switch.
    type("entry_base_def", "99");
    page->notebook().set_current_page(0);
    EXPECT_EQ(page->stats_page()->times_rendered(), 2);
    page->notebook().set_current_page(page->sprites_tab());
    EXPECT_EQ(LxMonsterMonsterPage::last_selected_tab(), page->sprites_tab());

    open(2);
    show_in_window();
    EXPECT_EQ(page->notebook().get_current_page(), page->sprites_tab());
    EXPECT_EQ(LxMonsterMonsterPage::last_built_entry(), 2);
    // The stats tab is built when first shown, and its chart drawn then, once.
    EXPECT_EQ(page->stats_page()->times_rendered(), 0);
    page->notebook().set_current_page(page->notebook().get_n_pages() - 3);
    page->notebook().set_current_page(0);
    page->notebook().set_current_page(page->notebook().get_n_pages() - 3);
    EXPECT_EQ(page->stats_page()->times_rendered(), 1);
}

// Entry 1500 in the expanded list has its own name, no base id ("See Entity ID") and labelled flag
// switches.
TEST_F(MonsterEntryPageTest, TheExpandedListNamesPerEntryAndLabelsTheFlags) {
    ASSERT_NO_FATAL_FAILURE(open_rom(true));
    open(1500);
    EXPECT_EQ(label("label_base_id"), "See Entity ID");
    EXPECT_EQ(label("label_id_name"), "$1500: " + name_at(1500));
    EXPECT_EQ(entry_text("entry_lang1"), name_at(1500, project->get_string_provider()->get_languages()[0]));
    EXPECT_EQ(label("lbl_unk_1_0"), "Spinda Egg");
    EXPECT_EQ(label("lbl_unk_1_1"), "Spinda Recruit");
    EXPECT_EQ(label("lbl_unk_1_2"), "Don't appear in Missions");
    EXPECT_EQ(label("lbl_unk_1_3"), "Don't appear in Missions during story");
    // Every entry is a first form: the stats tab holds a page.
    EXPECT_NE(page->stats_page(), nullptr);
}

TEST_F(MonsterEntryPageTest, StoresLabelMembersAndUnnamedAbilities) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    // Finds the row whose column 0 equals value and returns its column 1 label, or "(none)" when
    // no row has that value.
    auto label_of = [this](const char* combo, int value) {
        auto model = widget<Gtk::ComboBox>(combo).get_model();
        for (const auto& row : model->children()) {
            int v = -1;
            row.get_value(0, v);
            if (v == value) {
                Glib::ustring text;
                row.get_value(1, text);
                return text.raw();
            }
        }
        return std::string("(none)");
    };
    auto strings = project->get_string_provider();
    EXPECT_EQ(label_of("cb_ability_primary", 123), strings->get_value(StringType::ABILITY_NAMES, 123));
    // Abilities without a name are labelled "Unused 0x" plus the value in lowercase hex, so 124
    // reads as "Unused 0x7c" and 127 as "Unused 0x7f".
    EXPECT_EQ(label_of("cb_ability_primary", 124), "Unused 0x7c");
    EXPECT_EQ(label_of("cb_ability_secondary", 127), "Unused 0x7f");
    EXPECT_EQ(label_of("cb_type_primary", 2), strings->get_value(StringType::TYPE_NAMES, 2));
    EXPECT_EQ(label_of("cb_gender", 3), "Genderless");
    EXPECT_EQ(label_of("cb_evo_method", 3), "Items");
    // A value no member has leaves the box without a selection, and the page still opens.
    md(3).movement_type = 77;
    open(3);
    EXPECT_FALSE(widget<Gtk::ComboBox>("cb_movement_type").get_active());
    // Without the ground animation patch the idle animation box is insensitive.
    EXPECT_FALSE(widget<Gtk::ComboBox>("cb_idle_anim").get_sensitive());
}

TEST_F(MonsterEntryPageTest, SpriteIndexEditsRebuildThePreviewAndTheSpritesTab) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(4);
    // Records the sprites tab's widget so the test can check that the index edit replaces it.
    GtkWidget* before = page->notebook().get_nth_page(page->sprites_tab())->gobj();
    // Kept alive, so a new tab cannot take its address.
    g_object_ref(before);
    // Editing the sprite index stores it, marks the MD file and replaces the sprites tab. The tab
    // stays the last one, and the container holds exactly one preview.
    type("entry_sprite_index", "3");
    EXPECT_EQ(md(4).sprite_index, 3);
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_NE(page->notebook().get_nth_page(page->sprites_tab())->gobj(), before);
    g_object_unref(before);
    EXPECT_EQ(page->sprites_tab(), page->notebook().get_n_pages() - 1);
    EXPECT_EQ(widget<Gtk::Box>("sprite_container").get_children().size(), 1u);
}

}  // namespace
}  // namespace lanternox
