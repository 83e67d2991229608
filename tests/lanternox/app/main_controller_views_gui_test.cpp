/*
 * GUI tests of the main controller's view area and what surrounds it: view requests that are
 * built, overtaken or replaced, the error page, crash-report state, help links and breadcrumbs,
 * tree search, release and event notices, the about dialog and the consent question, then views of
 * a full demo ROM. The fixture builds the controller on the glade window with a private config
 * folder, records URLs instead of opening them and feeds web notices from lambdas. fill_tree adds
 * rows whose views report through the global page_log. Views load through the main loop, so tests
 * poll with iterate_until.
 */
#include "lanternox/app/controller/main_controller.h"

#include <gdkmm/pixbuf.h>
#include <giomm/memoryinputstream.h>
#include <gtkmm/aboutdialog.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/assistant.h>
#include <gtkmm/builder.h>
#include <gtkmm/cellarea.h>
#include <gtkmm/dialog.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/controller/browser.h"
#include "lanternox/app/controller/web_notices.h"
#include "lanternox/core/events/abstract_listener.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/spritecollab/widget/browser_page.h"
#include "lanternox/module/strings/widget/strings_page.h"
#include "support/spritecollab_canned_server.h"
#include <gtkmm/cellrenderercombo.h>

#include "lanternox/core/types/open_request.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/dungeon_music_page.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_csv.h"
#include "lanternox_files/core/errors.h"
#include "support/temp_dir.h"
#include "support/thread_ends.h"
#include "lanternox/support/view_walk.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::iterate_until;
using test::process_pending;

// A module named like the dungeon editor, so help links of its views can be checked.
class ViewsTestModule : public AbstractModule {
public:
    static const char* name() { return "views_test"; }
    // This is the module name that crash-report states show for these rows, as
    // CrashReportsNameTheRequestedViewAlsoWhenItsLoadFailed checks.
    static const char* class_name() { return "DungeonModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 5; }
    explicit ViewsTestModule(RomProject& rom_project) : AbstractModule(rom_project) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<ViewsTestModule>(); }
    // Adds nothing: fill_tree puts the rows into the tree itself.
    void load_tree_items(ItemTree&) override {}
};

// What the test pages did, for the tests to look at.
struct PageLog {
    // Pages constructed since SetUp reset the log.
    int built = 0;
    // Pages constructed and not yet destroyed.
    int alive = 0;
    // Called with the item text just before a page is constructed, so it sees how many pages are
    // alive at that moment.
    std::function<void(const std::string&)> on_build;
    // Its first line is searched for on the error page.
    std::string last_backtrace;
};
// Global so the static create can reach it; SetUp resets it for each test.
PageLog page_log;

// Shows its item data; "fail" throws.
class LxDungeonFloorPage : public Gtk::Label {
public:
    static const char* class_name() { return "LxDungeonFloorPage"; }
    // Builds a label showing the item data's text. For "fail" it throws after storing the error's
    // backtrace, so nothing is constructed or counted.
    static LxDungeonFloorPage* create(ViewsTestModule&, const ItemData& item_data) {
        const std::string text = item_data.to_string();
        if (text == "fail") {
            lanternox_files::Error error("The floor page broke.");
            page_log.last_backtrace = error.backtrace();
            throw error;
        }
        if (page_log.on_build) page_log.on_build(text);
        return new LxDungeonFloorPage(text);
    }
    explicit LxDungeonFloorPage(const std::string& text) : Gtk::Label(text) {
        ++page_log.built;
        ++page_log.alive;
    }
    ~LxDungeonFloorPage() override { --page_log.alive; }
};

// An older view whose widget cannot be had.
class BrokenController : public AbstractController {
public:
    static const char* class_name() { return "BrokenController"; }
    BrokenController(ViewsTestModule& owner, const ItemData& data) : AbstractController(owner, data) {}
    // Every attempt to get the view throws, so the controller exists but its view never does.
    Gtk::Widget* get_view() override { throw std::runtime_error("no widget for you"); }
};

const ViewClass& page_class() {
    // Built once on first use and shared by every test; the rows point at these view classes.
    static const ViewClass view_class = ViewClass::page<LxDungeonFloorPage, ViewsTestModule>();
    return view_class;
}
const ViewClass& broken_class() {
    static const ViewClass view_class = ViewClass::controller_class<BrokenController, ViewsTestModule>();
    return view_class;
}

// A 2x1 PNG, for the banner.
std::vector<uint8_t> tiny_png() {
    // A two by one RGB pixbuf filled with one colour.
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 2, 1);
    pixbuf->fill(0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    std::vector<uint8_t> bytes(buffer, buffer + size);
    // save_to_buffer allocates with GLib, so the bytes are copied into the vector before g_free.
    g_free(buffer);
    return bytes;
}

class MainControllerViewsTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        add_program_icons();
        // Points the settings store at a folder of this test's own; TearDown removes the variable.
        setenv("LANTERNOX_CONFIG_DIR", (dir.path() / "config").c_str(), 1);
        settings = std::make_unique<LanternoxSettingsStore>();
        settings->set_allow_sentry(false);  // no consent question, no reports
        // Links are recorded, not opened; the help and banner tests read them.
        set_browser_opener([this](const std::string& url) { opened_urls.push_back(url); });
        // The newest release equals the running version and the banner is empty, so neither notice
        // shows unless a test sets other sources.
        set_web_notice_sources(WebNoticeSources{.newest_release = [] { return std::string("1.0.0"); },
                                                .event_banner = [] { return lanternox_files::EventBanner{}; },
                                                .running_version = [] { return std::string("1.0.0"); }});
        page_log = {};
    }
    void TearDown() override {
        // The controller goes first. The window came raw from the builder and is deleted here,
        // then the project, the hooks and the settings store go.
        controller.reset();
        if (window) {
            window->hide();
            delete window;
        }
        project.reset();
        set_browser_opener({});
        set_web_notice_sources(std::nullopt);
        settings.reset();
        unsetenv("LANTERNOX_CONFIG_DIR");
        GtkTest::TearDown();
    }

    void make_controller() {
        // Each call loads a new builder and window from the glade file; tests that call it in a
        // loop delete the window between calls.
        builder = make_builder(application_dir() / "lanternox.glade");
        builder->get_widget("main_window", window);
        ASSERT_NE(window, nullptr);
        controller = std::make_unique<MainController>(builder, *window, *settings);
        window->set_default_size(900, 600);
        window->show();
    }

    // A tree of test entries: a status page root and one row per item data given.
    void fill_tree(const std::vector<std::pair<const ViewClass*, ItemData>>& rows) {
        // The project's file is never written; the project only gives the module something to
        // belong to.
        project = std::make_shared<RomProject>(dir.path() / "none.nds", nullptr);
        module = std::make_unique<ViewsTestModule>(*project);
        auto& tree = controller->views().item_tree();
        // The root shows a status page; every row then goes directly under it, named by its item
        // data's text.
        tree.set_root({.icon = "folder",
                       .name = "Dojo Dungeons",
                       .module = module.get(),
                       .view_class = &LxStatusPage::view_class(),
                       .item_data = std::make_shared<LxStatusPageData>("folder", "Dojo Dungeons", "Dojos.")});
        for (const auto& [view_class, data] : rows) {
            tree.add_entry(nullptr, {.icon = "text-x-generic", .name = data.to_string(), .module = module.get(),
                                     .view_class = view_class, .item_data = data});
        }
        tree.finalize();
    }

    Gtk::TreeModel::iterator row_named(const std::string& name) {
        Gtk::TreeModel::iterator found;
        // Walks the tree view's model, which is the search filter, so rows hidden by the search
        // are never found. Returning true stops the walk, so the first row of that name is kept;
        // no match gives an empty iterator.
        filter()->foreach_iter([&](const Gtk::TreeModel::iterator& it) {
            if (Glib::ustring((*it)[ItemTree::columns().name]) == name) found = it;
            return bool(found);
        });
        return found;
    }
    void request(const std::string& name) {
        auto row = row_named(name);
        ASSERT_TRUE(row) << name;
        // Loads through the filter model that the tree view shows.
        controller->views().load_view(filter(), row, tree_view(), false);
    }

    Glib::RefPtr<Gtk::TreeModel> filter() { return tree_view().get_model(); }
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
    template <typename W>
    W* widget(const char* id) {
        W* found = nullptr;
        builder->get_widget(id, found);
        return found;
    }
    std::string shown_label() {
        auto* label = dynamic_cast<Gtk::Label*>(stack().get_child_by_name("es__loaded_view"));
        // Empty unless the loaded view is a label and is the stack's visible child.
        return label && stack().get_visible_child() == label ? label->get_text().raw() : "";
    }
    bool view_shown(const std::string& text) {
        // The tree is insensitive while a load is pending, so this stays false until the load has
        // finished.
        return shown_label() == text && tree_view().get_sensitive();
    }
    // The loaded view now, marked so that a view that replaces it is told apart even when it comes
    // to lie at the same address.
    Gtk::Widget* mark_loaded_view() {
        auto* view = stack().get_child_by_name("es__loaded_view");
        // Nothing is marked when no view is loaded, and null is returned.
        if (view) g_object_set_data(G_OBJECT(view->gobj()), "lx-test-replaced", GINT_TO_POINTER(1));
        return view;
    }
    // A loaded view other than the one marked last is on screen and the tree takes input again.
    bool new_view_shown() {
        auto* shown = stack().get_child_by_name("es__loaded_view");
        return shown && stack().get_visible_child() == shown && tree_view().get_sensitive() &&
               g_object_get_data(G_OBJECT(shown->gobj()), "lx-test-replaced") == nullptr;
    }

    lxtest::TempDir dir;
    std::unique_ptr<LanternoxSettingsStore> settings;
    Glib::RefPtr<Gtk::Builder> builder;
    // Taken raw from the builder and deleted by the test itself.
    Gtk::ApplicationWindow* window = nullptr;
    std::unique_ptr<MainController> controller;
    std::shared_ptr<RomProject> project;
    std::unique_ptr<ViewsTestModule> module;
    std::vector<std::string> opened_urls;
};

