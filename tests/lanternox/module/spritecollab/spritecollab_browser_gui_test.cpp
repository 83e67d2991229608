/*
 * Tests the sprite-repository browser window against an in-process canned server, first on its own
 * and then applying downloaded sprites and portraits to an opened demo ROM project. The fixture
 * builds a temporary config directory, the settings store, the loaded modules and a canned server
 * whose address the browser starts with. It also replaces the system URL opener with a recorder
 * and keeps a never-loaded project whose module only opens the window. Tests reach into the page
 * through its accessors and find nested widgets with a pre-order tree walk. Modal dialogs are
 * answered by dialog drivers and modal-step lists, and TearDown undoes SetUp's global hooks before
 * releasing the servers.
 */
#include "lanternox/module/spritecollab/widget/browser_page.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/main.h>
#include <gtkmm/paned.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/shown_view.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox/module/spritecollab/module.h"
#include "lanternox/support/project_test_support.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/spritecollab/spritecollab_client.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/spritecollab_canned_server.h"
#include "support/temp_config_dir.h"

namespace lanternox::spritecollab {
namespace {

using lxtest::spritecollab::CannedForm;
using lxtest::spritecollab::CannedMonster;
using lxtest::spritecollab::CannedSpriteServer;

// The ids are deliberately unsorted (133, 1, 7, 25) so the list test proves sorting. Pebble has
// only a non-base form and so must get no row. Sparkmouse lists its winter form before the base
// form so the tests can tell the server's order from the page order. The Shiny form has neither
// portraits nor sprites, which its credits show as "n/a".
std::vector<CannedMonster> sc_browser_monsters() {
    CannedForm winter{.path = "0001", .full_name = "Sparkmouse Winter"};
    // Each action is a name and the animation it copies; an empty second value marks an animation
    // of its own.
    winter.actions = {{"Walk", ""}, {"Sleep", ""}, {"Idle", ""}, {"EventSleep", "Sleep"}};
    // Raw JSON credits: this entry has a name and a contact but no handle, and the page is
    // expected to show "name (contact)".
    winter.portrait_credits = R"([{"id":"a1","name":"Ann","discordHandle":null,"contact":"ann@example.org"}])";
    // This entry has only a handle, and the page is expected to show the handle alone.
    winter.sprite_credits = R"([{"id":"b2","name":null,"discordHandle":"bee","contact":null}])";
    return {{133, "Fluffox", {{.path = "0000", .full_name = "Fluffox"}}},
            {1, "Leafling", {{.path = "0000", .full_name = "Leafling"}}},
            // No base form: no row.
            {7, "Pebble", {{.path = "0001", .full_name = "Pebble Odd"}}},
            {25,
             "Sparkmouse",
             {winter,
              {.path = "0000", .full_name = "Sparkmouse"},
              {.path = "0002", .full_name = "Sparkmouse Shiny", .portraits = false, .sprites = false}}}};
}

// Every widget of type T inside `widget`, in tree order.
template <typename T>
void sc_collect(Gtk::Widget& widget, std::vector<T*>& found) {
    // The widget is added before its children are visited, so outer widgets come first;
    // credits_text relies on this to tell the outer grid from the inner one.
    if (auto* typed = dynamic_cast<T*>(&widget)) found.push_back(typed);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        // The walk only descends through containers, visiting each direct child in turn.
        for (Gtk::Widget* child : container->get_children()) sc_collect(*child, found);
    }
}
template <typename T>
std::vector<T*> sc_all(Gtk::Widget& widget) {
    std::vector<T*> found;
    sc_collect(widget, found);
    return found;
}

std::vector<std::string> sc_visible_labels(LxSpritecollabBrowserPage& page) {
    std::vector<std::string> labels;
    // Reads the filter model rather than the store, so the result reflects the current search.
    for (const auto& row : page.filter()->children()) labels.push_back(row.get_value(page.columns().label));
    return labels;
}

bool sc_revealed(LxSpritecollabBrowserPage& page) {
    // The revealed info bar is the list's loading indicator: revealed while the monster list
    // loads, hidden once it has arrived.
    return gtk_info_bar_get_revealed(page.infobar().gobj());
}

class SpritecollabBrowserTest : public test::GtkTest {
protected:
    // Runs once for the whole suite, after the base class's GTK setup and before any test's SetUp.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // The temporary config directory is made first, since the idle project's ROM path lies inside
    // it. Project components are saved so TearDown can restore them. Modules are reset and loaded
    // again from the fresh settings.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        server = std::make_unique<CannedSpriteServer>(sc_browser_monsters());
        // Set before any window exists, so the window open_browser makes talks to the canned
        // server; the second address is what the header subtitle shows.
        LxSpritecollabBrowserPage::set_initial_addresses(server->url(), std::string("http://sprites.test/"));
        // URLs the page would open in a web browser are only recorded, for the website-button
        // check.
        set_browser_opener([this](const std::string& url) { opened_urls.push_back(url); });
        // A project that is never loaded: the browser needs its module only to be made.
        idle_project = std::make_shared<RomProject>(temp_config->path() / "none.nds", nullptr);
        // Used only by open_browser to make or show the window.
        idle_module = std::make_unique<SpritecollabModule>(*idle_project);
    }
    void TearDown() override {
        // The page and the global hooks go first, pending main-loop work is drained, and only then
        // are the servers, modules and settings released in reverse order of creation.
        LxSpritecollabBrowserPage::destroy_instance();
        set_shown_view_source(nullptr);
        set_browser_opener(nullptr);
        lxtest::drain_main_loop();
        server.reset();
        server2.reset();
        idle_module.reset();
        idle_project.reset();
        project_module.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // The window is a single instance: every call returns the same page, as the first test checks.
    LxSpritecollabBrowserPage& open_browser() {
        idle_module->show_spritecollab_browser();
        auto* page = LxSpritecollabBrowserPage::instance_or_null();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    LxSpritecollabBrowserPage& open_loaded_browser() {
        auto& page = open_browser();
        // switching_disabled turns false once the monster list has loaded.
        EXPECT_TRUE(test::iterate_until([&] { return !page.switching_disabled(); }, 10));
        return page;
    }
    // Selecting a row is what starts loading that monster's form details; rows hidden by the
    // search cannot be selected this way.
    void select_monster(LxSpritecollabBrowserPage& page, int id) {
        for (const auto& row : page.filter()->children()) {
            if (row.get_value(page.columns().id) == id) page.tree().get_selection()->select(row);
        }
    }
    // Titles come from the stack's child properties, in the stack's own child order.
    std::vector<std::string> page_titles(LxSpritecollabBrowserPage& page) {
        std::vector<std::string> titles;
        for (Gtk::Widget* child : page.content_stack().get_children()) {
            titles.push_back(page.content_stack().child_property_title(*child).get_value());
        }
        return titles;
    }
    // The credits of a form page: row 1 the portraits', row 2 the sprites' (the inner grid).
    static std::string credits_text(Gtk::Widget& form, int row) {
        auto grids = sc_all<Gtk::Grid>(form);
        if (grids.size() != 2) return "<no credits grid>";
        auto* view = dynamic_cast<Gtk::TextView*>(grids[1]->get_child_at(1, row));
        return view ? view->get_buffer()->get_text().raw() : "<no text>";
    }
    Gtk::Widget* form_page(LxSpritecollabBrowserPage& page, const std::string& path) {
        // Form pages are named after their form path, such as "0001".
        return page.content_stack().get_child_by_name(path);
    }

    // Opens the demo ROM as the current project, with md `md_index`'s entry page "shown".
    void open_project_showing(int64_t md_index) {
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        lanternox_test::TestHost host;
        ASSERT_TRUE(lanternox_test::open_and_wait(rom_path, host));
        ASSERT_FALSE(host.error) << host.error_message();
        current = RomProject::get_current();
        ASSERT_NE(current, nullptr);
        monster = std::dynamic_pointer_cast<monster::MonsterModule>(current->get_module("monster"));
        sprites = std::dynamic_pointer_cast<sprite::SpriteModule>(current->get_module("sprite"));
        portraits = std::dynamic_pointer_cast<portrait::PortraitModule>(current->get_module("portrait"));
        ASSERT_TRUE(monster && sprites && portraits);
        const ItemTreeEntry entry = monster->generate_form_entry(static_cast<size_t>(md_index),
                                                                   lanternox_files::Gender::MALE);
        // The entry is captured by value; the shown view is rebuilt from it on each call.
        set_shown_view_source([this, entry] { return ShownView{monster.get(), entry.view_class, entry.item_data}; });
    }

    // Optional so it is made in SetUp and destroyed at a chosen point of TearDown.
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::unique_ptr<CannedSpriteServer> server;
    // Used only when the settings test switches to a second server.
    std::unique_ptr<CannedSpriteServer> server2;
    std::vector<std::string> opened_urls;
    std::shared_ptr<RomProject> idle_project;
    std::unique_ptr<SpritecollabModule> idle_module;
    std::unique_ptr<SpritecollabModule> project_module;
    std::filesystem::path rom_path;
    std::shared_ptr<RomProject> current;
    std::shared_ptr<monster::MonsterModule> monster;
    std::shared_ptr<sprite::SpriteModule> sprites;
    std::shared_ptr<portrait::PortraitModule> portraits;
};

// The window appears at once, still loading: switching is off, the info bar shows and the welcome
// page is visible.
TEST_F(SpritecollabBrowserTest, TheListFillsAndTheInfoBarHides) {
    auto& page = open_browser();
    EXPECT_TRUE(page.get_visible());
    EXPECT_TRUE(page.switching_disabled());
    EXPECT_TRUE(sc_revealed(page));
    EXPECT_EQ(page.stack().get_visible_child_name(), "sc_page_welcome");
    int width = 0, height = 0;
    page.get_default_size(width, height);
    EXPECT_EQ(width, 1100);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(page.paned().get_position(), 200);
    // The subtitle shows the browser address, and the website button is usable because one is set;
    // compare the settings test, where clearing that address disables the button.
    EXPECT_EQ(page.header().get_subtitle(), "http://sprites.test/");
    EXPECT_TRUE(page.external_button().get_sensitive());

    // Loading ends when switching becomes possible again; the info bar must be hidden by then.
    ASSERT_TRUE(test::iterate_until([&] { return !page.switching_disabled(); }, 10));
    EXPECT_FALSE(sc_revealed(page));
    // Sorted by id; a monster without a base form has no row.
    EXPECT_EQ(sc_visible_labels(page), (std::vector<std::string>{"0001: Leafling", "0025: Sparkmouse", "0133: Fluffox"}));
    // Walks the unfiltered store to check that a row keeps the monster's form paths in the
    // server's order, not sorted.
    for (const auto& row : page.store()->children()) {
        if (row.get_value(page.columns().id) != 25) continue;
        EXPECT_EQ(row.get_value(page.columns().name), "Sparkmouse");
        EXPECT_EQ(*row.get_value(page.columns().forms), (std::vector<std::string>{"0001", "0000", "0002"}));
    }
    EXPECT_EQ(server->count("ListMonsterForms"), 1u);

    // A second showing is the same window, not loaded again.
    EXPECT_EQ(&open_browser(), &page);
    lxtest::drain_main_loop();
    EXPECT_EQ(server->count("ListMonsterForms"), 1u);
}

TEST_F(SpritecollabBrowserTest, SearchFindsNamesInAnyCaseAndNeverNumbers) {
    auto& page = open_loaded_browser();
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    // Matches are case-insensitive and ignore surrounding spaces. Digits never match, neither the
    // id nor its padded form in the label, and empty text shows every row again.
    const std::vector<Case> cases = {
        {"SPARK", {"0025: Sparkmouse"}},
        {"  fox ", {"0133: Fluffox"}},
        {"25", {}},
        {"0001", {}},
        {"", {"0001: Leafling", "0025: Sparkmouse", "0133: Fluffox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        page.search().set_text(c.text);
        // Called directly so the filter updates at once instead of waiting for the entry's delayed
        // search-changed signal.
        page.on_sc_search_search_changed();
        EXPECT_EQ(sc_visible_labels(page), c.shown);
    }
}

TEST_F(SpritecollabBrowserTest, FormPagesShowNamesAnimationsAndCredits) {
    auto& page = open_loaded_browser();
    select_monster(page, 25);
    // While details load, the loader page is shown and the list is insensitive so no other monster
    // can be picked.
    EXPECT_TRUE(page.something_loading());
    EXPECT_EQ(page.stack().get_visible_child_name(), "sc_page_loader");
    EXPECT_FALSE(page.tree().get_sensitive());
    ASSERT_TRUE(test::iterate_until([&] { return !page.something_loading(); }, 10));
    EXPECT_TRUE(page.tree().get_sensitive());
    EXPECT_EQ(page.stack().get_visible_child_name(), "sc_page_content");
    // The base form comes first as "Normal" and is the page shown, although the server listed the
    // winter form first.
    EXPECT_EQ(page_titles(page), (std::vector<std::string>{"Normal", "Winter", "Shiny"}));
    EXPECT_EQ(page.content_stack().get_visible_child_name(), "0000");
    // The side bar marks the page shown.
    std::vector<Gtk::ListBox*> sidebar_lists;
    // Climbs from the content stack until an ancestor contains a list box, taking the first such
    // ancestor's list boxes as the side bar.
    for (Gtk::Widget* parent = page.content_stack().get_parent(); parent != nullptr && sidebar_lists.empty();
         parent = parent->get_parent()) {
        sidebar_lists = sc_all<Gtk::ListBox>(*parent);
    }
    ASSERT_EQ(sidebar_lists.size(), 1u);
    Gtk::ListBoxRow* selected = sidebar_lists[0]->get_selected_row();
    ASSERT_NE(selected, nullptr);
    // Row 0 is the "Normal" page, the one shown.
    EXPECT_EQ(selected->get_index(), 0);
    // The details were asked for in the list's order of the monster's forms.
    const auto calls = server->calls();
    const auto details = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.first == "MonsterFormDetails"; });
    ASSERT_NE(details, calls.end());
    EXPECT_EQ(details->second["forms"].size(), 3u);
    EXPECT_EQ(details->second["forms"][0]["formPath"], "0001");

    Gtk::Widget* winter = form_page(page, "0001");
    ASSERT_NE(winter, nullptr);
    auto trees = sc_all<Gtk::TreeView>(*winter);
    ASSERT_EQ(trees.size(), 1u);
    std::vector<std::string> lines;
    // Column 0 of the animation list holds the line text.
    for (const auto& row : trees[0]->get_model()->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        lines.push_back(text);
    }
    // Own animations sorted, copies last.
    EXPECT_EQ(lines, (std::vector<std::string>{"Idle", "Sleep", "Walk", "EventSleep (copy of Sleep)"}));
    // A name with a contact shows as "name (contact)" and a handle alone shows the handle. A form
    // without portraits or sprites shows "n/a" for each.
    EXPECT_EQ(credits_text(*winter, 1), "Ann (ann@example.org)");
    EXPECT_EQ(credits_text(*winter, 2), "bee");
    EXPECT_EQ(credits_text(*form_page(page, "0002"), 1), "n/a");
    EXPECT_EQ(credits_text(*form_page(page, "0002"), 2), "n/a");

    // The website button opens the monster's page of the repository.
    for (Gtk::Button* button : sc_all<Gtk::Button>(*winter)) {
        if (button->get_label() == "Open Details on Website...") button->clicked();
    }
    EXPECT_EQ(opened_urls, std::vector<std::string>{"http://sprites.test/#/0025"});

    // Screenshots are taken only when the environment variable is set; otherwise this block does
    // nothing.
    if (const char* dir = std::getenv("LANTERNOX_SCREENSHOT_DIR")) {
        (void)dir;
        page.content_stack().set_visible_child("0001");
        test::screenshot(page, "spritecollab_form_page");
        page.search().set_text("");
        test::screenshot(page, "spritecollab_list");
    }
}

TEST_F(SpritecollabBrowserTest, FailedLoadsAreShownOverTheBrowser) {
    // The override answers chosen operations itself and returns nullopt to let the canned server
    // answer the rest; here the list request fails with status 500.
    server->set_override([](const std::string& operation, const nlohmann::json&) -> std::optional<lxtest::ServedResponse> {
        if (operation == "ListMonsterForms") return lxtest::ServedResponse{.status = 500, .body = "{}"};
        return std::nullopt;
    });
    std::string message, title;
    Gtk::Window* parent = nullptr;
    // Records the error box's text, title and parent window; the box must be transient for the
    // browser page.
    test::DialogDriver driver([&](Gtk::MessageDialog& dialog) {
        message = dialog.property_text().get_value();
        title = dialog.get_title();
        parent = dialog.get_transient_for();
    });
    auto& page = open_browser();
    ASSERT_TRUE(test::iterate_until([&] { return driver.saw_dialog(); }, 10));
    EXPECT_EQ(message, "Failed loading list of Pokémon from the configured SpriteCollab server.");
    EXPECT_EQ(title, "Error Updating Sprites");
    EXPECT_EQ(parent, &page);
    // After a failed list, the info bar is hidden but switching stays disabled and the list is
    // empty.
    EXPECT_FALSE(sc_revealed(page));
    EXPECT_TRUE(page.switching_disabled());
    EXPECT_TRUE(sc_visible_labels(page).empty());

    // A monster whose details fail: its own message, and the window usable again.
    server->set_override([](const std::string& operation, const nlohmann::json&) -> std::optional<lxtest::ServedResponse> {
        if (operation == "MonsterFormDetails") return lxtest::ServedResponse{.body = R"({"data":{"forms":[]}})"};
        return std::nullopt;
    });
    page.reinit();
    ASSERT_TRUE(test::iterate_until([&] { return !page.switching_disabled(); }, 10));
    test::DialogDriver form_driver([&](Gtk::MessageDialog& dialog) {
        message = dialog.property_text().get_value();
        title = dialog.get_title();
    });
    select_monster(page, 1);
    ASSERT_TRUE(test::iterate_until([&] { return form_driver.saw_dialog(); }, 10));
    EXPECT_EQ(message, "Failed loading this Pokémon.");
    EXPECT_EQ(title, "Error Loading Pokémon");
    // Once the error is shown, loading ends, the welcome page returns and the list is usable
    // again.
    ASSERT_TRUE(test::iterate_until([&] { return !page.something_loading(); }));
    EXPECT_EQ(page.stack().get_visible_child_name(), "sc_page_welcome");
    EXPECT_TRUE(page.tree().get_sensitive());
}

TEST_F(SpritecollabBrowserTest, ClosingWhileAMonsterLoadsKeepsItsForms) {
    auto& page = open_loaded_browser();
    // Holding the details requests keeps the selection loading. The two requests waited for are
    // the earlier list request and the held details request.
    server->hold({"MonsterFormDetails"});
    select_monster(page, 25);
    ASSERT_TRUE(server->http().wait_for_requests(2));
    // Closing only hides the window; the same instance remains.
    page.close();
    lxtest::drain_main_loop();
    EXPECT_FALSE(page.get_visible());
    EXPECT_EQ(LxSpritecollabBrowserPage::instance_or_null(), &page);
    // The details finish while the window is hidden, and showing it again presents the loaded form
    // pages.
    server->http().release_held();
    ASSERT_TRUE(test::iterate_until([&] { return !page.something_loading(); }, 10));
    open_browser();
    EXPECT_TRUE(page.get_visible());
    EXPECT_EQ(page.stack().get_visible_child_name(), "sc_page_content");
    EXPECT_EQ(page_titles(page), (std::vector<std::string>{"Normal", "Winter", "Shiny"}));
}

TEST_F(SpritecollabBrowserTest, SettingsAppliedDuringASlowLoadShowOnlyTheNewList) {
    // The first server's list answer is held so the settings are applied while that load is still
    // pending.
    server->hold({"ListMonsterForms"});
    server2 = std::make_unique<CannedSpriteServer>(
        std::vector<CannedMonster>{{300, "Otherling", {{.path = "0000", .full_name = "Otherling"}}}});
    auto& page = open_browser();
    ASSERT_TRUE(server->http().wait_for_requests(1));

    std::vector<std::string> presets;
    int active = -1;
    bool entries_sensitive = false;
    auto& dialog = page.settings_dialog();
    // While the settings dialog runs modally, the step records the preset rows, the active row and
    // whether the address entries are editable. It then points the server entry at the second
    // server, clears the browser entry and answers Apply.
    test::ModalSteps steps({test::answer(dialog, Gtk::RESPONSE_APPLY, [&] {
        auto* preset = &page.settings_preset();
        for (const auto& row : preset->get_model()->children()) {
            Glib::ustring label;
            row.get_value(0, label);
            presets.push_back(label);
        }
        // The address in use is no preset's: the custom row is chosen, its entries editable.
        active = preset->get_active_row_number();
        entries_sensitive = page.settings_server_entry().get_sensitive() && page.settings_browser_entry().get_sensitive();
        page.settings_server_entry().set_text(server2->url());
        page.settings_browser_entry().set_text("");
    })});
    // Called directly; it returns only after the modal dialog has been answered.
    page.on_sc_settings_clicked();
    EXPECT_EQ(steps.steps_done(), 1u);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0], std::string("SpriteCollab (SpriteBot, ") + lanternox_files::spritecollab::DEFAULT_SERVER + ")");
    EXPECT_EQ(presets[1], std::string("NotSpriteCollab (") + NOT_SC_SERVER + ")");
    EXPECT_EQ(presets[2], "Custom Server");
    EXPECT_EQ(active, 2);
    EXPECT_TRUE(entries_sensitive);
    // With the browser entry empty there is no browser address, so the subtitle falls back to the
    // server address and the website button is disabled.
    EXPECT_EQ(page.server_url(), server2->url());
    EXPECT_FALSE(page.browser_url().has_value());
    EXPECT_EQ(page.header().get_subtitle(), server2->url());
    EXPECT_FALSE(page.external_button().get_sensitive());

