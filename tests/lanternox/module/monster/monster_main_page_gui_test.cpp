// The "Pokémon" root page: dialogue groups and their strings, special personalities, the two
// checkers and the bulk export.
#include <gtest/gtest.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lanternox/module/monster/widget/main_page.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox/support/modal_steps.h"
#include "monster_page_fixture.h"

namespace lanternox::test {
namespace {

namespace fs = std::filesystem;
using lanternox_files::TalkType;
using monster::LxMonsterMainPage;

// Main-page fixture built on MonsterEntryPageTest, which provides open_rom, module, project, tree,
// md, name_at, next_box and range_text.
class MonsterMainPageTest : public MonsterEntryPageTest {
protected:
    // Set before the base SetUp creates any GTK widget. FALSE keeps a value that is already set.
    void SetUp() override {
        // File choosers keep their settings in memory.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        MonsterEntryPageTest::SetUp();
    }
    // The page refers to the module, so it is destroyed before the base fixture tears the project
    // down.
    void TearDown() override {
        main_page.reset();
        MonsterEntryPageTest::TearDown();
    }

    // Drops any previous page first, so at most one main page exists at a time.
    LxMonsterMainPage& open_main() {
        main_page.reset();
        main_page.reset(LxMonsterMainPage::create(*module, ItemData(0)));
        return *main_page;
    }

    // Returns every string of the block that MAP_TALK_TYPE assigns to `talk_type`, in `language`;
    // the default argument selects the default language.
    std::vector<std::string> block(TalkType talk_type, const LanguageChoice& language = {}) {
        return project->get_string_provider()->get_all(monster::MAP_TALK_TYPE[static_cast<size_t>(talk_type)],
                                                       language);
    }
    std::vector<uint16_t> dialogues(size_t group, TalkType talk_type) {
        return module->get_personality_dialogues(group, talk_type);
    }
    std::vector<int> shown_indices() {
        std::vector<int> indices;
        for (const auto& [index, text] : main_page->dialogue_rows()) indices.push_back(index);
        return indices;
    }
    // Returns the modified mark of the tree row named MONSTER_NAME, or false when no such row
    // exists.
    bool root_marked() {
        for (const auto& child : tree->root()->children()) {
            if (child.entry().name == monster::MONSTER_NAME) return child.is_modified();
        }
        return false;
    }
    // Lists only direct entries and includes subdirectories; the failure test counts a directory
    // among them.
    std::set<std::string> files_in(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& file : fs::directory_iterator(folder)) names.insert(file.path().filename().string());
        return names;
    }
    // create_directories raises no error if the folder already exists.
    fs::path fresh_folder(const std::string& name) {
        const fs::path folder = temp_config->path() / name;
        fs::create_directories(folder);
        return folder;
    }

