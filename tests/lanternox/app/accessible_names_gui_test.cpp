// Buttons that show only an icon carry an accessible name, the words of their tooltip, so screen
// readers can say them and UI tests can find them.

#include <atkmm/object.h>
#include <gtk/gtk.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "support/main_loop_marks.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_prompts.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "ssb_debugger/paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

std::string accessible_name(Gtk::Widget& widget) { return widget.get_accessible()->get_name().raw(); }

std::string builder_id(Gtk::Widget& widget) {
    const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
    return id ? id : "(no id)";
}

// What is wrong with how `button` presents itself to assistive technology; empty when nothing is.
// A button without a label must have an accessible name. One that shows only an icon (or nothing)
// must have a tooltip too, and its accessible name says the tooltip's words.
std::string accessible_name_fault(Gtk::Button& button) {
    if (!button.get_label().empty()) return {};
    const std::string name = accessible_name(button);
    if (name.empty()) return "has no label and no accessible name";
    Gtk::Widget* child = button.get_child();
    const bool icon_only = child == nullptr || dynamic_cast<Gtk::Image*>(child) != nullptr;
    if (!icon_only) return {};
    const std::string tooltip = button.get_tooltip_text().raw();
    if (tooltip.empty()) return "shows only an icon and has no tooltip";
    if (name != tooltip) return "is named \"" + name + "\" but its tooltip says \"" + tooltip + "\"";
    return {};
}

// The faults of the buttons a builder made, one line each, "<id>: <fault>".
std::vector<std::string> button_faults(const Glib::RefPtr<Gtk::Builder>& builder) {
    std::vector<std::string> faults;
    for (const auto& object : builder->get_objects()) {
        auto* button = dynamic_cast<Gtk::Button*>(object.get());
        if (button == nullptr) continue;
        if (auto fault = accessible_name_fault(*button); !fault.empty()) faults.push_back(builder_id(*button) + ": " + fault);
    }
    return faults;
}

// Destroys the top-level windows a builder made (a builder does not own them).
void destroy_windows(Glib::RefPtr<Gtk::Builder>& builder) {
    std::vector<GtkWidget*> windows;
    for (const auto& object : builder->get_objects()) {
        if (auto* window = dynamic_cast<Gtk::Window*>(object.get())) {
            windows.push_back(GTK_WIDGET(g_object_ref(window->gobj())));
        }
    }
    builder.reset();
    for (GtkWidget* window : windows) {
        gtk_widget_destroy(window);
        g_object_unref(window);
    }
    lxtest::drain_main_loop();
}

// Every builder file of the program: the application folder's .glade files, the data folder's .ui
// templates at any depth, and the debugger's .glade files.
std::vector<fs::path> builder_files() {
    std::vector<fs::path> files;
    auto add_from = [&files](const fs::path& dir, const std::string& extension, bool recursive) {
        if (!fs::is_directory(dir)) return;
        auto take = [&](const fs::directory_entry& entry) {
            if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
        };
        if (recursive) {
            for (const auto& entry : fs::recursive_directory_iterator(dir)) take(entry);
        } else {
            for (const auto& entry : fs::directory_iterator(dir)) take(entry);
        }
    };
    add_from(application_dir(), ".glade", false);
    add_from(data_dir(), ".ui", true);
    add_from(ssb_debugger::get_debugger_package_dir(), ".glade", false);
    std::sort(files.begin(), files.end());
    return files;
}

class BuilderFileAccessibilityTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
};

TEST_F(BuilderFileAccessibilityTest, TheCheckTellsNamedButtonsFromUnnamedOnes) {
    struct Case {
        const char* what;
        const char* button;  // the XML of one button with id "b"
        const char* fault;   // expected, "" for none
    };
    const Case cases[] = {
        {"a labelled button", R"(<object class="GtkButton" id="b"><property name="label">Save</property></object>)", ""},
        {"an icon with tooltip and the same name",
         R"(<object class="GtkButton" id="b"><property name="tooltip-text">Save the file</property>
              <child internal-child="accessible"><object class="AtkObject" id="b-atk">
                <property name="accessible-name">Save the file</property></object></child>
              <child><object class="GtkImage"><property name="icon-name">document-save-symbolic</property></object></child>
            </object>)",
         ""},
        {"an icon with a tooltip only",
         R"(<object class="GtkButton" id="b"><property name="tooltip-text">Save the file</property>
              <child><object class="GtkImage"><property name="icon-name">document-save-symbolic</property></object></child>
            </object>)",
         "b: "},
        {"an icon without a tooltip",
         R"(<object class="GtkButton" id="b">
              <child internal-child="accessible"><object class="AtkObject" id="b-atk">
                <property name="accessible-name">Save the file</property></object></child>
              <child><object class="GtkImage"><property name="icon-name">document-save-symbolic</property></object></child>
            </object>)",
         "b: shows only an icon and has no tooltip"},
        {"a name the tooltip does not say",
         R"(<object class="GtkMenuButton" id="b"><property name="tooltip-text">Main menu</property>
              <child internal-child="accessible"><object class="AtkObject" id="b-atk">
                <property name="accessible-name">Menu</property></object></child>
              <child><object class="GtkImage"><property name="icon-name">open-menu-symbolic</property></object></child>
            </object>)",
         "b: is named \"Menu\" but its tooltip says \"Main menu\""},
        {"an empty toggle button", R"(<object class="GtkToggleButton" id="b"/>)",
         "b: has no label and no accessible name"},
        // A label inside the button names it; its icons need no words of their own.
        {"an icon beside a label",
         R"(<object class="GtkButton" id="b"><property name="tooltip-text">Open a file</property>
              <child><object class="GtkBox">
                <child><object class="GtkImage"><property name="icon-name">document-open-symbolic</property></object></child>
                <child><object class="GtkLabel"><property name="label">Open</property></object></child>
              </object></child>
            </object>)",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto builder = Gtk::Builder::create_from_string(std::string("<interface><object class=\"GtkWindow\" id=\"w\">"
                                                                    "<child>") +
                                                        c.button + "</child></object></interface>");
        const auto faults = button_faults(builder);
        const std::string expected = c.fault;
        if (expected.empty()) {
            EXPECT_TRUE(faults.empty()) << faults.front();
        } else {
            ASSERT_EQ(faults.size(), 1u);
            // Where the case leaves the exact words open (a name GTK may derive from the icon), the
            // button is still reported.
            EXPECT_TRUE(faults[0].starts_with(expected)) << faults[0];
        }
        destroy_windows(builder);
    }
}

