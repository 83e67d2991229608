#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/map_bg/preparation.h"
#include "lanternox/module/script/drawer.h"
#include "lanternox/module/script/widget/scene_background.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class DrawingArea;
class Entry;
class EventBox;
class InfoBar;
class ListStore;
class Notebook;
class Paned;
class Popover;
class RadioToolButton;
class ToggleToolButton;
class TreeRow;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class Pmd2Data;
struct SsaLayer;
struct SsaTrigger;
}  // namespace lanternox_files

namespace lanternox {
class MapTilesetOverlay;
}

namespace lanternox::map_bg {
class MapBgModule;
}

namespace lanternox::script {

class ScriptModule;
class SceneItemData;

// The editor of one scene of a ground map: the scene's entities on the map background, placed,
// dragged and edited in popovers on the canvas, and listed by sector and kind beside it. Every
// change edits the project's scene model and marks it modified through the script module.
class LxScriptSsaPage : public Gtk::Box, public PresenceFields {
public:
    static const char* class_name() { return "LxScriptSsaPage"; }
    // Width and height in map pixels of the canvas without a background.
    static constexpr int SIZE_REQUEST_NONE = SceneBackground::SIZE_REQUEST_NONE;

    // Loads widget/script/ssa.ui; the caller owns the page. The item data is a SceneItemData.
    static LxScriptSsaPage* create(ScriptModule& module, const ItemData& item_data);
    LxScriptSsaPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ScriptModule& module,
                    const ItemData& item_data);
    ~LxScriptSsaPage() override;

    // "type": the scene's kind (sse, ssa or sss).
    std::optional<std::string> presence_text(std::string_view field) const override;

    // How a ground level drawn with a dungeon tileset is drawn on scene pages; without one (the
    // start), the map background editor's resolver draws it.
    static void set_tileset_resolver(map_bg::MapTilesetResolver resolver);
    // Forgets the last notebook page, divider position and zoom that new pages start with.
    static void forget_class_state();

    // Canvas pointer handling, in pixels of the canvas's event box.
    void press_at(double x, double y, guint button = 1);
    void move_to(double x, double y);
    void release(guint button = 1);

    void zoom_in();
    void zoom_out();

    // Sectors: a new empty one at the end; the selected one removed after the user agreed, the
    // later ones renumbered.
    void on_tool_sector_add_clicked();
    void on_tool_sector_remove_clicked();

    // Events: the event dialog adds one or edits the selected one in place (trigger areas keep
    // naming it); removing one points the areas that named it to event 0 and moves later ones
    // down.
    void on_tool_events_add_clicked();
    void on_tool_events_edit_clicked();
    void on_tool_events_remove_clicked();
    double get_scale() const { return scale_factor; }

    // Scripts: the selected one opens in the script debugger; a new one is made by its number
    // (not in acting scenes, which have exactly one); none is ever removed.
    void on_tool_script_edit_clicked();
    void on_tool_script_add_clicked();
    void on_tool_script_remove_clicked();

    // The scene as an XML file: export asks for the file, import for the file to read. Import
    // goes through the script module, which replaces the scene only when the whole file is read;
    // a failure shows the error box and leaves the scene and its canvas as they were.
    void on_tool_scene_export_clicked();
    void on_tool_scene_import_clicked();
    void export_to(const std::string& file_name);
    void import_from(const std::string& file_name);

    // The selection: an entity with its sector, with its popover open or not.
    void select(SceneEntity entity, std::optional<size_t> sector, bool open_popover = true);
    const SceneEntity& selected_entity() const { return current_entity; }
    std::optional<size_t> selected_sector() const { return current_sector; }
    Gtk::Popover* open_popover() const { return currently_open_popover; }

    // Names as the lists and the canvas show them.
    std::string get_talk_script_name(int script_id) const;
    std::string get_event_script_name(int64_t index, bool short_form = false) const;
    std::string get_layer_content_string(const lanternox_files::SsaLayer& layer) const;
    // The script number of a script file name: the two characters before its four-character
    // extension. Text form "??" and number form -1 when they are not a number.
    static std::string script_id_text(const std::string& file_name);
    static int script_id_number(const std::string& file_name);
    // The number that entities and events of this scene use for one of its scripts: 0 for the one
    // script of an acting scene (whatever its file name ends in), else script_id_number.
    int scene_script_number(const std::string& file_name) const;

    const std::shared_ptr<lanternox_files::Ssa>& get_ssa() const { return ssa; }
    Drawer* get_drawer() const { return drawer.get(); }
    int get_mapbg_id() const { return background->mapbg_id(); }
    std::pair<int, int> get_map_bg_size() const { return {background->width(), background->height()}; }
    const Cairo::RefPtr<Cairo::Surface>& get_map_bg_surface() const { return background->surface(); }
    const std::optional<lanternox_files::Pmd2ScriptLevel>& get_level() const { return level; }
    std::shared_ptr<MapTilesetOverlay> get_tileset_overlay() const { return background->overlay(); }
    // How many times a page rendered a map background itself (not from the cache or overlay),
    // counted over the whole run.
    static int background_renderings();

    // A widget of the page's template, of its entity popovers or of its dialogs (the last two built
    // when first asked for).
    Gtk::Widget* child(const char* id) const;

private:
    struct Stores;
    enum class Kind { ACTOR, OBJECT, PERFORMER, TRIGGER };

