/*
 * Turns raw pointer events, given in widget pixels, into edits of the drawer's fixed room: placing
 * rules, copying a cell's action into the tools, and drag-moving a cell's action. `press`,
 * `motion` and `release` share the `pressed`, `drag_active`, `press_location` and `pressed_cell`
 * state, so a drag only exists between a first-button press and the next release. Each event first
 * converts the pointer to canvas coordinates through `zoom` and passes them to the drawer. Every
 * other step then reads the grid cell back from the drawer. Changes reach the rest of the page
 * only through the `Hooks` callbacks, each of which may be empty.
 */
#include "lanternox/module/dungeon/fixed_room_pointer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox_files/dungeon_bin/dpc.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;

namespace {

constexpr unsigned FIRST_BUTTON = 1;
// The widget's border around the canvas.
constexpr double CANVAS_BORDER = 4;
// How far, in full-map chunk edges, the pointer must travel from the press before a SELECT press
// becomes a drag.
constexpr double DRAG_THRESHOLD_CHUNKS = 0.7;

}  // namespace

std::pair<int, int> FixedRoomPointer::canvas_position(double x, double y) const {
    // Removes the border, then undoes the zoom. For example, x = 44 at zoom 2 gives (44 - 4) / 2 =
    // 20. Truncation goes towards zero, so x = 3 gives -0.5 and lands on 0, not -1.
    return {static_cast<int>(std::trunc((x - CANVAS_BORDER) / zoom)), static_cast<int>(std::trunc((y - CANVAS_BORDER) / zoom))};
}

void FixedRoomPointer::move_pointer(double x, double y) {
    const auto [cx, cy] = canvas_position(x, y);
    drawer.set_mouse_position(cx, cy);
}

std::optional<std::pair<int, int>> FixedRoomPointer::cell_in_room() const {
    // With no room loaded, no cell counts as inside. `place` and `press` rely on this before they
    // dereference `fixed_floor`.
    if (!drawer.fixed_floor) return std::nullopt;
    const auto cell = drawer.get_cursor_pos_in_grid(true);
    // Bounds are checked against the room's own width and height. A pointer over the canvas but
    // outside the room yields nullopt.
    if (cell.first < 0 || cell.second < 0 || cell.first >= drawer.fixed_floor->width ||
        cell.second >= drawer.fixed_floor->height) {
        return std::nullopt;
    }
    return cell;
}

bool FixedRoomPointer::place() {
    // Placement only happens while the first button is held. This is why `press` sets `pressed`
    // before it calls this.
    if (!pressed) return false;
    const auto mode = drawer.interaction_mode;
    if (mode != InteractionMode::PLACE_TILE && mode != InteractionMode::PLACE_ENTITY) return false;
    const auto cell = cell_in_room();
    if (!cell) return false;
    // The selection is a variant. In SELECT mode it holds a cell pair, which matches neither
    // branch below and falls through to `return false`.
    const auto& selected = drawer.get_selected();
    auto& target = drawer.fixed_floor->at(cell->first, cell->second);
    if (const auto* tile = std::get_if<lf::TileRule>(&selected)) {
        target = *tile;
    } else if (const auto* entity = std::get_if<lf::EntityRule>(&selected)) {
        target = *entity;
    } else {
        return false;
    }
    // The room is marked as changed only when a rule was actually written.
    if (hooks.mark_modified) hooks.mark_modified();
    return true;
}