TEST_F(MainControllerViewsTest, OvertakenRequestIsDroppedUnseen) {
    make_controller();
    fill_tree({{&page_class(), "first"}, {&page_class(), "second"}});
    // What the screen shows while the second view is being built.
    std::string visible_page_while_second_builds;
    int pages_alive_then = -1;
    // Only looks while "second" is being built.
    page_log.on_build = [&](const std::string& text) {
        if (text != "second") return;
        visible_page_while_second_builds = stack().get_visible_child_name();
        pages_alive_then = page_log.alive;
    };

    // The first request is overtaken at once by the second.
    request("first");
    request("second");
    // While loads are pending, the tree takes no input.
    EXPECT_FALSE(tree_view().get_sensitive());
    ASSERT_TRUE(iterate_until([&] { return view_shown("second"); }));

    // Both pages were built, yet only the second remains.
    EXPECT_EQ(page_log.built, 2);
    EXPECT_EQ(visible_page_while_second_builds, "es_loading");
    EXPECT_EQ(pages_alive_then, 0) << "the first view must be destroyed before anything else shows";
    EXPECT_EQ(page_log.alive, 1);
    EXPECT_EQ(controller->view_info().item_data, ItemData("second"));
}

TEST_F(MainControllerViewsTest, FailingViewShowsErrorPageWithBacktrace) {
    make_controller();
    fill_tree({{&page_class(), "good"}, {&page_class(), "fail"}});
    request("good");
    ASSERT_TRUE(iterate_until([&] { return view_shown("good"); }));
    request("fail");
    ASSERT_TRUE(iterate_until([&] { return stack().get_visible_child_name() == "es_error"; }));

    auto buffer = Glib::RefPtr<Gtk::TextBuffer>::cast_dynamic(builder->get_object("es_error_text_buffer"));
    const std::string text = buffer->get_text().raw();
    EXPECT_NE(text.find("The floor page broke."), std::string::npos) << text;
    // The first line of the stored backtrace must appear in the error page's text.
    const std::string first_frame = page_log.last_backtrace.substr(0, page_log.last_backtrace.find('\n'));
    ASSERT_FALSE(first_frame.empty());
    EXPECT_NE(text.find(first_frame), std::string::npos) << "no backtrace in:\n" << text;
    // Reports are off: nothing to report.
    EXPECT_FALSE(widget<Gtk::Widget>("button_report")->get_visible());
    // The tree takes input again after the failure.
    EXPECT_TRUE(tree_view().get_sensitive());
    test::screenshot(*window, "main_window_error_page");

    // The next good view replaces the error page.
    request("good");
    ASSERT_TRUE(iterate_until([&] { return view_shown("good"); }));
}

TEST_F(MainControllerViewsTest, ControllerWithoutWidgetShowsErrorAndTheOldViewIsGone) {
    make_controller();
    fill_tree({{&page_class(), "good"}, {&broken_class(), "broken"}});
    request("good");
    ASSERT_TRUE(iterate_until([&] { return view_shown("good"); }));
    request("broken");
    ASSERT_TRUE(iterate_until([&] { return stack().get_visible_child_name() == "es_error"; }));
    // The failed load removed the good page too: no loaded view is left, and no test page is
    // alive.
    EXPECT_EQ(stack().get_child_by_name("es__loaded_view"), nullptr);
    EXPECT_EQ(page_log.alive, 0);
    auto buffer = Glib::RefPtr<Gtk::TextBuffer>::cast_dynamic(builder->get_object("es_error_text_buffer"));
    EXPECT_NE(buffer->get_text().raw().find("no widget for you"), std::string::npos);
}

TEST_F(MainControllerViewsTest, CrashReportsNameTheRequestedViewAlsoWhenItsLoadFailed) {
    make_controller();
    fill_tree({{&page_class(), "good"}, {&broken_class(), "broken"}});
    ASSERT_TRUE(report_state_provider());
    EXPECT_THROW(report_state_provider()(), std::exception) << "no view requested yet";

    request("good");
    ASSERT_TRUE(iterate_until([&] { return view_shown("good"); }));
    // The module name comes from ViewsTestModule::class_name and the view name from the page's
    // class_name.
    ReportState shown = report_state_provider()();
    EXPECT_EQ(shown.module, "DungeonModule");
    EXPECT_EQ(shown.view, "LxDungeonFloorPage");
    EXPECT_TRUE(shown.collect_debugging_info);

    // A report of the failed load names the view that failed, not the one shown before it.
    request("broken");
    ASSERT_TRUE(iterate_until([&] { return stack().get_visible_child_name() == "es_error"; }));
    ReportState failed = report_state_provider()();
    EXPECT_EQ(failed.module, "DungeonModule");
    EXPECT_EQ(failed.view, "BrokenController");
    EXPECT_FALSE(failed.collect_debugging_info) << "no view is on screen";
}

