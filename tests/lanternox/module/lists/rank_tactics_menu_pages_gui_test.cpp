// The rank list, tactics and menu list pages.
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/module/lists/widget/menu_list_page.h"
#include "lanternox/module/lists/widget/rank_list_page.h"
#include "lanternox/module/lists/widget/tactics_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/hardcoded_menus.h"
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"
#include "lanternox_files/str/str.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::MenuEntry;
using lanternox_files::MenuType;
using lanternox_files::Rank;
using lists::LxListsMenuListPage;
using lists::LxListsRankListPage;
using lists::LxListsTacticsPage;
using Bytes = std::vector<uint8_t>;

using test::range_text;

// Helpers shared by the tree-view pages: reading cells from the model, faking a finished cell edit
// and snapshotting every binary.
class ListPagesTest : public test::ListsTest {
protected:
    Gtk::TreeView& tree_view() { return *test::find_child<Gtk::TreeView>(*page, "tree"); }
    template <typename T>
    T value(int row, int column) {
        T result{};
        tree_view().get_model()->children()[row]->get_value(column, result);
        return result;
    }
    std::string text(int row, int column) { return value<Glib::ustring>(row, column).raw(); }
    // Edits the text cell of view column `column`; returns the range box's text, "" when none came.
    std::string edit(int column, int row, const std::string& typed) {
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        auto* renderer = tree_view().get_column(column)->get_first_cell();
        // Emits the renderer's "edited" signal with the row index as its tree path, which runs the
        // page's handler as if the user had finished typing, without opening an editing widget.
        g_signal_emit_by_name(renderer->gobj(), "edited", std::to_string(row).c_str(), typed.c_str());
        // Lets the page's handler run and any range box show, so the driver can record and answer
        // it before `seen` is returned.
        test::process_pending();
        return seen;
    }
    std::map<int, Bytes> binaries() {
        std::map<int, Bytes> all;
        for (BinaryName::Value name : BinaryName::ALL) all[name] = project->get_binary(name);
        return all;
    }
    // A page's row in the item tree is marked by a leading star on its label.
    bool entry_marked(const std::string& name) { return label(child_row(name)) == "*" + name; }
    const lanternox_files::Pmd2Data& data() { return *project->load_rom_data(); }
    std::shared_ptr<StringProvider> strings() { return project->get_string_provider(); }
};

TEST_F(ListPagesTest, OpeningThePagesWritesNothingAndMarksNothing) {
    // Opening the three pages must neither write binaries nor mark any file as modified.
    const auto before = binaries();
    show_page<LxListsRankListPage>("Rank List");
    show_page<LxListsTacticsPage>("Tactics");
    show_page<LxListsMenuListPage>("Menu List");
    EXPECT_EQ(binaries(), before);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(label(lists_row()), "Lists");
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(ListPagesTest, TacticsShowTheirLevelsAndWriteEveryLevelEdit) {
    show_page<LxListsTacticsPage>("Tactics");
    // Twelve tactics; the last row has no working name, shows "<Not working>" and level 99.
    EXPECT_EQ(tree_view().get_model()->children().size(), 12u);
    EXPECT_EQ(text(11, 2), "<Not working>");
    EXPECT_EQ(text(3, 2), strings()->get_value(StringType::TACTICS_NAMES, 3));
    EXPECT_EQ(text(11, 1), "99");

    // A negative level is accepted without any box.
    EXPECT_EQ(edit(1, 11, "-1"), "");
    auto levels = module->get_tactics();
    EXPECT_EQ(levels[11], -1);
    EXPECT_TRUE(entry_marked("Tactics"));
    // Snapshot taken after the accepted edit, so the two following edits must leave it as it is.
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    // Levels are signed 16-bit: 40000 is refused with [-32768,32767], and text that is no number
    // is ignored silently.
    EXPECT_EQ(edit(1, 2, "40000"), range_text(-32768, 32767));
    EXPECT_EQ(edit(1, 2, "x"), "");
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    test::screenshot(*window, "lists_tactics");
}

TEST_F(ListPagesTest, RankEditsWriteTheTableAndTheRankName) {
    show_page<LxListsRankListPage>("Rank List");
    const auto ranks = module->get_rank_list();
    ASSERT_EQ(ranks.size(), 13u);
    // Column 1 shows the rank's name from the string file, at the rank's own index.
    EXPECT_EQ(text(2, 1), strings()->get_value(StringType::RANK_NAMES, 2));
    EXPECT_EQ(value<int>(2, 4), 7);

    // Points of rank 2: the whole table is written and the unchanged name goes back into the file.
    EXPECT_EQ(edit(2, 2, "12345"), "");
    auto expected = ranks;
    expected[2].points_needed_next = 12345;
    EXPECT_EQ(module->get_rank_list(), expected);
    EXPECT_TRUE(entry_marked("Rank List"));
    // The string file of the provider's current language, which the points edit writes back with
    // the table.
    const std::string file = StringProvider::file_path(strings()->get_language());
    EXPECT_TRUE(project->is_modified(file));

    // "(#012)" anywhere in the text gives item 12, with its label.
    EXPECT_EQ(edit(4, 3, "anything (#012)"), "");
    EXPECT_EQ(module->get_rank_list()[3].item_awarded, 12u);
    // Column 5 shows the item's name followed by its id padded to three digits, as in "(#012)".
    EXPECT_EQ(text(3, 5), strings()->get_value(StringType::ITEM_NAMES, 12) + " (#012)");

    // An item without a name is refused with the item ids' range; the name survives a reopening.
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    const size_t items = strings()->get_all(StringType::ITEM_NAMES).size();
    // The item range is [0, number of item names - 1], so 99999 is refused in the demo, and text
    // without "(#...)" is ignored without a box.
    EXPECT_EQ(edit(4, 3, "(#99999)"), range_text(0, static_cast<long long>(items) - 1));
    EXPECT_EQ(edit(4, 3, "no number"), "");
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);

    // A name edit goes into the string file only: the table's rank_name_str is left as it was, and
    // the new name survives reopening the page.
    EXPECT_EQ(edit(1, 0, "Rookie"), "");
    EXPECT_EQ(strings()->get_value(StringType::RANK_NAMES, 0), "Rookie");
    EXPECT_EQ(module->get_rank_list()[0].rank_name_str, ranks[0].rank_name_str);
    show_page<LxListsRankListPage>("Rank List");
    EXPECT_EQ(text(0, 1), "Rookie");
    test::screenshot(*window, "lists_rank_list");
}

