#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "lanternox_files/fixed_room/fixed_bin.h"

namespace lanternox::dungeon {

class FixedRoomDrawer;

// The fixed room page's pointer handling on its canvas, without GTK: presses, motions and
// releases in widget pixels with their button, turned into placements, copies and moves of the
// drawer's room.
//
// - Placing: while the first button is held in a placement mode, every press and motion inside
//   the room puts the drawer's placement rule into the cell under the pointer and marks the room.
// - Copying: a first-button press in COPY mode hands the cell's action to `copy_into_tools`
//   (which switches the tool and the choosers, and so the drawer's mode and placement rule).
// - Moving: a first-button press in SELECT mode on a room cell, then a motion of more than
//   0.7 x the full-map chunk edge x zoom widget pixels starts a drag; the first button's release
//   moves the cell's action to the cell under the pointer (clamped into the room) and leaves room
//   floor behind. Releasing another button cancels the drag.
class FixedRoomPointer {
public:
    struct Hooks {
        std::function<void()> mark_modified;
        std::function<void(const lanternox_files::FixedFloorActionRule&)> copy_into_tools;
        // After a press and a release, and after a motion unless it moved only the highlight
        // and the drawer repaints that itself (FixedRoomDrawer::repaints_pointer_moves).
        std::function<void()> redraw;
    };

    FixedRoomPointer(FixedRoomDrawer& room_drawer, Hooks pointer_hooks)
        : drawer(room_drawer), hooks(std::move(pointer_hooks)) {}

    void set_zoom(double factor) { zoom = factor; }
    // The canvas position of a widget position: ((x - 4) / zoom, (y - 4) / zoom), each truncated
    // towards zero.
    std::pair<int, int> canvas_position(double x, double y) const;

    void press(double x, double y, unsigned button);
    void motion(double x, double y);
    void release(double x, double y, unsigned button);

    bool is_pressed() const { return pressed; }
    bool is_dragging() const { return drag_active; }

private:
    void move_pointer(double x, double y);
    // Places into the cell under the pointer; whether the room changed.
    bool place();
    std::optional<std::pair<int, int>> cell_in_room() const;

    FixedRoomDrawer& drawer;
    Hooks hooks;
    double zoom = 1;
    bool pressed = false;
    bool drag_active = false;
    std::optional<std::pair<int, int>> press_location;
    std::optional<std::pair<int, int>> pressed_cell;
};

}  // namespace lanternox::dungeon
