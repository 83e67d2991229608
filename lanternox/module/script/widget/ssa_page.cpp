#include "lanternox/module/script/widget/ssa_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiotoolbutton.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/locale/locale_patched_gtk_template.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/project/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/rest_room_renderer.h"
#include "lanternox/module/map_bg/scene_bg_cache.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_event_dialog.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::_;
using lanternox_files::Ssa;
using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaLayer;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaPosition;
using lanternox_files::SsaTrigger;

namespace {

constexpr int TILE = 8;  // the map tile edge in pixels
// Where the drawn map starts inside the canvas's event box.
constexpr double CANVAS_OFFSET = 4;
constexpr int DEFAULT_PANED_POS = 800;
constexpr int PERFORMER_TYPES = 6;

// The class-wide memory of the scene pages, for the whole run.
struct ClassState {
    std::optional<int> last_open_tab;
    std::optional<int> paned_pos;
    std::optional<double> last_scale_factor;
};

ClassState& class_state() {
    static ClassState state;
    return state;
}

// Gives a choice its store and one text renderer showing `column`.
template <typename C>
void fast_set_combobox_store(Gtk::ComboBox& combo, const Glib::RefPtr<Gtk::ListStore>& store,
                             const Gtk::TreeModelColumn<C>& column) {
    combo.clear();
    combo.set_model(store);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    combo.pack_start(*renderer, true);
    combo.add_attribute(*renderer, "text", column);
}

// The first row of the choice's store that meets `match` becomes active; without one the choice
// keeps the row it showed.
template <typename F>
void set_active_where(Gtk::ComboBox& combo, F match) {
    auto store = combo.get_model();
    if (!store) return;
    for (const auto& row : store->children()) {
        if (match(row)) {
            combo.set_active(row);
            return;
        }
    }
}

// A whole number that fits [low, high], or nothing.
std::optional<long> whole_number_in(const std::string& text, long low, long high) {
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::string file_shortname(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename T>
bool remove_from(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& entity) {
    auto found = std::find(list.begin(), list.end(), entity);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

SsaPosition build_pos(const lanternox_files::Pmd2ScriptData* script_data, std::pair<double, double> xy,
                      bool with_direction) {
    auto split = [](double pixels) {
        double tiles = pixels / TILE;
        if (tiles < 0) tiles = 0;
        const double whole = std::floor(tiles);
        return std::make_pair(static_cast<uint16_t>(whole), static_cast<uint16_t>(tiles != whole ? 2 : 0));
    };
    const auto [x, x_off] = split(xy.first);
    const auto [y, y_off] = split(xy.second);
    return SsaPosition(script_data, x, y, x_off, y_off, with_direction ? std::optional<uint16_t>(1) : std::nullopt);
}

SsaPosition* position_of(const SceneEntity& entity) {
    if (auto* a = std::get_if<ActorPtr>(&entity)) return &(*a)->pos;
    if (auto* o = std::get_if<ObjectPtr>(&entity)) return &(*o)->pos;
    if (auto* p = std::get_if<PerformerPtr>(&entity)) return &(*p)->pos;
    if (auto* t = std::get_if<TriggerPtr>(&entity)) return &(*t)->pos;
    return nullptr;
}

bool is_nothing(const SceneEntity& entity) {
    return std::holds_alternative<std::monostate>(entity);
}

}  // namespace


LxScriptSsaPage* LxScriptSsaPage::create(ScriptModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/script/ssa.ui");
    return page_template.instantiate<LxScriptSsaPage>(module, item_data);
}

void LxScriptSsaPage::set_tileset_resolver(map_bg::MapTilesetResolver resolver) {
    SceneBackground::set_tileset_resolver(std::move(resolver));
}

void LxScriptSsaPage::forget_class_state() {
    auto& state = class_state();
    state.last_open_tab.reset();
    state.paned_pos.reset();
    state.last_scale_factor.reset();
}

int LxScriptSsaPage::background_renderings() {
    return SceneBackground::renderings();
}

LxScriptSsaPage::LxScriptSsaPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                 ScriptModule& module_, const ItemData& item_data_)
    : Gtk::Box(cobject), module(module_), builder(builder_), stores(std::make_unique<Stores>()) {
    // 1. Module, item data, the map background module and the static data.
    item_data = item_data_.record<SceneItemData>();
    if (!item_data) throw std::invalid_argument("A scene page needs the item data of a scene.");
    map_bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(module.get_project().get_module("map_bg"));
    if (!map_bg_module) throw std::logic_error("The scene page needs the map background module.");
    static_data = module.get_project().load_rom_data();
    mapname = item_data->map;
    filename = item_data->file;
    type = item_data->type;

    builder->get_widget("ssa_draw", ssa_draw);
    builder->get_widget("ssa_draw_event", ssa_draw_event);
    builder->get_widget("ssa_paned", ssa_paned);
    builder->get_widget("ssa_utility", ssa_utility);
    builder->get_widget("tool_scene_grid", tool_scene_grid);
    builder->get_widget("tool_scene_move", tool_scene_move);
    builder->get_widget("tool_choose_map_bg_cb", tool_choose_map_bg_cb);
    builder->get_widget("editor_rest_room_note", editor_rest_room_note);
    builder->get_widget("ssa_layers", ssa_layers);
    builder->get_widget("ssa_actors", ssa_actors);
    builder->get_widget("ssa_objects", ssa_objects);
    builder->get_widget("ssa_performers", ssa_performers);
    builder->get_widget("ssa_triggers", ssa_triggers);
    builder->get_widget("po_actor", po_actor);
    builder->get_widget("po_object", po_object);
    builder->get_widget("po_performer", po_performer);
    builder->get_widget("po_trigger", po_trigger);
    builder->get_widget("ssa_events", ssa_events);
    builder->get_widget("dialog_event", dialog_event);
    builder->get_widget("ovl_add_actor", ovl_add_actor);
    builder->get_widget("ovl_add_object", ovl_add_object);
    builder->get_widget("ovl_add_performer", ovl_add_performer);
    builder->get_widget("ovl_add_trigger", ovl_add_trigger);

    // 2. The level of this map and its background.
    const auto& script_data = static_data->script_data;
    const auto by_name = script_data.level_list__by_name();
    if (auto found = by_name.find(mapname); found != by_name.end()) {
        level = found->second;
    } else if (module.has_level_list()) {
        for (const auto& candidate : module.get_level_list()->list) {
            if (candidate.name == mapname) {
                level = candidate;
                break;
            }
        }
    }

    // 3. and 4. Zoom and a fresh sprite cache, so that every opening reloads the sprites.
    auto& state = class_state();
    scale_factor = CanvasScale(state.last_scale_factor.value_or(1.0));
    module.get_sprite_provider()->reset();

    // 5. Divider and list page as the last scene page left them.
    ssa_paned->set_position(state.paned_pos.value_or(DEFAULT_PANED_POS));
    if (state.last_open_tab) ssa_utility->set_current_page(*state.last_open_tab);
    ssa_utility->signal_switch_page().connect(
        [](Gtk::Widget*, guint page_number) { class_state().last_open_tab = static_cast<int>(page_number); });
    ssa_paned->property_position().signal_changed().connect(
        [this] { class_state().paned_pos = ssa_paned->get_position(); });

    // 6. and 7. The scene and its drawer.
    ssa = module.get_ssa(filename);
    drawer = std::make_unique<Drawer>(
        ssa_draw, ssa, [this](int index) { return get_event_script_name(index, true); }, module.get_sprite_provider());
    drawer->start();
    drawer->set_draw_tile_grid(tool_scene_grid->get_active());

    // Handlers connected in code.
    ssa_draw_event->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    ssa_draw_event->signal_button_press_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_button_press_event));
    ssa_draw_event->signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_motion_notify_event));
    ssa_draw_event->signal_button_release_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_button_release_event));
    auto connect_tool = [this](const char* id, const std::function<void()>& handler) {
        Gtk::ToolButton* button = nullptr;
        builder->get_widget(id, button);
        button->signal_clicked().connect(handler);
    };
    connect_tool("tool_scene_zoom_in", [this] { zoom_in(); });
    connect_tool("tool_scene_zoom_out", [this] { zoom_out(); });
    connect_tool("tool_scene_goto_bg", [this] { on_tool_scene_goto_bg_clicked(); });
    connect_tool("tool_sector_add", [this] { on_tool_sector_add_clicked(); });
    connect_tool("tool_sector_remove", [this] { on_tool_sector_remove_clicked(); });
    connect_tool("tool_events_add", [this] { on_tool_events_add_clicked(); });
    connect_tool("tool_events_edit", [this] { on_tool_events_edit_clicked(); });
    connect_tool("tool_events_remove", [this] { on_tool_events_remove_clicked(); });
    tool_scene_grid->signal_toggled().connect([this] {
        drawer->set_draw_tile_grid(tool_scene_grid->get_active());
        queue_canvas_redraw();
    });
    const std::pair<const char*, InteractionMode> modes[] = {
        {"tool_scene_move", InteractionMode::SELECT},
        {"tool_scene_add_actor", InteractionMode::PLACE_ACTOR},
        {"tool_scene_add_object", InteractionMode::PLACE_OBJECT},
        {"tool_scene_add_performer", InteractionMode::PLACE_PERFORMER},
        {"tool_scene_add_trigger", InteractionMode::PLACE_TRIGGER},
    };
    for (const auto& [id, mode] : modes) {
        Gtk::RadioToolButton* button = nullptr;
        builder->get_widget(id, button);
        button->signal_toggled().connect([this, button, mode = mode] { on_tool_toggled(button, mode); });
    }
    init_tree_views();
    init_popovers();

    // 8. The dungeon-tile overlay of levels the game draws with a dungeon tileset.
    Gtk::Button* toggle_overlay = nullptr;
    builder->get_widget("btn_toggle_overlay_rendering", toggle_overlay);
    background = std::make_unique<SceneBackground>(module.get_project(), *map_bg_module, level, *tool_choose_map_bg_cb,
                                                   editor_rest_room_note, *toggle_overlay, true,
                                                   [this] { set_drawer_bg(); });

    // 9. Lists and choices; choosing the background renders it.
    suppress_events = true;
    background->fill(level ? static_cast<int>(level->mapid) : -1);
    init_events_list();
    init_file_lists();
    init_lists();
    suppress_events = false;

    // 10.
    update_scales();
}

