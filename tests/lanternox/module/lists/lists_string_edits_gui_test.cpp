// Texts typed on the pages of the lists module that write the game's string files (starters'
// default names, rank names, menu strings) are checked against the files' encoding before they
// change anything, so a character the ROM cannot store never keeps the ROM from being saved.
#include <gtkmm/cellrenderer.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/module/lists/controller/starters_list_controller.h"
#include "lanternox/module/lists/widget/menu_list_page.h"
#include "lanternox/module/lists/widget/rank_list_page.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_handler.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lists::LxListsMenuListPage;
using lists::LxListsRankListPage;
using lists::StartersListController;

class ListsStringEditsTest : public test::ListsTest {
protected:
    void TearDown() override {
        if (controller) controller->unload();
        controller.reset();
        ListsTest::TearDown();
    }

    // The starters page, built as the view loader builds a controller's view.
    void open_starters() {
        page.reset();
        window.reset();
        const ItemTreeEntry entry = child_row("Starters").entry();
        controller = entry.view_class->create_controller(*module, entry.item_data);
        window = std::make_unique<Gtk::Window>();
        window->add(*controller->get_view());
        window->show_all();
        test::process_pending();
    }
    Gtk::Entry& entry(const char* id) { return *test::find_child<Gtk::Entry>(*window, id); }
    // Emits "edited" on the text cell of view column `column` of the page's list.
    void edit_cell(int column, int row, const std::string& typed) {
        auto* view = test::find_child<Gtk::TreeView>(*page, "tree");
        Gtk::CellRenderer* renderer = view->get_column(column)->get_first_cell();
        g_signal_emit_by_name(renderer->gobj(), "edited", std::to_string(row).c_str(), typed.c_str());
        test::process_pending();
    }
    // Every language's strings.
    std::map<std::string, std::vector<std::string>> all_strings() {
        std::map<std::string, std::vector<std::string>> out;
        const auto strings = project->get_string_provider();
        for (const auto& language : strings->get_languages()) out[language.name] = strings->get_model(language)->strings;
        return out;
    }

    std::unique_ptr<AbstractController> controller;
};

TEST_F(ListsStringEditsTest, TextTheRomCannotStoreIsRefusedOnEveryPageAndTheRomStillSaves) {
    const auto strings = project->get_string_provider();
    const size_t team = strings->get_index(StringType::DEFAULT_TEAM_NAMES, 2);
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> accepted;  // what the user typed before, taken in
        std::function<void()> refused;   // the text with the character the ROM cannot store
        std::string character;
        std::function<std::string()> shown;  // what the page shows of the text afterwards
        const char* screenshot;
    };
    auto tree_text = [&](int row) {
        Glib::ustring text;
        test::find_child<Gtk::TreeView>(*page, "tree")->get_model()->children()[static_cast<unsigned>(row)]->get_value(
            1, text);
        return text.raw();
    };
    const std::vector<Case> cases = {
        {"rank name", [&] { show_page<LxListsRankListPage>("Rank List"); }, [] {},
         [&] { edit_cell(1, 3, "Rank ★"); }, "'★' (U+2605)", [&] { return tree_text(3); }, "rank_name"},
        {"menu string", [&] { show_page<LxListsMenuListPage>("Menu List"); }, [] {},
         [&] { edit_cell(1, 0, "Menu ✓"); }, "'✓' (U+2713)", [&] { return tree_text(0); }, "menu_string"},
        // Typed one key after the other: the accepted part stays, the refused key goes.
        {"default team name", [&] { open_starters(); }, [&] { entry("default_team_name").set_text("Team "); },
         [&] {
             int end = entry("default_team_name").get_text_length();
             entry("default_team_name").insert_text("✓", -1, end);
         },
         "'✓' (U+2713)", [&] { return entry("default_team_name").get_text().raw(); }, "team_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        c.accepted();
        test::process_pending();
        const auto strings_before = all_strings();
        const std::vector<std::string> marked_before = project->get_modified_paths();
        const std::string shown_before = c.shown();
        std::string title, text;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            title = box.get_title();
            text = box.property_text().get_value();
            test::screenshot(box, std::string("lists_refused_") + c.screenshot);
        });
        c.refused();
        test::process_pending();
        ASSERT_TRUE(test::iterate_until([&] { return driver.saw_dialog(); }));
        EXPECT_EQ(title, "Error editing the string.");
        EXPECT_EQ(text, "This text cannot be stored in the string file: the character " + c.character +
                            " cannot be written in cp1252.");
        EXPECT_EQ(all_strings(), strings_before);
        EXPECT_EQ(project->get_modified_paths(), marked_before);
        EXPECT_EQ(c.shown(), shown_before);
    }
    EXPECT_EQ(entry("default_team_name").get_text(), "Team ");

    // Every other pending edit is saved, the accepted part of the team name with them.
    entry("partner_start_level").set_text("42");
    test::process_pending();
    const auto reopened = save_and_reopen();
    ASSERT_TRUE(reopened);
    const auto saved_strings = reopened->get_string_provider();
    for (const auto& language : saved_strings->get_languages()) {
        EXPECT_EQ(saved_strings->get_model(language)->strings.at(team), "Team ") << language.name;
    }
    EXPECT_EQ(lanternox_files::HardcodedDefaultStarters::get_partner_level(reopened->get_binary(BinaryName::ARM9),
                                                                         *reopened->load_rom_data()),
              42);
}

}  // namespace
}  // namespace lanternox
