#pragma once

#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <sigc++/connection.h>

#include "lanternox/module/tiled_img/animation_context.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace Gtk {
class Widget;
}

namespace lanternox::tiled_img {

// Draws one 8x8 tile or one 3x3 chunk of tiles, with flips, palettes and animation. The surface
// table's collections are palette numbers, its items tile numbers.
//
// The drawer does not own its widget. Its timer ends at the first tick after the widget lost its
// parent (a closed dialog's widgets have none), or when the widget is gone.
class DrawerTiled {
public:
    // `draw_area` may be null: then the drawer only draws into contexts it is handed.
    DrawerTiled(Gtk::Widget* draw_area, const std::vector<lanternox_files::TilemapEntry>& tile_mappings,
                int bpa_durations, int pal_ani_durations, AnimationContext::SurfaceTable tile_surfaces);
    virtual ~DrawerTiled();
    DrawerTiled(const DrawerTiled&) = delete;
    DrawerTiled& operator=(const DrawerTiled&) = delete;

    // One entry makes an 8x8 drawing, nine a 24x24 chunk filled row by row; any other count throws
    // std::invalid_argument.
    void set_tile_mappings(const std::vector<lanternox_files::TilemapEntry>& entries);

    // Draws on a drawing area's "draw" signal, and starts the tick of TICK_MS that advances the
    // animation and, while the main window or the widget's own window has the focus, queues a
    // redraw.
    void start();
    // The timer ends at its next tick.
    void stop();

    // Paints the current frame at the context's origin, `scale` times enlarged. Tile number 0, a
    // tile number past its palette's surfaces and a palette without surfaces stay black.
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);

    bool is_drawing_active() const { return drawing_is_active; }
    int get_width() const { return width; }
    int get_height() const { return height; }
    AnimationContext& get_animation_context() { return animation_context; }

    double scale = 1;

protected:
    Gtk::Widget* draw_area;
    std::vector<lanternox_files::TilemapEntry> tile_mappings;
    int tiling_width = 3;
    int tiling_height = 3;
    int width = lanternox_files::BPC_TILE_DIM;
    int height = lanternox_files::BPC_TILE_DIM;
    AnimationContext animation_context;
    bool drawing_is_active = false;

private:
    bool on_tick();
    // Called when the widget is deleted: the drawer forgets it, and the timer ends at its next tick.
    static void* on_draw_area_destroyed(void* data);

    sigc::connection draw_connection;
    sigc::connection tick;
};

}  // namespace lanternox::tiled_img
