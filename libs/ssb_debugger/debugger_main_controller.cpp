/*
 * Runs the debugger's main window: it builds a tree of maps, scenes and scripts from the host's
 * script listing, filters that tree by the search text, opens activated scripts in the editor
 * notebook and selects the list row of the notebook's current page. The tree store is the one
 * record of listed scripts: scene_of, listed_scripts, reveal and on_script_removed all search it
 * by the PATH column, which only script rows fill. The view shows a filter over the store, so view
 * paths and store iterators must be converted between the two. Every signal connection is kept and
 * cut in the destructor, because the handlers capture `this`.
 */
#include "ssb_debugger/debugger_main_controller.h"

#include <stdexcept>

#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssb/script_files.h"
#include "ssb_debugger/abstract_debugger_control_context.h"
#include "ssb_debugger/ssb_file_manager.h"

namespace ssb_debugger {

using lanternox_files::_;

namespace {

// Columns of debugger.glade's script_store.
enum Column { LABEL = 0, ICON = 1, PATH = 2, MAP = 3, SCENE_TYPE = 4, SCENE_NAME = 5 };

constexpr const char* ICON_FOLDER = "folder-symbolic";
constexpr const char* ICON_SCENE = "image-x-generic-symbolic";
constexpr const char* ICON_SCRIPT = "lanternox-debugger-script-symbolic";

// Throws instead of returning null, so a missing or renamed widget fails when the controller is
// built rather than at first use.
template <typename T>
T& builder_widget(const Glib::RefPtr<Gtk::Builder>& builder, const char* name) {
    T* widget = nullptr;
    builder->get_widget(name, widget);
    if (widget == nullptr) throw std::runtime_error(std::string("debugger.glade has no widget '") + name + "'.");
    return *widget;
}

// Map and scene rows never set PATH; the code relies on such columns reading back as an empty
// string to tell them from script rows.
std::string get_text(const Gtk::TreeModel::const_iterator& row, int column) {
    Glib::ustring value;
    row->get_value(column, value);
    return value.raw();
}

// For example, "ssa" gives "Acting (ssa)", and an unknown type such as "xyz" is shown unchanged.
std::string scene_label(const std::string& scene_type) {
    if (scene_type == "sse") return _("Enter (sse)");
    if (scene_type == "ssa") return _("Acting (ssa)");
    if (scene_type == "sss") return _("Sub (sss)");
    return scene_type;
}

}  // namespace

// editor_notebook receives file_manager and a scene_of callback, so file_manager must already be
// initialised when editor_notebook is, which the members' declaration order decides.
DebuggerMainController::DebuggerMainController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window& window_,
                                               AbstractDebuggerControlContext& context_)
    : window(window_),
      context(context_),
      file_manager(std::make_shared<SsbFileManager>(context_)),
      header_bar(&builder_widget<Gtk::HeaderBar>(builder, "header_bar")),
      script_tree(&builder_widget<Gtk::TreeView>(builder, "script_tree")),
      script_search(&builder_widget<Gtk::SearchEntry>(builder, "script_search")),
      script_store(Glib::RefPtr<Gtk::TreeStore>::cast_dynamic(builder->get_object("script_store"))),
      editor_notebook(builder_widget<Gtk::Notebook>(builder, "editor_notebook"),
                      builder_widget<Gtk::Stack>(builder, "editor_stack"), window_, context_, file_manager,
                      [this](const std::string& filename) { return scene_of(filename); }) {
    // cast_dynamic gives null both when the object is missing and when it is not a TreeStore.
    if (!script_store) throw std::runtime_error("debugger.glade has no tree store 'script_store'.");
    script_filter = Gtk::TreeModelFilter::create(script_store);
    script_filter->set_visible_func(sigc::mem_fun(*this, &DebuggerMainController::row_visible));
    // From here on, paths coming from the view are filter paths, not store paths.
    script_tree->set_model(script_filter);

    connections.push_back(window.signal_delete_event().connect([this](GdkEventAny*) {
        on_main_window_delete_event();
        // Either it stays, or it has quit and the host destroys the window.
        return true;
    }));
    connections.push_back(window.signal_focus_in_event().connect([this](GdkEventFocus*) {
        context.on_focus();
        return false;
    }));
    connections.push_back(window.signal_focus_out_event().connect([this](GdkEventFocus*) {
        context.on_blur();
        return false;
    }));
    // Connected before the default handlers (the `false` argument), so Ctrl+S reaches the notebook
    // even when a focused widget would take the key.
    connections.push_back(window.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if ((event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_s || event->keyval == GDK_KEY_S)) {
                editor_notebook.save_current();
                return true;
            }
            return false;
        },
        false));
    connections.push_back(script_tree->signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) { on_row_activated(path); }));
    // Only pages that are script editors move the list selection; other pages are ignored.
    connections.push_back(builder_widget<Gtk::Notebook>(builder, "editor_notebook")
                              .signal_switch_page()
                              .connect([this](Gtk::Widget* page, guint) {
                                  if (auto* editor = dynamic_cast<ScriptEditor*>(page)) reveal(editor->filename);
                              }));
    connections.push_back(script_search->signal_search_changed().connect(
        sigc::mem_fun(*this, &DebuggerMainController::on_search_changed)));
}

