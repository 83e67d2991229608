/*
 * Drives the strings module's language pages in a real GTK window over the demo project. It covers
 * the item tree with one row per language, filtering by block and by case-insensitive search,
 * in-place editing through synthetic key presses, refusal of text the encoding cannot hold, and
 * CSV export and import with their explanation dialogs. The fixture looks widgets up by name,
 * reads row numbers and labels from the page's tree models, and counts view reloads by replacing
 * the reloader hook. Dialogs are answered by DialogDriver or ModalSteps so that modal loops
 * return.
 */
#include "lanternox/module/strings/widget/strings_page.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cellarea.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/core/discord/presence_texts.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/widget/custom_editable.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/strings/language_item.h"
#include "lanternox/module/strings/module.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_csv.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using strings::LanguageItem;
using strings::LxStringsStringsPage;
using strings::StringsModule;

namespace fs = std::filesystem;

using test::find_child;
using test::ModalSteps;

// Fixture over the demo project with the strings module loaded. dir is a scratch folder inside the
// temporary config directory, and reloads counts how often the page asks for its view to be
// rebuilt.
class StringsPageTest : public test::DemoProjectTest<StringsModule> {
protected:
    StringsPageTest() : DemoProjectTest("strings") {}
    static void SetUpTestSuite() {
        // The memory GSettings backend keeps any settings the page touches out of the user's
        // store; FALSE leaves a variable that is already set as it is.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        DemoProjectTest::SetUpTestSuite();
    }
    void SetUp() override {
        DemoProjectTest::SetUp();
        dir = temp_config->path();
        set_view_reloader([this] { ++reloads; });
    }
    void TearDown() override {
        // Cleared before the base tears down, so the hook no longer holds a lambda that captures
        // this fixture.
        set_view_reloader(nullptr);
        DemoProjectTest::TearDown();
    }

    ItemTreeEntryRef root_row() const { return top_row("Text Strings"); }
    // Finds a language by its shown (localized) name among the root's children. A missing name
    // throws, so the test stops with a clear message.
    ItemTreeEntryRef language_row(const std::string& name) const {
        for (const auto& row : root_row().children()) {
            if (row.entry().name == name) return row;
        }
        throw std::logic_error("No entry " + name);
    }

    LxStringsStringsPage& show_page(const std::string& language) {
        return DemoProjectTest::show_page<LxStringsStringsPage>(language_row(language), 1000, 700);
    }

    Gtk::TreeView& string_tree() { return *find_child<Gtk::TreeView>(*page, "string_tree"); }
    Gtk::TreeView& category_tree() { return *find_child<Gtk::TreeView>(*page, "category_tree"); }
    // The numbers of the rows the string view shows, in order.
    std::vector<int> shown_numbers() {
        std::vector<int> out;
        for (const auto& row : string_tree().get_model()->children()) {
            // The number column holds the string's index plus one, so a filtered view shows which
            // original strings remain.
            out.push_back((*row)[LxStringsStringsPage::string_columns().number]);
        }
        return out;
    }
    std::vector<std::string> category_labels() {
        std::vector<std::string> out;
        for (const auto& row : category_tree().get_model()->children()) {
            out.push_back(Glib::ustring((*row)[LxStringsStringsPage::category_columns().label]).raw());
        }
        return out;
    }
    // Matches on the label the category view shows, which for blocks is the localized name.
    // process_pending lets the selection handler refilter before the caller reads rows. An unknown
    // label only records a failure, and the caller then sees the old rows.
    void select_category(const std::string& name) {
        auto model = category_tree().get_model();
        for (const auto& row : model->children()) {
            if (Glib::ustring((*row)[LxStringsStringsPage::category_columns().label]).raw() == name) {
                category_tree().get_selection()->select(row);
                test::process_pending();
                return;
            }
        }
        ADD_FAILURE() << "no category " << name;
    }
    void search_for(const std::string& text) {
        auto* entry = find_child<Gtk::SearchEntry>(*page, "search");
        // The entry reports a change after a short pause; the page's handler runs first.
        bool changed = false;
        // Connected after the page's own handler, so once this flag is set the page has already
        // refiltered. iterate_until fails the expectation if the delayed signal never comes.
        auto connection = entry->signal_search_changed().connect([&] { changed = true; });
        entry->set_text(text);
        EXPECT_TRUE(test::iterate_until([&] { return changed; }));
        // Disconnected before returning, because the lambda refers to the local flag by reference.
        connection.disconnect();
        test::process_pending();
    }
    // Returns the shared model the page edits, so tests can read the strings directly after an
    // edit or an import.
    std::shared_ptr<lanternox_files::Str> french() { return module->get_string_file("text_fr.str"); }

