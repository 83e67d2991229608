#pragma once

#include <string>

namespace Gtk {
class Window;
}

namespace lanternox {

// Opens the script debugger's window on demand, forwards project changes and new scripts to it,
// and answers the main window's questions before it replaces the ROM or closes.
class DebuggerManager {
public:
    DebuggerManager();
    ~DebuggerManager();
    DebuggerManager(const DebuggerManager&) = delete;
    DebuggerManager& operator=(const DebuggerManager&) = delete;

    // Opens the debugger window (once) and presents it.
    void open(Gtk::Window& main_window);
    // False when the debugger refused to close.
    bool close();
    // False when the user cancelled closing the debugger's open scripts.
    bool check_save();
    void destroy();
    bool is_opened();
    // Reloads the debugger after a ROM load, when it is open.
    void handle_project_change();
    void open_ssb(const std::string& ssb_filename, Gtk::Window& main_window);
    void on_script_added(const std::string& ssb_path, const std::string& mapname, const std::string& scene_type,
                         const std::string& scene_name);
    void on_script_removed(const std::string& ssb_path);
    void on_close();
};

}  // namespace lanternox