DebuggerMainController::~DebuggerMainController() {
    for (auto& connection : connections) connection.disconnect();
}

// Rebuilds the list from scratch. Common scripts come first, then for each map its enter scene,
// acting scenes, sub scenes and last the map's own scripts. With no project loaded, the list stays
// empty and the subtitle is cleared.
void DebuggerMainController::load_rom() {
    editor_notebook.drop_all_tabs();
    script_store->clear();
    if (!context.is_project_loaded()) {
        header_bar->set_subtitle("");
        return;
    }
    header_bar->set_subtitle(context.get_rom_filename().filename().string());
    const lanternox_files::ScriptFiles files = context.load_script_files();
    if (files.common.master || !files.common.ssbs.empty()) {
        auto common = map_row(lanternox_files::COMMON_DIR);
        if (files.common.master) add_script_row(common, lanternox_files::COMMON_DIR, "", "", *files.common.master);
        for (const auto& script : files.common.ssbs)
            add_script_row(common, lanternox_files::COMMON_DIR, "", "", script);
    }
    for (const auto& map : files.maps) {
        const std::string& mapname = map.name;
        auto map_iter = map_row(mapname);
        if (map.enter_sse) {
            auto scene = scene_row(map_iter, "sse", *map.enter_sse);
            for (const auto& script : map.enter_ssbs) add_script_row(scene, mapname, "sse", *map.enter_sse, script);
        }
        for (const auto& [ssa, script] : map.ssas) {
            auto scene = scene_row(map_iter, "ssa", ssa);
            // An acting scene lists at most one script; an empty name leaves the scene row with no
            // children.
            if (!script.empty()) add_script_row(scene, mapname, "ssa", ssa, script);
        }
        for (const auto& [sss, scripts] : map.subscripts) {
            auto scene = scene_row(map_iter, "sss", sss);
            for (const auto& script : scripts) add_script_row(scene, mapname, "sss", sss, script);
        }
        for (const auto& script : map.map_ssbs) add_script_row(map_iter, mapname, "", "", script);
    }
}

// The steps run in order: the tabs close first, then the host may refuse. Only then is the window
// hidden and the host told. A refusal at either step keeps the window open, and the delete-event
// handler stops the default close either way.
bool DebuggerMainController::on_main_window_delete_event() {
    if (!editor_notebook.close_all_tabs()) return true;
    if (!context.before_quit()) return true;
    window.hide();
    // The host may forget this controller now; nothing here is touched afterwards.
    context.on_quit();
    return false;
}

// Only the part after the last '/' becomes the label; add_script_row then rebuilds the path from
// it. For example, "SCRIPT/M1/a.ssb" with map "M1" gives the label "a.ssb" and the same path
// again.
void DebuggerMainController::on_script_added(const std::string& ssb_path, const std::string& mapname,
                                             const std::string& scene_type, const std::string& scene_name) {
    auto slash = ssb_path.rfind('/');
    std::string script = slash == std::string::npos ? ssb_path : ssb_path.substr(slash + 1);
    add_script_row(scene_row(map_row(mapname), scene_type, scene_name), mapname, scene_type, scene_name, script);
}

void DebuggerMainController::on_script_removed(const std::string& ssb_path) {
    // The file is gone: there is nothing left to save.
    editor_notebook.discard_tab(ssb_path);
    // Rows are collected first and erased afterwards, since erasing during foreach_iter would
    // break the walk; row references stay valid across the earlier erasures. Map and scene rows
    // stay, even when they end up empty.
    std::vector<Gtk::TreeRowReference> doomed;
    script_store->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
        if (get_text(row, PATH) == ssb_path) doomed.emplace_back(script_store, script_store->get_path(row));
        return false;
    });
    for (auto& reference : doomed) {
        if (reference.is_valid()) script_store->erase(script_store->get_iter(reference.get_path()));
    }
}

std::vector<std::pair<std::string, std::string>> DebuggerMainController::listed_scripts() const {
    std::vector<std::pair<std::string, std::string>> scripts;
    script_store->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
        std::string path = get_text(row, PATH);
        if (!path.empty()) scripts.emplace_back(get_text(row, LABEL), path);
        return false;
    });
    return scripts;
}

// Only top-level rows are searched, so each map name appears at most once there.
Gtk::TreeModel::iterator DebuggerMainController::map_row(const std::string& mapname) {
    for (auto& row : script_store->children()) {
        if (get_text(row, MAP) == mapname) return row;
    }
    auto row = script_store->append();
    row->set_value(LABEL, Glib::ustring(mapname));
    row->set_value(ICON, Glib::ustring(ICON_FOLDER));
    row->set_value(MAP, Glib::ustring(mapname));
    return row;
}

