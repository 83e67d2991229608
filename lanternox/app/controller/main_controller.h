#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include "lanternox/app/controller/project_prompts.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/reports/report_state.h"
#include "lanternox/core/modules/view_loader.h"
#include "lanternox/core/project/project_host.h"

namespace Gtk {
class ApplicationWindow;
class Builder;
class Window;
}  // namespace Gtk

namespace lanternox {

class DebuggerManager;
class ItemTreeEntryRef;
class LanternoxSettingsStore;
class MainWindowFrame;
class MainWindowNotices;
class ProjectLifecycle;

// The controller of the main window; the application owns one for the run and hands it to whoever
// needs the window. It builds the window's parts and answers the open project and the view loader
// by handing their calls to the part that owns them:
//   MainWindowFrame    title, header bar, geometry, focus
//   ProjectLifecycle   open, save, save as, reload, close, recent files, loading dialog
//   ProjectViewHost    navigation tree, search, views, breadcrumbs, error page
//   MainWindowNotices  notices, first-run questions, help links, settings menu and its dialogs
//
// Main thread only.
class MainController : public ProjectHost, public ViewLoaderHost {
public:
    // `builder` is the main builder (lanternox.glade) and `window` its main_window; both and the
    // store must outlive the controller. Without `prompts` the lifecycle asks with dialogs.
    MainController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window,
                   LanternoxSettingsStore& settings, std::unique_ptr<ProjectPrompts> prompts = nullptr);
    ~MainController() override;
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // The main window; dialogs use it as parent.
    Gtk::Window& main_window();
    // Saves the open project (when it has modifications) and runs `after_save_action` once the
    // save succeeded.
    void save(std::function<void()> after_save_action = {});
    // Opens the current project's file again through the whole open procedure.
    void reload_project();
    DebuggerManager& debugger_manager() { return *debugger; }
    void reload_view();
    ViewInfo view_info() const;
    void show_tessellar_dialog(int num_pals = 16, int num_colors = 16);
    void show_spritecollab_browser();

    MainWindowFrame& frame() { return *window_frame; }
    ProjectLifecycle& lifecycle() { return *project_lifecycle; }
    ProjectViewHost& views() { return *view_host; }
    MainWindowNotices& notices() { return *window_notices; }

    // --- ProjectHost --------------------------------------------------------------------------
    Gtk::Window* window() override;
    void load_view_main_list(const ItemTreeEntryRef& entry) override;
    void on_file_opened() override;
    void on_file_opened_error(std::exception_ptr error) override;
    void on_file_saved() override;
    void on_file_saved_error(std::exception_ptr error) override;

    // --- ViewLoaderHost -----------------------------------------------------------------------
    void on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) override;
    void on_view_loaded_error(std::exception_ptr error) override;

private:
    // What a crash report tells about this window, its project, its view and the debugger. Throws
    // before any view was requested: the report then goes without it.
    ReportState report_state() const;

    Gtk::ApplicationWindow& app_window;
    LanternoxSettingsStore& settings;
    std::unique_ptr<ProjectPrompts> prompts;
    std::unique_ptr<MainWindowFrame> window_frame;
    std::unique_ptr<DebuggerManager> debugger;
    std::unique_ptr<ProjectViewHost> view_host;
    std::unique_ptr<ProjectLifecycle> project_lifecycle;
    std::unique_ptr<MainWindowNotices> window_notices;
    sigc::connection sentry_idle;
};

}  // namespace lanternox