LxScriptSsaPage::~LxScriptSsaPage() {
    on_self_destroy();
}

void LxScriptSsaPage::on_self_destroy() {
    if (drawer) drawer->drawing_is_active = false;
    for (Gtk::Popover** popover : {&po_actor, &po_object, &po_performer, &po_trigger, &ovl_add_actor, &ovl_add_object,
                                   &ovl_add_performer, &ovl_add_trigger}) {
        safe_destroy(*popover);
        *popover = nullptr;
    }
    currently_open_popover = nullptr;
    safe_destroy(dialog_event);
    dialog_event = nullptr;
    safe_destroy(generic_input_dialog);
    generic_input_dialog = nullptr;
}

std::optional<std::string> LxScriptSsaPage::presence_text(std::string_view field) const {
    if (field == "type") return type;
    return std::nullopt;
}

Gtk::Widget* LxScriptSsaPage::child(const char* id) const {
    Gtk::Widget* widget = nullptr;
    builder->get_widget(id, widget);
    return widget;
}

// --- Background ------------------------------------------------------------------------------

void LxScriptSsaPage::set_drawer_bg() {
    if (!drawer) return;
    ssa_draw->set_size_request(static_cast<int>(std::nearbyint(background->width() * scale_factor)),
                               static_cast<int>(std::nearbyint(background->height() * scale_factor)));
    drawer->map_bg = background->surface();
    queue_canvas_redraw();
}

void LxScriptSsaPage::on_tool_scene_goto_bg_clicked() {
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_MAP_BG, ItemData(static_cast<int64_t>(background->mapbg_id()))));
}

// --- Zoom and tools --------------------------------------------------------------------------

void LxScriptSsaPage::update_scales() {
    // nearbyint rounds a half to the even neighbour.
    ssa_draw->set_size_request(static_cast<int>(std::nearbyint(background->width() * scale_factor)),
                               static_cast<int>(std::nearbyint(background->height() * scale_factor)));
    if (drawer) drawer->set_scale(scale_factor);
    queue_canvas_redraw();
}

void LxScriptSsaPage::zoom_in() {
    scale_factor *= 2;
    class_state().last_scale_factor = scale_factor.value();
    update_scales();
}

void LxScriptSsaPage::zoom_out() {
    scale_factor /= 2;
    class_state().last_scale_factor = scale_factor.value();
    update_scales();
}

void LxScriptSsaPage::on_tool_toggled(Gtk::RadioToolButton* button, InteractionMode mode) {
    // The button that goes off is told first; only the one that comes on sets the mode.
    if (!button->get_active() || !drawer) return;
    if (mode != InteractionMode::SELECT) select(std::monostate{}, std::nullopt);
    drawer->interaction_mode = mode;
    // The hint of a placing tool shows below its button until the pointer reaches the canvas.
    hide_place_hints();
    Gtk::Popover* hint = mode == InteractionMode::PLACE_ACTOR       ? ovl_add_actor
                         : mode == InteractionMode::PLACE_OBJECT    ? ovl_add_object
                         : mode == InteractionMode::PLACE_PERFORMER ? ovl_add_performer
                         : mode == InteractionMode::PLACE_TRIGGER   ? ovl_add_trigger
                                                                    : nullptr;
    if (hint && button->get_mapped()) {
        hint->set_relative_to(*button);
        hint->popup();
    }
}

void LxScriptSsaPage::queue_canvas_redraw() {
    ssa_draw->queue_draw();
}

void LxScriptSsaPage::mark_modified() {
    module.mark_as_modified(mapname, type, filename);
}

// --- Pointer ---------------------------------------------------------------------------------

