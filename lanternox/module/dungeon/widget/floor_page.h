#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/moves_items/widget/item_spawn_tables.h"

namespace Gdk {
class Pixbuf;
}
namespace Gtk {
class Builder;
class Button;
class Dialog;
class DrawingArea;
class ScrolledWindow;
class Stack;
class TextBuffer;
class ToggleToolButton;
class TreeStore;
class CellEditable;
class CellRendererText;
class ComboBox;
class Entry;
class EntryCompletion;
class Label;
class ListStore;
class Notebook;
class Scale;
class Switch;
class TreeView;
class Widget;
}  // namespace Gtk

namespace lanternox_files {
struct FixedFloor;
struct MappaFloor;
struct MappaItemList;
struct Pmd2DungeonItemCategory;
}

namespace lanternox {
class ListIconRenderer;
class SpriteProvider;
class StringProvider;
}  // namespace lanternox

namespace lanternox::dungeon {

class DungeonModule;
class FixedRoomDrawer;
class FloorViewInfo;

// The base rank of a floor (BALANCE/f_ranks.bin).
enum class FloorRanks : uint8_t {
    INVALID = 0,
    E_RANK = 1,
    D_RANK = 2,
    C_RANK = 3,
    B_RANK = 4,
    A_RANK = 5,
    S_RANK = 6,
    S1_RANK = 7,
    S2_RANK = 8,
    S3_RANK = 9,
    S4_RANK = 10,
    S5_RANK = 11,
    S6_RANK = 12,
    S7_RANK = 13,
    S8_RANK = 14,
    S9_RANK = 15,
};
// Every rank with its print name (untranslated), in value order.
const std::vector<std::pair<FloorRanks, const char*>>& floor_ranks_members();

// The six item lists of a floor, in the order of their tabs.
enum class FloorEditItemList : uint8_t { FLOOR = 0, SHOP = 1, MONSTER_HOUSE = 2, BURIED = 3, UNK1 = 4, UNK2 = 5 };

// The editor of one floor: its layout and settings on the first tab, its monster and trap spawn
// lists on the second. Every edit changes the floor model of the loaded floor file in place and
// marks the floor modified; filling the widgets while the page is built marks nothing.
class LxDungeonFloorPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxDungeonFloorPage"; }
    // Loads widget/dungeon/floor.ui; the caller owns the page. The item data is a FloorViewInfo.
    static LxDungeonFloorPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonFloorPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, DungeonModule& module,
                       const ItemData& item_data);
    ~LxDungeonFloorPage() override;

    // Remembered by every floor page of the run: the tab of the floor notebook selected last, and
    // the item list selected last.
    static int last_open_tab_id;
    static FloorEditItemList last_open_tab_item_lists;

    // Nothing while the page is loading; otherwise marks the floor (and, with `modified_mappag`, the
    // floor summary file) modified through the module.
    void mark_as_modified(bool modified_mappag = false);
    bool is_loading() const { return loading; }

    // The label of entry `index` of the dungeon music list: "Random 5", "Invalid?" for track 999,
    // "INVALID!!!" for a track beyond `track_names`, a name cut to ten characters and "...", each
    // followed by " (#007)".
    static std::string music_label(bool is_random_ref, int track_or_ref, size_t index,
                                   const std::map<uint16_t, std::string>& track_names);
    // The monsters' display names by index, "Name (#012)", from index 1 on.
    const std::map<int, std::string>& get_monster_names() const { return monster_names; }

    // --- Spawn tab handlers (public for the cell signals' tests) --------------------------------
    void on_cr_monster_spawns_entity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_monster_spawns_weight_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_monster_spawns_weight_mh_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_monster_spawns_level_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_trap_spawns_weight_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_monster_spawns_add_clicked();
    void on_monster_spawns_remove_clicked();

    // --- Item tab handlers (public for the cell signals' tests) ---------------------------------
    // The item list the item tab edits.
    lanternox_files::MappaItemList& get_current_item_list();
    // The row takes the chosen category (run at the idle turn after the combo cell's signal).
    void on_cr_items_cat_name_changed(const Glib::ustring& path, int category_id, const Glib::ustring& label);
    void on_cr_items_cat_weight_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_item_categories_add_clicked();
    void on_item_categories_remove_clicked();
    // The item tables by position: thrown pierce, thrown rock, berries, foods, hold items, TMs,
    // orbs, others.
    void on_cat_item_name_changed(size_t table, const Glib::ustring& path, const Glib::ustring& text);
    void on_cat_item_guaranteed_toggled(size_t table, const Glib::ustring& path);
    void on_cat_item_weight_changed(size_t table, const Glib::ustring& path, const Glib::ustring& text);
    void on_cat_item_add_clicked(size_t table);
    void on_cat_item_remove_clicked(size_t table);
    // What the item table's name cell completes to, in order.
    std::vector<std::string> get_item_completion(size_t table) const;

    // --- The layout preview (floor_page_preview.cpp) ---------------------------------------------
    // Remembered by every floor page of the run: the preview's zoom (none before the first page
    // sets one) and whether it shows the full map.
    static std::optional<double> last_scale_factor;
    static bool last_show_full_map;
    // Generates the floor from the seed entry and shows it; the generator's "no layout" and any
    // failure show their own child of the preview stack instead.
    void generate_floor();
    void on_tool_scene_zoom_in_clicked();
    void on_tool_scene_zoom_out_clicked();
    // Remembers the switch's state and gives the drawer the full-map or the minimap renderers;
    // unless `ignore_scaling`, the zoom is divided (full map) or multiplied (minimap) by 10.
    void on_tool_fullmap_toggled(bool ignore_scaling);
    double get_scale_factor() const { return scale_factor; }
    // The generated room the drawer shows; null before the first floor.
    const lanternox_files::FixedFloor* get_preview_floor() const { return preview_floor.get(); }
    FixedRoomDrawer* get_drawer() const { return drawer.get(); }

    // --- Floor XML exchange (floor_page_xml.cpp) ---------------------------------------------------
    // The export dialog's tree (columns: dungeon id, floor id, is a floor, icon, label, selected,
    // inconsistent), refilled from the dungeon list.
    Glib::RefPtr<Gtk::TreeStore> get_export_store() const { return export_store; }
    void fill_export_store();
    void on_cr_export_selected_toggled(const Glib::ustring& path);
    // The export dialog, then the export; a failure is shown and nothing more is applied.
    void on_btn_export_clicked();
    void on_btn_import_clicked();
    // The import's work after the chooser: reads, parses and applies `path` to this floor, then
    // reloads the shown view. Throws on failure; nothing changed then.
    void import_floor_file(const std::string& path);

