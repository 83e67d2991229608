#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodelcolumn.h>

#include "roamscript/source_map_position_mark.h"

namespace Gtk {
class Button;
class Label;
class Stack;
class TextView;
class TreeView;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Ssb;
}

namespace ssb_debugger {

class AbstractDebuggerControlContext;
class SsbFileManager;
class SsbLoadedFile;

// The scene a script belongs to, as the script list knows it.
struct ScriptScene {
    std::string map_name;
    // "sse", "ssa" or "sss"; empty when the scene is not known.
    std::string scene_type;
    // The scene's file name ("m01a0101.ssa"); empty when not known.
    std::string scene_name;
};

// One tab of the debugger: a script's source form, its position marks, and the buttons that save
// it and open its scene in the editor. Edits go to a copy of the script model; saving hands that
// copy to the host.
class ScriptEditor : public Gtk::Box {
public:
    ScriptEditor(AbstractDebuggerControlContext& context, std::shared_ptr<SsbFileManager> file_manager,
                 Gtk::Window& window, std::string filename, ScriptScene scene);
    ~ScriptEditor() override;

    // The script's ROM path.
    const std::string filename;
    // Shows the script's source form (read by crash reports); null only while being built.
    Gtk::TextView* roamscript_view() const { return roamscript_text_view; }

    bool is_modified() const { return modified; }
    // Saves through the host; false (after showing the failure) when that failed.
    bool save();
    // Runs the position-mark editor for the mark at `index`; true when the user confirmed.
    bool edit_position_mark(std::size_t index);
    const std::vector<roamscript::SourceMapPositionMark>& position_marks() const { return pos_marks; }
    const ScriptScene& scene() const { return script_scene; }
    // Shows the script ("source") or its position marks ("marks").
    void show_view(const std::string& name);

    // The widget for the notebook's tab: the file name, "*" while modified, and a close button.
    Gtk::Widget& tab_label() { return *tab; }
    Gtk::Button& close_button() { return *tab_close; }
    Gtk::Button& save_button() { return *save_btn; }
    Gtk::Button& open_scene_button() { return *open_scene; }
    Gtk::Button& open_map_button() { return *open_map; }
    sigc::signal<void()>& signal_modified_changed() { return modified_changed; }

private:
    struct MarkColumns : Gtk::TreeModelColumnRecord {
        MarkColumns() {
            add(index);
            add(name);
            add(x);
            add(y);
        }
        Gtk::TreeModelColumn<unsigned> index;
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<Glib::ustring> x;
        Gtk::TreeModelColumn<Glib::ustring> y;
    };

    void build();
    void load();
    void fill_source();
    void fill_marks();
    void set_modified(bool value);
    void on_open_scene_clicked();
    void on_open_map_clicked();
    void on_edit_mark_clicked();
    void on_selection_changed();

    AbstractDebuggerControlContext& context;
    std::shared_ptr<SsbFileManager> file_manager;
    Gtk::Window& window;
    ScriptScene script_scene;
    std::shared_ptr<SsbLoadedFile> loaded;
    std::shared_ptr<lanternox_files::Ssb> working;  // the copy the user edits
    std::vector<roamscript::SourceMapPositionMark> pos_marks;
    bool modified = false;

    MarkColumns mark_columns;
    Glib::RefPtr<Gtk::ListStore> mark_store;
    // Non-owning: the widget tree owns them.
    Gtk::Box* tab = nullptr;
    Gtk::Label* tab_title = nullptr;
    Gtk::Button* tab_close = nullptr;
    Gtk::Button* save_btn = nullptr;
    Gtk::Button* open_scene = nullptr;
    Gtk::Button* open_map = nullptr;
    Gtk::Button* edit_mark = nullptr;
    Gtk::TreeView* mark_view = nullptr;
    Gtk::Stack* marks_stack = nullptr;
    Gtk::Stack* views = nullptr;
    Gtk::TextView* roamscript_text_view = nullptr;
    sigc::signal<void()> modified_changed;
};

}  // namespace ssb_debugger