    ASSERT_TRUE(test::iterate_until([&] { return !page.switching_disabled(); }, 10));
    EXPECT_EQ(sc_visible_labels(page), std::vector<std::string>{"0300: Otherling"});
    // The first server's answer arrives late and is dropped.
    server->http().release_held();
    ASSERT_TRUE(test::iterate_until([&] { return server->http().answers_sent() >= 1; }, 10));
    test::iterate_until([] { return false; }, 0.3);
    EXPECT_EQ(sc_visible_labels(page), std::vector<std::string>{"0300: Otherling"});
}

// --- Applying to the open monster ------------------------------------------------------------------

TEST_F(SpritecollabBrowserTest, ApplyingWithoutAnOpenMonsterChangesNothing) {
    // The project is opened, then the shown view is cleared, so no monster is open. Portraits and
    // the sprite count are kept to prove nothing changed.
    ASSERT_NO_FATAL_FAILURE(open_project_showing(25));
    set_shown_view_source(nullptr);
    const auto portraits_before = *portraits->kao;
    const int64_t count_before = sprites->get_monster_sprite_count();
    auto& page = open_loaded_browser();
    // Round 0 tries portraits and round 1 sprites; both must refuse with the same message.
    for (int round = 0; round < 2; ++round) {
        std::string message;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { message = dialog.property_text().get_value(); });
        if (round == 0) {
            EXPECT_FALSE(SpritecollabModule::apply_portraits(&page, server->sheet_of(25)));
        } else {
            lanternox_files::spritecollab::SpriteCollabClient client(server->url(), true);
            lanternox_files::spritecollab::MonsterFormDetails form;
            form.monster_id = 25;
            form.form_path = "0000";
            EXPECT_FALSE(SpritecollabModule::apply_sprites(&page, client, form));
        }
        EXPECT_TRUE(driver.saw_dialog());
        EXPECT_EQ(message, "Open a Pokémon in the main window to apply the assets to.");
    }
    // Nothing was written, no sprites were fetched and the portrait file is not marked modified.
    EXPECT_TRUE(*portraits->kao == portraits_before);
    EXPECT_EQ(sprites->get_monster_sprite_count(), count_before);
    EXPECT_EQ(server->count("FetchSprites"), 0u);
    EXPECT_FALSE(current->is_modified(monster::PORTRAIT_FILE));
}