TEST_F(BuilderFileAccessibilityTest, EveryButtonWithoutALabelInTheBuilderFilesHasAnAccessibleName) {
    const auto files = builder_files();
    // The sweep covers the files it is meant to: a moved folder must not leave it checking nothing.
    for (const fs::path& expected : {application_dir() / "lanternox.glade", data_dir() / "widget" / "rom" / "main.ui",
                                     ssb_debugger::get_debugger_package_dir() / "debugger.glade"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        auto builder = make_builder(file);
        for (const std::string& fault : button_faults(builder)) ADD_FAILURE() << file.filename() << ": " << fault;
        destroy_windows(builder);
    }
}

// The main window as the program builds it, with questions and error boxes that never wait for
// a person.
class QuietPrompts : public ProjectPrompts {
public:
    int questions = 0;
    std::vector<std::string> error_titles;

    int show_are_you_sure(RomProject&) override {
        ++questions;
        return Gtk::RESPONSE_DELETE_EVENT;
    }
    std::optional<std::string> choose_file_to_open() override { return std::nullopt; }
    std::optional<std::string> choose_file_to_save_as(const std::string&) override { return std::nullopt; }
    void show_error(std::exception_ptr, const std::string& message, const std::string& title) override {
        std::cerr << "Shown error: " << title << ": " << message << "\n";
        error_titles.push_back(title);
    }
};

class MainWindowAccessibilityTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        env.emplace(dir.path() / "config");
        rom_path = (dir.path() / "demo.nds").string();
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
    }

    void TearDown() override {
        close_window();
        env.reset();
        GtkTest::TearDown();
    }

    void make_controller() {
        window = test::MainWindowEnvironment::load_main_window(builder);
        auto made = std::make_unique<QuietPrompts>();
        prompts = made.get();
        controller = std::make_unique<MainController>(builder, *window, *env->settings, std::move(made));
        window->show();
        lxtest::drain_main_loop();
    }

    void close_window() {
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
    }

    // The widgets of the window, its internal children and its title bar included, whose accessible
    // name is `name`.
    std::vector<Gtk::Widget*> widgets_named(const std::string& name) {
        std::vector<Gtk::Widget*> all;
        auto walk = [&all](auto& self, Gtk::Widget& widget) -> void {
            if (std::find(all.begin(), all.end(), &widget) != all.end()) return;
            all.push_back(&widget);
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                container->forall([&](Gtk::Widget& child) { self(self, child); });
            }
        };
        walk(walk, *window);
        if (Gtk::Widget* titlebar = window->get_titlebar()) walk(walk, *titlebar);
        std::vector<Gtk::Widget*> named;
        for (Gtk::Widget* widget : all) {
            if (accessible_name(*widget) == name) named.push_back(widget);
        }
        return named;
    }

    lxtest::TempDir dir;
    std::optional<test::MainWindowEnvironment> env;
    std::string rom_path;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
    QuietPrompts* prompts = nullptr;  // owned by the controller
};

TEST_F(MainWindowAccessibilityTest, TheHeaderBarButtonsAreFoundByTheirAccessibleNames) {
    struct Button {
        const char* id;
        const char* name;
    };
    const Button buttons[] = {
        {"save_button", "Save the ROM (Ctrl+S)"},
        {"save_as_button", "Save the ROM under another name (Ctrl+Shift+S)"},
        {"reload_button", "Reload the ROM from its file"},
        {"help_button", "Help for this page"},
        {"debugger_button", "Open the script debugger"},
        {"settings_menu_button", "Main menu"},
    };
    // The header bar is the window's title bar, or, without client-side decorations, the first
    // row of its content.
    for (bool csd : {true, false}) {
        SCOPED_TRACE(csd ? "client-side decorations" : "window manager decorations");
        env->settings->set_csd_enabled(csd);
        make_controller();
        controller->lifecycle().open_file(rom_path);
        lxtest::drain_main_loop();
        ASSERT_NE(RomProject::get_current(), nullptr);
        EXPECT_EQ(prompts->error_titles, std::vector<std::string>{});
        EXPECT_EQ(prompts->questions, 0);
        for (const auto& button : buttons) {
            SCOPED_TRACE(button.id);
            const auto found = widgets_named(button.name);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(builder_id(*found[0]), button.id);
            EXPECT_NE(dynamic_cast<Gtk::Button*>(found[0]), nullptr);
            // Found as a person would use it: on screen and, with a ROM open, usable.
            EXPECT_TRUE(found[0]->get_mapped());
            EXPECT_TRUE(found[0]->is_sensitive());
        }
        close_window();
    }
}

}  // namespace
}  // namespace lanternox