    std::unique_ptr<LxMonsterMainPage> main_page;
};

// --- Texts -------------------------------------------------------------------------------------------

TEST(MonsterMainTexts, FileNamesReplaceTheCharactersFilesCannotHold) {
    EXPECT_EQ(monster::bulk_export_file_name(7, "Kalo/Mira"), "0007_Kalo_Mira.xml");
    EXPECT_EQ(monster::bulk_export_file_name(1234, "a<b>c:d\"e/f\\g|h?i*j"), "1234_a_b_c_d_e_f_g_h_i_j.xml");
    EXPECT_EQ(monster::bulk_export_file_name(0, ""), "0000_.xml");
    EXPECT_EQ(monster::bulk_export_file_name(25, "Élodine"), "0025_Élodine.xml");
}

// Each message compares body_size with ideal_body_size(tile_slots). For example, 7 slots give an
// ideal of 2, so 1 is an error and 3 could be lowered; 13 slots give 3, so 2 is an error.
TEST(MonsterMainTexts, BodySizeMessagesCompareWithTheSpritesTileSlots) {
    struct Case {
        int tile_slots;
        int body_size;
        const char* message;  // null: no row
    };
    const Case cases[] = {
        {7, 2, nullptr},
        {7, 1, "ERROR: Body Size is 1, must be at least 2."},
        {7, 3, "Body Size is 3, this could be lowered to 2."},
        {6, 1, nullptr},
        {0, 0, nullptr},
        {13, 2, "ERROR: Body Size is 2, must be at least 3."},
    };
    for (const auto& c : cases) {
        const auto message = monster::body_size_message(c.body_size, lanternox_files::ideal_body_size(c.tile_slots));
        // A null expected message means no row, so the check expects an empty optional and prints
        // any message it got.
        if (c.message == nullptr) {
            EXPECT_FALSE(message) << c.tile_slots << " " << c.body_size << ": " << message.value_or("");
        } else {
            EXPECT_EQ(message.value_or("(none)"), c.message);
        }
    }
}

// The third argument of checker_label picks the letter: 1 gives M, 2 gives F, 3 gives G. Actor
// numbers 8 to 33 give "Unknown Actor" with two digits, while 0 and 34 have names. Change lines
// join "field: old → new" with newlines.
TEST(MonsterMainTexts, LabelsAndChangeLines) {
    EXPECT_EQ(monster::checker_label(42, "Kalo/Mira", 1), "$0042: Kalo/Mira (M)");
    EXPECT_EQ(monster::checker_label(642, "Ruto", 2), "$0642: Ruto (F)");
    EXPECT_EQ(monster::checker_label(5, "", 3), "$0005:  (G)");
    EXPECT_EQ(monster::sprite_size_changes_text({{"sprite_tile_slots", 3, 4}, {"body_size", 0, 1}}),
              "sprite_tile_slots: 3 → 4\nbody_size: 0 → 1");
    EXPECT_EQ(monster::unique_actor_name(0), "Partner 1");
    EXPECT_EQ(monster::unique_actor_name(8), "Unknown Actor 08");
    EXPECT_EQ(monster::unique_actor_name(20), "Unknown Actor 20");
    EXPECT_EQ(monster::unique_actor_name(33), "Unknown Actor 33");
    EXPECT_EQ(monster::unique_actor_name(34), "Loudred");
}

// --- Dialogue groups --------------------------------------------------------------------------------

TEST_F(MonsterMainPageTest, ShowsTheDialoguesOfTheChosenGroupTypeAndLanguage) {
    // Checks the defaults first: group 0, HEALTHY and the first language. Rows are pairs of a
    // string index and its text in the chosen language.
    open_rom();
    auto& mp = open_main();
    ASSERT_GE(module->get_nb_personality_groups(), 3u);
    const auto languages = project->get_string_provider()->get_languages();
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(mp.current_group(), 0u);
    EXPECT_EQ(mp.current_talk_type(), TalkType::HEALTHY);
    EXPECT_EQ(mp.current_language(), languages[0].locale);

    auto expect_rows = [&](size_t group, TalkType type, const std::string& locale) {
        const auto texts = block(type, locale);
        std::vector<std::pair<int, std::string>> expected;
        for (uint16_t index : dialogues(group, type)) {
            // An index past the end of the block is shown with empty text.
            expected.emplace_back(index, index < texts.size() ? texts[index] : "");
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(mp.dialogue_rows(), expected) << "group " << group << " type " << static_cast<int>(type);
    };
    expect_rows(0, TalkType::HEALTHY, languages[0].locale);
    mp.select_group(2);
    mp.select_talk_type(TalkType::GROUND_WAIT);
    expect_rows(2, TalkType::GROUND_WAIT, languages[0].locale);
    const auto french = std::find_if(languages.begin(), languages.end(),
                                     [](const auto& l) { return l.locale.starts_with("fr"); });
    ASSERT_NE(french, languages.end());
    mp.select_language(french->locale);
    EXPECT_EQ(mp.current_language(), french->locale);
    expect_rows(2, TalkType::GROUND_WAIT, french->locale);
    // The first row's French text differs from the first language's text at the same index, so
    // switching the language changes the texts, not only the indices.
    EXPECT_NE(mp.dialogue_rows().front().second, block(TalkType::GROUND_WAIT, languages[0].locale)
                                                       .at(static_cast<size_t>(mp.dialogue_rows().front().first)));
    // Browsing groups, types and languages marks nothing modified.
    EXPECT_FALSE(project->is_modified(monster::TBL_TALK_FILE));
}

// Edits go through the handler of the index cell, with the row path as a string.
TEST_F(MonsterMainPageTest, StringIndexEditsAreStoredWithinTheBlockOnly) {
    open_rom();
    auto& mp = open_main();
    const auto texts = block(TalkType::HEALTHY);
    const size_t last = texts.size() - 1;
    const auto before = dialogues(0, TalkType::HEALTHY);

    // Text that is not a number changes nothing and marks nothing.
    mp.on_id_text_edited("0", "not a number");
    EXPECT_EQ(dialogues(0, TalkType::HEALTHY), before);
    EXPECT_FALSE(project->is_modified(monster::TBL_TALK_FILE));

    // Surrounding spaces are accepted; the row then shows the text of the new index.
    mp.on_id_text_edited("1", " " + std::to_string(last) + " ");
    auto expected = before;
    expected[1] = static_cast<uint16_t>(last);
    EXPECT_EQ(dialogues(0, TalkType::HEALTHY), expected);
    EXPECT_EQ(mp.dialogue_rows()[1], (std::pair<int, std::string>(static_cast<int>(last), texts[last])));
    EXPECT_TRUE(project->is_modified(monster::TBL_TALK_FILE));
    EXPECT_TRUE(root_marked());

    // Each value lies outside 0..last: one past the block, negative, or more than 64 bits can
    // hold. Each one shows the range box and keeps the stored and shown indices.
    for (const std::string& refused : {std::to_string(last + 1), std::string("-1"), std::string("99999999999999999999")}) {
        mp.on_id_text_edited("0", refused);
        EXPECT_EQ(next_box(), range_text(0, static_cast<long long>(last))) << refused;
        EXPECT_EQ(dialogues(0, TalkType::HEALTHY), expected) << refused;
        EXPECT_EQ(shown_indices().front(), expected.front()) << refused;
    }
}

// The edit targets the second language only; the first language's string at the same index must
// keep its text.
TEST_F(MonsterMainPageTest, TextEditsChangeTheStringOfTheShownLanguage) {
    open_rom();
    auto& mp = open_main();
    const auto strings = project->get_string_provider();
    const auto languages = strings->get_languages();
    mp.select_talk_type(TalkType::PINCH);
    mp.select_language(languages[1].locale);
    const int index = mp.dialogue_rows().at(0).first;
    const std::string other_before = block(TalkType::PINCH, languages[0].locale).at(static_cast<size_t>(index));

    mp.on_string_text_edited("0", "Encore un effort !");
    EXPECT_EQ(block(TalkType::PINCH, languages[1].locale).at(static_cast<size_t>(index)), "Encore un effort !");
    EXPECT_EQ(block(TalkType::PINCH, languages[0].locale).at(static_cast<size_t>(index)), other_before);
    EXPECT_EQ(mp.dialogue_rows().at(0).second, "Encore un effort !");
    // Only the file of the edited language is marked.
    EXPECT_TRUE(project->is_modified(StringProvider::file_path(languages[1])));
    EXPECT_TRUE(root_marked());
}

// Adding appends index 0. Removing drops every selected row, whatever the selection order.
TEST_F(MonsterMainPageTest, DialoguesAreAddedAndSelectedOnesRemoved) {
    open_rom();
    auto& mp = open_main();
    mp.select_group(1);
    mp.select_talk_type(TalkType::LEVEL_UP);
    auto expected = dialogues(1, TalkType::LEVEL_UP);
    ASSERT_GE(expected.size(), 4u);

    mp.on_btn_add_dialogue_clicked();
    expected.push_back(0);
    EXPECT_EQ(dialogues(1, TalkType::LEVEL_UP), expected);
    EXPECT_EQ(mp.dialogue_rows().back(), (std::pair<int, std::string>(0, block(TalkType::LEVEL_UP).at(0))));
    EXPECT_TRUE(project->is_modified(monster::TBL_TALK_FILE));

    // Selected out of order, and a last row among them.
    mp.select_dialogue_rows({expected.size() - 1, 0, 2});
    mp.on_btn_remove_dialogue_clicked();
    // The expected list is erased from the highest position down, so each erase leaves the
    // positions still to be erased in place.
    expected.erase(expected.end() - 1);
    expected.erase(expected.begin() + 2);
    expected.erase(expected.begin());
    EXPECT_EQ(dialogues(1, TalkType::LEVEL_UP), expected);
    EXPECT_EQ(shown_indices(), std::vector<int>(expected.begin(), expected.end()));
    // The other groups and types are untouched.
    EXPECT_EQ(mp.current_group(), 1u);
}

// Removing a group shifts the later groups down. The page then shows the group before the removed
// one, or group 0.
TEST_F(MonsterMainPageTest, GroupsAreAddedAndRemovedButTheLastOneStays) {
    open_rom();
    auto& mp = open_main();
    auto& table = module->tbl_talk();
    const size_t groups = module->get_nb_personality_groups();
    const auto group1 = table.groups.at(1);

    // Group 1 moves into slot 0 and is shown, since the page stays on group 0.
    mp.on_btn_remove_group_clicked();  // group 0 shown
    EXPECT_EQ(module->get_nb_personality_groups(), groups - 1);
    EXPECT_EQ(mp.current_group(), 0u);
    EXPECT_EQ(table.groups.at(0), group1);
    EXPECT_EQ(shown_indices(), std::vector<int>(group1.dialogues[0].begin(), group1.dialogues[0].end()));
    EXPECT_TRUE(project->is_modified(monster::TBL_TALK_FILE));
    EXPECT_TRUE(root_marked());

    mp.select_group(2);
    const auto group1_now = table.groups.at(1);
    mp.on_btn_remove_group_clicked();
    EXPECT_EQ(mp.current_group(), 1u);
    EXPECT_EQ(table.groups.at(1), group1_now);

    // After two removals and one add, the count is groups - 1, and the new empty group is the one
    // shown.
    mp.on_btn_add_group_clicked();
    const size_t now = module->get_nb_personality_groups();
    EXPECT_EQ(now, groups - 1);
    EXPECT_EQ(mp.current_group(), now - 1);
    EXPECT_TRUE(mp.dialogue_rows().empty());
    // The spin button reaches the new group and no further.
    mp.select_group(now + 5);
    EXPECT_EQ(mp.current_group(), now - 1);

    while (module->get_nb_personality_groups() > 1) mp.on_btn_remove_group_clicked();
    const auto only = table.groups.at(0);
    mp.on_btn_remove_group_clicked();
    EXPECT_EQ(module->get_nb_personality_groups(), 1u);
    EXPECT_EQ(table.groups.at(0), only);
    EXPECT_EQ(mp.current_group(), 0u);
}

// Lists one row per special personality, named by unique_actor_name. Values outside 0..255 are
// refused with a range box.
TEST_F(MonsterMainPageTest, SpecialPersonalitiesAreNamedAndEditedWithinTheirWidth) {
    open_rom();
    auto& mp = open_main();
    const auto rows = mp.special_personality_rows();
    ASSERT_EQ(rows.size(), lanternox_files::TBL_TALK_SPECIAL_LEN);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], (std::pair<std::string, int>(monster::unique_actor_name(i), module->get_special_personality(i))));
    }
    EXPECT_EQ(rows[3].first, "Grovyle");
    EXPECT_EQ(rows[12].first, "Unknown Actor 12");

    auto edit = [&](const std::string& path, const std::string& text) {
        // Through the cell, as the user edits it (the range box comes from its wrapper).
        auto* list = test::find_child<Gtk::TreeView>(mp, "special_personalities_tree");
        ASSERT_NE(list, nullptr);
        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(list->get_column(1)->get_first_cell());
        ASSERT_NE(renderer, nullptr);
        // Emitting "edited" on column 1's renderer runs the page's handler and its range check, as
        // a user edit does.
        g_signal_emit_by_name(renderer->gobj(), "edited", path.c_str(), text.c_str());
    };
    edit("5", "17");
    EXPECT_EQ(module->get_special_personality(5), 17);
    EXPECT_EQ(mp.special_personality_rows()[5].second, 17);
    EXPECT_TRUE(project->is_modified(monster::TBL_TALK_FILE));
    EXPECT_TRUE(root_marked());

    // A non-number is ignored. 256 and -1 each show the range box 0..255, and row 6 keeps its
    // original value.
    edit("6", "lots");
    edit("6", "256");
    EXPECT_EQ(next_box(), range_text(0, 255));
    edit("6", "-1");
    EXPECT_EQ(next_box(), range_text(0, 255));
    EXPECT_EQ(mp.special_personality_rows()[6], rows[6]);
    EXPECT_EQ(module->get_special_personality(6), rows[6].second);
}

