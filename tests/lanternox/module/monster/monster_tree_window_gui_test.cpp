/*
 * GUI tests that drive the real main window on demo ROMs. SetUp points the config directory at a
 * temp path, makes the browser opener do nothing, supplies fixed web-notice values, loads the
 * modules, and builds the main window and its controller from the glade file. Each test writes a
 * demo ROM, opens it with RomProject::open, and waits until the tree shows the monster root. It
 * then expands rows and sends a synthetic double click to open a status page or an entry page, and
 * checks the result through labels and screenshots. TearDown releases the controller before it
 * deletes the window and restores the saved globals.
 */
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <fmt/format.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox/app/controller/browser.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/app/controller/web_notices.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_handler.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using test::iterate_until;

// The main window on the demo ROMs: the monster branch as a user meets it.
class MonsterTreeWindowTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        add_program_icons();
        saved_md_properties = lanternox_files::FileType::MD.properties();
        // The environment variable is set before the settings store is created.
        setenv("LANTERNOX_CONFIG_DIR", (dir.path() / "config").c_str(), 1);
        settings = std::make_unique<LanternoxSettingsStore>();
        settings->set_allow_sentry(false);
        settings->set_assistant_shown(true);
        // Opening a link does nothing, and the web notices return fixed values, with the newest
        // release equal to the running version.
        set_browser_opener([](const std::string&) {});
        set_web_notice_sources(WebNoticeSources{.newest_release = [] { return std::string("1.0.0"); },
                                                .event_banner = [] { return lanternox_files::EventBanner{}; },
                                                .running_version = [] { return std::string("1.0.0"); }});
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        builder = make_builder(application_dir() / "lanternox.glade");
        // The builder fills in the raw window pointer; TearDown deletes this window by hand.
        builder->get_widget("main_window", window);
        ASSERT_NE(window, nullptr);
        controller = std::make_unique<MainController>(builder, *window, *settings);
        window->set_default_size(1100, 700);
        window->show();
    }
    void TearDown() override {
        // The controller was built on *window, so it is released before the window is hidden and
        // deleted.
        controller.reset();
        if (window) {
            window->hide();
            delete window;
        }
        set_browser_opener({});
        set_web_notice_sources(std::nullopt);
        set_project_components(saved_components);
        settings.reset();
        unsetenv("LANTERNOX_CONFIG_DIR");
        lanternox_files::FileType::MD.properties() = saved_md_properties;
        GtkTest::TearDown();
    }

    void open_demo(bool expanded) {
        const fs::path rom = dir.path() / (expanded ? "expanded.nds" : "demo.nds");
        lanternox_demo::write_demo_rom(rom, {.small = true, .expanded = expanded});
        // The previous project is captured so the wait ends only once a different project is
        // current, the tree is sensitive and the monster root row exists; the wait lasts at most
        // 30 seconds.
        const auto before = RomProject::get_current();
        ASSERT_TRUE(RomProject::open(rom, *controller));
        ASSERT_TRUE(iterate_until([&] { return RomProject::get_current() && RomProject::get_current() != before &&
                                               tree_view().get_sensitive() && row_labelled(monster::MONSTER_NAME); },
                                  30.0));
    }

    Gtk::TreeView& tree_view() {
        Gtk::TreeView* tree = nullptr;
        builder->get_widget("main_item_list", tree);
        return *tree;
    }
    Gtk::Stack& stack() {
        Gtk::Stack* widget = nullptr;
        builder->get_widget("editor_stack", widget);
        return *widget;
    }
    Gtk::TreeModel::iterator row_labelled(const std::string& name) {
        Gtk::TreeModel::iterator found;
        // foreach_iter stops as soon as the callback returns true, so this finds the first
        // matching row; it returns an empty iterator, which tests false, when no row matches.
        tree_view().get_model()->foreach_iter([&](const Gtk::TreeModel::iterator& it) {
            if (Glib::ustring((*it)[ItemTree::columns().name]) == name) found = it;
            return bool(found);
        });
        return found;
    }
    LxStatusPage* shown_status_page() {
        // Returns a page only when the loaded-view child is the visible one and the tree is
        // sensitive again; otherwise it returns nullptr, so callers that poll wait for loading to
        // end.
        auto* shown = stack().get_child_by_name("es__loaded_view");
        if (!shown || stack().get_visible_child() != shown || !tree_view().get_sensitive()) return nullptr;
        return dynamic_cast<LxStatusPage*>(shown);
    }

    // A double click on a row as the pointer makes it: the row is selected by the first click, the
    // second press arrives as a double-button press at the row.
    void double_click(const Gtk::TreeModel::Path& path) {
        Gtk::TreeView& tree = tree_view();
        // The row is scrolled into view and selected, and the wait for a viewable bin window makes
        // the cell coordinates below refer to where the row is drawn.
        tree.scroll_to_row(path);
        tree.set_cursor(path);
        ASSERT_TRUE(iterate_until([&] { return tree.get_bin_window() && tree.get_bin_window()->is_viewable(); }, 5.0));
        Gdk::Rectangle cell;
        tree.get_cell_area(path, *tree.get_column(0), cell);
        GdkEvent* event = gdk_event_new(GDK_2BUTTON_PRESS);
        // The window is given an extra reference because gdk_event_free drops the event's
        // reference to its window.
        event->button.window = GDK_WINDOW(g_object_ref(tree.get_bin_window()->gobj()));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        // The press lands at the centre of the row's cell in column 0.
        event->button.x = cell.get_x() + cell.get_width() / 2.0;
        event->button.y = cell.get_y() + cell.get_height() / 2.0;
        event->button.button = 1;
        // The event is given the default seat's pointer as its device.
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        // Delivered as the main loop delivers input: with the main context held.
        ASSERT_TRUE(g_main_context_acquire(nullptr));
        gtk_widget_event(GTK_WIDGET(tree.gobj()), event);
        g_main_context_release(nullptr);
        gdk_event_free(event);
    }

    // Expands "Pokémon", double-clicks the group of monster 1 and checks its status page.
    void show_first_group(const std::string& shot) {
        // The group row's label is "#001: " followed by the name of monster 1 in the default
        // language.
        auto root = row_labelled(monster::MONSTER_NAME);
        ASSERT_TRUE(root);
        auto model = tree_view().get_model();
        const auto root_path = model->get_path(root);
        tree_view().expand_row(root_path, false);
        const std::string name =
            RomProject::get_current()->get_string_provider()->get_value(StringType::POKEMON_NAMES, 1);
        auto group = row_labelled("#001: " + name);
        ASSERT_TRUE(group);
        const auto group_path = model->get_path(group);
        tree_view().expand_row(group_path, false);
        double_click(group_path);
        ASSERT_TRUE(iterate_until([&] { return shown_status_page() != nullptr; }, 10.0));
        LxStatusPage* page = shown_status_page();
        EXPECT_EQ(page->item_data->title, "#001: " + name);
        auto* description = test::find_child<Gtk::Label>(*page, "description_w");
        ASSERT_NE(description, nullptr);
        const std::string text = description->get_text().raw();
        // rfind with position 0 matches only at the start, so this checks that the description
        // begins with the sentence.
        EXPECT_EQ(text.rfind("Each Pokémon has two gender forms (even if it only has one gender).", 0), 0u) << text;
        // More than one colour in the label's part of the screenshot means text was drawn there.
        EXPECT_GT(test::screenshot(*window, shot).part(*description).colours(), 1u);  // the text shows
    }

    lxtest::TempDir dir;
    lanternox_files::MdProperties saved_md_properties;
    ProjectComponents saved_components;
    std::unique_ptr<LanternoxSettingsStore> settings;
    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow* window = nullptr;
    std::unique_ptr<MainController> controller;
};