    fs::path dir;
    int reloads = 0;
};

// The root is a status page with its own icon and description. Its children follow the ROM data's
// language list in order, and each one is a strings page bound to a single file. Building the tree
// must not count as a modification.
TEST_F(StringsPageTest, TextStringsHasOneEntryPerLanguageSharingTheProvidersModels) {
    const ItemTreeEntry root = root_row().entry();
    EXPECT_EQ(root.icon, "lanternox-e-string-symbolic");
    ASSERT_NE(root.view_class, nullptr);
    EXPECT_EQ(root.view_class->name(), "LxStatusPage");
    auto status = root.item_data.record<LxStatusPageData>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->icon_name, "lanternox-illust-text");
    EXPECT_EQ(status->title, "Text Strings");
    EXPECT_TRUE(status->description.ends_with(
        "(eg. the Pokémon names under Pokémon).\nNot included are the strings of the game's scripts."));

    const auto& languages = project->load_rom_data()->string_index_data.languages;
    ASSERT_EQ(root_row().children().size(), languages.size());
    for (size_t i = 0; i < languages.size(); ++i) {
        const ItemTreeEntry entry = root_row().children().at(i).entry();
        EXPECT_EQ(entry.name, languages[i].name_localized);
        EXPECT_EQ(entry.icon, "lanternox-e-string-symbolic");
        EXPECT_EQ(entry.view_class->name(), "LxStringsStringsPage");
        auto record = entry.item_data.record<LanguageItem>();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->language.filename, languages[i].filename);
        // The string provider and this module hand out the same model.
        EXPECT_EQ(module->get_string_file(languages[i].filename),
                  project->get_string_provider()->get_model(languages[i]));
    }
    EXPECT_FALSE(project->has_modifications());
    // With no view, the module has no debugging info to offer.
    EXPECT_FALSE(module->collect_debugging_info(static_cast<Gtk::Widget*>(nullptr)));
}