std::pair<int, int> LxScriptSsaPage::map_position(double x, double y) const {
    return {static_cast<int>(std::trunc((x - CANVAS_OFFSET) / scale_factor)),
            static_cast<int>(std::trunc((y - CANVAS_OFFSET) / scale_factor))};
}

bool LxScriptSsaPage::on_ssa_draw_event_button_press_event(GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS) return false;
    press_at(event->x, event->y, event->button);
    return false;
}

bool LxScriptSsaPage::on_ssa_draw_event_motion_notify_event(GdkEventMotion* event) {
    move_to(event->x, event->y);
    return false;
}

bool LxScriptSsaPage::on_ssa_draw_event_button_release_event(GdkEventButton* event) {
    release(event->button);
    return false;
}

void LxScriptSsaPage::press_at(double x, double y, guint button) {
    if (!drawer || drawer->interaction_mode != InteractionMode::SELECT) return;
    if (button == 1) {
        dragging = false;
        press_point = std::make_pair(static_cast<int>(x), static_cast<int>(y));
        const auto [mx, my] = map_position(x, y);
        drawer->set_mouse_position(mx, my);
        drawer->end_drag();
        auto [sector, entity] = drawer->get_under_mouse();
        select(entity, sector, false);
        if (!is_nothing(entity)) {
            selected_by_map_click = true;
            select_entity_row(entity);
            selected_by_map_click = false;
        }
    }
    queue_canvas_redraw();
}

void LxScriptSsaPage::hide_place_hints() {
    for (Gtk::Popover* hint : {ovl_add_actor, ovl_add_object, ovl_add_performer, ovl_add_trigger}) {
        if (hint && hint->get_visible()) hint->popdown();
    }
}

void LxScriptSsaPage::move_to(double x, double y) {
    if (!drawer) return;
    hide_place_hints();
    const auto [mx, my] = map_position(x, y);
    drawer->set_mouse_position(mx, my);
    if (!is_nothing(current_entity) && press_point && !dragging) {
        const double threshold = TILE / 2.0 * scale_factor;
        if (std::abs(x - press_point->first) > threshold || std::abs(y - press_point->second) > threshold) {
            if (const SsaPosition* pos = position_of(current_entity)) {
                dragging = true;
                const auto [px, py] = map_position(press_point->first, press_point->second);
                drawer->set_drag_position(px - pos->x_absolute(), py - pos->y_absolute());
            }
        }
    }
    queue_canvas_redraw();
}

void LxScriptSsaPage::release(guint button) {
    if (!drawer) return;
    if (button == 1) {
        if (place_entity()) {
            // Placed: the new entity is selected with its popover open.
        } else if (!is_nothing(current_entity)) {
            if (!dragging) {
                select(current_entity, current_sector, true);
            } else {
                drop_dragged();
            }
        }
    }
    press_point.reset();
    dragging = false;
    queue_canvas_redraw();
}

bool LxScriptSsaPage::place_entity() {
    const auto mode = drawer->interaction_mode;
    if (mode == InteractionMode::SELECT) return false;
    // Placing in a scene without sectors places nothing.
    if (ssa->layer_list.empty()) return false;
    size_t sector = drawer->get_sector_highlighted().value_or(0);
    if (sector >= ssa->layer_list.size()) sector = 0;
    SsaLayer& layer = *ssa->layer_list[sector];
    const auto* script_data = &static_data->script_data;
    SceneEntity placed;
    switch (mode) {
        case InteractionMode::PLACE_ACTOR: {
            auto actor = std::make_shared<SsaActor>(
                script_data, 0, build_pos(script_data, drawer->get_pos_place_actor(), true), -1, -1);
            layer.actors.push_back(actor);
            placed = actor;
            break;
        }
        case InteractionMode::PLACE_OBJECT: {
            auto object = std::make_shared<SsaObject>(
                script_data, 0, 2, 2, build_pos(script_data, drawer->get_pos_place_object(), true), -1, -1);
            layer.objects.push_back(object);
            placed = object;
            break;
        }
        case InteractionMode::PLACE_PERFORMER: {
            auto performer = std::make_shared<SsaPerformer>(
                0, 1, 1, build_pos(script_data, drawer->get_pos_place_performer(), true), -1, -1);
            layer.performers.push_back(performer);
            placed = performer;
            break;
        }
        case InteractionMode::PLACE_TRIGGER: {
            auto trigger = std::make_shared<SsaEvent>(
                2, 2, 0, 0, build_pos(script_data, drawer->get_pos_place_trigger(), false), 65535);
            layer.events.push_back(trigger);
            placed = trigger;
            break;
        }
        case InteractionMode::SELECT:
            return false;
    }
    tool_scene_move->set_active(true);
    select(placed, sector, true);
    add_entity_to_list(placed, sector);
    refresh_layer(sector);
    mark_modified();
    return true;
}

void LxScriptSsaPage::drop_dragged() {
    const auto [x, y] = drawer->get_current_drag_entity_pos();
    double tx = x / TILE;
    double ty = y / TILE;
    if (tx < 0) tx = 0;
    if (ty < 0) ty = 0;
    drawer->end_drag();
    mark_modified();
    if (SsaPosition* pos = position_of(current_entity)) {
        pos->x_relative = static_cast<uint16_t>(std::floor(tx));
        pos->y_relative = static_cast<uint16_t>(std::floor(ty));
        pos->x_offset = tx != std::floor(tx) ? 2 : 0;
        pos->y_offset = ty != std::floor(ty) ? 2 : 0;
    }
    dragging = false;
    press_point.reset();
}

// --- Selection and popovers ------------------------------------------------------------------

void LxScriptSsaPage::select(SceneEntity entity, std::optional<size_t> sector, bool open_popover_) {
    if (currently_open_popover) currently_open_popover->popdown();
    currently_open_popover = nullptr;
    if (sector) select_sector_row(*sector);
    current_entity = std::monostate{};
    current_sector.reset();
    drawer->set_selected(entity);
    if (open_popover_ && !is_nothing(entity) && !std::holds_alternative<PositionMarkPtr>(entity)) {
        fill_popover(entity, sector.value_or(0));
        Gtk::Popover* popover = std::holds_alternative<ActorPtr>(entity)       ? po_actor
                                : std::holds_alternative<ObjectPtr>(entity)    ? po_object
                                : std::holds_alternative<PerformerPtr>(entity) ? po_performer
                                                                               : po_trigger;
        point_popover(*popover, entity);
        popover->popup();
        currently_open_popover = popover;
    }
    current_entity = std::move(entity);
    current_sector = sector;
}

void LxScriptSsaPage::point_popover(Gtk::Popover& popover, const SceneEntity& entity) {
    const SceneBox box = drawer->get_bb(entity);
    const double x = box.x * scale_factor;
    const double y = box.y * scale_factor;
    const double width = box.width * scale_factor;
    popover.set_relative_to(*ssa_draw);
    popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(x + width / 2), static_cast<int>(y - TILE), 1, 1));
}