TEST_F(MonsterTreeWindowTest, GroupOpensItsStatusPage) {
    ASSERT_NO_FATAL_FAILURE(open_demo(false));
    ASSERT_NO_FATAL_FAILURE(show_first_group("monster_tree_group"));
    // The plain demo ROM lists the male form as $0001 and the female form as $0601 within the
    // group.
    EXPECT_TRUE(row_labelled("$0001: Male"));
    EXPECT_TRUE(row_labelled("$0601: Female"));
}

TEST_F(MonsterTreeWindowTest, ExpandedRomGroupsByEntityId) {
    ASSERT_NO_FATAL_FAILURE(open_demo(true));
    ASSERT_NO_FATAL_FAILURE(show_first_group("monster_tree_group_expanded"));
    const std::string name = RomProject::get_current()->get_string_provider()->get_value(StringType::POKEMON_NAMES, 1);
    // In the expanded ROM, the entry label also carries the monster's name in parentheses.
    EXPECT_TRUE(row_labelled("$0001: Male (" + name + ")"));
}

// Opening entries from the tree: the page shows the entry, its three appended tabs draw, the stats
// chart is drawn once, and the next entry opens on the tab the last one showed.
TEST_F(MonsterTreeWindowTest, EntryPagesOpenFromTheTreeOnTheLastTab) {
    // The shared state is reset so the remembered tab comes only from this test, and the throwing
    // factory keeps the stats chart off any real web view.
    monster::LxMonsterMonsterPage::reset_shared_state();
    monster::set_chart_web_view_factory([]() -> std::unique_ptr<monster::ChartWebView> {
        throw lanternox_files::Error("no web view in this test");
    });
    ASSERT_NO_FATAL_FAILURE(open_demo(false));
    auto model = tree_view().get_model();
    // Applies the same visibility checks as shown_status_page, but casts to the entry page.
    auto shown_page = [this]() -> monster::LxMonsterMonsterPage* {
        auto* shown = stack().get_child_by_name("es__loaded_view");
        if (!shown || stack().get_visible_child() != shown || !tree_view().get_sensitive()) return nullptr;
        return dynamic_cast<monster::LxMonsterMonsterPage*>(shown);
    };
    auto open_entry = [&](size_t md_index) {
        const std::string name =
            RomProject::get_current()->get_string_provider()->get_value(StringType::POKEMON_NAMES, md_index);
        tree_view().expand_row(model->get_path(row_labelled(monster::MONSTER_NAME)), false);
        // For md index 1 the group label is "#001: name" and the entry label is "$0001: Male",
        // using three- and four-digit zero padding.
        auto group = row_labelled(fmt::format("#{:03}: {}", md_index, name));
        ASSERT_TRUE(group);
        tree_view().expand_row(model->get_path(group), false);
        auto entry = row_labelled(fmt::format("${:04}: Male", md_index));
        ASSERT_TRUE(entry);
        double_click(model->get_path(entry));
        // The wait ends only when the shown page is the entry just clicked, not the one shown
        // before it.
        ASSERT_TRUE(iterate_until([&] { return shown_page() && shown_page()->get_item_id() == int64_t(md_index); }, 10.0));
    };

    ASSERT_NO_FATAL_FAILURE(open_entry(1));
    auto* page = shown_page();
    test::Screenshot before = test::screenshot(*window, "monster_entry_general");
    auto& notebook = page->notebook();
    // The last three tabs, in order, are stats, portraits and sprites, matching the screenshot
    // names.
    const int stats_tab = notebook.get_n_pages() - 3;
    const char* shots[] = {"monster_entry_stats", "monster_entry_portraits", "monster_entry_sprites"};
    for (int k = 0; k < 3; ++k) {
        notebook.set_current_page(stats_tab + k);
        // The tab shows in place of the one before.
        test::Screenshot shot = test::screenshot(*window, shots[k]);
        // Each tab's screenshot must differ from the one before, which shows the new tab was drawn
        // in place of the old.
        EXPECT_FALSE(shot.same_pixels(before)) << shots[k];
        before = std::move(shot);
    }
    ASSERT_NE(page->stats_page(), nullptr);
    // After visiting every tab, the stats chart has been rendered exactly once.
    EXPECT_EQ(page->stats_page()->times_rendered(), 1);

    ASSERT_NO_FATAL_FAILURE(open_entry(2));
    page = shown_page();
    // The second entry opens on the sprites tab, the last one shown on the first entry.
    EXPECT_EQ(page->notebook().get_current_page(), page->sprites_tab());
    test::screenshot(*window, "monster_entry_second_sprites");
    // TearDown does not clear the chart factory, so this test clears it here.
    monster::set_chart_web_view_factory(nullptr);
}

}  // namespace
}  // namespace lanternox