TEST_F(StringsPageTest, BlocksAndSearchNarrowTheListAndAnEditChangesTheRightString) {
    LxStringsStringsPage& shown = show_page("Français");
    EXPECT_EQ(find_child<Gtk::Label>(shown, "lang_name")->get_text(), "Français Text Strings");
    EXPECT_EQ(shown.presence_text("langname"), "Français");
    auto str = french();
    const std::vector<std::string> original = str->strings;
    // Before any selection the page shows every string, and the category list starts with "(All)"
    // followed by at least two more rows.
    ASSERT_EQ(shown_numbers().size(), original.size());
    const auto labels = category_labels();
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], "(All)");

    // A block: only its strings, numbered from 1.
    const auto& blocks = project->load_rom_data()->string_index_data.string_blocks;
    const lanternox_files::Pmd2StringBlock& block =
        *std::find_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.name == "Item Names"; });
    select_category(block.name_localized);
    std::vector<int> expected;
    // Row numbers are index plus one, so a block with begin 10 and end 13 must show exactly 11, 12
    // and 13.
    for (uint32_t i = block.begin; i < block.end; ++i) expected.push_back(static_cast<int>(i + 1));
    EXPECT_EQ(shown_numbers(), expected);

    // A word of one string, typed in upper case: the strings of the block holding it in any case.
    const std::string sample = original[block.begin + 3];
    // Takes the text up to the first space, or the whole string if it has none.
    const std::string word = sample.substr(0, sample.find(' '));
    const std::string typed = Glib::ustring(word).uppercase().raw();
    // If upper-casing changed nothing, the search would not prove case folding, so the test stops
    // here.
    ASSERT_NE(typed, word);
    search_for(typed);
    const std::string folded = Glib::ustring(word).lowercase().raw();
    expected.clear();
    for (uint32_t i = block.begin; i < block.end; ++i) {
        // The expected rows are rebuilt with the same lower-case folding and limited to the
        // selected block, since the search narrows within the block.
        if (Glib::ustring(original[i]).lowercase().raw().find(folded) != std::string::npos) {
            expected.push_back(static_cast<int>(i + 1));
        }
    }
    ASSERT_FALSE(expected.empty());
    // The result must be non-empty and shorter than the block, so the search visibly narrows the
    // list.
    ASSERT_LT(expected.size(), block.size());
    EXPECT_EQ(shown_numbers(), expected);
    test::screenshot(*window, "strings_page");

    // Edit the second shown row: Shift+Return breaks the line, Return ends the edit.
    const size_t target = static_cast<size_t>(expected.at(1) - 1);
    string_tree().set_cursor(Gtk::TreeModel::Path("1"), *string_tree().get_column(0), true);
    // The column's cell area hands out the widget that is currently editing, which here is a
    // CustomEditable wrapping a text view.
    auto* editable = dynamic_cast<CustomEditable*>(string_tree().get_column(0)->get_area()->get_edit_widget());
    ASSERT_NE(editable, nullptr);
    // The key events below go to the text view, so it must hold focus first; the wait gives up
    // after 2.0.
    ASSERT_TRUE(test::iterate_until([&] { return editable->editor.is_focus(); }, 2.0));
    // Places the cursor at the end, so the inserted line follows the original text.
    editable->editor.get_buffer()->place_cursor(editable->editor.get_buffer()->end());
    auto press = [&](guint keyval, GdkModifierType state) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // The event takes a reference to the window, which gdk_event_free releases; send_event
        // marks the event as synthetic.
        event->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->key.send_event = TRUE;
        event->key.state = state;
        event->key.keyval = keyval;
        // The default seat's keyboard is attached as the event's device, as real key events carry
        // one.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        // Delivered straight to the text view. Pending events then run, so whatever the key
        // triggers finishes before the next step.
        gtk_widget_event(GTK_WIDGET(editable->editor.gobj()), event);
        gdk_event_free(event);
        test::process_pending();
    };
    press(GDK_KEY_Return, GDK_SHIFT_MASK);
    editable->editor.get_buffer()->insert_at_cursor("Ligne deux");
    press(GDK_KEY_Return, GdkModifierType(0));
    // Shift+Return inserted a newline, so the stored text is the original, then a line break, then
    // the typed line.
    const std::string edited = original[target] + "\nLigne deux";
    EXPECT_EQ(str->strings[target], edited);
    for (size_t i = 0; i < original.size(); ++i) {
        if (i != target && str->strings[i] != original[i]) ADD_FAILURE() << "string " << i << " changed";
    }
    // The string provider sees the edit too. Item names are indexed from the block's begin, so the
    // edited string is at target minus begin.
    EXPECT_EQ(project->get_string_provider()->get_all(StringType::ITEM_NAMES, "fr-FR").at(target - block.begin),
              edited);
    EXPECT_EQ(shown_numbers(), expected);
    EXPECT_TRUE(project->has_modifications());
    // The asterisk marks only the edited language and its parent; the English row stays plain.
    EXPECT_EQ(label(language_row("Français")), "*Français");
    EXPECT_EQ(label(root_row()), "*Text Strings");
    EXPECT_EQ(label(language_row("English")), "English");

    // "(All)" shows every row again, the edited text among them.
    search_for("");
    select_category("(All)");
    EXPECT_EQ(shown_numbers().size(), original.size());
}