// --- Checkers ------------------------------------------------------------------------------------------

TEST_F(MonsterMainPageTest, SpriteSizeCheckerCorrectsAndListsTheInconsistentEntries) {
    // In the demo ROM, entries 40, 41 and 42 disagree with the sprite data. The fixer corrects
    // them and lists one row per corrected entry, with its changes.
    open_rom();
    auto& mp = open_main();
    mp.on_btn_sprite_checker_fix_clicked();
    const auto rows = mp.checker_rows();
    std::vector<std::string> labels;
    for (const auto& [label, message] : rows) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"$0040: " + name_at(40) + " (G)", "$0041: " + name_at(41) + " (M)",
                                                "$0042: " + name_at(42) + " (M)"}));
    ASSERT_EQ(rows.size(), 3u);
    const auto table = module->get_pokemon_sprite_data_table();
    // Entry 40's tile slots were one below the value the fixer writes.
    EXPECT_EQ(rows[0].second, "sprite_tile_slots: " + std::to_string(table[40].sprite_tile_slots - 1) + " → " +
                                  std::to_string(table[40].sprite_tile_slots));
    EXPECT_NE(rows[2].second.find("sprite_file_blocks: 0 → "), std::string::npos) << rows[2].second;
    EXPECT_NE(rows[2].second.find("\nbody_size: 0 → "), std::string::npos) << rows[2].second;
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    EXPECT_TRUE(root_marked());

    // Everything agrees now: a second run lists nothing.
    mp.on_btn_sprite_checker_fix_clicked();
    EXPECT_TRUE(mp.checker_rows().empty());
}

