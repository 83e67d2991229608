// The main window with the accessibility bridge loaded, as a screen reader runs the program:
// switching from view to view on the demo ROM must log no GTK critical or warning.
#include <gio/gio.h>
#include <glibmm/main.h>
#include <glibmm/spawn.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/main_window_environment.h"
#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "lanternox/support/view_walk.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

// Set in the process the outer test starts; only there is the bridge loaded. (The walk's suite is
// disabled so that test runs leave it to that process.)
constexpr const char* CHILD_MARK = "LANTERNOX_TEST_BRIDGE_CHILD";

class AccessibilityBridgeTest : public test::GtkTest {};

// Runs in a process of its own, on a session bus of its own, with the bridge asked for the way a
// screen reader's session asks for it. GTK loads the bridge at start-up, which is why the walk
// cannot run in the test program's own process.
TEST_F(AccessibilityBridgeTest, SwitchingThroughEveryKindOfViewLogsNoCritical) {
    // The child runs this same test program, so its path is read from the process's own executable
    // link.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> child_env;
    // The child gets the parent's environment minus the variables that pick GTK modules, switch
    // off the bridge or name a session bus; the child then sets its own module list, and
    // dbus-run-session supplies a fresh bus address.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (text.rfind("GTK_MODULES=", 0) == 0 || text.rfind("NO_AT_BRIDGE=", 0) == 0 ||
            text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) {
            continue;
        }
        child_env.push_back(text);
    }
    // Asks GTK to load the accessibility modules at start-up, as a screen reader's session does.
    child_env.push_back("GTK_MODULES=gail:atk-bridge");
    child_env.push_back(std::string(CHILD_MARK) + "=1");
    // dbus-run-session starts a private session bus for the child, and the filter limits the run
    // to the walk; because that suite's name starts with DISABLED_, it runs only with
    // --gtest_also_run_disabled_tests.
    const std::vector<std::string> argv{"dbus-run-session", "--", self, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=DISABLED_AccessibilityBridgeWalk.*"};
    std::string output, errors;
    int status = -1;
    // Blocks until the child exits, capturing its standard output and standard error separately.
    Glib::spawn_sync("", argv, child_env, Glib::SPAWN_SEARCH_PATH, Glib::SlotSpawnChildSetup(), &output, &errors,
                     &status);
    // A non-zero exit or a signal fails here, and both streams are printed to show why.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output << errors;
    // A walk that skipped itself reports no passed test, so this catches a child that never really
    // ran it.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output << errors;
    // A GTK critical anywhere on standard error fails the test, even when the child's own checks
    // passed.
    EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
}