TEST_F(StringsPageTest, AnEditTheEncodingCannotHoldIsRefused) {
    LxStringsStringsPage& shown = show_page("Français");
    auto str = french();
    const std::vector<std::string> original = str->strings;
    // The first cell of the text column; emitting its edited signal mimics the renderer finishing
    // an edit without any typing.
    auto* renderer = string_tree().get_column(0)->get_cells().at(0);
    for (const char* text : {"日本", "Ligne ő"}) {
        std::string title;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { title = box.get_title(); });
        // Path "4" in the unfiltered view is the string at index 4, since no category or search is
        // set. Each text must raise the error box instead of changing the string.
        g_signal_emit_by_name(renderer->gobj(), "edited", "4", text);
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_EQ(title, "Error editing the string.");
        EXPECT_EQ(str->strings, original);
    }
    // The row shown for index 4 still holds the original text, not the refused one.
    EXPECT_EQ(
        Glib::ustring((*string_tree().get_model()->get_iter("4"))[LxStringsStringsPage::string_columns().text]).raw(),
        original[4]);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(shown.get_langname(), "Français");
}

TEST_F(StringsPageTest, ImportReplacesEveryStringAndRefusedFilesChangeNothing) {
    LxStringsStringsPage& shown = show_page("Français");
    auto str = french();
    const std::vector<std::string> original = str->strings;

    // Export: ".csv" is added, every string on one line.
    shown.export_to((dir / "strings").string());
    ASSERT_TRUE(fs::exists(dir / "strings.csv"));
    const std::string exported = lxbase::read_text_file(dir / "strings.csv");
    EXPECT_EQ(static_cast<size_t>(std::count(exported.begin(), exported.end(), '\n')), original.size());

    // Refused files: the error box, and no change to the strings, the marks or the page.
    std::vector<std::string> short_rows = original;
    // One string fewer than the file holds, written as valid CSV so that only the count is wrong.
    short_rows.pop_back();
    std::ofstream(dir / "short.csv") << lanternox_files::strings_to_csv(short_rows);
    // The second line opens a quote that never closes, which the reader reports by line.
    std::ofstream(dir / "broken.csv") << "a\n\"b\n";
    struct Case {
        const char* name;
        fs::path file;
        std::string message;
    };
    // The missing-file case expects an empty message, which find matches at position zero, so only
    // the dialog title and the lack of changes are checked for it.
    const Case cases[] = {
        {"one row short", dir / "short.csv",
         "The CSV file must contain exactly " + std::to_string(original.size()) + " strings, has " +
             std::to_string(original.size() - 1) + "."},
        {"malformed", dir / "broken.csv", "CSV: line 2: a quoted field is not closed"},
        {"missing", dir / "missing.csv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title, text;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            title = box.get_title();
            text = box.property_text().get_value();
        });
        shown.import_from(c.file);
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_EQ(title, "Error importing the strings.");
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(str->strings, original);
        EXPECT_FALSE(project->has_modifications());
        EXPECT_EQ(label(language_row("Français")), "Français");
        // A refused file must not trigger a rebuild of the view.
        EXPECT_EQ(reloads, 0);
    }

    // A changed file is taken in whole, marked, and the view is built again.
    std::vector<std::string> changed = original;
    // A comma, quotes and a line break in one string, plus an empty last string, so the import
    // must handle CSV quoting and keep an empty final row.
    changed[0] = "Premier, \"changé\"\navec saut";
    changed.back() = "";
    std::ofstream(dir / "changed.csv") << lanternox_files::strings_to_csv(changed);
    shown.import_from(dir / "changed.csv");
    EXPECT_EQ(str->strings, changed);
    // Exactly one reload: the page rebuilds its view once after the strings are replaced.
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(project->has_modifications());
    EXPECT_EQ(label(language_row("Français")), "*Français");
    EXPECT_EQ(label(root_row()), "*Text Strings");
}