// After a fix, the ROM is saved and reopened. A second run on consistent data lists nothing, yet
// it still writes the table back, so the project counts as modified.
TEST_F(MonsterMainPageTest, SpriteSizeCheckerWritesTheTableBackWithoutChanges) {
    open_rom();
    open_main().on_btn_sprite_checker_fix_clicked();
    ASSERT_FALSE(main_page->checker_rows().empty());
    // Keep the corrected ROM and open it again, unmodified.
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    // Page, tree and module refer to the old project, so they are released before it.
    main_page.reset();
    tree.reset();
    module.reset();
    const fs::path rom_path = project->filename();
    project.reset();
    project = std::make_shared<RomProject>(rom_path, nullptr);
    project->load();
    project->init_patch_properties();
    module = std::dynamic_pointer_cast<MonsterModule>(project->get_module("monster"));
    ASSERT_FALSE(project->has_modifications());

    open_main().on_btn_sprite_checker_fix_clicked();
    EXPECT_TRUE(main_page->checker_rows().empty());
    EXPECT_TRUE(project->has_modifications());
}

// Sets 7 tile slots for 50 to 52, which gives an ideal body size of 2, then gives them body sizes
// 2, 1 and 3. Only 51 (too small) and 52 (too large) get rows.
TEST_F(MonsterMainPageTest, BodySizeCheckerReportsAgainstTheTilesOfTheTable) {
    open_rom();
    auto& mp = open_main();
    auto table = module->get_pokemon_sprite_data_table();
    for (size_t i : {50u, 51u, 52u}) table.at(i).sprite_tile_slots = 7;
    module->set_pokemon_sprite_data_table(table);
    md(50).body_size = 2;
    md(51).body_size = 1;
    md(52).body_size = 3;
    md(652).body_size = 2;  // the second form of 52 shares its row

    mp.on_btn_sprite_checker_body_size_clicked();
    std::map<std::string, std::string> rows;
    // Rows are keyed by label, so each entry is looked up by its "$index: name (gender)" text.
    for (const auto& [label, message] : mp.checker_rows()) rows[label] = message;
    EXPECT_FALSE(rows.contains("$0050: " + name_at(50) + " (G)"));
    EXPECT_EQ(rows["$0051: " + name_at(51) + " (M)"], "ERROR: Body Size is 1, must be at least 2.");
    EXPECT_EQ(rows["$0052: " + name_at(52) + " (M)"], "Body Size is 3, this could be lowered to 2.");
    EXPECT_FALSE(rows.contains("$0652: " + name_at(52) + " (F)"));
    // The demo's own cases: a body size below its sprite's, and every fourth monster one above.
    EXPECT_EQ(rows["$0041: " + name_at(41) + " (M)"].rfind("ERROR: Body Size is", 0), 0u);
    EXPECT_TRUE(rows.contains("$0003: " + name_at(3) + " (M)"));
    // Only reports.
    EXPECT_EQ(md(51).body_size, 1);
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));
}

