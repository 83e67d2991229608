/*
 * Builds the main window's parts: frame, debugger manager, view host, project lifecycle and
 * notices. It connects their handlers, shows the start page and registers global hooks through
 * which other code reaches this controller. Most public methods forward to the part that owns the
 * task. Construction order matters because later parts take references to earlier ones. The
 * destructor clears the hooks and connections before the parts are freed.
 */
#include "lanternox/app/controller/main_controller.h"

#include "lanternox/app/controller/dialog_project_prompts.h"
#include "lanternox/app/controller/main_window_frame.h"
#include "lanternox/app/controller/main_window_notices.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/core/modules/shown_view.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/ui/rom_reload.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/script/module.h"

namespace lanternox {

MainController::MainController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window_,
                               LanternoxSettingsStore& settings_, std::unique_ptr<ProjectPrompts> prompts_)
    : app_window(window_), settings(settings_), prompts(std::move(prompts_)) {
    // With no prompts injected, modal dialogs ask the questions. This member must be set before
    // ProjectLifecycle takes a reference to it below.
    if (!prompts) prompts = std::make_unique<DialogProjectPrompts>(app_window);
    window_frame = std::make_unique<MainWindowFrame>(builder, app_window, settings);
    // Made before the parts that hold it; it opens nothing until asked.
    debugger = std::make_unique<DebuggerManager>();
    // Scripts the script editor creates show in the debugger's lists at once.
    script::ScriptModule::set_script_added_listener(
        [this](const std::string& ssb_path, const std::string& map, const std::string& type, const std::string& scene) {
            debugger->on_script_added(ssb_path, map, type, scene);
        });
    // These three script-module hooks capture `this`; the destructor resets each of them before
    // anything else.
    script::ScriptModule::set_debugger_opener([this] { debugger->open(app_window); });
    script::ScriptModule::set_script_opener([this](const std::string& path) { debugger->open_ssb(path, app_window); });
    // The view host takes a reference to the frame, so the frame is built first.
    view_host = std::make_unique<ProjectViewHost>(builder, app_window, *window_frame);
    // The lifecycle is built after the frame, view host, debugger and prompts, since it holds
    // references to all of them.
    project_lifecycle = std::make_unique<ProjectLifecycle>(builder, app_window, settings, *window_frame, *view_host,
                                                           *debugger, *prompts, *this);
    window_notices = std::make_unique<MainWindowNotices>(builder, app_window, settings, *view_host, *debugger);
    // Handlers are connected only once all four parts exist.
    project_lifecycle->connect_handlers();
    window_frame->connect_handlers();
    view_host->connect_handlers();
    window_notices->connect_handlers();

#ifndef __APPLE__
    // Saved window geometry is not restored on macOS.
    window_frame->restore_geometry();
#endif
    window_frame->configure_csd();
    // A themed fallback icon is set only when the window has neither an icon nor an icon name.
    if (!app_window.get_icon() && app_window.get_icon_name().empty()) app_window.set_icon_name("image-missing");
    project_lifecycle->load_recent_files_lists();
    view_host->init_main_item_list();
    view_host->init_error_page();
    // The start page is shown before the update and native checks, which only change notice
    // widgets.
    view_host->show_start_page();
    window_notices->check_for_updates();
    window_notices->check_for_native();
    window_notices->create_dialog_controllers();

    // These global hooks let code that has no reference to the controller reach it; each one is
    // cleared in the destructor.
    set_report_state_provider([this] { return report_state(); });
    set_tessellar_dialog_opener([this](int num_pals, int num_colors) { show_tessellar_dialog(num_pals, num_colors); });
    set_view_reloader([this] { reload_view(); });
    // Saves the project and, only once the save succeeded, opens it again.
    set_rom_save_and_reload([this] { save([this] { reload_project(); }); });
    set_shown_view_source([this] {
        const ViewInfo info = view_info();
        return ShownView{.module = info.module, .view_class = info.view_class, .item_data = info.item_data};
    });

    // The crash-report question waits for the first idle moment of the main loop, after the window
    // is up. Returning false makes the handler run just once.
    sentry_idle = Glib::signal_idle().connect([this] {
        window_notices->ask_for_sentry();
        return false;
    });
}

MainController::~MainController() {
    script::ScriptModule::set_script_added_listener({});
    script::ScriptModule::set_debugger_opener({});
    script::ScriptModule::set_script_opener({});
    sentry_idle.disconnect();
    // The geometry timer is stopped before the parts disconnect, so no pending save of window size
    // runs during teardown.
    window_frame->stop_geometry_timer();
    project_lifecycle->disconnect();
    window_frame->disconnect();
    view_host->disconnect();
    window_notices->disconnect();
    set_report_state_provider(nullptr);
    set_tessellar_dialog_opener(nullptr);
    set_view_reloader(nullptr);
    set_rom_save_and_reload(nullptr);
    set_shown_view_source(nullptr);
    // The current view is discarded last, after every connection that could load or switch views
    // is gone.
    view_host->discard_current_view();
}

Gtk::Window& MainController::main_window() {
    return app_window;
}

void MainController::save(std::function<void()> after_save_action) {
    project_lifecycle->save(false, std::move(after_save_action));
}

void MainController::reload_project() {
    project_lifecycle->reload_project();
}

void MainController::reload_view() {
    view_host->reload_view();
}

ViewInfo MainController::view_info() const {
    return view_host->view_info();
}

void MainController::show_tessellar_dialog(int num_pals, int num_colors) {
    window_notices->show_tessellar_dialog(num_pals, num_colors);
}

void MainController::show_spritecollab_browser() {
    window_notices->show_spritecollab_browser();
}

// --- ProjectHost ----------------------------------------------------------------------------------

Gtk::Window* MainController::window() {
    return &app_window;
}

void MainController::load_view_main_list(const ItemTreeEntryRef& entry) {
    view_host->load_view_main_list(entry);
}

void MainController::on_file_opened() {
    // The intro assistant follows only when the lifecycle reports that the open went through and
    // the assistant was never marked as shown.
    if (!project_lifecycle->on_file_opened()) return;
    if (!settings.get_assistant_shown()) window_notices->show_intro_dialog();
}

void MainController::on_file_opened_error(std::exception_ptr error) {
    project_lifecycle->on_file_opened_error(error);
}

void MainController::on_file_saved() {
    project_lifecycle->on_file_saved();
}

void MainController::on_file_saved_error(std::exception_ptr error) {
    project_lifecycle->on_file_saved_error(error);
}

// --- ViewLoaderHost -------------------------------------------------------------------------------

void MainController::on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) {
    view_host->on_view_loaded(module, std::move(view), item_data);
}

void MainController::on_view_loaded_error(std::exception_ptr error) {
    view_host->on_view_loaded_error(error);
}

}  // namespace lanternox
