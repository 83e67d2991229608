/*
 * Owns the script debugger's context, builder, window and controller while it is open, building
 * all of them in open and dropping all of them together. is_opened treats a window that has left
 * GTK's toplevel list as closed and hands it to on_close. on_close moves the four objects into a
 * holder that is released on a later main loop turn, because on_close is reached from the
 * debugger's own quit path. Project and script notices reach the controller only while it is open.
 */
#include "lanternox/core/ssb_debugger/debugger_manager.h"

#include <algorithm>

#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ssb_debugger/lanternox_main_debugger_control_context.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "ssb_debugger/debugger_main_controller.h"
#include "ssb_debugger/paths.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// What a closed debugger leaves behind until the main loop runs again.
struct Remains {
    // When the holder goes, its members are destroyed in reverse order: controller, window,
    // builder, then context.
    std::unique_ptr<LanternoxMainDebuggerControlContext> context;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<ssb_debugger::DebuggerMainController> controller;
};

// Start-up puts the debugger's icons on the search path; a debugger opened without it (tests,
// plugins) still shows them.
void add_debugger_icons() {
    auto theme = Gtk::IconTheme::get_default();
    const std::string icons = (ssb_debugger::get_debugger_data_dir() / "icons").string();
    auto paths = theme->get_search_path();
    // Appends only when the folder is missing, so repeated opens do not grow the search path.
    if (std::find(paths.begin(), paths.end(), icons) == paths.end()) theme->append_search_path(icons);
}

}  // namespace

DebuggerManager::DebuggerManager() : DebuggerManager(ProjectSource{}) {}

DebuggerManager::DebuggerManager(ProjectSource source) : project_source(std::move(source)) {
    // An empty function falls back to the current project, so both constructors behave alike.
    if (!project_source) project_source = [] { return RomProject::get_current(); };
}

DebuggerManager::~DebuggerManager() {
    // Resets in an explicit order, so the controller goes before its window, and the window before
    // the builder and the context it was built against.
    controller.reset();
    window.reset();
    builder.reset();
    context.reset();
}

std::shared_ptr<RomProject> DebuggerManager::get_project() const {
    return project_source();
}

void DebuggerManager::open(Gtk::Window& given_main_window) {
    if (!is_opened()) {
        // If any step throws, every partly built member is reset and main_window cleared before
        // rethrowing. The next open then starts from nothing, and is_opened stays false.
        try {
            add_debugger_icons();
            context = std::make_unique<LanternoxMainDebuggerControlContext>(*this);
            builder = make_builder(ssb_debugger::get_debugger_package_dir() / "debugger.glade");
            auto* built = builder_get_assert<Gtk::Window>(builder, "main_window");
            if (built == nullptr) throw lanternox_files::Error("debugger.glade has no window 'main_window'.");
            // From here the window is deleted when this pointer is reset.
            window.reset(built);
            window->set_role("Lanternox Script Engine Debugger");
            window->set_title(_("Lanternox Script Engine Debugger"));
            controller = std::make_unique<ssb_debugger::DebuggerMainController>(builder, *window, *context);
            main_window = &given_main_window;
            // Loads the ROM into the new debugger at once when a project is open.
            handle_project_change();
        } catch (...) {
            controller.reset();
            window.reset();
            builder.reset();
            context.reset();
            main_window = nullptr;
            throw;
        }
    }
    // Reached on every call, so a second open only raises the existing window.
    window->present();
}

bool DebuggerManager::close() {
    if (!context) return true;
    // The controller's delete handler answers true to keep the window open. That answer is
    // inverted into this method's "closed" result.
    return !controller->on_main_window_delete_event();
}

bool DebuggerManager::check_save() {
    if (!context) return true;
    return controller->editor_notebook.close_all_tabs();
}

bool DebuggerManager::is_opened() {
    if (!context) return false;
    auto toplevels = Gtk::Window::list_toplevels();
    // A window destroyed without going through on_close is no longer among the toplevels. That
    // counts as a close, and the members are released.
    if (!window || std::find(toplevels.begin(), toplevels.end(), window.get()) == toplevels.end()) {
        on_close();
        return false;
    }
    return true;
}

void DebuggerManager::handle_project_change() {
    // is_opened is checked second; with no project open, a stale window is not noticed here.
    if (get_project() && is_opened()) controller->load_rom();
}

void DebuggerManager::open_ssb(const std::string& ssb_filename, Gtk::Window& given_main_window) {
    open(given_main_window);
    controller->editor_notebook.open_ssb(ssb_filename);
}

void DebuggerManager::on_script_added(const std::string& ssb_path, const std::string& mapname,
                                      const std::string& scene_type, const std::string& scene_name) {
    if (is_opened()) controller->on_script_added(ssb_path, mapname, scene_type, scene_name);
}

void DebuggerManager::on_script_removed(const std::string& ssb_path) {
    if (is_opened()) controller->on_script_removed(ssb_path);
}

void DebuggerManager::on_close() {
    // Nothing to do when already closed, so repeated calls change nothing.
    if (!context && !window && !controller) return;
    auto remains = std::make_shared<Remains>(
        Remains{std::move(context), std::move(builder), std::move(window), std::move(controller)});
    main_window = nullptr;
    // Hidden now, so the window vanishes at once while its deletion waits for the main loop.
    if (remains->window) remains->window->hide();
    // Only the controller and window are reset inside the task. The builder and context go when
    // the lambda, the holder's last owner, is destroyed.
    post_to_main_loop([remains] {
        remains->controller.reset();
        remains->window.reset();
    });
}

}  // namespace lanternox