// Stands in for a screen reader: registers with the accessibility registry for the events of
// every object and window, which is what makes the bridge describe the objects that change. Its
// connection lives as long as it does.
class EventListener {
public:
    // Each step records its error in `why` and stops early instead of throwing, so `bus` may stay
    // null; callers check failure() afterwards.
    EventListener() {
        GError* error = nullptr;
        GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (session == nullptr) {
            fail(error);
            return;
        }
        // Asks the session bus for the address of the separate accessibility bus, waiting at most
        // 10000 ms.
        GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                      "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        // The session connection is needed only for that lookup.
        g_object_unref(session);
        if (reply == nullptr) {
            fail(error);
            return;
        }
        const gchar* address = nullptr;
        // "&s" borrows the string from the reply, so the reply is released only after the new
        // connection has been made.
        g_variant_get(reply, "(&s)", &address);
        bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_variant_unref(reply);
        if (bus == nullptr) {
            fail(error);
            return;
        }
        // Registers the "object:", "window:" and "focus:" prefixes, each with an empty property
        // list and an empty application name.
        for (const char* event : {"object:", "window:", "focus:"}) {
            GVariant* done = g_dbus_connection_call_sync(
                bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                "RegisterEvent", g_variant_new("(s@ass)", event, g_variant_new_strv(nullptr, 0), ""), nullptr,
                G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
            if (done == nullptr) {
                fail(error);
                return;
            }
            g_variant_unref(done);
        }
    }
    ~EventListener() {
        if (bus != nullptr) g_object_unref(bus);
    }
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    // Empty when every registration succeeded.
    const std::string& failure() const { return why; }

private:
    // Takes ownership of the error and frees it; a null error gives a generic message.
    void fail(GError* error) {
        why = error != nullptr ? error->message : "unknown failure";
        g_clear_error(&error);
    }

    GDBusConnection* bus = nullptr;
    std::string why;
};

class DISABLED_AccessibilityBridgeWalk : public test::GtkTest {
protected:
    void SetUp() override {
        // Outside the child, the walk skips itself, so it can never run without the bridge loaded.
        if (std::getenv(CHILD_MARK) == nullptr) GTEST_SKIP() << "runs only in the process the bridge test starts";
        GtkTest::SetUp();
        // The listener is registered before the window exists, so the bridge describes the window
        // from its creation.
        listener.emplace();
        ASSERT_EQ(listener->failure(), "");
        add_program_icons();
        env.emplace(dir.path() / "config");
        rom_path = dir.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = false});
        window = test::MainWindowEnvironment::load_main_window(builder);
        controller = std::make_unique<MainController>(builder, *window, *env->settings);
        window->set_default_size(1200, 800);
        window->show();
        lxtest::drain_main_loop();
    }
    void TearDown() override {
        // Mirrors the skip in SetUp, so nothing that was never built is torn down.
        if (std::getenv(CHILD_MARK) == nullptr) return;
        // The controller goes first because it holds the builder, the window and the settings; the
        // main loop is drained before the environment is released, and the listener is released
        // last.
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
        env.reset();
        listener.reset();
        GtkTest::TearDown();
    }

    Gtk::Stack& stack() {
        Gtk::Stack* found = nullptr;
        builder->get_widget("editor_stack", found);
        return *found;
    }
    // True only once the loaded-view child is visible, the item list is sensitive again, and that
    // child lacks the mark, meaning the view was rebuilt rather than left in place.
    bool new_view_shown() {
        auto* shown = stack().get_child_by_name("es__loaded_view");
        Gtk::TreeView* tree = nullptr;
        builder->get_widget("main_item_list", tree);
        return shown && stack().get_visible_child() == shown && tree->get_sensitive() &&
               g_object_get_data(G_OBJECT(shown->gobj()), "lx-test-replaced") == nullptr;
    }
    // Marks the current loaded view so that new_view_shown() rejects it until it has been
    // replaced.
    void mark_loaded_view() {
        if (auto* view = stack().get_child_by_name("es__loaded_view")) {
            g_object_set_data(G_OBJECT(view->gobj()), "lx-test-replaced", GINT_TO_POINTER(1));
        }
    }

    std::optional<EventListener> listener;
    lxtest::TempDir dir;
    std::optional<test::MainWindowEnvironment> env;
    fs::path rom_path;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
};

TEST_F(DISABLED_AccessibilityBridgeWalk, EveryKindOfViewOpensAndGivesWayWithoutCritical) {
    // A null ATK root would mean the bridge never loaded, which would make the walk prove nothing.
    ASSERT_NE(atk_get_root(), nullptr);
    controller->lifecycle().open_file(rom_path.string());
    ASSERT_TRUE(test::iterate_until(
        [&] { return RomProject::get_current() && controller->views().shown_project() == RomProject::get_current(); },
        60));
    const auto entries =
        test::entries_of_every_kind(controller->views().item_tree().root()->store(), 2);
    ASSERT_FALSE(entries.empty());
    // Modal boxes are answered automatically so that none blocks the walk; the handler stays
    // connected for the whole loop.
    sigc::connection answer_boxes = test::answer_modal_boxes();
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.entry().name);
        // The mark must be set before the load starts, or the old view could pass for the new one.
        mark_loaded_view();
        controller->load_view_main_list(entry);
        ASSERT_TRUE(test::iterate_until([&] { return new_view_shown(); }, 60));
        // Drains the main loop so that anything logged while the view settles is collected under
        // this entry's trace.
        lxtest::drain_main_loop();
        // Every GTK message captured since the last call becomes a failure, reported under the
        // entry that caused it.
        for (const auto& message : take_messages()) ADD_FAILURE() << "GTK logged: " << message;
    }
    answer_boxes.disconnect();
}

}  // namespace
}  // namespace lanternox