void LxScriptSsaPage::fill_popover(const SceneEntity& entity, size_t sector) {
    const auto& c = stores->choice_columns;
    auto by_id = [&](int id) { return [&c, id](const Gtk::TreeRow& row) { return row.get_value(c.id) == id; }; };
    auto combo = [this](const char* id) { return static_cast<Gtk::ComboBox*>(child(id)); };
    auto entry = [this](const char* id) { return static_cast<Gtk::Entry*>(child(id)); };
    const int sector_id = static_cast<int>(sector);
    if (const auto* actor = std::get_if<ActorPtr>(&entity)) {
        const auto& a = **actor;
        set_active_where(*combo("po_actor_kind"), by_id(a.actor.id));
        set_active_where(*combo("po_actor_sector"), by_id(sector_id));
        set_active_where(*combo("po_actor_script"), by_id(a.script_id));
        if (a.pos.direction) set_active_where(*combo("po_actor_dir"), by_id(a.pos.direction->ssa_id));
    } else if (const auto* object = std::get_if<ObjectPtr>(&entity)) {
        const auto& o = **object;
        set_active_where(*combo("po_object_kind"), by_id(o.object.id));
        set_active_where(*combo("po_object_sector"), by_id(sector_id));
        set_active_where(*combo("po_object_script"), by_id(o.script_id));
        if (o.pos.direction) set_active_where(*combo("po_object_dir"), by_id(o.pos.direction->ssa_id));
        entry("po_object_width")->set_text(std::to_string(o.hitbox_w));
        entry("po_object_height")->set_text(std::to_string(o.hitbox_h));
    } else if (const auto* performer = std::get_if<PerformerPtr>(&entity)) {
        const auto& p = **performer;
        set_active_where(*combo("po_performer_kind"), by_id(p.type));
        set_active_where(*combo("po_performer_sector"), by_id(sector_id));
        if (p.pos.direction) set_active_where(*combo("po_performer_dir"), by_id(p.pos.direction->ssa_id));
        entry("po_performer_width")->set_text(std::to_string(p.hitbox_w));
        entry("po_performer_height")->set_text(std::to_string(p.hitbox_h));
    } else if (const auto* trigger = std::get_if<TriggerPtr>(&entity)) {
        const auto& t = **trigger;
        std::shared_ptr<SsaTrigger> event;
        if (t.trigger_id < ssa->triggers.size()) event = ssa->triggers[t.trigger_id];
        const auto& ec = stores->event_columns;
        set_active_where(*combo("po_trigger_id"),
                         [&](const Gtk::TreeRow& row) { return event && row.get_value(ec.event) == event; });
        set_active_where(*combo("po_trigger_sector"), by_id(sector_id));
        entry("po_trigger_width")->set_text(std::to_string(t.trigger_width));
        entry("po_trigger_height")->set_text(std::to_string(t.trigger_height));
    }
}

void LxScriptSsaPage::init_popovers() {
    const auto& c = stores->choice_columns;
    auto combo = [this](const char* id) { return static_cast<Gtk::ComboBox*>(child(id)); };
    auto entry = [this](const char* id) { return static_cast<Gtk::Entry*>(child(id)); };
    for (const char* id : {"po_actor_sector", "po_object_sector", "po_performer_sector", "po_trigger_sector"})
        fast_set_combobox_store(*combo(id), stores->sector_choices, c.label);
    for (const char* id : {"po_actor_dir", "po_object_dir", "po_performer_dir"})
        fast_set_combobox_store(*combo(id), stores->direction_choices, c.label);
    for (const char* id : {"po_actor_script", "po_object_script"})
        fast_set_combobox_store(*combo(id), stores->script_choices, c.label);
    fast_set_combobox_store(*combo("po_actor_kind"), stores->actor_kind_choices, c.label);
    fast_set_combobox_store(*combo("po_object_kind"), stores->object_kind_choices, c.label);
    fast_set_combobox_store(*combo("po_performer_kind"), stores->performer_type_choices, c.label);
    fast_set_combobox_store(*combo("po_trigger_id"), stores->event_choices, stores->event_columns.label);

    struct PerKind {
        Kind kind;
        const char* prefix;
    };
    for (const PerKind& k : {PerKind{Kind::ACTOR, "po_actor"}, PerKind{Kind::OBJECT, "po_object"},
                             PerKind{Kind::PERFORMER, "po_performer"}, PerKind{Kind::TRIGGER, "po_trigger"}}) {
        const std::string p = k.prefix;
        const Kind kind = k.kind;
        combo((p + "_sector").c_str())->signal_changed().connect([this, kind] { on_po_sector_changed(kind); });
        static_cast<Gtk::Button*>(child((p + "_delete").c_str()))->signal_clicked().connect([this] {
            on_po_delete_clicked();
        });
        static_cast<Gtk::Popover*>(child(k.prefix))->signal_closed().connect([this] {
            currently_open_popover = nullptr;
        });
        if (kind != Kind::TRIGGER) {
            combo((p + "_kind").c_str())->signal_changed().connect([this, kind] { on_po_kind_changed(kind); });
            combo((p + "_dir").c_str())->signal_changed().connect([this, kind] { on_po_dir_changed(kind); });
        }
        if (kind == Kind::ACTOR || kind == Kind::OBJECT)
            combo((p + "_script").c_str())->signal_changed().connect([this, kind] { on_po_script_changed(kind); });
        if (kind != Kind::ACTOR) {
            entry((p + "_width").c_str())->signal_changed().connect([this, kind] { on_po_size_changed(kind, true); });
            entry((p + "_height").c_str())->signal_changed().connect([this, kind] { on_po_size_changed(kind, false); });
        }
    }
    combo("po_trigger_id")->signal_changed().connect([this] { on_po_trigger_id_changed(); });
}

