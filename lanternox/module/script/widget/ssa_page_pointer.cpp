// The scene page's canvas pointer handling: selecting, dragging and dropping entities, and placing
// new ones with the placing tools.

#include <gtkmm/popover.h>
#include <gtkmm/radiotoolbutton.h>

#include <cmath>
#include <optional>
#include <utility>

#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaLayer;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaPosition;
using ssa_page_detail::TILE;
using ssa_page_detail::position_of;
using ssa_page_detail::is_nothing;

namespace {

// Where the drawn map starts inside the canvas's event box.
constexpr double CANVAS_OFFSET = 4;

// The position of an entity placed at map pixel `xy`: whole tiles, and an offset of 2 for a part of
// a tile; nothing left of or above the map.
SsaPosition build_pos(const lanternox_files::Pmd2ScriptData* script_data, std::pair<double, double> xy,
                      bool with_direction) {
    // Converts pixels to tiles, clamping negative values to 0. The whole tiles become the
    // coordinate, and any fraction sets the offset to 2. For example, 20 px is 2.5 tiles, giving
    // (2, 2); 16 px gives (2, 0); -3 px gives (0, 0).
    auto split = [](double pixels) {
        double tiles = pixels / TILE;
        if (tiles < 0) tiles = 0;
        const double whole = std::floor(tiles);
        return std::make_pair(static_cast<uint16_t>(whole), static_cast<uint16_t>(tiles != whole ? 2 : 0));
    };
    const auto [x, x_off] = split(xy.first);
    const auto [y, y_off] = split(xy.second);
    // The direction argument 1 is passed only when `with_direction` is set; placed trigger areas
    // get none.
    return SsaPosition(script_data, x, y, x_off, y_off, with_direction ? std::optional<uint16_t>(1) : std::nullopt);
}

}  // namespace

// Subtracts the canvas offset, divides by the zoom and truncates toward zero. At scale 2, x = 20
// gives (20 - 4) / 2 = 8. x = 3 gives -0.5, which truncates to 0.
std::pair<int, int> LxScriptSsaPage::map_position(double x, double y) const {
    return {static_cast<int>(std::trunc((x - CANVAS_OFFSET) / scale_factor)),
            static_cast<int>(std::trunc((y - CANVAS_OFFSET) / scale_factor))};
}

bool LxScriptSsaPage::on_ssa_draw_event_button_press_event(GdkEventButton* event) {
    // Only single presses reach press_at; double and triple press events are ignored here.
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

// Acts only in select mode; placing modes act on release through place_entity. A left press
// records the point in widget pixels for the drag threshold and ends any earlier drag. It then
// selects whatever the drawer reports under the mouse, without a popover, and a press on empty map
// selects nothing. Every button queues a redraw.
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
            // The flag is set only around select_entity_row, so the list's selection handler skips
            // a second select.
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

// Any motion hides the placement hints. A drag starts once the pointer is more than half a tile,
// scaled to widget pixels, away from the press point on either axis; at scale 2 that is 8 px. The
// drag offset is the press point in map pixels minus the entity's absolute position. An entity
// with no position never starts a drag.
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

// On a left release, placing is tried first. In select mode place_entity returns false, so a click
// without a drag reopens the selection with its popover, and a drag is dropped. Press and drag
// state are cleared for every button.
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

// The new entity goes into the highlighted sector, or into sector 0 when no sector is highlighted
// or the highlight is out of range. Its position comes from the drawer's placement point for the
// current mode. It is then selected with its popover, given a list row, and its sector label is
// refreshed.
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

// Converts the drawer's drag position from map pixels to tiles, clamping negative values to 0, and
// splits it as build_pos does. For example, 36 px is 4.5 tiles, which gives relative 4 with offset
// 2. The drag ends in the drawer before the position is written.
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

}  // namespace lanternox::script
