#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <gtkmm/notebook.h>
#include <sigc++/connection.h>

#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/fixed_room_pointer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
#include "lanternox_files/static_data/pmd2_script_direction.h"

namespace Gtk {
class Builder;
class ComboBox;
class DrawingArea;
class Entry;
class EventBox;
class Label;
class ListStore;
class RadioToolButton;
class Stack;
class Switch;
class ToggleToolButton;
class Widget;
}  // namespace Gtk

namespace lanternox::dungeon {

// The editor of one fixed room: a canvas on which tile rules and entities are placed chunk by
// chunk, moved by dragging and copied into the placement tools, with information layers, zoom,
// full map or minimap and a tileset chooser; and a tab of the room's settings (properties,
// override room, size). Every edit changes the project's room model at once and marks the room.
class LxDungeonFixedPage : public Gtk::Notebook {
public:
    static const char* class_name() { return "LxDungeonFixedPage"; }
    // Loads widget/dungeon/fixed.ui; the caller owns the page. `item_data` is the fixed room id.
    static LxDungeonFixedPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonFixedPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, DungeonModule& module,
                       const ItemData& item_data);
    ~LxDungeonFixedPage() override;

    // The largest room side the room format stores, and the most cells a room may have: the cells
    // of a room larger than that could not be written into any ROM.
    static constexpr int MAX_ROOM_SIDE = 0xffff;
    static constexpr int64_t MAX_ROOM_CELLS = 512LL * 1024 * 1024 / 4;

    // The help texts of the settings, by the help button's name ("music", "moves", ...), before
    // translation.
    static const std::map<std::string, std::string>& help_texts();

    // --- Template handlers ---------------------------------------------------------------------
    void on_self_destroy();
    bool on_fixed_draw_event_button_press_event(GdkEventButton* event);
    bool on_fixed_draw_event_button_release_event(GdkEventButton* event);
    bool on_fixed_draw_event_motion_notify_event(GdkEventMotion* event);
    void on_utility_entity_type_changed();
    void on_utility_entity_direction_changed();
    void on_utility_tile_type_changed();
    void on_utility_tile_direction_changed();
    void on_btn_goto_entity_editor_clicked();
    void on_tool_scene_goto_tileset_clicked();
    void on_tool_choose_tileset_cb_changed();
    void on_tool_scene_move_toggled();
    void on_tool_scene_add_tile_toggled();
    void on_tool_scene_add_entity_toggled();
    void on_tool_scene_copy_toggled();
    void on_tool_scene_grid_toggled();
    void on_tool_fullmap_toggled();
    void on_tb_info_layer_none_toggled();
    void on_tb_info_layer_tiles_toggled();
    void on_tb_info_layer_items_toggled();
    void on_tb_info_layer_monsters_toggled();
    void on_tb_info_layer_traps_toggled();
    void on_tool_scene_zoom_in_clicked();
    void on_tool_scene_zoom_out_clicked();
    // Settings.
    void on_settings_music_changed();
    // `name` is the switch's name without "settings_": "complete", "boss", "free", "moves", ...
    bool on_settings_switch_state_set(const std::string& name, bool state);
    void on_settings_override_changed();
    void on_btn_apply_size_clicked();
    void on_btn_help_clicked(const std::string& name);

    // --- For the tests ---------------------------------------------------------------------------
    FixedRoomDrawer* get_drawer() { return drawer.get(); }
    FixedRoomPointer* get_pointer() { return pointer.get(); }
    const lanternox_files::FixedFloorProperties& get_properties() const { return properties; }
    uint8_t get_override_id() const { return override_id; }
    int get_tileset_id() const { return tileset_id; }
    CanvasScale get_zoom() const { return zoom; }
    const std::map<int, std::string>& get_short_monster_names() const { return monster_names_short; }
    const std::map<int, std::string>& get_long_monster_names() const { return monster_names_long; }
    const std::vector<std::string>& get_spawn_kind_names() const { return spawn_kind_names; }

private:
    // The constructor's work; a failure is kept for create() to throw.
    void build(const ItemData& data);
    std::exception_ptr construction_error;
    void fill_choosers();
    void fill_settings();
    void connect_settings_handlers();
    // Whether the complete, boss and free switches write their bits (with the properties patch).
    bool flag_bits_editable = false;
    // The full map or the minimap as the toggle says; with `change_zoom` the zoom moves with it.
    void apply_map_form(bool change_zoom);
    void apply_canvas_size();
    void apply_tile_rule();
    void apply_entity_rule();
    void copy_into_tools(const lanternox_files::FixedFloorActionRule& action);
    void select_tool(Gtk::RadioToolButton* tool);
    void set_info_layer(std::optional<InfoLayer> layer, const char* legend);
    void save_properties();
    std::optional<lanternox_files::Pmd2ScriptDirection> chosen_direction(Gtk::ComboBox& chooser) const;
    void select_direction(Gtk::ComboBox& chooser, const std::optional<lanternox_files::Pmd2ScriptDirection>& direction);
    std::string entity_description(int entity_id);
    std::string entity_markup(int entity_id);

    DungeonModule& module;
    int item_data;
    bool suppress_signals = true;
    int tileset_id = 0;
    CanvasScale zoom;
    lanternox_files::FixedFloor* floor = nullptr;
    lanternox_files::FixedFloorProperties properties;
    uint8_t override_id = 0;
    FixedFloorEntityLists entity_lists;
    std::shared_ptr<EntityRuleContainer> entity_rule_container;
    std::map<uint16_t, lanternox_files::Pmd2ScriptDirection> directions;
    std::map<int, std::string> monster_names_short;
    std::map<int, std::string> monster_names_long;
    std::vector<std::string> spawn_kind_names;
    std::unique_ptr<FixedRoomDrawer> drawer;
    std::unique_ptr<FixedRoomPointer> pointer;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::DrawingArea* fixed_draw = nullptr;
    Gtk::EventBox* fixed_draw_event = nullptr;
    Gtk::RadioToolButton* tool_scene_move = nullptr;
    Gtk::RadioToolButton* tool_scene_add_tile = nullptr;
    Gtk::RadioToolButton* tool_scene_add_entity = nullptr;
    Gtk::RadioToolButton* tool_scene_copy = nullptr;
    Gtk::ToggleToolButton* tool_scene_grid = nullptr;
    Gtk::ToggleToolButton* tool_fullmap = nullptr;
    Gtk::ComboBox* tool_choose_tileset_cb = nullptr;
    Gtk::ComboBox* utility_entity_type = nullptr;
    Gtk::ComboBox* utility_entity_direction = nullptr;
    Gtk::ComboBox* utility_tile_type = nullptr;
    Gtk::ComboBox* utility_tile_direction = nullptr;
    Gtk::Label* utility_tile_frame_desc_label = nullptr;
    Gtk::Label* utility_entity_frame_desc_label = nullptr;
    Gtk::Stack* utility_stack = nullptr;
    Gtk::Stack* legend_stack = nullptr;
    Gtk::Entry* settings_music = nullptr;
    Gtk::Entry* settings_width = nullptr;
    Gtk::Entry* settings_height = nullptr;
    Gtk::ComboBox* settings_override = nullptr;
    std::map<std::string, Gtk::Switch*> settings_switches;
    Gtk::Widget* ovl_add_entity = nullptr;
    Gtk::Widget* ovl_add_tile = nullptr;
    std::vector<sigc::connection> connections;
};

}  // namespace lanternox::dungeon
