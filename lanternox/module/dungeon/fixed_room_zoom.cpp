/*
 * Stores the zoom and map form shared by fixed room pages, and converts a zoom across a map switch
 * by a factor of 10.
 */
#include "lanternox/module/dungeon/fixed_room_zoom.h"

namespace lanternox::dungeon {

namespace {
constexpr int MAP_SWITCH_FACTOR = 10;
}

std::optional<CanvasScale> FixedRoomViewMemory::last_zoom;
bool FixedRoomViewMemory::last_full_map = true;

CanvasScale zoom_after_map_switch(CanvasScale zoom, bool to_full_map) {
    if (to_full_map) return zoom.floor_divide(MAP_SWITCH_FACTOR);
    return zoom *= MAP_SWITCH_FACTOR;
}

}  // namespace lanternox::dungeon