void LxScriptSsaPage::on_po_kind_changed(Kind kind) {
    const char* id = kind == Kind::ACTOR    ? "po_actor_kind"
                     : kind == Kind::OBJECT ? "po_object_kind"
                                            : "po_performer_kind";
    auto active = static_cast<Gtk::ComboBox*>(child(id))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const int value = active->get_value(stores->choice_columns.id);
    const auto& script_data = static_data->script_data;
    if (auto* actor = std::get_if<ActorPtr>(&current_entity); actor && kind == Kind::ACTOR) {
        const auto kinds = script_data.level_entities__by_id();
        auto found = kinds.find(static_cast<uint16_t>(value));
        if (found == kinds.end()) return;
        (*actor)->actor = found->second;
    } else if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        const auto kinds = script_data.objects__by_id();
        auto found = kinds.find(static_cast<uint16_t>(value));
        if (found == kinds.end()) return;
        (*object)->object = found->second;
    } else if (auto* performer = std::get_if<PerformerPtr>(&current_entity); performer && kind == Kind::PERFORMER) {
        (*performer)->type = static_cast<uint16_t>(value);
    } else {
        return;
    }
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_script_changed(Kind kind) {
    auto active =
        static_cast<Gtk::ComboBox*>(child(kind == Kind::ACTOR ? "po_actor_script" : "po_object_script"))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const auto value = static_cast<int16_t>(active->get_value(stores->choice_columns.id));
    if (auto* actor = std::get_if<ActorPtr>(&current_entity); actor && kind == Kind::ACTOR) {
        (*actor)->script_id = value;
    } else if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        (*object)->script_id = value;
    } else {
        return;
    }
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_dir_changed(Kind kind) {
    const char* id = kind == Kind::ACTOR ? "po_actor_dir" : kind == Kind::OBJECT ? "po_object_dir" : "po_performer_dir";
    auto active = static_cast<Gtk::ComboBox*>(child(id))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const bool matches = (kind == Kind::ACTOR && std::holds_alternative<ActorPtr>(current_entity)) ||
                         (kind == Kind::OBJECT && std::holds_alternative<ObjectPtr>(current_entity)) ||
                         (kind == Kind::PERFORMER && std::holds_alternative<PerformerPtr>(current_entity));
    SsaPosition* pos = position_of(current_entity);
    if (!matches || !pos) return;
    // The rows carry the direction's scene id, the value scene files store.
    const auto directions = static_data->script_data.directions__by_ssa_id();
    auto found = directions.find(static_cast<uint16_t>(active->get_value(stores->choice_columns.id)));
    if (found == directions.end()) return;
    pos->direction = found->second;
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_size_changed(Kind kind, bool width) {
    const char* ids[][2] = {{"", ""},
                            {"po_object_width", "po_object_height"},
                            {"po_performer_width", "po_performer_height"},
                            {"po_trigger_width", "po_trigger_height"}};
    const auto text = static_cast<Gtk::Entry*>(child(ids[static_cast<int>(kind)][width ? 0 : 1]))->get_text().raw();
    if (is_nothing(current_entity)) return;
    // A number that does not fit the field changes nothing, as a text that is not one.
    if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        auto value = whole_number_in(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        if (!value) return;
        (width ? (*object)->hitbox_w : (*object)->hitbox_h) = static_cast<int16_t>(*value);
    } else if (auto* performer = std::get_if<PerformerPtr>(&current_entity); performer && kind == Kind::PERFORMER) {
        auto value = whole_number_in(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        if (!value) return;
        (width ? (*performer)->hitbox_w : (*performer)->hitbox_h) = static_cast<int16_t>(*value);
    } else if (auto* trigger = std::get_if<TriggerPtr>(&current_entity); trigger && kind == Kind::TRIGGER) {
        auto value = whole_number_in(text, 0, std::numeric_limits<uint16_t>::max());
        if (!value) return;
        (width ? (*trigger)->trigger_width : (*trigger)->trigger_height) = static_cast<uint16_t>(*value);
    } else {
        return;
    }
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_trigger_id_changed() {
    auto active = static_cast<Gtk::ComboBox*>(child("po_trigger_id"))->get_active();
    auto* trigger = std::get_if<TriggerPtr>(&current_entity);
    if (!active || !trigger) return;
    auto event = active->get_value(stores->event_columns.event);
    auto found = std::find(ssa->triggers.begin(), ssa->triggers.end(), event);
    if (found == ssa->triggers.end()) return;
    (*trigger)->trigger_id = static_cast<uint16_t>(found - ssa->triggers.begin());
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_sector_changed(Kind kind) {
    const char* ids[] = {"po_actor_sector", "po_object_sector", "po_performer_sector", "po_trigger_sector"};
    auto active = static_cast<Gtk::ComboBox*>(child(ids[static_cast<int>(kind)]))->get_active();
    if (!active || is_nothing(current_entity) || !current_sector) return;
    const auto target = static_cast<size_t>(active->get_value(stores->choice_columns.id));
    const size_t from = *current_sector;
    if (target >= ssa->layer_list.size() || from >= ssa->layer_list.size()) return;
    SsaLayer& old_layer = *ssa->layer_list[from];
    SsaLayer& new_layer = *ssa->layer_list[target];
    auto move = [](auto& from_list, auto& to_list, const auto& entity) {
        if (remove_from(from_list, entity)) to_list.push_back(entity);
    };
    if (auto* a = std::get_if<ActorPtr>(&current_entity); a && kind == Kind::ACTOR) {
        move(old_layer.actors, new_layer.actors, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&current_entity); o && kind == Kind::OBJECT) {
        move(old_layer.objects, new_layer.objects, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&current_entity); p && kind == Kind::PERFORMER) {
        move(old_layer.performers, new_layer.performers, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&current_entity); t && kind == Kind::TRIGGER) {
        move(old_layer.events, new_layer.events, *t);
    } else {
        return;
    }
    refresh_layer(from);
    refresh_layer(target);
    current_sector = target;
    select_sector_row(target);
    refresh_for_selected();
}

void LxScriptSsaPage::on_po_delete_clicked() {
    if (is_nothing(current_entity) || !current_sector || *current_sector >= ssa->layer_list.size()) return;
    const size_t sector = *current_sector;
    SsaLayer& layer = *ssa->layer_list[sector];
    auto remove_row = [](const Glib::RefPtr<Gtk::ListStore>& store, const auto& column, const auto& entity) {
        for (const auto& row : store->children()) {
            if (row.get_value(column) == entity) {
                store->erase(row);
                return;
            }
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&current_entity)) {
        remove_from(layer.actors, *a);
        remove_row(stores->actors, stores->actor_columns.entity, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&current_entity)) {
        remove_from(layer.objects, *o);
        remove_row(stores->objects, stores->object_columns.entity, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&current_entity)) {
        remove_from(layer.performers, *p);
        remove_row(stores->performers, stores->performer_columns.entity, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&current_entity)) {
        remove_from(layer.events, *t);
        remove_row(stores->triggers, stores->trigger_columns.entity, *t);
    }
    current_entity = std::monostate{};
    // The deleted entity must not stay outlined on the canvas.
    drawer->set_selected(std::monostate{});
    dragging = false;
    press_point.reset();
    if (currently_open_popover) currently_open_popover->popdown();
    currently_open_popover = nullptr;
    queue_canvas_redraw();
    refresh_layer(sector);
    mark_modified();
}

void LxScriptSsaPage::refresh_for_selected() {
    queue_canvas_redraw();
    if (current_sector) refresh_list_entry_for(current_entity, *current_sector);
    mark_modified();
}

// --- Lists -----------------------------------------------------------------------------------

void LxScriptSsaPage::init_tree_views() {
    auto text_column = [](Gtk::TreeView& view, const char* title, const auto& column) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(_(title), *renderer));
        view_column->add_attribute(*renderer, "text", column);
        view_column->set_resizable(true);
        view.append_column(*view_column);
    };
    const auto& lc = stores->layer_columns;
    ssa_layers->set_model(stores->layers);
    for (bool solo : {false, true}) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererToggle());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(solo ? _("S") : _("V"), *renderer));
        view_column->add_attribute(*renderer, "active", solo ? lc.solo : lc.visible);
        ssa_layers->append_column(*view_column);
        // The header's tooltip names the flag.
        auto* header = Gtk::manage(new Gtk::Label(solo ? _("S") : _("V")));
        header->set_tooltip_text(solo ? _("Solo") : _("Visible"));
        header->show();
        view_column->set_widget(*header);
        renderer->signal_toggled().connect(
            [this, solo](const Glib::ustring& path) { on_ssa_layers_toggled(path, solo); });
    }
    text_column(*ssa_layers, "Name", lc.label);
    ssa_layers->get_selection()->signal_changed().connect([this] { on_ssa_layers_selection_changed(); });

    ssa_actors->set_model(stores->actors);
    text_column(*ssa_actors, "Sector", stores->actor_columns.sector);
    text_column(*ssa_actors, "Kind", stores->actor_columns.name);
    text_column(*ssa_actors, "Talk Script", stores->actor_columns.script);
    ssa_objects->set_model(stores->objects);
    text_column(*ssa_objects, "Sector", stores->object_columns.sector);
    text_column(*ssa_objects, "Kind", stores->object_columns.name);
    text_column(*ssa_objects, "Talk Script", stores->object_columns.script);
    ssa_performers->set_model(stores->performers);
    text_column(*ssa_performers, "Sector", stores->performer_columns.sector);
    text_column(*ssa_performers, "Type", stores->performer_columns.name);
    ssa_triggers->set_model(stores->triggers);
    text_column(*ssa_triggers, "Sector", stores->trigger_columns.sector);
    text_column(*ssa_triggers, "Event Script", stores->trigger_columns.name);

    for (Kind kind : {Kind::ACTOR, Kind::OBJECT, Kind::PERFORMER, Kind::TRIGGER}) {
        Gtk::TreeView& view = list_for(kind);
        view.get_selection()->signal_changed().connect([this, kind] { on_entity_list_selection_changed(kind); });
        view.signal_button_press_event().connect(
            [this, kind](GdkEventButton* event) { return on_entity_list_button_press(event, kind); }, false);
    }
}

