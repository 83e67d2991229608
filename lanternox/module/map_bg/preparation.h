#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lanternox/module/map_bg/drawer.h"
#include "lanternox_files/bpc/bpc.h"

namespace Gtk {
class Window;
}

namespace lanternox_files {
class Bma;
class Bpl;
class BgList;
struct Pmd2ScriptLevel;
}  // namespace lanternox_files

namespace lanternox {
class AbstractMapTilesetRenderer;
class MapTilesetOverlay;
class RomProject;
}  // namespace lanternox

namespace lanternox::map_bg {

// The dungeon-tile rendering of a rest-room or fixed-room level, or null when its tileset cannot
// be resolved.
using MapTilesetResolver =
    std::function<std::shared_ptr<const AbstractMapTilesetRenderer>(const lanternox_files::Pmd2ScriptLevel& level)>;

// What the map background editor page prepares before the user edits: the chunk images with their
// animation hold counts and the palette warning, the map's own copies of files it shares with
// other entries of the list, and the dungeon-tile overlay of rest-room maps. The page owns one and
// reads its fields.
class MapBgPreparation {
public:
    // Renders every chunk for every palette-animation and animated-tile frame (replacing the
    // table, hold counts and warning flag as a whole). Library failures reach the caller.
    void init_chunk_imgs(const lanternox_files::Bpc& bpc, const lanternox_files::Bpl& bpl,
                         lanternox_files::BpaSlots bpas);

    // Gives entry `index` of the list its own copy of every file another entry names too: the
    // copy holds the page's model and gets a free name (find_new_name), which the entry then
    // names. `bpas` are the page's models of the eight slots. Sets was_asset_copied. The caller
    // re-reads the models and marks the list and the map modified.
    void perform_asset_copy(RomProject& project, lanternox_files::BgList& list, size_t index,
                            const lanternox_files::Bma& bma, const lanternox_files::Bpc& bpc,
                            const lanternox_files::Bpl& bpl, lanternox_files::BpaSlots bpas);

    // The first name after `name_upper` whose file does not exist yet: a final digit counts up
    // (FOO9 becomes FOO10), any other name gets a 1. Returns the name and its ROM path.
    static std::pair<std::string, std::string> find_new_name(const RomProject& project, std::string_view name_upper,
                                                             std::string_view ext);

    // Among the levels that show the map, the first drawn with a dungeon tileset (a tileset or
    // fixed-room level) gets the overlay, enabled, attached to `drawer` (when given). Returns
    // whether there is one; without one the page drops its rest-room bar.
    bool init_rest_room_note(const std::vector<lanternox_files::Pmd2ScriptLevel>& associated_levels,
                             const MapTilesetResolver& resolve, Drawer* drawer);
    // The rest-room bar's button: shows or hides the dungeon-tile rendering.
    void on_btn_toggle_overlay_rendering_clicked();

    // The palette note, over `parent` (may be null).
    static void on_btn_about_palettes_clicked(Gtk::Window* parent);
    static std::string palette_note_title();
    static std::string palette_note_text();

    Drawer::SurfaceTable chunks_surfaces;
    int bpa_durations = 0;
    int pal_ani_durations = 0;
    bool weird_palette = false;
    bool was_asset_copied = false;
    std::shared_ptr<MapTilesetOverlay> tileset_drawer_overlay;
};

}  // namespace lanternox::map_bg