// --- Bulk export ------------------------------------------------------------------------------------------

TEST_F(MonsterMainPageTest, BulkExportWritesEachMonsterOnceFromItsFirstForm) {
    // Indices 0 to 599 each give one file named in English, holding both forms.
    open_rom();
    auto& mp = open_main();
    const fs::path folder = fresh_folder("all");
    // A stale file with the same name as monster 30's is overwritten, so the folder ends up with
    // exactly the expected set.
    fs::path stale = folder / monster::bulk_export_file_name(30, "Kalo/Mira");
    std::ofstream(stale) << "old";
    mp.export_all(folder.string(), {});

    std::set<std::string> expected;
    for (size_t i = 0; i < 600; ++i) expected.insert(monster::bulk_export_file_name(i, name_at(i, std::string("English"))));
    EXPECT_EQ(files_in(folder), expected);
    EXPECT_TRUE(expected.contains("0030_Kalo_Mira.xml"));
    EXPECT_TRUE(expected.contains("0031_Ruto_.xml"));
    EXPECT_FALSE(mp.progress_dialog().get_visible());
    EXPECT_DOUBLE_EQ(mp.export_fraction(), 1.0);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((folder / "0030_Kalo_Mira.xml").c_str()));
    const auto root = document.document_element();
    EXPECT_STREQ(root.name(), "Pokemon");
    EXPECT_TRUE(root.child("Strings"));
    EXPECT_TRUE(root.child("Stats"));
    EXPECT_TRUE(root.child("Portraits"));
    // Both forms of monster 30 in its one file.
    size_t forms = 0;
    for ([[maybe_unused]] auto node : root.children("GenderedEntity")) ++forms;
    EXPECT_EQ(forms, 2u);
}