Gtk::TreeView& LxScriptSsaPage::list_for(Kind kind) const {
    switch (kind) {
        case Kind::ACTOR:
            return *ssa_actors;
        case Kind::OBJECT:
            return *ssa_objects;
        case Kind::PERFORMER:
            return *ssa_performers;
        case Kind::TRIGGER:
            return *ssa_triggers;
    }
    throw std::logic_error("Unknown entity kind.");
}

void LxScriptSsaPage::init_lists() {
    const auto& script_data = static_data->script_data;
    const auto& c = stores->choice_columns;
    auto add_choice = [&c](const Glib::RefPtr<Gtk::ListStore>& store, int id, const std::string& label) {
        auto row = *store->append();
        row[c.id] = id;
        row[c.label] = label;
    };
    for (const auto& direction : script_data.directions)
        add_choice(stores->direction_choices, direction.ssa_id, direction.print_name());
    add_choice(stores->script_choices, -1, _("None"));
    for (const auto& script : item_data->scripts)
        add_choice(stores->script_choices, script_id_number(script), file_shortname(script));
    for (const auto& kind : script_data.level_entities) add_choice(stores->actor_kind_choices, kind.id, kind.name);
    for (const auto& kind : script_data.objects) add_choice(stores->object_kind_choices, kind.id, kind.unique_name());
    for (int t = 0; t < PERFORMER_TYPES; ++t)
        add_choice(stores->performer_type_choices, t,
                   lanternox_files::f("Type {performer_type}", fmt::arg("performer_type", t)));
    for (const auto& event : ssa->triggers) {
        auto row = *stores->event_choices->append();
        row[stores->event_columns.event] = event;
        row[stores->event_columns.label] = event_choice_label(*event);
    }

    const auto& lc = stores->layer_columns;
    for (size_t i = 0; i < ssa->layer_list.size(); ++i) {
        const SsaLayer& layer = *ssa->layer_list[i];
        auto row = *stores->layers->append();
        row[lc.number] = static_cast<int>(i);
        row[lc.label] = sector_label(i);
        row[lc.visible] = true;
        row[lc.solo] = false;
        add_choice(stores->sector_choices, static_cast<int>(i), lanternox_files::f("Sector {i}", fmt::arg("i", i)));
        for (const auto& actor : layer.actors) add_entity_to_list(actor, i);
        for (const auto& object : layer.objects) add_entity_to_list(object, i);
        for (const auto& performer : layer.performers) add_entity_to_list(performer, i);
        for (const auto& trigger : layer.events) add_entity_to_list(trigger, i);
    }
}

void LxScriptSsaPage::add_entity_to_list(const SceneEntity& entity, size_t sector) {
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        (*stores->actors->append())[stores->actor_columns.entity] = *a;
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        (*stores->objects->append())[stores->object_columns.entity] = *o;
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        (*stores->performers->append())[stores->performer_columns.entity] = *p;
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        (*stores->triggers->append())[stores->trigger_columns.entity] = *t;
    } else {
        throw std::logic_error("Only actors, objects, performers and trigger areas have list rows.");
    }
    refresh_list_entry_for(entity, sector);
}

void LxScriptSsaPage::refresh_list_entry_for(const SceneEntity& entity, size_t sector) {
    auto rewrite = [sector](const Glib::RefPtr<Gtk::ListStore>& store, const auto& columns, const auto& held,
                            const std::string& name, const std::string& script) {
        for (const auto& row : store->children()) {
            if (row.get_value(columns.entity) != held) continue;
            row[columns.sector] = static_cast<int>(sector);
            row[columns.name] = name;
            row[columns.script] = script;
            return;
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        rewrite(stores->actors, stores->actor_columns, *a, (*a)->actor.name, get_talk_script_name((*a)->script_id));
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        rewrite(stores->objects, stores->object_columns, *o, (*o)->object.unique_name(),
                get_talk_script_name((*o)->script_id));
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        rewrite(stores->performers, stores->performer_columns, *p, performer_name(**p), "");
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        rewrite(stores->triggers, stores->trigger_columns, *t, get_event_script_name((*t)->trigger_id), "");
    }
}

void LxScriptSsaPage::refresh_layer(size_t sector) {
    const auto& lc = stores->layer_columns;
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) != static_cast<int>(sector)) continue;
        row[lc.number] = static_cast<int>(sector);
        row[lc.label] = sector_label(sector);
        return;
    }
}

void LxScriptSsaPage::select_sector_row(size_t sector) {
    const auto& lc = stores->layer_columns;
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) == static_cast<int>(sector)) {
            ssa_layers->get_selection()->select(row);
            return;
        }
    }
}