TEST_F(SpritecollabBrowserTest, SpritesAppliedAsANewSpriteLandAtTheFormerCount) {
    constexpr int64_t MD = 25;
    ASSERT_NO_FATAL_FAILURE(open_project_showing(MD));
    const int64_t count_before = sprites->get_monster_sprite_count();
    auto& page = open_loaded_browser();
    lanternox_files::spritecollab::SpriteCollabClient client(server->url(), true);
    lanternox_files::spritecollab::MonsterFormDetails form;
    form.monster_id = 25;
    form.form_path = "0001";

    // Identifies the import options dialog: a dialog that is not a message box and holds check
    // buttons.
    auto options_dialog = [](Gtk::Window& window) {
        return dynamic_cast<Gtk::Dialog*>(&window) != nullptr && dynamic_cast<Gtk::MessageDialog*>(&window) == nullptr &&
               !sc_all<Gtk::CheckButton>(window).empty();
    };
    // Cancelled: nothing is fetched or changed.
    {
        // Returning true ends this step after its first match; closing the dialog must cancel
        // before any sprite is fetched.
        test::ModalSteps steps({{options_dialog, [](Gtk::Window& window) {
                                     dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_CLOSE);
                                     return true;
                                 }}});
        EXPECT_FALSE(SpritecollabModule::apply_sprites(&page, client, form));
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_EQ(sprites->get_monster_sprite_count(), count_before);
        EXPECT_EQ(server->count("FetchSprites"), 0u);
    }
    std::vector<std::string> option_labels;
    std::string success;
    // Two steps follow in order: tick the "new sprite" option, matched by substring, and apply;
    // then read and confirm the success box.
    test::ModalSteps steps({{options_dialog, [&](Gtk::Window& window) {
                                 for (auto* check : sc_all<Gtk::CheckButton>(window)) {
                                     option_labels.push_back(check->get_label());
                                     if (check->get_label().find("new sprite") != Glib::ustring::npos) {
                                         check->set_active(true);
                                     }
                                 }
                                 dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_APPLY);
                                 return true;
                             }},
                            {[](Gtk::Window& window) { return dynamic_cast<Gtk::MessageDialog*>(&window) != nullptr; },
                             [&](Gtk::Window& window) {
                                 auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                                 success = box.property_text().get_value();
                                 box.response(Gtk::RESPONSE_OK);
                                 return true;
                             }}});
    EXPECT_TRUE(SpritecollabModule::apply_sprites(&page, client, form));
    EXPECT_EQ(steps.steps_done(), 2u);
    EXPECT_EQ(success, "Sprites successfully imported.");
    EXPECT_EQ(option_labels, (std::vector<std::string>{"Create a new sprite instead of replacing the existing one.",
                                                       "Copy the Sleep animation to EventSleep/Laying/Waking."}));
    // The new sprite is appended: with N sprites before, the count becomes N + 1 and the monster
    // now points at sprite N.
    EXPECT_EQ(sprites->get_monster_sprite_count(), count_before + 1);
    EXPECT_EQ(monster->get_sprite_idx(MD), count_before);
    EXPECT_EQ(monster->get_entry(MD).shadow_size, 2);
    // The names are recorded under the new id, with the Sleep copies asked for.
    const auto& names = current->load_rom_data()->animation_names;
    ASSERT_TRUE(names.contains(static_cast<uint16_t>(count_before)));
    const auto& recorded = names.at(static_cast<uint16_t>(count_before));
    EXPECT_EQ(recorded.id, count_before);
    EXPECT_EQ(recorded.indices.at(5).names, std::vector<std::string>{"Sleep"});
    EXPECT_EQ(recorded.indices.at(9).names, std::vector<std::string>{"EventSleep"});
    EXPECT_EQ(names.at(0).indices.at(0).names, std::vector<std::string>{"Walk"});
}

