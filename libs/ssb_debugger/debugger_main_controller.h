#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/treemodel.h>
#include <sigc++/connection.h>

#include "ssb_debugger/editor_notebook.h"

namespace Gtk {
class Builder;
class HeaderBar;
class SearchEntry;
class TreeStore;
class TreeModelFilter;
class TreeView;
class Window;
}  // namespace Gtk

namespace ssb_debugger {

class AbstractDebuggerControlContext;
class SsbFileManager;

// The debugger window: the ROM's scripts by map and scene on the left, the open scripts in tabs on
// the right. It calls back into the host only through the context.
class DebuggerMainController {
public:
    // `builder` is debugger.glade's and `window` its "main_window"; the host owns the window.
    DebuggerMainController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window& window,
                           AbstractDebuggerControlContext& context);
    ~DebuggerMainController();
    DebuggerMainController(const DebuggerMainController&) = delete;
    DebuggerMainController& operator=(const DebuggerMainController&) = delete;

    // Lists the scripts of the host's open project; tabs of the ROM shown before are dropped.
    void load_rom();
    // The window is to close: asks about unsaved scripts and the host. True when the debugger stays
    // open; otherwise it has quit (the host was told through on_quit) and the window is hidden.
    bool on_main_window_delete_event();
    // A script the host created; it joins the list.
    void on_script_added(const std::string& ssb_path, const std::string& mapname, const std::string& scene_type,
                         const std::string& scene_name);
    // A script that no longer exists: its tab closes without asking and it leaves the list.
    void on_script_removed(const std::string& ssb_path);

    // The script list's rows under their map, for tests and crash reports: (label, ROM path).
    std::vector<std::pair<std::string, std::string>> listed_scripts() const;

private:
    Gtk::TreeModel::iterator map_row(const std::string& mapname);
    Gtk::TreeModel::iterator scene_row(const Gtk::TreeModel::iterator& map, const std::string& scene_type,
                                       const std::string& scene_name);
    void add_script_row(const Gtk::TreeModel::iterator& scene, const std::string& mapname,
                        const std::string& scene_type, const std::string& scene_name, const std::string& script);
    ScriptScene scene_of(const std::string& filename) const;
    void on_row_activated(const Gtk::TreeModel::Path& path);
    // Expands the script list to the script's row and selects it.
    void reveal(const std::string& filename);
    void on_search_changed();
    bool row_visible(const Gtk::TreeModel::const_iterator& row) const;

    Gtk::Window& window;
    AbstractDebuggerControlContext& context;
    std::shared_ptr<SsbFileManager> file_manager;
    // Non-owning: the window's widget tree owns them.
    Gtk::HeaderBar* header_bar = nullptr;
    Gtk::TreeView* script_tree = nullptr;
    Gtk::SearchEntry* script_search = nullptr;
    Glib::RefPtr<Gtk::TreeStore> script_store;
    Glib::RefPtr<Gtk::TreeModelFilter> script_filter;
    std::vector<sigc::connection> connections;

public:
    EditorNotebook editor_notebook;
};

}  // namespace ssb_debugger