TEST_F(ListPagesTest, ARankRowTheStringFileCannotHoldChangesNothing) {
    show_page<LxListsRankListPage>("Rank List");
    const auto ranks = module->get_rank_list();
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    const std::vector<std::string> row_before = {text(12, 1), text(12, 2), text(12, 5)};
    // The default language's file ends before the name of the last rank.
    strings()->get_model()->strings.resize(strings()->get_index(StringType::RANK_NAMES, 12));
    const std::string reason = "The string file has no name for the rank 12.";
    EXPECT_EQ(edit(2, 12, "999"), reason);
    EXPECT_EQ(edit(1, 12, "Master"), reason);
    EXPECT_EQ(edit(4, 12, "(#012)"), reason);
    // The shown row, the rank table, ARM9 and every modified mark stay exactly as before the three
    // refused edits.
    EXPECT_EQ((std::vector<std::string>{text(12, 1), text(12, 2), text(12, 5)}), row_before);
    EXPECT_EQ(module->get_rank_list(), ranks);
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_FALSE(entry_marked("Rank List"));
}

TEST_F(ListPagesTest, ARankListThatCannotBeBuiltFailsOnceThePageIsWhole) {
    // The item names end before the item the first rank awards.
    strings()->get_model()->strings.resize(
        strings()->get_index(StringType::ITEM_NAMES, module->get_rank_list().at(0).item_awarded));
    // The page is created directly, so the error reaches the test instead of being shown, and no
    // write happens before the throw.
    EXPECT_THROW(LxListsRankListPage::create(*module, ItemData(0)), lanternox_files::Error);
    EXPECT_FALSE(project->has_modifications());
}

class MenuListPageTest : public ListPagesTest {
protected:
    LxListsMenuListPage& open() { return show_page<LxListsMenuListPage>("Menu List"); }
    Gtk::ComboBox& combo(const char* id) { return *test::find_child<Gtk::ComboBox>(*page, id); }
    // Reads the display text from column 1 of the active row; the combo must have an active row.
    std::string active_text(const char* id) {
        Glib::ustring result;
        combo(id).get_active()->get_value(1, result);
        return result.raw();
    }
    // A reference to a language's string list chosen by position; index 0 is the first language,
    // and name id n is at index n - 1.
    std::vector<std::string>& language_strings(size_t language) {
        return strings()->get_model(strings()->get_languages().at(language))->strings;
    }
};

