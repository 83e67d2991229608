#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/liststore.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"

namespace Gtk {
class Builder;
class Button;
class CellRendererText;
class Dialog;
class Entry;
class Label;
class Stack;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class LevelListBin;
}

namespace lanternox::script {

class ScriptModule;

// The overview of the script scenes: the game's level list (name, place name, map type,
// background, weather), new levels, and the table of ground levels drawn with a dungeon floor's
// tileset, kept in overlay 11.
class LxScriptMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxScriptMainPage"; }
    // Loads widget/script/main.ui; the caller owns the page.
    static LxScriptMainPage* create(ScriptModule& module, const ItemData& item_data);
    LxScriptMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ScriptModule& module,
                     const ItemData& item_data);
    ~LxScriptMainPage() override;

    // The handlers the template's widgets call (public for tests). Paths are tree paths of the
    // table, values those of the choice stores; the combo handlers run deferred.
    void on_cr_name_edited(const std::string& path, const std::string& text);
    void on_cr_nameid_changed(const std::string& path, int value, const std::string& label);
    void on_cr_maptype_changed(const std::string& path, int value, const std::string& label);
    void on_cr_mapid_changed(const std::string& path, int value, const std::string& label);
    void on_cr_weather_edited(const std::string& path, const std::string& text);
    void on_btn_add_clicked();
    void on_cr_td_level_changed(const std::string& path, int value, const std::string& label);
    void on_cr_td_dungeon_changed(const std::string& path, int value, const std::string& label);
    void on_cr_td_floor_number_edited(const std::string& path, const std::string& text);

    Glib::RefPtr<Gtk::ListStore> level_store() const { return level_list_tree_store; }
    Glib::RefPtr<Gtk::ListStore> tileset_store() const { return dungeon_tileset_store; }
    Glib::RefPtr<Gtk::ListStore> choice_store(const std::string& id) const;
    Gtk::Dialog& input_dialog() { return *generic_input_dialog; }
    Gtk::Entry& input_entry() { return *generic_input_dialog_entry; }
    Gtk::Stack& list_stack() { return *stack; }
    Gtk::CellRendererText& weather_renderer() { return *cr_weather; }
    Gtk::CellRendererText& floor_number_renderer() { return *cr_td_floor_number; }

private:
    void build(const Glib::RefPtr<Gtk::Builder>& builder);
    void on_self_destroy();
    void fill_level_list();
    void fill_tilesets();
    void connect_combo(const Glib::RefPtr<Gtk::Builder>& builder, const char* id,
                       void (LxScriptMainPage::*handler)(const std::string&, int, const std::string&));
    void set_level_choice(const std::string& path, int value_column, int label_column, int value,
                          const std::string& label);
    void save_level_list();
    void save_dungeon_tilesets();
    // Changes the tileset row at `path` and writes the table; when it cannot be written, the row
    // gets its old values back and the failure is shown, so that the row and overlay 11 agree.
    void edit_tileset_row(const std::string& path, const std::function<void(const Gtk::TreeRow&)>& change);
    std::string label_of(const std::map<int, std::string>& labels, int value) const;

    ScriptModule& module;
    // A failure while building, thrown by create() once the widget is whole.
    std::exception_ptr construction_error;
    std::shared_ptr<lanternox_files::LevelListBin> level_list;
    // The fourth value of each table row as read: rows are never added or removed, so row i keeps
    // its own when the table is written.
    std::vector<uint32_t> tileset_unk3;

    Glib::RefPtr<Gtk::ListStore> level_list_tree_store;
    Glib::RefPtr<Gtk::ListStore> nameid_store;
    Glib::RefPtr<Gtk::ListStore> maptype_store;
    Glib::RefPtr<Gtk::ListStore> mapbg_store;
    Glib::RefPtr<Gtk::ListStore> td_level_store;
    Glib::RefPtr<Gtk::ListStore> td_dungeon_store;
    Glib::RefPtr<Gtk::ListStore> dungeon_tileset_store;
    std::map<int, std::string> nameid_labels;
    std::map<int, std::string> maptype_labels;
    std::map<int, std::string> mapbg_labels;
    std::map<int, std::string> td_level_labels;
    std::map<int, std::string> td_dungeon_labels;

    Gtk::Stack* stack = nullptr;
    Gtk::CellRendererText* cr_weather = nullptr;
    Gtk::CellRendererText* cr_td_floor_number = nullptr;
    Gtk::Dialog* generic_input_dialog = nullptr;
    Gtk::Label* generic_input_dialog_label = nullptr;
    Gtk::Label* generic_input_dialog_sublabel = nullptr;
    Gtk::Entry* generic_input_dialog_entry = nullptr;
};

}  // namespace lanternox::script