TEST_F(MainControllerViewsTest, BreadcrumbsAndHelpPages) {
    make_controller();
    fill_tree({{&page_class(), "B1F"}});
    // The first help click comes with no view loaded, then one each after the root and after B1F,
    // then the settings help: four URLs, in that order.
    widget<Gtk::Button>("help_button")->clicked();
    request("Dojo Dungeons");
    ASSERT_TRUE(iterate_until([&] { return tree_view().get_sensitive() && stack().get_visible_child_name() == "es__loaded_view"; }));
    widget<Gtk::Button>("help_button")->clicked();
    request("B1F");
    ASSERT_TRUE(iterate_until([&] { return view_shown("B1F"); }));
    widget<Gtk::Button>("help_button")->clicked();
    widget<Gtk::Button>("settings_help")->clicked();

    const std::string base = "https://lanternox.example.org/wiki/index.php/Lanternox:UI-Link/";
    EXPECT_EQ(opened_urls, (std::vector<std::string>{base + "lanternox", base + "lanternox--dungeon--dojos",
                                                     base + "lanternox--dungeon--floor", base + "lanternox-settings"}));
    // The breadcrumb subtitle is only checked when the window has a header title bar.
    if (auto* header = dynamic_cast<Gtk::HeaderBar*>(window->get_titlebar())) {
        EXPECT_EQ(header->get_subtitle(), "Dojo Dungeons > B1F");
    }
}

TEST_F(MainControllerViewsTest, SearchEntryFiltersTheTree) {
    make_controller();
    fill_tree({{&page_class(), "BG one"}, {&page_class(), "other"}});
    auto* search = widget<Gtk::SearchEntry>("main_item_list_search");
    // Lower-case "bg" still matches "BG one".
    search->set_text("bg");
    // The test waits until the filter has hidden "other".
    ASSERT_TRUE(iterate_until([&] { return !row_named("other"); }));
    EXPECT_TRUE(row_named("BG one"));
    // An open request for a hidden entry shows the tree again and opens it.
    ASSERT_TRUE(controller->views().item_tree().root());
    const auto entries = controller->views().item_tree().root()->children();
    // Entry 1 is "other", hidden by the filter; loading it clears the search, so both rows are
    // back.
    controller->load_view_main_list(entries.at(1));
    ASSERT_TRUE(iterate_until([&] { return view_shown("other"); }));
    EXPECT_TRUE(row_named("BG one"));
    EXPECT_EQ(search->get_text(), "");
}

// One case of the release notice: the running version, the newest release, and whether the notice
// should show.
struct NoticeCase {
    const char* running;
    const char* newest;
    bool shown;
};

TEST_F(MainControllerViewsTest, ReleaseNoticeOnlyForOlderReleaseVersions) {
    // Only a numbered running version older than the newest release shows the notice; dev, unknown
    // and an equal version do not.
    const NoticeCase cases[] = {
        {"1.0.0", "1.2.0", true}, {"dev", "1.2.0", false}, {"unknown", "1.2.0", false}, {"1.2.0", "1.2.0", false}};
    for (const auto& c : cases) {
        // Each source lambda notes the thread it runs on, so the test can wait for both web
        // workers to end.
        lxtest::ThreadEnds ends;
        set_web_notice_sources(WebNoticeSources{.newest_release =
                                                    [c, ends] {
                                                        ends.watch_current_thread();
                                                        return std::string(c.newest);
                                                    },
                                                .event_banner =
                                                    [ends] {
                                                        ends.watch_current_thread();
                                                        return lanternox_files::EventBanner{};
                                                    },
                                                .running_version = [c] { return std::string(c.running); }});
        make_controller();
        // Both web workers are done: what they posted for the window runs now.
        ASSERT_TRUE(ends.wait_for(2));
        process_pending();
        auto* info = widget<Gtk::Widget>("update_info");
        EXPECT_EQ(info->get_visible(), c.shown) << c.running << " / " << c.newest;
        if (c.shown) {
            EXPECT_EQ(widget<Gtk::Label>("update_new_version")->get_text(), c.newest);
        }
        // Each case builds and deletes its own window; the pointer is cleared so TearDown does not
        // delete it again.
        controller.reset();
        delete window;
        window = nullptr;
    }
}