void FixedRoomPointer::press(double x, double y, unsigned button) {
    if (button == FIRST_BUTTON) {
        // Set before `place()` below, which does nothing unless `pressed` is true.
        pressed = true;
        drag_active = false;
        // Kept in widget pixels, truncated to int, so that `motion` can measure the drag distance
        // in the same units as its own x and y.
        press_location = std::make_pair(static_cast<int>(x), static_cast<int>(y));
        move_pointer(x, y);
        // Clears any drag state left in the drawer before this press can start a new one.
        drawer.end_drag();
        // A press in a placement mode places at once, without waiting for a motion. In other modes
        // it returns false and nothing changes.
        place();
        if (drawer.interaction_mode == InteractionMode::COPY) {
            if (const auto cell = cell_in_room(); cell && hooks.copy_into_tools) {
                // A copy of the action: the tools may change the room's cells while they switch.
                const lf::FixedFloorActionRule action = drawer.fixed_floor->at(cell->first, cell->second);
                hooks.copy_into_tools(action);
            }
        } else if (drawer.interaction_mode == InteractionMode::SELECT) {
            // Only a press on a room cell arms a drag. A press outside the room leaves
            // `pressed_cell` empty, so `motion` never starts one.
            if (const auto cell = cell_in_room()) pressed_cell = cell;
        }
    }
    if (hooks.redraw) hooks.redraw();
}

void FixedRoomPointer::motion(double x, double y) {
    move_pointer(x, y);
    // Dragging the held first button across cells keeps placing into each cell the pointer enters.
    bool changed = place();
    // A drag starts at most once per press; `drag_active` blocks re-entry after the first
    // crossing.
    if (pressed_cell && press_location && !drag_active) {
        // The threshold grows with zoom. At zoom 2 it is 0.7 × 2 = 1.4 chunk edges' worth of
        // widget pixels. Either axis crossing it is enough.
        const double threshold = DRAG_THRESHOLD_CHUNKS * lf::DPC_CHUNK_PX * zoom;
        if (std::abs(x - press_location->first) > threshold || std::abs(y - press_location->second) > threshold) {
            // The pressed cell becomes the drawer's selection. `release` reads it back as the
            // drag's source cell.
            drawer.set_selected(*pressed_cell);
            drag_active = true;
            // The drag offset starts from zero at the moment the threshold is crossed.
            drawer.set_drag_position(0, 0);
            changed = true;
        }
    }
    // A move that changed only the highlight is repainted by the drawer where it can.
    if (hooks.redraw && (changed || !drawer.repaints_pointer_moves())) hooks.redraw();
}

// The x and y arguments are unused. The target cell comes from the drawer's last pointer position,
// which `motion` keeps current.
void FixedRoomPointer::release(double x, double y, unsigned button) {
    (void)x;
    (void)y;
    if (button == FIRST_BUTTON) {
        // Only the first button ends a press or completes a move. Any button's release still
        // clears the drag state below.
        pressed = false;
        // Non-null only when the selection holds a cell pair, which is what `motion` stores once a
        // drag starts.
        const auto* source = std::get_if<std::pair<int, int>>(&drawer.get_selected());
        if (pressed_cell && drag_active && source && drawer.fixed_floor) {
            auto& room = *drawer.fixed_floor;
            auto [column, row] = drawer.get_cursor_pos_in_grid(true);
            // Clamping moves a drop beyond the room's edge to the nearest edge cell. For example,
            // column 12 in a room of width 10 becomes 9. `std::max(..., 0)` keeps the clamp's
            // upper bound at 0 or above even for an empty room.
            column = std::clamp(column, 0, std::max(room.width - 1, 0));
            row = std::clamp(row, 0, std::max(room.height - 1, 0));
            const auto [source_column, source_row] = *source;
            const bool source_inside =
                source_column >= 0 && source_row >= 0 && source_column < room.width && source_row < room.height;
            // Dropping back onto the source cell, or from a source no longer in the room, changes
            // nothing and does not mark the room.
            if (source_inside && (column != source_column || row != source_row)) {
                // Whatever was in the target cell is overwritten, not swapped.
                room.at(column, row) = room.at(source_column, source_row);
                // The vacated cell becomes plain room floor with no further data.
                room.at(source_column, source_row) = lf::TileRule{lf::TileRuleType::FLOOR_ROOM, std::nullopt};
                if (hooks.mark_modified) hooks.mark_modified();
            }
        }
    }
    // Reset on every release, whatever the button, so a release of another button cancels a
    // pending or active drag.
    pressed_cell.reset();
    press_location.reset();
    drag_active = false;
    drawer.end_drag();
    if (hooks.redraw) hooks.redraw();
}

}  // namespace lanternox::dungeon
