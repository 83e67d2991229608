#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace Gtk {
class ApplicationWindow;
class Builder;
class Dialog;
class ListStore;
class TreeView;
}  // namespace Gtk

namespace lanternox {

class DebuggerManager;
class LanternoxSettingsStore;
class MainWindowFrame;
class ProjectHost;
class ProjectPrompts;
class ProjectViewHost;

// The life of the project in the main window: opening a ROM (from the open menu, the recent files
// or Ctrl+O), saving and Save As, reloading, the unsaved-changes question before the project is
// replaced or the window closes, the recent files, and the loading dialog while an open or a save
// runs. Presents an opened project in the view host.
//
// Main thread only.
class ProjectLifecycle {
public:
    // Everything given must outlive the lifecycle; `host` receives the completions of the opens
    // and saves started here and passes them back to on_file_opened() and the others.
    ProjectLifecycle(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window,
                     LanternoxSettingsStore& settings, MainWindowFrame& frame, ProjectViewHost& views,
                     DebuggerManager& debugger, ProjectPrompts& prompts, ProjectHost& host);
    ~ProjectLifecycle();
    ProjectLifecycle(const ProjectLifecycle&) = delete;
    ProjectLifecycle& operator=(const ProjectLifecycle&) = delete;

    // Construction steps, in the order the main window runs them.
    void connect_handlers();
    void load_recent_files_lists();
    void disconnect();

    // Opens the ROM after the unsaved-changes question; a completion hides the loading dialog.
    void open_file(const std::string& filename);
    // False when the current project must not be replaced now (the user cancelled, or a save runs
    // first and opens `filename` once it succeeded).
    bool check_open_file(const std::string& filename);
    // Saves the open project when it has modifications (always with `force`) and runs
    // `after_save_action` once the save succeeded.
    void save(bool force = false, std::function<void()> after_save_action = {});
    // Opens the current project's file again through the whole open procedure.
    void reload_project();
    // Puts `path` first in the recent files, once, and stores them.
    void update_recent_files(const std::string& path);
    const std::vector<std::string>& recent_files() const { return recent; }

    // Completions of the opens and saves (see ProjectHost). on_file_opened() answers whether the
    // project is shown.
    bool on_file_opened();
    void on_file_opened_error(std::exception_ptr error);
    void on_file_saved();
    void on_file_saved_error(std::exception_ptr error);

    // --- Handlers (connected in code) ---------------------------------------------------------
    bool on_main_window_delete_event(GdkEventAny* event);
    bool on_key_press_event(GdkEventKey* event);
    void on_save_button_clicked();
    void on_save_as_button_clicked();
    void on_reload_button_clicked();
    void on_open_more_clicked();
    void on_open_tree_selection_changed(Gtk::TreeView& tree);
    // The window closed for good (it is hidden, see connect_handlers).
    void on_destroy();

private:
    // Runs the loading dialog modally; an open or save completion hides it.
    void run_loading_dialog();
    void hide_loading_dialog();

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow& window;
    LanternoxSettingsStore& settings;
    MainWindowFrame& frame;
    ProjectViewHost& views;
    DebuggerManager& debugger;
    ProjectPrompts& prompts;
    ProjectHost& host;
    std::vector<std::string> recent;
    Glib::RefPtr<Gtk::ListStore> recent_files_store;
    // The builder's file_opening_dialog (a top-level, so owned here); loading_dialog points at it
    // while an open or a save runs.
    std::unique_ptr<Gtk::Dialog> file_opening_dialog;
    Gtk::Dialog* loading_dialog = nullptr;
    std::function<void()> after_save_action;
    // Set by on_file_saved: lets Save As tell whether the save it ran wrote the file.
    bool last_save_succeeded = false;
    bool window_closed = false;
    std::vector<sigc::connection> connections;
};

}  // namespace lanternox