// Scene rows are keyed by type and name under their map. An enter scene, one per map at most, is
// labelled by its type alone; the others read like "name  ·  Sub (sss)".
Gtk::TreeModel::iterator DebuggerMainController::scene_row(const Gtk::TreeModel::iterator& map,
                                                           const std::string& scene_type,
                                                           const std::string& scene_name) {
    for (auto& row : map->children()) {
        if (get_text(row, SCENE_TYPE) == scene_type && get_text(row, SCENE_NAME) == scene_name) return row;
    }
    auto row = script_store->append(map->children());
    std::string label = scene_type == "sse" ? scene_label(scene_type) : scene_name + "  ·  " + scene_label(scene_type);
    row->set_value(LABEL, Glib::ustring(label));
    row->set_value(ICON, Glib::ustring(ICON_SCENE));
    row->set_value(MAP, get_text(map, MAP));
    row->set_value(SCENE_TYPE, Glib::ustring(scene_type));
    row->set_value(SCENE_NAME, Glib::ustring(scene_name));
    return row;
}

// A child with the same path under this parent makes the call a no-op, so adding the same script
// again creates no duplicate. The path "SCRIPT/<map>/<script>" is the key every lookup by filename
// uses.
void DebuggerMainController::add_script_row(const Gtk::TreeModel::iterator& scene, const std::string& mapname,
                                            const std::string& scene_type, const std::string& scene_name,
                                            const std::string& script) {
    std::string path = "SCRIPT/" + mapname + "/" + script;
    for (auto& row : scene->children()) {
        if (get_text(row, PATH) == path) return;
    }
    auto row = script_store->append(scene->children());
    row->set_value(LABEL, Glib::ustring(script));
    row->set_value(ICON, Glib::ustring(ICON_SCRIPT));
    row->set_value(PATH, Glib::ustring(path));
    row->set_value(MAP, Glib::ustring(mapname));
    row->set_value(SCENE_TYPE, Glib::ustring(scene_type));
    row->set_value(SCENE_NAME, Glib::ustring(scene_name));
}

ScriptScene DebuggerMainController::scene_of(const std::string& filename) const {
    ScriptScene scene;
    script_store->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
        if (get_text(row, PATH) != filename) return false;
        scene = {get_text(row, MAP), get_text(row, SCENE_TYPE), get_text(row, SCENE_NAME)};
        return true;
    });
    // Fallback example: in "SCRIPT/M1/a.ssb" the text between the last two '/' gives the map "M1",
    // and the scene fields stay empty. With one '/', as in "M1/a.ssb", the map is taken from the
    // start; with none, it stays empty.
    if (scene.map_name.empty()) {
        // A script the list does not show: its folder still names the map.
        auto last = filename.rfind('/');
        auto before = last == std::string::npos || last == 0 ? std::string::npos : filename.rfind('/', last - 1);
        if (last != std::string::npos) {
            scene.map_name = filename.substr(before == std::string::npos ? 0 : before + 1,
                                             last - (before == std::string::npos ? 0 : before + 1));
        }
    }
    return scene;
}

// Script rows open in the notebook, while map and scene rows toggle between expanded and
// collapsed.
void DebuggerMainController::on_row_activated(const Gtk::TreeModel::Path& path) {
    auto row = script_filter->get_iter(path);
    if (!row) return;
    std::string script = get_text(row, PATH);
    if (!script.empty()) {
        editor_notebook.open_ssb(script);
    } else if (script_tree->row_expanded(path)) {
        script_tree->collapse_row(path);
    } else {
        script_tree->expand_row(path, false);
    }
}

// If the search hides the row, the converted iterator is invalid and nothing is selected. The walk
// stops at the first row with the path.
void DebuggerMainController::reveal(const std::string& filename) {
    script_store->foreach_iter([&](const Gtk::TreeModel::iterator& row) {
        if (get_text(row, PATH) != filename) return false;
        auto shown = script_filter->convert_child_iter_to_iter(row);
        if (shown) {
            auto path = script_filter->get_path(shown);
            script_tree->expand_to_path(path);
            script_tree->get_selection()->select(path);
            script_tree->scroll_to_row(path);
        }
        return true;
    });
}

// Expanding after a non-empty search brings matches nested under collapsed rows into view.
// Clearing the search leaves the expansion as it is.
void DebuggerMainController::on_search_changed() {
    script_filter->refilter();
    if (!script_search->get_text().empty()) script_tree->expand_all();
}

// A row is shown when its label or any descendant's contains the search, ignoring case, so the
// ancestors of a match stay visible. The children of a matching row stay hidden unless they match
// too: searching "enter" keeps "Enter (sse)" and its map, but hides that scene's scripts.
bool DebuggerMainController::row_visible(const Gtk::TreeModel::const_iterator& row) const {
    Glib::ustring search = script_search->get_text().casefold();
    if (search.empty()) return true;
    Glib::ustring label;
    row->get_value(LABEL, label);
    if (label.casefold().find(search) != Glib::ustring::npos) return true;
    for (const auto& child : row->children()) {
        if (row_visible(child)) return true;
    }
    return false;
}

}  // namespace ssb_debugger