// Names, stats, portraits and the first moveset are switched off; only the second moveset and the
// forms are written.
TEST_F(MonsterMainPageTest, BulkExportLeavesOutTheSwitchedOffParts) {
    open_rom();
    auto& mp = open_main();
    const fs::path folder = fresh_folder("parts");
    mp.export_all(folder.string(), {.names = false, .stats = false, .moveset1 = false, .moveset2 = true,
                                      .portraits = false});
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((folder / monster::bulk_export_file_name(30, "Kalo/Mira")).c_str()));
    const auto root = document.document_element();
    EXPECT_FALSE(root.child("Strings"));
    EXPECT_FALSE(root.child("Stats"));
    EXPECT_FALSE(root.child("Portraits"));
    EXPECT_TRUE(root.child("GenderedEntity"));
    size_t movesets = 0;
    for ([[maybe_unused]] auto node : root.children("Moveset")) ++movesets;
    EXPECT_EQ(movesets, 1u);
}

// In the expanded list, every md entry gets its own file, and the last entry holds a single form.
TEST_F(MonsterMainPageTest, BulkExportOfTheExpandedListWritesEveryEntry) {
    open_rom(true);
    auto& mp = open_main();
    const fs::path folder = fresh_folder("expanded");
    mp.export_all(folder.string(), {});
    const auto files = files_in(folder);
    EXPECT_EQ(files.size(), module->monster_md->size());
    const size_t last = module->monster_md->size() - 1;
    EXPECT_TRUE(files.contains(monster::bulk_export_file_name(last, name_at(last, std::string("English")))));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((folder / monster::bulk_export_file_name(last, name_at(last, std::string("English"))))
                                       .c_str()));
    size_t forms = 0;
    for ([[maybe_unused]] auto node : document.document_element().children("GenderedEntity")) ++forms;
    EXPECT_EQ(forms, 1u);
}

// Without an English language, files are named in the provider's first language, read after the
// rename.
TEST_F(MonsterMainPageTest, BulkExportNamesFilesInTheFirstLanguageWithoutEnglish) {
    open_rom();
    auto data = project->load_rom_data();
    const auto languages = project->get_string_provider()->get_languages();
    // Renamed so that none is called English, and the first one sorts last by name.
    for (auto& language : data->string_index_data.languages) {
        if (language.name == "English") language.name = "Zz Anglais";
    }
    const auto first = project->get_string_provider()->get_languages().at(0);
    ASSERT_NE(first.name, "English");
    auto& mp = open_main();
    const fs::path folder = fresh_folder("first_language");
    mp.export_all(folder.string(), {});
    const auto files = files_in(folder);
    EXPECT_EQ(files.size(), 600u);
    for (size_t i : {1u, 30u, 599u}) {
        EXPECT_TRUE(files.contains(monster::bulk_export_file_name(i, name_at(i, first)))) << i;
    }
}