    void build(const ItemData& item_data);
    void on_self_destroy();
    // Builds the event and input dialogs into the page's builder, once.
    void ensure_dialogs() const;
    // Builds the entity popovers into the page's builder and connects them, once.
    void ensure_popovers();
    void init_lists();
    void init_tree_views();
    // Gives the entity list of `kind` its columns, once.
    void add_entity_columns(Kind kind);
    void init_popovers();
    void on_tool_scene_goto_bg_clicked();
    void set_drawer_bg();
    void update_scales();
    void on_tool_toggled(Gtk::RadioToolButton* button, InteractionMode mode);

    bool on_ssa_draw_event_button_press_event(GdkEventButton* event);
    bool on_ssa_draw_event_motion_notify_event(GdkEventMotion* event);
    bool on_ssa_draw_event_button_release_event(GdkEventButton* event);
    std::pair<int, int> map_position(double x, double y) const;
    bool place_entity();
    void drop_dragged();

    // Popovers.
    void fill_popover(const SceneEntity& entity, size_t sector);
    void point_popover(Gtk::Popover& popover, const SceneEntity& entity);
    void on_po_kind_changed(Kind kind);
    void on_po_script_changed(Kind kind);
    void on_po_dir_changed(Kind kind);
    void on_po_size_changed(Kind kind, bool width);
    void on_po_trigger_id_changed();
    void on_po_sector_changed(Kind kind);
    void on_po_delete_clicked();
    void refresh_for_selected();

    // Lists.
    void on_entity_list_selection_changed(Kind kind);
    bool on_entity_list_button_press(GdkEventButton* event, Kind kind);
    void on_ssa_layers_selection_changed();
    void on_ssa_layers_toggled(const Glib::ustring& path, bool solo);
    void add_entity_to_list(const SceneEntity& entity, size_t sector);
    void refresh_list_entry_for(const SceneEntity& entity, size_t sector);
    void refresh_layer(size_t sector);
    void remove_sector(size_t sector);
    void init_events_list();
    void init_file_lists();
    void hide_place_hints();
    void on_ssa_scenes_selection_changed();
    void show_error(const std::string& text);
    void write_event_row(const Gtk::TreeRow& row, const std::shared_ptr<lanternox_files::SsaTrigger>& event);
    void refresh_all_trigger_rows();
    std::map<int, std::string> event_dialog_script_names() const;
    void select_sector_row(size_t sector);
    void select_entity_row(const SceneEntity& entity);
    Gtk::TreeView& list_for(Kind kind) const;

    std::string performer_name(const lanternox_files::SsaPerformer& performer) const;
    std::string sector_label(size_t number, const lanternox_files::SsaLayer& layer) const;
    std::string sector_label(size_t sector) const;
    std::string event_choice_label(const lanternox_files::SsaTrigger& event) const;
    void mark_modified();
    void queue_canvas_redraw();

    ScriptModule& module;
    // A failure while building, thrown by create() once the widget is whole.
    std::exception_ptr construction_error;
    std::shared_ptr<SceneItemData> item_data;
    std::shared_ptr<map_bg::MapBgModule> map_bg_module;
    std::shared_ptr<const lanternox_files::Pmd2Data> static_data;
    std::string mapname;
    std::string filename;
    std::string type;
    std::optional<lanternox_files::Pmd2ScriptLevel> level;
    CanvasScale scale_factor{1.0};
    std::optional<std::pair<int, int>> press_point;
    bool dragging = false;
    bool suppress_events = false;
    Gtk::Popover* currently_open_popover = nullptr;
    SceneEntity current_entity;
    std::optional<size_t> current_sector;
    bool selected_by_map_click = false;
    std::unique_ptr<Drawer> drawer;
    std::unique_ptr<SceneBackground> background;
    std::shared_ptr<lanternox_files::Ssa> ssa;

    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Stores> stores;
    Gtk::DrawingArea* ssa_draw = nullptr;
    Gtk::EventBox* ssa_draw_event = nullptr;
    Gtk::Paned* ssa_paned = nullptr;
    Gtk::Notebook* ssa_utility = nullptr;
    Gtk::ToggleToolButton* tool_scene_grid = nullptr;
    Gtk::RadioToolButton* tool_scene_move = nullptr;
    Gtk::ComboBox* tool_choose_map_bg_cb = nullptr;
    Gtk::InfoBar* editor_rest_room_note = nullptr;
    Gtk::TreeView* ssa_layers = nullptr;
    Gtk::TreeView* ssa_actors = nullptr;
    Gtk::TreeView* ssa_objects = nullptr;
    Gtk::TreeView* ssa_performers = nullptr;
    Gtk::TreeView* ssa_triggers = nullptr;
    Gtk::TreeView* ssa_events = nullptr;
    Gtk::TreeView* ssa_scripts = nullptr;
    Gtk::TreeView* ssa_scenes = nullptr;
    // Outside the page's widget tree: the page destroys them. Built by ensure_popovers().
    Gtk::Popover* po_actor = nullptr;
    Gtk::Popover* po_object = nullptr;
    Gtk::Popover* po_performer = nullptr;
    Gtk::Popover* po_trigger = nullptr;
    // Built by ensure_dialogs().
    mutable Gtk::Dialog* dialog_event = nullptr;
    mutable Gtk::Dialog* generic_input_dialog = nullptr;
    Gtk::Popover* ovl_add_actor = nullptr;
    Gtk::Popover* ovl_add_object = nullptr;
    Gtk::Popover* ovl_add_performer = nullptr;
    Gtk::Popover* ovl_add_trigger = nullptr;
};

}  // namespace lanternox::script
