/*
 * Writes a small demo ROM into a temporary config directory, loads the modules and opens it as a
 * RomProject whose rom and script modules fill an item tree. Tests then build scene pages from
 * entries found under the script module's root, each page in its own window, and drive them with
 * GDK events sent straight to the canvas's event box. SetUp resets class-wide page state, the
 * tileset resolver and the scene background cache, so one test's zoom, resolver or cached
 * background does not reach the next. TearDown closes pages before dropping module and project,
 * and puts back the project components saved at SetUp. Coordinates are given in map pixels and
 * turned into event-box pixels by the page's zoom plus 4.
 */
#pragma once

// The scene page tests' fixture: the demo ROM opened as a project with its script tree, and pages
// of its scenes shown in windows, driven through real pointer events.

#include "lanternox/module/script/widget/ssa_page.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/infobar.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiotoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treemodel.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
// After gtest: the X11 header it pulls in defines names gtest uses.
#include "lanternox/app/startup.h"
#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/scene_bg_cache.h"
#include "lanternox/module/map_bg/widget/bg_page.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/temp_config_dir.h"

namespace lanternox::script::scene_test {

using lanternox_files::SsaLayer;

// The level whose scenes the tests open, its enter scene (the default for show()) and one acting
// scene of it.
inline constexpr const char* MAP = "T00P01";
inline constexpr const char* ENTER = "SCRIPT/T00P01/enter.sse";
inline constexpr const char* ACTING = "SCRIPT/T00P01/m02a0201.ssa";

// A dungeon-tile rendering that paints every map a plain 40 x 32 image.
class FlatRenderer : public AbstractMapTilesetRenderer {
public:
    // Ignores the tile data and index it is given and counts each call, so a test can tell how
    // often the overlay asked for a rendering.
    lximage::Image render(std::span<const int>, int) const override {
        ++calls;
        return lximage::Image::new_rgba(40, 32, {10, 20, 30, 255});
    }
    // Mutable so that the const render can still count.
    mutable int calls = 0;
};

class ScenePageTest : public test::GtkTest {
protected:
    // GSETTINGS_BACKEND is set before the base suite setup, so it is in place before anything
    // there reads GSettings. gtkmm's internals are initialised so its wrapper classes are
    // registered for the widgets that widget() casts.
    static void SetUpTestSuite() {
        // The file chooser keeps its state in GSettings: in memory here, not in the user's database.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // Each test starts from a freshly written small demo ROM in its own temporary config
    // directory. The components are saved before modules load so TearDown can restore them, and
    // Modules is reset before load_modules runs.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        // Popovers close at once instead of fading out.
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
        // These outlive any page and are shared by all of them, so they are reset here. Otherwise
        // zoom, divider and tab, a test's resolver or a cached background would carry into the
        // next test.
        LxScriptSsaPage::forget_class_state();
        LxScriptSsaPage::set_tileset_resolver({});
        map_bg::SceneBgCache::instance().clear();
        open_project();
    }
    // Pages go first, as they were created on the module. The resolver is cleared again because a
    // test may install one that holds its own renderer.
    void TearDown() override {
        close_pages();
        module.reset();
        project.reset();
        LxScriptSsaPage::set_tileset_resolver({});
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Builds a new project, module and tree each time. Tests call it again after a save to reread
    // the ROM, and they close their pages first. The tree gets the rom module's items before the
    // script module's and is finalized last.
    void open_project() {
        // Open requests that found an entry land here instead of in a main window.
        project = std::make_shared<RomProject>(rom_path,
                                               [this](const ItemTreeEntryRef& entry) { opened.push_back(entry); });
        project->load();
        module = std::dynamic_pointer_cast<ScriptModule>(project->get_module("script"));
        ASSERT_TRUE(module);
        tree = std::make_unique<ItemTree>();
        rom::rom_module_of(*project)->load_tree_items(*tree);
        module->load_tree_items(*tree);
        tree->finalize();
    }
    // Windows are hidden, then pages and windows destroyed, and the loop drained so the GTK work
    // this queues finishes before the next step.
    void close_pages() {
        for (auto& window : windows) window->hide();
        pages.clear();
        windows.clear();
        lxtest::drain_main_loop();
    }

    // The item data of the scene entry whose file is `path`.
    ItemData scene_item(const std::string& path) {
        // Walks depth-first from the script module's root. Every entry whose scene record names
        // path overwrites found, so with duplicates the last one visited wins. It throws when none
        // matches.
        std::optional<ItemData> found;
        std::function<void(const ItemTreeEntryRef&)> walk = [&](const ItemTreeEntryRef& node) {
            const auto entry = node.entry();
            if (auto record = entry.item_data.record<SceneItemData>(); record && record->file == path)
                found = entry.item_data;
            for (const auto& child : node.children()) walk(child);
        };
        walk(*module->root_entry());
        if (!found) throw std::runtime_error("no scene entry " + path);
        return *found;
    }

    // Each call adds a page and a window, kept until close_pages. The loop is drained so the
    // window is shown and sized before events or size queries reach the canvas.
    LxScriptSsaPage& show(const std::string& path = ENTER) {
        pages.emplace_back(LxScriptSsaPage::create(*module, scene_item(path)));
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 900);
        window->add(*pages.back());
        window->show_all();
        windows.push_back(std::move(window));
        lxtest::drain_main_loop();
        return *pages.back();
    }

