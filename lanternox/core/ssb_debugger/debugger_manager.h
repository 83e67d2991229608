#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

namespace Gtk {
class Builder;
class Window;
}  // namespace Gtk

namespace ssb_debugger {
class DebuggerMainController;
}

namespace lanternox {

class LanternoxMainDebuggerControlContext;
class RomProject;

// Opens the script debugger's window on demand, forwards project changes and new scripts to it,
// and answers the main window's questions before it replaces the ROM or closes.
class DebuggerManager {
public:
    // Where the debugger finds the open project; the default is RomProject::get_current.
    using ProjectSource = std::function<std::shared_ptr<RomProject>()>;

    DebuggerManager();
    explicit DebuggerManager(ProjectSource project_source);
    ~DebuggerManager();
    DebuggerManager(const DebuggerManager&) = delete;
    DebuggerManager& operator=(const DebuggerManager&) = delete;

    // Opens the debugger window (once) and presents it.
    void open(Gtk::Window& main_window);
    // False when the debugger refused to close.
    bool close();
    // False when the user cancelled closing the debugger's open scripts.
    bool check_save();
    bool is_opened();
    // Reloads the debugger after a ROM load, when it is open.
    void handle_project_change();
    void open_ssb(const std::string& ssb_filename, Gtk::Window& main_window);
    void on_script_added(const std::string& ssb_path, const std::string& mapname, const std::string& scene_type,
                         const std::string& scene_name);
    void on_script_removed(const std::string& ssb_path);
    // Forgets the debugger; its window and controller are released once the main loop runs again,
    // since this is called from inside them.
    void on_close();

    // Each null while the debugger is closed.
    LanternoxMainDebuggerControlContext* get_context() const { return context.get(); }
    ssb_debugger::DebuggerMainController* get_controller() const { return controller.get(); }
    Gtk::Window* get_window() const { return window.get(); }
    // The editor's window given to the opening that made the debugger window; null while closed.
    Gtk::Window* get_main_window() const { return main_window; }
    // The open project, or null.
    std::shared_ptr<RomProject> get_project() const;

private:
    ProjectSource project_source;
    // Destroyed in reverse order: the controller before its window, the window before the context.
    std::unique_ptr<LanternoxMainDebuggerControlContext> context;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<ssb_debugger::DebuggerMainController> controller;
    Gtk::Window* main_window = nullptr;
};

}  // namespace lanternox