TEST_F(SpritecollabBrowserTest, PortraitsAppliedReplaceTheSlots) {
    constexpr int64_t MD = 25;
    ASSERT_NO_FATAL_FAILURE(open_project_showing(MD));
    auto& page = open_loaded_browser();
    std::string message;
    test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { message = dialog.property_text().get_value(); });
    int others_filled = 0;
    // Counts filled slots other than 0 and 2 for kao entry MD - 1. The demo must have some, or
    // clearing them would go unproven.
    for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) {
        if (slot != 0 && slot != 2 && portraits->kao->get(MD - 1, slot) != nullptr) ++others_filled;
    }
    ASSERT_GT(others_filled, 0) << "the demo monster has portraits the sheet does not fill";
    // A canned sheet in one colour; the import must succeed and say so.
    const lximage::Image sheet = lxtest::spritecollab::canned_sheet({10, 200, 30, 255});
    EXPECT_TRUE(SpritecollabModule::apply_portraits(&page, sheet));
    EXPECT_TRUE(driver.saw_dialog());
    EXPECT_EQ(message, "Portraits successfully imported.");
    const auto& kao = *portraits->kao;
    for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) {
        SCOPED_TRACE(slot);
        // The sheet fills slots 0 and 2; every other slot, filled in the demo or not, is empty now.
        EXPECT_EQ(kao.get(MD - 1, slot) != nullptr, slot == 0 || slot == 2);
    }
    // A successful import marks the portrait file modified.
    EXPECT_TRUE(current->is_modified(monster::PORTRAIT_FILE));

    // A sheet the import cannot read: its own error, and no success after it.
    const auto before = *portraits->kao;
    std::vector<std::string> titles;
    test::ModalSteps boxes({{[](Gtk::Window& window) { return dynamic_cast<Gtk::MessageDialog*>(&window) != nullptr; },
                             [&](Gtk::Window& window) {
                                 titles.push_back(window.get_title());
                                 dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_OK);
                                 return false;  // answers every box that follows too
                             }}});
    // A blank 10 by 10 image cannot be read as a sheet, so the call returns false.
    EXPECT_FALSE(SpritecollabModule::apply_portraits(&page, lximage::Image::new_rgba(10, 10)));
    // The extra spin lets any further message box appear, so the title list proves only the one
    // error box was shown.
    test::iterate_until([] { return false; }, 0.3);
    EXPECT_EQ(titles, std::vector<std::string>{"Could not import."});
    EXPECT_TRUE(*portraits->kao == before);
}

}  // namespace
}  // namespace lanternox::spritecollab