private:
    // One item table of the item tab and what belongs to it.
    using ItemTable = item_spawn::Table;
    struct LayoutField;
    static const std::vector<LayoutField>& layout_fields();

    // The constructor's work; a failure is kept for create() to throw.
    void build();
    std::exception_ptr construction_error;

    // --- Construction and the layout tab (floor_page.cpp) --------------------------------------
    void init_layout_stores();
    void init_layout_values();
    void connect_layout_handlers();
    void connect_help_buttons();
    void set_cb(Gtk::ComboBox& box, long long value);
    void set_scale(Gtk::Scale& scale, long long value);
    void update_from_widget(const LayoutField& field);
    void on_entry_changed(const LayoutField& field);
    void on_combo_or_scale_changed(const LayoutField& field);
    void on_cb_floor_ranks_changed();
    void on_cb_mission_forbidden_changed();
    void on_floor_notebook_switch_page(Gtk::Widget* page, guint page_num);
    void on_btn_goto_tileset_clicked();
    void on_btn_goto_fixed_floor_clicked();
    void on_btn_goto_music_clicked();
    void help(const std::string& text);
    void on_self_destroy();

    // --- The spawn tab (floor_page_spawns.cpp) -------------------------------------------------
    void connect_spawn_handlers();
    void init_monster_spawns();
    void init_trap_spawns();
    void recalculate_monster_chances();
    void recalculate_trap_chances();
    void save_monster_spawn_rates();
    void save_trap_spawn_rates();
    void on_cr_monster_spawns_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_kecleon_level_entry_changed();
    bool on_switch_kecleon_gender_state_set(bool state);
    void on_btn_help_spawn_tables_clicked();
    Glib::RefPtr<Gdk::Pixbuf> get_icon(int md_index, int row);

    // --- The preview (floor_page_preview.cpp) --------------------------------------------------
    void init_preview();
    void init_drawer();
    void init_tileset();
    void update_scales();
    void show_preview_failure(const std::exception_ptr& failure);
    void on_btn_help_tool_seed_clicked();
    // --- XML exchange (floor_page_xml.cpp) -------------------------------------------------------
    void init_exchange();
    // What the export dialog's switches, file and ticks ask for, after APPLY.
    void export_floor();

    // --- The item tab (floor_page_items.cpp) ---------------------------------------------------
    void connect_item_handlers();
    void init_item_completion_store();
    void init_item_spawns();
    void recalculate_item_chances();
    std::vector<uint16_t> fill_available_categories_into_store(const Glib::RefPtr<Gtk::ListStore>& store);
    void update_cr_item_cat_name_store();
    void save_item_spawn_rates();
    void on_item_list_notebook_switch_page(Gtk::Widget* page, guint page_num);
    Glib::RefPtr<Gdk::Pixbuf> item_icon(ItemTable& table, int item_id, size_t row);
    void reload_icon(int md_index, int row, bool was_loading);
    void reload_icons_in_tree();

    DungeonModule& module;
    std::shared_ptr<FloorViewInfo> item_data;
    std::shared_ptr<lanternox_files::MappaFloor> entry;
    std::shared_ptr<StringProvider> strings;
    std::shared_ptr<SpriteProvider> sprites;
    bool loading = false;
    // Expires with the page: sprite loads that finish later find it gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::map<int, std::string> monster_names;
    std::map<int, std::string> item_names;
    // The categories the item tab shows (all but the unused one), by id.
    std::map<uint16_t, lanternox_files::Pmd2DungeonItemCategory> item_categories;
    FloorEditItemList active_item_list = FloorEditItemList::FLOOR;
    std::vector<std::unique_ptr<ItemTable>> item_tables;
    sigc::connection icon_refresh_timer;
    std::unique_ptr<ListIconRenderer> trap_icon_renderer;
    std::vector<sigc::connection> connections;

    std::unique_ptr<lanternox_files::FixedFloor> preview_floor;
    std::unique_ptr<FixedRoomDrawer> drawer;
    CanvasScale scale_factor{2};

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::Stack* preview_stack = nullptr;
    Gtk::DrawingArea* fixed_draw = nullptr;
    Gtk::ToggleToolButton* tool_fullmap = nullptr;
    Gtk::ToggleToolButton* tool_auto_refresh = nullptr;
    Gtk::ToggleToolButton* tool_scene_grid = nullptr;
    Gtk::Entry* tool_entry_seed = nullptr;
    Gtk::Label* tool_label_info = nullptr;
    Glib::RefPtr<Gtk::TextBuffer> preview_error_buffer;
    Gtk::Dialog* export_dialog = nullptr;
    Glib::RefPtr<Gtk::TreeStore> export_store;
    Gtk::Notebook* floor_notebook = nullptr;
    Gtk::ComboBox* cb_floor_ranks = nullptr;
    Gtk::ComboBox* cb_mission_forbidden = nullptr;
    Gtk::ComboBox* cb_tileset_id = nullptr;
    Gtk::ComboBox* cb_fixed_floor_id = nullptr;
    Gtk::TreeView* monster_spawns_tree = nullptr;
    Gtk::Switch* monster_spawns_keep_synced_toggle = nullptr;
    Gtk::Entry* kecleon_level_entry = nullptr;
    Gtk::Switch* switch_kecleon_gender = nullptr;
    Gtk::Label* label_kecleon_gender = nullptr;
    Glib::RefPtr<Gtk::ListStore> monster_spawns_store;
    Glib::RefPtr<Gtk::ListStore> trap_spawns_store;
    Glib::RefPtr<Gtk::ListStore> completion_monsters_store;
    Glib::RefPtr<Gtk::EntryCompletion> completion_monsters;
    Gtk::Notebook* item_list_notebook = nullptr;
    Gtk::ScrolledWindow* sw_item_editor = nullptr;
    Gtk::Dialog* dialog_category_add = nullptr;
    Gtk::ComboBox* category_add_cb = nullptr;
    Gtk::TreeView* item_categories_tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> item_categories_store;
    Glib::RefPtr<Gtk::ListStore> cr_item_cat_name_store;
    Glib::RefPtr<Gtk::ListStore> category_add_store;
};

}  // namespace lanternox::dungeon
