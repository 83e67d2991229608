#pragma once

#include <optional>

#include "lanternox/core/ui/canvas_scale.h"

namespace lanternox::dungeon {

// The zoom and the map form every fixed room page of a run starts with: the last page's (at first
// none, read as 1, and the full map). Each zoom step and map switch of a page updates them.
struct FixedRoomViewMemory {
    static std::optional<CanvasScale> last_zoom;
    static bool last_full_map;
};

// The zoom after the user switches the map form: going to the minimap multiplies it by 10, going
// back to the full map divides it by 10 and rounds down to a whole number (the smallest zoom for
// anything below 1). So a full map at 1 comes back at 1, a minimap at 20 as 2, at 128 as 12.
CanvasScale zoom_after_map_switch(CanvasScale zoom, bool to_full_map);

}  // namespace lanternox::dungeon