TEST_F(MainControllerViewsTest, EventBannerShowsDecodableImagesOnly) {
    // A decodable PNG shows the banner; three bytes that are no image leave it hidden.
    for (const bool good : {true, false}) {
        lxtest::ThreadEnds ends;
        set_web_notice_sources(WebNoticeSources{
            .newest_release =
                [ends] {
                    ends.watch_current_thread();
                    return std::string("1.0.0");
                },
            .event_banner =
                [good, ends] {
                    ends.watch_current_thread();
                    return lanternox_files::EventBanner{.image = good ? tiny_png() : std::vector<uint8_t>{1, 2, 3},
                                                        .link = "https://example.org/event"};
                },
            .running_version = [] { return std::string("1.0.0"); }});
        make_controller();
        // Both web workers are done: what they posted for the window runs now.
        ASSERT_TRUE(ends.wait_for(2));
        process_pending();
        auto* banner = widget<Gtk::EventBox>("banner_info");
        EXPECT_EQ(banner->get_visible(), good);
        if (good) {
            // A left-button release on the banner opens its link.
            GdkEventButton event{};
            event.type = GDK_BUTTON_RELEASE;
            event.button = 1;
            banner->event(reinterpret_cast<GdkEvent*>(&event));
            EXPECT_EQ(opened_urls, std::vector<std::string>{"https://example.org/event"});
        }
        controller.reset();
        delete window;
        window = nullptr;
    }
}

TEST_F(MainControllerViewsTest, SpriteRepositoryNeedsAProject) {
    // The current project outlives the tests that opened one.
    if (RomProject::get_current()) GTEST_SKIP() << "a project of an earlier test is still current";
    make_controller();
    std::string message;
    // Records the text of the message box that the click raises.
    test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { message = dialog.property_text().get_value(); });
    widget<Gtk::Button>("settings_spritecollab")->clicked();
    ASSERT_TRUE(iterate_until([&] { return driver.saw_dialog(); }));
    EXPECT_EQ(message, "A project must be opened to use this.");
}

TEST_F(MainControllerViewsTest, AboutDialogShowsTheVersion) {
    make_controller();
    auto* about = widget<Gtk::AboutDialog>("about_dialog");
    ASSERT_NE(about, nullptr);
    bool shot = false;
    // Polls every 50 ms until the dialog is mapped, then captures it, answers close and stops by
    // returning false.
    auto poll = Glib::signal_timeout().connect(
        [&] {
            if (!about->get_mapped()) return true;
            test::screenshot(*about, "about_dialog");
            shot = true;
            about->response(Gtk::RESPONSE_CLOSE);
            return false;
        },
        50);
    widget<Gtk::Button>("settings_about")->clicked();
    // The test expects the click to return only after the poll has answered the dialog, so shot is
    // already set here.
    poll.disconnect();
    EXPECT_TRUE(shot);
    EXPECT_FALSE(about->get_visible());
    EXPECT_FALSE(about->get_version().empty());
}

TEST_F(MainControllerViewsTest, ConsentIsAskedOnceUntilAnswered) {
    // A config folder where the consent was never answered, so the question comes up.
    settings.reset();
    setenv("LANTERNOX_CONFIG_DIR", (dir.path() / "config-unasked").c_str(), 1);
    settings = std::make_unique<LanternoxSettingsStore>();
    ASSERT_FALSE(settings->is_allow_sentry_set());
    // The builder is loaded before the controller, so the dialog can be watched from its first
    // showing.
    builder = make_builder(application_dir() / "lanternox.glade");
    auto* dialog = widget<Gtk::Dialog>("dialog_ask_for_sentry");
    ASSERT_NE(dialog, nullptr);
    int asked = 0;
    bool shot = false;
    auto poll = Glib::signal_timeout().connect(
        [&] {
            if (!dialog->get_mapped()) return true;
            ++asked;
            test::screenshot(*dialog, "dialog_ask_for_sentry");
            shot = true;
            dialog->response(Gtk::RESPONSE_NO);
            // Keeps polling, so a second showing would be counted.
            return true;
        },
        50);
    builder->get_widget("main_window", window);
    controller = std::make_unique<MainController>(builder, *window, *settings);
    window->show();
    ASSERT_TRUE(iterate_until([&] { return asked > 0; }));
    // Answered: whatever the main loop still has ready does not ask again.
    process_pending();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(settings->is_allow_sentry_set());
    EXPECT_FALSE(settings->get_allow_sentry());
    poll.disconnect();
}

// On the demo ROM: the assistant after the first loads, its pages, and the time a view switch takes.
class MainControllerDemoTest : public MainControllerViewsTest {
protected:
    void SetUp() override {
        MainControllerViewsTest::SetUp();
        rom_path = dir.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = false});
        // Saved before the modules are loaded again and put back in TearDown, so later tests see
        // the components they had.
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
    }
    void TearDown() override {
        MainControllerViewsTest::TearDown();
        set_project_components(saved_components);
    }
    void open_demo() {
        // The project before, so a new current project can be told apart from it.
        const auto before = RomProject::get_current();
        mark_loaded_view();
        // The controller handles the opened project; the wait's limit is raised to 20.0 for the
        // full demo.
        ASSERT_TRUE(RomProject::open(rom_path, *controller));
        ASSERT_TRUE(iterate_until(
            [&] { return RomProject::get_current() && RomProject::get_current() != before && new_view_shown(); },
            20.0));
    }
    fs::path rom_path;
    ProjectComponents saved_components;
};