    static Gtk::Widget& event_box(LxScriptSsaPage& page) { return *page.child("ssa_draw_event"); }

    // Sends a real pointer event to the canvas's event box, at event-box pixels.
    static void send(LxScriptSsaPage& page, GdkEventType type, double x, double y, guint button = 1) {
        send_to(event_box(page), type, x, y, button);
    }
    // The window is referenced because gdk_event_free releases the event's window. The default
    // seat's pointer becomes the event's device. Motion fills the motion fields and every other
    // type the button fields. The loop is drained afterwards so idle work the handlers queue runs
    // before the test checks.
    static void send_to(Gtk::Widget& box, GdkEventType type, double x, double y, guint button = 1) {
        GdkEvent* event = gdk_event_new(type);
        GdkWindow* window = box.get_window()->gobj();
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(window));
            event->motion.x = x;
            event->motion.y = y;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.x = x;
            event->button.y = y;
            event->button.button = button;
        }
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(box.gobj(), event);
        gdk_event_free(event);
        lxtest::drain_main_loop();
    }
    // Map pixels to event-box pixels at the page's zoom.
    static double at(LxScriptSsaPage& page, double map) { return map * page.get_scale() + 4; }
    static void click(LxScriptSsaPage& page, double map_x, double map_y) {
        send(page, GDK_BUTTON_PRESS, at(page, map_x), at(page, map_y));
        send(page, GDK_BUTTON_RELEASE, at(page, map_x), at(page, map_y));
    }

    // Throws when the id is missing or the widget is not a W.
    template <typename W>
    static W& widget(LxScriptSsaPage& page, const char* id) {
        auto* found = dynamic_cast<W*>(page.child(id));
        if (!found) throw std::runtime_error(std::string("no widget ") + id);
        return *found;
    }
    // Index of the first selected row of a list, or nullopt when nothing is selected.
    static std::optional<int> selected_path(LxScriptSsaPage& page, const char* list) {
        auto rows = widget<Gtk::TreeView>(page, list).get_selection()->get_selected_rows();
        if (rows.empty()) return std::nullopt;
        return rows.front()[0];
    }
    // Reads one column of the row whose tree path is the row index as a string.
    static std::string text_at(LxScriptSsaPage& page, const char* list, int row, int column) {
        auto model = widget<Gtk::TreeView>(page, list).get_model();
        Glib::ustring value;
        model->get_iter(std::to_string(row))->get_value(column, value);
        return value.raw();
    }
    // Emits clicked directly, with no pointer event on the button.
    static void click_tool(LxScriptSsaPage& page, const char* id) {
        g_signal_emit_by_name(widget<Gtk::ToolButton>(page, id).gobj(), "clicked");
    }
    // Going through -1 first makes the combo report a change even when row is already active.
    static void choose_row(LxScriptSsaPage& page, const char* combo, int row) {
        auto& box = widget<Gtk::ComboBox>(page, combo);
        box.set_active(-1);
        box.set_active(row);
    }

    // Sector n of the page's scene; at throws when n is out of range.
    SsaLayer& layer(LxScriptSsaPage& page, size_t n) { return *page.get_ssa()->layer_list.at(n); }
    // The project's ROM data. Tests change its level list before show() to steer what a page
    // loads, and read its directions and levels.
    std::shared_ptr<lanternox_files::Pmd2Data> static_data() { return project->load_rom_data(); }

    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<ScriptModule> module;
    std::unique_ptr<ItemTree> tree;
    std::vector<std::unique_ptr<LxScriptSsaPage>> pages;
    std::vector<std::unique_ptr<Gtk::Window>> windows;
    // Entries the project asked to open, collected by the callback given in open_project.
    std::vector<ItemTreeEntryRef> opened;
};

}  // namespace lanternox::script::scene_test