TEST_F(StringsPageTest, AFailedExportIsShownAsTheUsersFailure) {
    LxStringsStringsPage& shown = show_page("Français");
    std::string title, text;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) {
        title = box.get_title();
        text = box.property_text().get_value();
    });
    // The target folder does not exist, and the export must not create it; the error text names
    // the path.
    shown.export_to((dir / "no such folder" / "strings").string());
    EXPECT_TRUE(driver.saw_dialog());
    EXPECT_EQ(title, "Error exporting the strings.");
    EXPECT_NE(text.find("no such folder"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
}

// A message box: `inspect` sees its texts, then it is answered with OK.
ModalSteps::Step message_box(std::function<void(Gtk::MessageDialog&)> inspect) {
    // The first function picks out message dialogs among the opened windows. The second lets
    // inspect read the box, answers OK and returns true, so the step counts as done.
    return {[](Gtk::Window& window) { return dynamic_cast<Gtk::MessageDialog*>(&window) != nullptr; },
            [inspect](Gtk::Window& window) {
                auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                inspect(box);
                box.response(Gtk::RESPONSE_OK);
                return true;
            }};
}

TEST_F(StringsPageTest, TheButtonsExplainTheFormatThenAskForTheFile) {
    LxStringsStringsPage& shown = show_page("Français");
    auto str = french();
    const std::vector<std::string> original = str->strings;
    std::vector<std::string> texts, titles;
    // Collects every box's text and title in order, so the import sequence can check both its
    // explanation and its error.
    auto record = [&](Gtk::MessageDialog& box) {
        texts.push_back(box.property_text().get_value());
        titles.push_back(box.get_title());
    };

    {
        // Answers the explanation box, then saves as "strings" in dir; the page adds the
        // extension.
        ModalSteps steps({message_box(record), test::save_as(dir, "strings")});
        find_child<Gtk::Button>(shown, "btn_export")->clicked();
        EXPECT_EQ(steps.steps_done(), 1u);  // the chooser step never counts: it clicks until closed
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "Export is done to a CSV file with the following specifications:\n"
              "- Contains all strings in order, one per row\n"
              "- Strings may be quoted with: \" and escaped with double quotes.");
    ASSERT_TRUE(fs::exists(dir / "strings.csv"));
    // Reading the exported file back yields the original strings, so export and import agree on
    // the format.
    EXPECT_EQ(lanternox_files::strings_from_csv(lxbase::read_text_file(dir / "strings.csv")), original);

    // A file one row short: the explanation, the chooser, then the error; nothing changes.
    std::vector<std::string> short_rows = original;
    short_rows.pop_back();
    std::ofstream(dir / "short.csv") << lanternox_files::strings_to_csv(short_rows);
    texts.clear();
    titles.clear();
    {
        ModalSteps steps({message_box(record), test::open_file(dir / "short.csv"), message_box(record)});
        find_child<Gtk::Button>(shown, "btn_import")->clicked();
        // All three steps count here: the explanation, the opened file and the error box.
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "Import is done from a CSV file with the following specifications:\n"
              "- Has to contain all strings in order, one per row\n"
              "- Strings may be quoted with: \" and escaped with double quotes.");
    EXPECT_EQ(titles[1], "Error importing the strings.");
    EXPECT_EQ(texts[1], "The CSV file must contain exactly " + std::to_string(original.size()) + " strings, has " +
                            std::to_string(original.size() - 1) + ".");
    // The import refused through the buttons leaves the strings, the marks and the view as they
    // were.
    EXPECT_EQ(str->strings, original);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(reloads, 0);
}

TEST_F(StringsPageTest, PresenceShowsTheLanguage) {
    show_page("Deutsch");
    // The page as a plain widget, which is the form describe_view receives for an open view.
    const OpenView view = static_cast<Gtk::Widget*>(page.get());
    const std::vector<std::string> breadcrumbs{"Deutsch", "Text Strings", "demo.nds"};
    // The presence texts name the module's section and the language, not the ROM name or the
    // version text passed in.
    EXPECT_EQ(describe_view({.module = *module, .view = view, .breadcrumbs = breadcrumbs, .rom_text = "Version dev"}),
              (PresenceTexts{"Editing Text Strings", "Deutsch"}));
    EXPECT_FALSE(module->collect_debugging_info(view));
}

}  // namespace
}  // namespace lanternox