// A directory stands where monster 3's file should go. The export writes 0 to 2, stops at 3, shows
// an error box and hides the progress dialog.
TEST_F(MonsterMainPageTest, BulkExportFailureIsShownAndClosesTheProgressDialog) {
    open_rom();
    auto& mp = open_main();
    const fs::path folder = fresh_folder("failing");
    // A folder in place of monster 3's file: writing it fails for every user.
    fs::create_directories(folder / monster::bulk_export_file_name(3, name_at(3, std::string("English"))));
    std::string box;
    test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { box = dialog.property_text().get_value(); });
    mp.export_all(folder.string(), {});
    // Runs the main loop until the error box's text has been captured.
    test::iterate_until([&] { return !box.empty(); }, 3);
    EXPECT_FALSE(box.empty());
    EXPECT_FALSE(mp.progress_dialog().get_visible());
    const auto files = files_in(folder);
    EXPECT_EQ(files.size(), 4u);  // monsters 0 to 2, and the folder in the way
    EXPECT_FALSE(files.contains(monster::bulk_export_file_name(4, name_at(4, std::string("English")))));
}

// Answers the folder chooser with `folder`, once it shows it.
ModalSteps::Step monster_main_choose_folder(const fs::path& folder) {
    return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
            [folder, asked = false](Gtk::Window& window) mutable {
                auto* chooser = GTK_FILE_CHOOSER(window.gobj());
                // The returned string is newly allocated or null, and it is freed with g_free.
                gchar* current = gtk_file_chooser_get_current_folder(chooser);
                const bool there = current != nullptr && fs::path(current) == folder;
                g_free(current);
                if (!there) {
                    if (!asked) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
                    asked = true;
                    return false;
                }
                gtk_dialog_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_ACCEPT);
                return true;
            }};
}

// Answers the first file chooser it sees with Cancel.
ModalSteps::Step monster_main_cancel_chooser() {
    return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
            [](Gtk::Window& window) {
                gtk_dialog_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_CANCEL);
                return true;
            }};
}

// Covers three outcomes: cancelling the parts dialog asks nothing more, and cancelling the chooser
// shows "Export was canceled." and writes nothing. Applying with names off and a folder chosen
// writes 600 files without Strings.
TEST_F(MonsterMainPageTest, ExportButtonAsksForPartsAndFolder) {
    open_rom();
    auto& mp = open_main();
    const fs::path folder = fresh_folder("chosen");

    {  // Closed without exporting: nothing is asked after it.
        ModalSteps steps({answer(mp.export_dialog(), Gtk::RESPONSE_CANCEL)});
        mp.on_btn_export_clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    {  // No folder chosen.
        std::string box;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { box = dialog.property_text().get_value(); });
        ModalSteps steps({answer(mp.export_dialog(), Gtk::RESPONSE_APPLY), monster_main_cancel_chooser()});
        mp.on_btn_export_clicked();
        test::iterate_until([&] { return !box.empty(); }, 2);
        EXPECT_EQ(steps.steps_done(), 2u);
        EXPECT_EQ(box, "Export was canceled.");
        EXPECT_TRUE(files_in(folder).empty());
    }
    {  // Names switched off, folder chosen.
        // The extra callback turns the names switch off before the parts dialog is answered with
        // Apply.
        ModalSteps steps({answer(mp.export_dialog(), Gtk::RESPONSE_APPLY,
                                 [&] { test::find_child<Gtk::Switch>(mp.export_dialog(), "export_type_names")->set_active(false); }),
                          monster_main_choose_folder(folder)});
        mp.on_btn_export_clicked();
        EXPECT_EQ(steps.steps_done(), 2u);
    }
    EXPECT_EQ(files_in(folder).size(), 600u);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((folder / "0031_Ruto_.xml").c_str()));
    EXPECT_FALSE(document.document_element().child("Strings"));
    EXPECT_TRUE(document.document_element().child("Stats"));
}

}  // namespace
}  // namespace lanternox::test
