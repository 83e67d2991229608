/*
 * Gathers what a crash report tells about the main window. This covers the window size, the open
 * ROM and its edition, and the view requested last. It also includes a deferred collector for the
 * shown view's debugging details and the script debugger's window, open scripts and focused
 * script. report_state throws when no view was requested yet, and the caller then sends the report
 * without this state.
 */
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <stdexcept>

#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "ssb_debugger/debugger_main_controller.h"
#include "ssb_debugger/script_editor.h"

namespace lanternox {
namespace {

ReportWindowSize size_of(const Gtk::Window* window) {
    // A missing window gives a default-constructed size.
    if (window == nullptr) return {};
    int width = 0;
    int height = 0;
    window->get_size(width, height);
    return {width, height};
}

ReportDebuggerState debugger_state(DebuggerManager* manager) {
    ReportDebuggerState state;
    // A missing or closed debugger contributes an empty state.
    if (manager == nullptr || !manager->is_opened()) return state;
    state.window = size_of(manager->get_window());
    auto* controller = manager->get_controller();
    if (controller == nullptr) return state;
    std::vector<std::string> open_scripts;
    // Only the names of open editors are kept, in the order open_editors yields them.
    for (const auto& [name, editor] : controller->editor_notebook.open_editors()) open_scripts.push_back(name);
    state.open_scripts = std::move(open_scripts);
    if (const auto* focused = controller->editor_notebook.currently_open) {
        ReportFocusedScript script{.name = focused->filename, .content = {}};
        // The content stays empty when the focused editor has no script view.
        if (auto* view = focused->roamscript_view()) script.content = view->get_buffer()->get_text();
        state.focused_script = std::move(script);
    }
    return state;
}

}  // namespace

ReportState MainController::report_state() const {
    ReportState state;
    state.window = size_of(&app_window);
    if (auto project = RomProject::get_current()) {
        state.rom_filename = project->get_rom_name();
        // The edition is filled in only when the project has a ROM module.
        if (auto rom_module = rom::rom_module_of(*project)) state.rom_edition = rom_module->get_static_data().to_string();
    }
    // The view is the one requested last, so that a report of a failed load names the view that
    // failed. Before any request there is none to name and the state goes without.
    AbstractModule* module = view_host->requested_module();
    // Module and class come from the last request, not from the shown view, so they may differ
    // from the view actually on screen while a load is pending.
    const ViewClass* requested = view_host->requested_view_class();
    if (module == nullptr || requested == nullptr) throw std::runtime_error("No view was requested yet.");
    state.module = module->module_class_name();
    state.view = requested->name();
    const LoadedView& shown = view_host->current_view();
    // The controller is preferred over the bare widget when both are set.
    OpenView view = shown.controller ? OpenView{shown.controller.get()} : OpenView{shown.widget.get()};
    if (module != nullptr && (shown.controller || shown.widget)) {
        // The collector runs only when the report is built; it captures raw module and view
        // pointers, so it depends on both still being alive at that moment.
        state.collect_debugging_info = [module, view] { return module->collect_debugging_info(view); };
    }
    state.ssb_debugger = debugger_state(debugger.get());
    return state;
}

}  // namespace lanternox