TEST_F(MenuListPageTest, TheFirstMenuByNameAndTheFirstLanguageShowAtOpening) {
    open();
    // Byte order puts the capitals first: "bag Menu" comes last.
    EXPECT_EQ(active_text("cb_menu"), "Game Main");
    Glib::ustring last;
    combo("cb_menu").get_model()->children()[MenuType::members().size() - 1]->get_value(1, last);
    EXPECT_EQ(last.raw(), "bag Menu");
    EXPECT_EQ(combo("cb_lang").get_active_row_number(), 0);
    // The languages by their own names.
    std::vector<std::string> languages;
    for (const auto& row : combo("cb_lang").get_model()->children()) {
        Glib::ustring name;
        row->get_value(1, name);
        languages.push_back(name.raw());
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"English", "Français", "Deutsch"}));

    // The menu shown at opening is "Game Main", which the module returns as menu 1.
    const auto entries = module->get_menu(1);
    ASSERT_EQ(tree_view().get_model()->children().size(), entries.size());
    EXPECT_EQ(value<int>(0, 0), entries[0].name_id);
    // Name ids are 1-based: id n shows string n - 1 of the current language.
    EXPECT_EQ(text(0, 1), language_strings(0).at(entries[0].name_id - 1u));
    EXPECT_EQ(value<int>(7, 0), 0);
    EXPECT_EQ(text(7, 1), "") << "name id 0 names nothing";
    test::screenshot(*window, "lists_menu_list");
}

TEST_F(MenuListPageTest, IdsAndActionsAreCheckedAndWrittenIntoTheMenusBinary) {
    open();
    const Bytes overlay0 = project->get_binary(BinaryName::OVERLAY_00);
    // Column 0 holds 16-bit name ids, so 65536 is refused with [0,65535].
    EXPECT_EQ(edit(0, 0, "65536"), range_text(0, 65535));
    // View column 4 writes the action; -1 is accepted.
    EXPECT_EQ(edit(4, 7, "-1"), "");
    EXPECT_EQ(edit(0, 1, "5"), "");
    const auto entries = module->get_menu(1);
    EXPECT_EQ(entries[7].action, -1);
    EXPECT_EQ(entries[1].name_id, 5);
    EXPECT_EQ(text(1, 1), language_strings(0).at(4));
    // The menus are written into ARM9 only, so overlay 0 must stay unchanged.
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_00), overlay0) << "the menu lives in ARM9";
    EXPECT_TRUE(entry_marked("Menu List"));
}

TEST_F(MenuListPageTest, ASharedNameChangesInTheCurrentLanguageOnly) {
    open();
    // Switches to the second language before any edit; name edits then go into that language's
    // strings only.
    combo("cb_lang").set_active(1);
    const std::vector<std::string> first_language = language_strings(0);
    // Option 2 of "Game Main" and option 1 of "Game Sub" share one name id.
    const int shared = value<int>(1, 0);
    EXPECT_EQ(module->get_menu(2)[0].name_id, shared);
    // Editing the name of row 1 writes text for the shared id, so every menu option using that id
    // shows it.
    EXPECT_EQ(edit(1, 1, "Shared"), "");
    EXPECT_EQ(text(1, 1), "Shared");
    EXPECT_EQ(language_strings(1).at(static_cast<size_t>(shared) - 1), "Shared");
    EXPECT_EQ(language_strings(0), first_language);
    // Even a name-only edit writes the menu table back, so the page's row is marked as well as the
    // second language's string file.
    EXPECT_EQ(label(child_row("Menu List")), "*Menu List") << "the unchanged menu was written back";
    const auto languages = strings()->get_languages();
    EXPECT_TRUE(project->is_modified(StringProvider::file_path(languages[1])));

    // Row 1 of the sorted menus is "Game Sub", whose first option uses the same name id.
    combo("cb_menu").set_active(1);  // "Game Sub"
    EXPECT_EQ(text(0, 1), "Shared");

    // Name id 0 and an id past the end of the file take no text.
    const auto before = language_strings(1);
    // Row 5 of "Game Sub" has name id 0, which names nothing, so a name typed there is dropped.
    EXPECT_EQ(edit(1, 5, "Nothing"), "");
    EXPECT_EQ(language_strings(1), before);
    // Id 65535 is past the end of the string file: it is accepted but shows no text, and a name
    // typed for it is dropped too.
    EXPECT_EQ(edit(0, 0, "65535"), "");
    EXPECT_EQ(text(0, 1), "");
    EXPECT_EQ(edit(1, 0, "Beyond"), "");
    EXPECT_EQ(language_strings(1), before);
    EXPECT_EQ(text(0, 1), "");
}

}  // namespace
}  // namespace lanternox
