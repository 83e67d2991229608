#pragma once

#include <map>
#include <memory>
#include <string>

#include <sigc++/connection.h>

#include "ssb_debugger/script_editor.h"

namespace Gtk {
class Notebook;
class Stack;
class Window;
}  // namespace Gtk

namespace ssb_debugger {

class AbstractDebuggerControlContext;
class SsbFileManager;

// The tabs of open scripts. Finds the scene of a script through `scene_of`, the script list's
// knowledge.
class EditorNotebook {
public:
    using SceneLookup = std::function<ScriptScene(const std::string& filename)>;

    EditorNotebook(Gtk::Notebook& notebook, Gtk::Stack& stack, Gtk::Window& window,
                   AbstractDebuggerControlContext& context, std::shared_ptr<SsbFileManager> file_manager,
                   SceneLookup scene_of);
    ~EditorNotebook();
    EditorNotebook(const EditorNotebook&) = delete;
    EditorNotebook& operator=(const EditorNotebook&) = delete;

    // Shows the script at that ROM path in a tab: its open tab, or a new one. A script that does
    // not load shows the failure and opens nothing.
    void open_ssb(const std::string& filename);
    // Closes every tab; asks first when scripts have unsaved changes. False when the user cancelled
    // (then every tab stays open).
    bool close_all_tabs();
    // Closes one tab, asking first when it has unsaved changes; false when cancelled.
    bool close_tab(const std::string& filename);
    // Closes every tab without asking (the ROM they belong to is gone).
    void drop_all_tabs();
    // Closes the script's tab, if open, without asking.
    void discard_tab(const std::string& filename);
    // Saves the shown script; false without one or when saving failed.
    bool save_current();

    // Open scripts by ROM path; read by crash reports.
    const std::map<std::string, std::unique_ptr<ScriptEditor>>& open_editors() const { return editors; }
    // The script shown, or null when none.
    ScriptEditor* currently_open = nullptr;

private:
    // What the user chose for unsaved scripts.
    enum class Unsaved { DISCARD, CANCEL, SAVE };
    Unsaved ask_unsaved(const std::string& question);
    void update_placeholder();

    std::map<std::string, std::unique_ptr<ScriptEditor>> editors;
    Gtk::Notebook& notebook;
    Gtk::Stack& stack;
    Gtk::Window& window;
    AbstractDebuggerControlContext& context;
    std::shared_ptr<SsbFileManager> file_manager;
    SceneLookup scene_of;
    sigc::connection switch_page;
};

}  // namespace ssb_debugger
