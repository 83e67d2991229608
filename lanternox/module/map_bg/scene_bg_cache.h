#pragma once

#include <optional>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox::map_bg {

// The scene editors' last rendered map background, shared by every scene page. Its empty state
// holds no background number, which no map background matches. The map background editor empties
// it when it opens, since the map may change there.
struct SceneBgCache {
    std::optional<int> bg_id;
    Cairo::RefPtr<Cairo::Surface> surface;

    static SceneBgCache& instance() {
        static SceneBgCache cache;
        return cache;
    }
    void clear() {
        bg_id.reset();
        surface = Cairo::RefPtr<Cairo::Surface>();
    }
    bool holds(int map_bg_id) const { return bg_id && *bg_id == map_bg_id; }
};

}  // namespace lanternox::map_bg