TEST_F(MainControllerDemoTest, AssistantOpensAfterLoadsUntilClosedOnce) {
    make_controller();
    auto* assistant = widget<Gtk::Assistant>("intro_dialog");
    ASSERT_NE(assistant, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_demo());
    // The assistant comes up after the first load.
    ASSERT_TRUE(assistant->get_visible());
    // Each page shows in place of the one before.
    test::Screenshot before;
    for (int page = 0; page < assistant->get_n_pages(); ++page) {
        assistant->set_current_page(page);
        test::Screenshot shot = test::screenshot(*assistant, "intro_dialog_page_" + std::to_string(page + 1));
        EXPECT_GT(shot.colours(), 1u) << page;
        // Every page after the first must look different from the one before.
        EXPECT_TRUE(page == 0 || !shot.same_pixels(before)) << page;
        before = std::move(shot);
    }
    assistant->hide();  // cancelled: asked again next time
    ASSERT_NO_FATAL_FAILURE(open_demo());
    ASSERT_TRUE(assistant->get_visible());
    // The assistant's own close signal stores that it was shown, so the next load does not bring
    // it up.
    g_signal_emit_by_name(assistant->gobj(), "close");
    EXPECT_FALSE(assistant->get_visible());
    EXPECT_TRUE(settings->get_assistant_shown());
    ASSERT_NO_FATAL_FAILURE(open_demo());
    EXPECT_FALSE(assistant->get_visible());
}

TEST_F(MainControllerDemoTest, SpriteRepositoryOpensTheBrowser) {
    // Marked shown so the assistant stays away.
    settings->set_assistant_shown(true);
    make_controller();
    ASSERT_NO_FATAL_FAILURE(open_demo());
    // The browser loads its list from a local repository.
    lxtest::spritecollab::CannedSpriteServer repository(
        {{1, "Leafling", {{.path = "0000", .full_name = "Leafling"}}}});
    // Starts the browser at the canned server's address.
    spritecollab::LxSpritecollabBrowserPage::set_initial_addresses(repository.url(), std::nullopt);
    widget<Gtk::Button>("settings_spritecollab")->clicked();
    auto* browser = spritecollab::LxSpritecollabBrowserPage::instance_or_null();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->get_visible());
    // Waits until switching in the browser is no longer disabled.
    EXPECT_TRUE(iterate_until([&] { return !browser->switching_disabled(); }, 10.0));
    // The browser is a single instance, destroyed so later tests start without it.
    spritecollab::LxSpritecollabBrowserPage::destroy_instance();
}

TEST_F(MainControllerDemoTest, SwitchingViewsOnTheDemoTree) {
    // Entries of every branch of the demo tree show their views, twice round (the second time
    // replacing a view of the same entry); how long that takes is measured by the view-switch
    // benchmark. Branches with hundreds of entries of one kind are sampled by their first few.
    settings->set_assistant_shown(true);
    make_controller();
    ASSERT_NO_FATAL_FAILURE(open_demo());
    const auto entries =
        test::entries_of_every_kind(controller->views().item_tree().root()->store(), 3);
    ASSERT_FALSE(entries.empty());
    // Modal boxes that views raise are answered while the loop runs.
    sigc::connection answer_boxes = test::answer_modal_boxes();
    for (int round = 0; round < 2; ++round) {
        for (const auto& entry : entries) {
            SCOPED_TRACE(entry.entry().name);
            // Marked so the wait sees a new view even when the same entry is loaded again in the
            // second round.
            mark_loaded_view();
            controller->load_view_main_list(entry);
            // A generous limit: the larger pages take seconds to build on a loaded machine.
            ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }, 30.0));
        }
    }
    answer_boxes.disconnect();
}