void LxScriptSsaPage::select_entity_row(const SceneEntity& entity) {
    auto select_in = [](Gtk::TreeView& view, const Glib::RefPtr<Gtk::ListStore>& store, const auto& column,
                        const auto& held) {
        for (const auto& row : store->children()) {
            if (row.get_value(column) == held) {
                view.get_selection()->select(row);
                view.scroll_to_row(store->get_path(row));
                return;
            }
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        select_in(*ssa_actors, stores->actors, stores->actor_columns.entity, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        select_in(*ssa_objects, stores->objects, stores->object_columns.entity, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        select_in(*ssa_performers, stores->performers, stores->performer_columns.entity, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        select_in(*ssa_triggers, stores->triggers, stores->trigger_columns.entity, *t);
    }
}

void LxScriptSsaPage::on_entity_list_selection_changed(Kind kind) {
    auto selected = list_for(kind).get_selection()->get_selected();
    if (!selected) return;
    for (Kind other : {Kind::ACTOR, Kind::OBJECT, Kind::PERFORMER, Kind::TRIGGER}) {
        if (other != kind) list_for(other).get_selection()->unselect_all();
    }
    if (selected_by_map_click) return;
    SceneEntity entity;
    int sector = 0;
    switch (kind) {
        case Kind::ACTOR:
            entity = selected->get_value(stores->actor_columns.entity);
            sector = selected->get_value(stores->actor_columns.sector);
            break;
        case Kind::OBJECT:
            entity = selected->get_value(stores->object_columns.entity);
            sector = selected->get_value(stores->object_columns.sector);
            break;
        case Kind::PERFORMER:
            entity = selected->get_value(stores->performer_columns.entity);
            sector = selected->get_value(stores->performer_columns.sector);
            break;
        case Kind::TRIGGER:
            entity = selected->get_value(stores->trigger_columns.entity);
            sector = selected->get_value(stores->trigger_columns.sector);
            break;
    }
    select(entity, static_cast<size_t>(sector), false);
}

bool LxScriptSsaPage::on_entity_list_button_press(GdkEventButton* event, Kind kind) {
    if (event->type != GDK_2BUTTON_PRESS) return false;
    auto selected = list_for(kind).get_selection()->get_selected();
    if (!selected) return false;
    on_entity_list_selection_changed(kind);
    select(current_entity, current_sector, true);
    return false;
}

void LxScriptSsaPage::on_ssa_layers_selection_changed() {
    auto selected = ssa_layers->get_selection()->get_selected();
    if (selected) {
        drawer->set_sector_highlighted(static_cast<size_t>(selected->get_value(stores->layer_columns.number)));
    } else {
        drawer->set_sector_highlighted(std::nullopt);
    }
}

void LxScriptSsaPage::on_ssa_layers_toggled(const Glib::ustring& path, bool solo) {
    auto row = stores->layers->get_iter(path);
    if (!row) return;
    const auto& lc = stores->layer_columns;
    const auto sector = static_cast<size_t>(row->get_value(lc.number));
    const bool value = !row->get_value(solo ? lc.solo : lc.visible);
    (*row)[solo ? lc.solo : lc.visible] = value;
    if (solo) {
        drawer->set_sector_solo(sector, value);
    } else {
        drawer->set_sector_visible(sector, value);
    }
}

// --- Sectors -------------------------------------------------------------------------------

void LxScriptSsaPage::on_tool_sector_add_clicked() {
    const size_t n = ssa->layer_list.size();
    auto layer = std::make_shared<SsaLayer>();
    const auto& lc = stores->layer_columns;
    auto row = *stores->layers->append();
    row[lc.number] = static_cast<int>(n);
    row[lc.label] = sector_label(n, *layer);
    row[lc.visible] = true;
    row[lc.solo] = false;
    ssa->layer_list.push_back(layer);
    auto choice = *stores->sector_choices->append();
    choice[stores->choice_columns.id] = static_cast<int>(n);
    choice[stores->choice_columns.label] = lanternox_files::f("Sector {new_index}", fmt::arg("new_index", n));
    drawer->sector_added();
    mark_modified();
}

void LxScriptSsaPage::on_tool_sector_remove_clicked() {
    LanternoxMessageDialog question(
        main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO,
        _("Are you sure you want to remove this sector?\nRemoving the sector will re-number all following sectors "
          "(eg. if you remove Sector 70, sector 71 will become 70, 72 -> 71, etc.)\nRemoving a sector may cause "
          "serious issues when the game tries to load the scene."),
        {.title = _("Warning!")});
    const int response = question.run();
    question.hide();
    if (response != Gtk::RESPONSE_YES) return;
    auto selected = ssa_layers->get_selection()->get_selected();
    if (!selected) return;
    remove_sector(static_cast<size_t>(selected->get_value(stores->layer_columns.number)));
}

void LxScriptSsaPage::remove_sector(size_t n) {
    if (n >= ssa->layer_list.size()) return;
    const auto& lc = stores->layer_columns;
    // The rows after it take the number one less, labelled from their own sector.
    for (const auto& row : stores->layers->children()) {
        const int number = row.get_value(lc.number);
        if (number <= static_cast<int>(n)) continue;
        row[lc.number] = number - 1;
        row[lc.label] = sector_label(static_cast<size_t>(number - 1), *ssa->layer_list.at(static_cast<size_t>(number)));
    }
    // Entity rows: those of sector n go, those of later sectors move one down.
    auto renumber = [n](const Glib::RefPtr<Gtk::ListStore>& store, const auto& columns) {
        std::vector<Gtk::TreeRowReference> gone;
        for (const auto& row : store->children()) {
            const int sector = row.get_value(columns.sector);
            if (sector == static_cast<int>(n)) {
                gone.emplace_back(store, store->get_path(row));
            } else if (sector > static_cast<int>(n)) {
                row[columns.sector] = sector - 1;
            }
        }
        for (auto& reference : gone) store->erase(store->get_iter(reference.get_path()));
    };
    renumber(stores->actors, stores->actor_columns);
    renumber(stores->objects, stores->object_columns);
    renumber(stores->performers, stores->performer_columns);
    renumber(stores->triggers, stores->trigger_columns);

    ssa->layer_list.erase(ssa->layer_list.begin() + static_cast<std::ptrdiff_t>(n));
    // The removed row is the first numbered n; the renumbered row of the next sector follows it.
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) == static_cast<int>(n)) {
            stores->layers->erase(row);
            break;
        }
    }
    drawer->sector_removed(n);

    const auto& c = stores->choice_columns;
    auto choices = stores->sector_choices->children();
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        if (it->get_value(c.id) != static_cast<int>(n)) continue;
        for (auto later = std::next(it); later != choices.end(); ++later) {
            const int i = later->get_value(c.id) - 1;
            (*later)[c.id] = i;
            (*later)[c.label] = lanternox_files::f("Sector {i}", fmt::arg("i", i));
        }
        stores->sector_choices->erase(it);
        break;
    }

    if (current_sector && *current_sector == n) {
        if (currently_open_popover) currently_open_popover->popdown();
        currently_open_popover = nullptr;
        current_entity = std::monostate{};
        current_sector.reset();
        drawer->set_selected(std::monostate{});
        press_point.reset();
        dragging = false;
    } else if (current_sector && *current_sector > n) {
        current_sector = *current_sector - 1;
    }
    queue_canvas_redraw();
    mark_modified();
}

// --- Events --------------------------------------------------------------------------------