TEST_F(MainControllerDemoTest, AStringEditMarksTheTitleAndAnImportBuildsThePageAgain) {
    settings->set_assistant_shown(true);
    make_controller();
    ASSERT_NO_FATAL_FAILURE(open_demo());
    auto& tree = controller->views().item_tree();
    std::optional<ItemTreeEntryRef> strings_root, french;
    for (const auto& row : tree.root()->children()) {
        if (row.entry().name == "Text Strings") strings_root = row;
    }
    ASSERT_TRUE(strings_root);
    for (const auto& row : strings_root->children()) {
        if (row.entry().name == "Français") french = row;
    }
    ASSERT_TRUE(french);
    mark_loaded_view();
    controller->load_view_main_list(*french);
    ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
    auto* page = dynamic_cast<strings::LxStringsStringsPage*>(stack().get_child_by_name("es__loaded_view"));
    ASSERT_NE(page, nullptr);
    test::screenshot(*window, "strings_page_main_window");
    const std::string title = window->get_title();

    auto* string_tree = test::find_child<Gtk::TreeView>(*page, "string_tree");
    // Emits the cell's edited signal for row 2 with new text; the fr-FR model then holds that
    // text.
    g_signal_emit_by_name(string_tree->get_column(0)->get_cells().at(0)->gobj(), "edited", "2", "Troisième");
    auto str = RomProject::get_current()->get_string_provider()->get_model("fr-FR");
    EXPECT_EQ(str->strings.at(2), "Troisième");
    test::process_pending();
    // The edit marks the title, the language row and its parent with *.
    EXPECT_EQ(window->get_title(), "*" + title);
    auto final_label = [&](const ItemTreeEntryRef& row) {
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    };
    EXPECT_EQ(final_label(*french), "*Français");
    EXPECT_EQ(final_label(*strings_root), "*Text Strings");

    // An import replaces the page by one built from the new strings.
    std::vector<std::string> imported = str->strings;
    imported.at(0) = "Importé";
    const fs::path csv = dir.path() / "imported.csv";
    std::ofstream(csv) << lanternox_files::strings_to_csv(imported);
    mark_loaded_view();
    // The import replaces the page, so the wait looks for a new view.
    page->import_from(csv);
    ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
    auto* rebuilt = dynamic_cast<strings::LxStringsStringsPage*>(stack().get_child_by_name("es__loaded_view"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(str->strings, imported);
    auto* rebuilt_tree = test::find_child<Gtk::TreeView>(*rebuilt, "string_tree");
    // The rebuilt page shows the imported first string.
    EXPECT_EQ(
        Glib::ustring(
            (*rebuilt_tree->get_model()->children().begin())[strings::LxStringsStringsPage::string_columns().text])
            .raw(),
        "Importé");
}

TEST_F(MainControllerDemoTest, TheDungeonMusicRequestShowsItsPageWhoseChoicesWriteOverlay10) {
    settings->set_assistant_shown(true);
    make_controller();
    ASSERT_NO_FATAL_FAILURE(open_demo());
    auto opened = RomProject::get_current();
    mark_loaded_view();
    // The request goes through the project, not through the tree.
    opened->request_open(OpenRequest(REQUEST_TYPE_DUNGEON_MUSIC));
    ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
    auto* page = dynamic_cast<lists::LxListsDungeonMusicPage*>(stack().get_child_by_name("es__loaded_view"));
    ASSERT_NE(page, nullptr);
    auto& tree = controller->views().item_tree();
    std::optional<ItemTreeEntryRef> lists_root, music;
    for (const auto& row : tree.root()->children()) {
        if (row.entry().name == "Lists") lists_root = row;
    }
    ASSERT_TRUE(lists_root);
    for (const auto& row : lists_root->children()) {
        if (row.entry().name == "Dungeon Music") music = row;
    }
    ASSERT_TRUE(music);
    // The tree selection follows the request to the Dungeon Music row.
    Gtk::TreeModel::iterator selected = tree_view().get_selection()->get_selected();
    ASSERT_TRUE(selected);
    EXPECT_EQ(Glib::ustring((*selected)[ItemTree::columns().name]).raw(), "Dungeon Music");
    test::screenshot(*window, "lists_dungeon_music_main_window");

    // A track for entry 0, chosen as the combo cell reports it.
    auto* tracks = test::find_child<Gtk::TreeView>(*page, "tree_tracks");
    auto* renderer = dynamic_cast<Gtk::CellRendererCombo*>(tracks->get_column(1)->get_first_cell());
    ASSERT_NE(renderer, nullptr);
    Glib::RefPtr<Gtk::TreeModel> choices = renderer->property_model().get_value();
    Gtk::TreeModel::iterator chosen = choices->children()[4];  // track 3
    // Emits changed for row 0 with the chosen iterator, as the combo cell reports a choice.
    g_signal_emit_by_name(renderer->gobj(), "changed", "0", chosen.gobj());
    process_pending();
    // Read back from the project's ROM data.
    const auto data = opened->load_rom_data();
    const auto overlay10 = opened->get_binary(BinaryName::OVERLAY_10);
    // Entry 0 now points at track 3, and the random music list has six entries.
    EXPECT_EQ(lanternox_files::HardcodedDungeonMusic::get_music_list(overlay10, *data)[0].track_or_ref, 3);
    EXPECT_EQ(lanternox_files::HardcodedDungeonMusic::get_random_music_list(overlay10, *data).size(), 6u);
    auto final_label = [&](const ItemTreeEntryRef& row) {
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    };
    EXPECT_EQ(final_label(*music), "*Dungeon Music");
    EXPECT_EQ(final_label(*lists_root), "*Lists");

    // The four other pages of this change open on the full demo too.
    for (const char* name : {"IQ", "Menu List", "Rank List", "Tactics"}) {
        SCOPED_TRACE(name);
        std::optional<ItemTreeEntryRef> entry;
        for (const auto& row : lists_root->children()) {
            if (row.entry().name == name) entry = row;
        }
        ASSERT_TRUE(entry);
        mark_loaded_view();
        controller->load_view_main_list(*entry);
        ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
        EXPECT_EQ(stack().get_visible_child_name(), "es__loaded_view");
        test::screenshot(*window, std::string("lists_main_window_") + name);
    }
}

// Counts the views the main window presents.
class ViewSwitches : public AbstractListener {
public:
    // Records the first breadcrumb of each view switch, or an empty string when there is none.
    void on_view_switch(AbstractModule&, const OpenView&, const std::vector<std::string>& breadcrumbs) override {
        shown.push_back(breadcrumbs.empty() ? "" : breadcrumbs.front());
    }
    std::vector<std::string> shown;
};

TEST_F(MainControllerDemoTest, EnterOnATreeRowOpensItsViewOnceAsADoubleClickDoes) {
    settings->set_assistant_shown(true);
    make_controller();
    ASSERT_NO_FATAL_FAILURE(open_demo());
    auto switches = std::make_shared<ViewSwitches>();
    // Registered after the demo is open, so its first view is not counted; unregistered at the
    // end.
    EventManager::instance().register_listener(switches);
    Gtk::TreeView& tree = tree_view();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // Xvfb has no window manager to make the window the active one, which keyboard focus needs.
    GdkEvent* focus_in = gdk_event_new(GDK_FOCUS_CHANGE);
    focus_in->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    focus_in->focus_change.send_event = TRUE;
    focus_in->focus_change.in = TRUE;
    gdk_event_set_device(focus_in, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(focus_in);
    gdk_event_free(focus_in);
    // Expands the tree down to the named row and gives its path; a missing row fails the test and
    // gives an empty path.
    auto view_of = [&](const std::string& name) {
        auto row = row_named(name);
        EXPECT_TRUE(row) << name;
        if (!row) return Gtk::TreeModel::Path();
        const auto path = filter()->get_path(row);
        tree.expand_to_path(path);
        return path;
    };

    // Enter on the row under the cursor, as the keyboard sends it to the window.
    const Gtk::TreeModel::Path text_strings = view_of("Text Strings");
    tree.grab_focus();
    tree.set_cursor(text_strings);
    mark_loaded_view();
    // Cleared so that only the switch caused by the Enter press counts.
    switches->shown.clear();
    GdkEvent* enter = gdk_event_new(GDK_KEY_PRESS);
    enter->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    enter->key.send_event = TRUE;
    enter->key.keyval = GDK_KEY_Return;
    // Key bindings read the key's code, as the display sends it.
    GdkKeymapKey* keys = nullptr;
    gint n_keys = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_Return,
                                          &keys, &n_keys) &&
        n_keys > 0) {
        enter->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        enter->key.group = static_cast<guint8>(keys[0].group);
    }
    // keys is freed in both cases; g_free accepts null.
    g_free(keys);
    gdk_event_set_device(enter, gdk_seat_get_keyboard(seat));
    // Queued as the display delivers it, so that the main loop hands it on.
    gdk_event_put(enter);
    gdk_event_free(enter);
    ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
    process_pending();
    // Exactly one switch, for Text Strings.
    EXPECT_EQ(switches->shown, std::vector<std::string>{"Text Strings"});

    // A double click on another row still opens its view, once: the activation that the tree
    // derives from the same clicks loads nothing more.
    const Gtk::TreeModel::Path lists = view_of("Lists");
    Gdk::Rectangle cell;
    // Scrolled into view first, so that the cell area is where the clicks land.
    tree.scroll_to_row(lists);
    process_pending();
    tree.get_cell_area(lists, *tree.get_column(0), cell);
    mark_loaded_view();
    switches->shown.clear();
    guint32 stamp = 1000;
    // Press, release, press, double press, release, each 20 ms after the one before; the double
    // press follows the second press, in the order GDK reports a double click.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS, GDK_2BUTTON_PRESS,
                              GDK_BUTTON_RELEASE}) {
        GdkEvent* click = gdk_event_new(type);
        // Aimed at the tree's bin window, where row coordinates from get_cell_area apply.
        click->button.window = GDK_WINDOW(g_object_ref(tree.get_bin_window()->gobj()));
        click->button.send_event = TRUE;
        click->button.time = stamp += 20;
        // 4 pixels into the first column, halfway down the row.
        click->button.x = cell.get_x() + 4;
        click->button.y = cell.get_y() + cell.get_height() / 2.0;
        click->button.button = 1;
        gdk_event_set_device(click, gdk_seat_get_pointer(seat));
        gdk_event_put(click);
        gdk_event_free(click);
    }
    ASSERT_TRUE(iterate_until([&] { return new_view_shown(); }));
    process_pending();
    EXPECT_EQ(switches->shown, std::vector<std::string>{"Lists"});
    // Unregistered so later tests do not feed this listener.
    EventManager::instance().unregister_listener(switches);
}

}  // namespace
}  // namespace lanternox