void LxScriptSsaPage::init_events_list() {
    const auto& ec = stores->events_list_columns;
    ssa_events->set_model(stores->events);
    auto text_column = [this](const char* title, const auto& column) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(_(title), *renderer));
        view_column->add_attribute(*renderer, "text", column);
        view_column->set_resizable(true);
        ssa_events->append_column(*view_column);
    };
    text_column("Triggered Script", ec.script);
    text_column("Coroutine", ec.coroutine);
    text_column("Unk2", ec.unk2);
    text_column("Unk3", ec.unk3);
    for (const auto& event : ssa->triggers) write_event_row(*stores->events->append(), event);
}

void LxScriptSsaPage::write_event_row(const Gtk::TreeRow& row, const std::shared_ptr<SsaTrigger>& event) {
    const auto& ec = stores->events_list_columns;
    row[ec.event] = event;
    row[ec.coroutine] = event->coroutine.name;
    row[ec.script] = get_talk_script_name(event->script_id);
    row[ec.unk2] = event->unk2;
    row[ec.unk3] = event->unk3;
}

void LxScriptSsaPage::refresh_all_trigger_rows() {
    for (size_t i = 0; i < ssa->layer_list.size(); ++i) {
        for (const auto& area : ssa->layer_list[i]->events) refresh_list_entry_for(area, i);
    }
    queue_canvas_redraw();
}

std::map<int, std::string> LxScriptSsaPage::event_dialog_script_names() const {
    std::map<int, std::string> names;
    for (const auto& script : item_data->scripts) names[script_id_number(script)] = file_shortname(script);
    return names;
}

void LxScriptSsaPage::on_tool_events_add_clicked() {
    SsaEventDialogController controller(builder, main_window_or_null(), event_dialog_script_names(),
                                        static_data->script_data);
    if (controller.run() != Gtk::RESPONSE_OK || !controller.get_event()) return;
    auto event = controller.get_event();
    ssa->triggers.push_back(event);
    write_event_row(*stores->events->append(), event);
    auto choice = *stores->event_choices->append();
    choice[stores->event_columns.event] = event;
    choice[stores->event_columns.label] = event_choice_label(*event);
    refresh_all_trigger_rows();
    mark_modified();
}

void LxScriptSsaPage::on_tool_events_edit_clicked() {
    auto selected = ssa_events->get_selection()->get_selected();
    if (!selected) return;
    auto event = selected->get_value(stores->events_list_columns.event);
    SsaEventDialogController controller(builder, main_window_or_null(), event_dialog_script_names(),
                                        static_data->script_data, event);
    if (controller.run() != Gtk::RESPONSE_OK || !controller.get_event()) return;
    // In place: trigger areas, lists and choices keep referring to this event.
    const auto& edited = *controller.get_event();
    event->coroutine = edited.coroutine;
    event->script_id = edited.script_id;
    event->unk2 = edited.unk2;
    event->unk3 = edited.unk3;
    for (const auto& row : stores->event_choices->children()) {
        if (row.get_value(stores->event_columns.event) == event) {
            row[stores->event_columns.label] = event_choice_label(*event);
            break;
        }
    }
    refresh_all_trigger_rows();
    write_event_row(*selected, event);
    mark_modified();
}

void LxScriptSsaPage::on_tool_events_remove_clicked() {
    auto selected = ssa_events->get_selection()->get_selected();
    if (!selected) return;
    auto event = selected->get_value(stores->events_list_columns.event);
    stores->events->erase(selected);
    auto found = std::find(ssa->triggers.begin(), ssa->triggers.end(), event);
    if (found == ssa->triggers.end()) return;
    const auto k = static_cast<uint16_t>(found - ssa->triggers.begin());
    ssa->triggers.erase(found);
    for (const auto& row : stores->event_choices->children()) {
        if (row.get_value(stores->event_columns.event) == event) {
            stores->event_choices->erase(row);
            break;
        }
    }
    for (const auto& layer : ssa->layer_list) {
        for (const auto& area : layer->events) {
            if (area->trigger_id == k) {
                area->trigger_id = 0;
            } else if (area->trigger_id > k) {
                --area->trigger_id;
            }
        }
    }
    refresh_all_trigger_rows();
    mark_modified();
}

// --- Names -----------------------------------------------------------------------------------

std::string LxScriptSsaPage::get_talk_script_name(int script_id) const {
    if (script_id == -1) return _("None");
    const auto& scripts = item_data->scripts;
    if (type == "ssa") {
        if (scripts.empty()) return _("???");
        if (script_id > 0) return lanternox_files::f("?INVALID? {script_id}", fmt::arg("script_id", script_id));
        return scripts.front();
    }
    for (const auto& script : scripts) {
        if (script_id_number(script) == script_id) return script;
    }
    return _("???");
}

std::string LxScriptSsaPage::get_event_script_name(int64_t index, bool short_form) const {
    if (index < 0 || static_cast<size_t>(index) >= ssa->triggers.size()) return "??? " + std::to_string(index);
    const std::string name = get_talk_script_name(ssa->triggers[static_cast<size_t>(index)]->script_id);
    return short_form ? script_id_text(name) : name;
}

std::string LxScriptSsaPage::script_id_text(const std::string& file_name) {
    if (file_name.size() < 6) return "??";
    const std::string digits = file_name.substr(file_name.size() - 6, 2);
    return script_id_number(file_name) < 0 ? "??" : digits;
}

int LxScriptSsaPage::script_id_number(const std::string& file_name) {
    if (file_name.size() < 6) return -1;
    const std::string digits = file_name.substr(file_name.size() - 6, 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return -1;
    return std::stoi(digits);
}

std::string LxScriptSsaPage::get_layer_content_string(const SsaLayer& layer) const {
    const size_t a = layer.actors.size();
    const size_t o = layer.objects.size();
    const size_t p = layer.performers.size();
    const size_t t = layer.events.size();
    if (a == 0 && o == 0 && p == 0 && t == 0) return "empty";
    std::string out;
    if (a > 0) out += lanternox_files::f("{len_actors} acts, ", fmt::arg("len_actors", a));
    if (o > 0) out += lanternox_files::f("{len_objects} objs, ", fmt::arg("len_objects", o));
    if (p > 0) out += lanternox_files::f("{len_performers} prfs, ", fmt::arg("len_performers", p));
    if (t > 0) out += lanternox_files::f("{len_triggers} trgs", fmt::arg("len_triggers", t));
    while (!out.empty() && (out.back() == ',' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string LxScriptSsaPage::sector_label(size_t number, const SsaLayer& layer) const {
    return "Sector " + std::to_string(number) + " (" + get_layer_content_string(layer) + ")";
}

std::string LxScriptSsaPage::sector_label(size_t sector) const {
    return sector_label(sector, *ssa->layer_list.at(sector));
}

std::string LxScriptSsaPage::performer_name(const SsaPerformer& performer) const {
    return lanternox_files::f("Type {performer_type}", fmt::arg("performer_type", performer.type));
}

std::string LxScriptSsaPage::event_choice_label(const SsaTrigger& event) const {
    return get_talk_script_name(event.script_id) + " / " + event.coroutine.name;
}

}  // namespace lanternox::script
