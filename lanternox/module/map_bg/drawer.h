#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <sigc++/connection.h>

#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"
#include "lanternox/module/tiled_img/animation_context.h"

namespace Gtk {
class Widget;
}

namespace lanternox_files {
class Bma;
}

namespace lanternox {
class MapTilesetOverlay;
}

namespace lanternox::map_bg {

// What painting on the canvas does.
enum class DrawerInteraction { NONE, CHUNKS, COL, DAT };

// Paints a map background: its chunk layers (animated), the two collision layers, the data layer,
// the dungeon-tile rendering of rest-room maps in place of the chunk layers, the brush under the
// mouse and the grids. Everything is in map pixels; `scale` enlarges the drawing.
//
// The chunk surface table has one collection per chunk layer (the map's layer 0 first), one item
// per chunk index. Chunk index 0, indices past a layer's chunks, layers the map or the table lacks
// and collision or data layers the map lacks paint nothing.
//
// The drawer does not own its widget. Its timer ends at the first tick after the widget lost its
// parent (its page was taken down), or when the widget is gone.
class Drawer {
public:
    using SurfaceTable = tiled_img::AnimationContext::SurfaceTable;

    // `draw_area` may be null: then the drawer only draws into contexts it is handed, and its
    // canvas is the map. Without a BMA the drawer shows one 3x3-tile chunk and the caller sets
    // `mappings` before drawing.
    Drawer(Gtk::Widget* draw_area, const lanternox_files::Bma* bma, int bpa_durations, int pal_ani_durations,
           SurfaceTable chunks_surfaces);
    virtual ~Drawer();
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Takes sizes, layers, collision and data from the BMA (copies: call again after an edit).
    void reset_bma(const lanternox_files::Bma* bma);
    // reset_bma, a new animation over the new table, and the tileset overlay removed.
    void reset(const lanternox_files::Bma* bma, int bpa_durations, int pal_ani_durations, SurfaceTable chunks_surfaces);

    // Draws on a drawing area's "draw" signal, and starts the tick of TICK_MS that advances the
    // animation and, while the main window has the focus, queues a redraw.
    void start();
    // The timer ends at its next tick.
    void stop();

    // Paints everything with the map's top-left corner at the context's origin. Without
    // `do_translates` every chunk, tile and value lands at the origin (one-chunk cells).
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates = true);
    // The brush content at (x, y), by edit mode.
    void selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y);

    void set_mouse_position(double x, double y);
    void set_selected_chunk(int chunk_id) { interaction_chunks_selected_id = chunk_id; }
    int get_selected_chunk_id() const { return interaction_chunks_selected_id; }
    void set_interaction_col_solid(bool v) { interaction_col_solid = v; }
    bool get_interaction_col_solid() const { return interaction_col_solid; }
    void set_interaction_dat_value(int v) { interaction_dat_value = v; }
    int get_interaction_dat_value() const { return interaction_dat_value; }

    // Edit modes.
    void set_edited_layer(int layer_id);
    void set_edited_collision(int collision_id);
    void set_edit_data_layer();
    int get_edited_collision() const { return edited_collision; }
    int get_edited_layer() const { return edited_layer; }
    DrawerInteraction get_interaction_mode() const { return interaction_mode; }

    void set_show_only_edited_layer(bool v) { show_only_edited_layer = v; }
    void set_draw_chunk_grid(bool v) { draw_chunk_grid = v; }
    void set_draw_tile_grid(bool v) { draw_tile_grid = v; }
    void set_pink_bg(bool v) { use_pink_bg = v; }
    void set_scale(double v) { scale = v; }
    double get_scale() const { return scale; }

    // While the overlay is enabled it is painted in place of the chunk layers.
    void add_overlay(std::shared_ptr<MapTilesetOverlay> tileset_drawer_overlay);
    const std::shared_ptr<MapTilesetOverlay>& get_overlay() const { return tileset_overlay; }

    bool is_drawing_active() const { return drawing_is_active; }
    tiled_img::AnimationContext& get_animation_context() { return *animation_context; }

    // The data layer's value as shown: lower-case hexadecimal of at least two digits.
    static std::string format_data_value(int value);

    // The chunk indices of the two chunk layers, row by row; the page writes them after an edit.
    std::vector<std::vector<int>> mappings;

protected:
    // Shows `text` with its baseline start at (x, y); the font and colour are set.
    virtual void show_text(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, const std::string& text);

    Gtk::Widget* draw_area;
    int tiling_width = 3;
    int tiling_height = 3;
    int width_in_chunks = 1;
    int height_in_chunks = 1;
    int width_in_tiles = 0;
    int height_in_tiles = 0;
    std::optional<std::vector<bool>> collision1;
    std::optional<std::vector<bool>> collision2;
    std::optional<std::vector<int>> data_layer;
    std::unique_ptr<tiled_img::AnimationContext> animation_context;
    std::shared_ptr<MapTilesetOverlay> tileset_overlay;

    bool draw_chunk_grid = false;
    bool draw_tile_grid = false;
    bool use_pink_bg = false;
    DrawerInteraction interaction_mode = DrawerInteraction::NONE;
    int interaction_chunks_selected_id = 0;
    bool interaction_col_solid = false;
    int interaction_dat_value = 0;
    double mouse_x = 99999;
    double mouse_y = 99999;
    int edited_layer = -1;
    int edited_collision = -1;
    bool show_only_edited_layer = false;
    bool dim_layers = false;
    bool draw_collision1 = false;
    bool draw_collision2 = false;
    bool draw_data_layer = false;
    SelectionDrawerPlugin selection_plugin;
    GridDrawerPlugin tile_grid_plugin;
    GridDrawerPlugin chunk_grid_plugin;
    double scale = 1;
    bool drawing_is_active = false;

private:
    bool on_tick();
    static void* on_draw_area_destroyed(void* data);
    void draw_chunk_layers(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates);
    void draw_collision(const Cairo::RefPtr<Cairo::Context>& ctx, const std::vector<bool>& layer, bool do_translates);
    void draw_data(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates);
    // Where item i of a row-by-row list of `columns` cells of w x h lies.
    void cell_origin(size_t i, int columns, int w, int h, bool do_translates, double& x, double& y) const;

    // A chunk layer of the whole map as last painted. Redraws of the map copy it in one go and
    // repaint only the positions whose chunk or frame changed.
    struct LayerCache {
        Cairo::RefPtr<Cairo::ImageSurface> surface;
        std::vector<tiled_img::AnimationContext::Surface> painted;  // per position
        int columns = 0;
    };
    const Cairo::RefPtr<Cairo::ImageSurface>& cached_layer(size_t layer, const std::vector<int>& chunks,
                                                            const std::vector<tiled_img::AnimationContext::Surface>& surfaces);

    std::vector<LayerCache> layer_caches;
    sigc::connection draw_connection;
    sigc::connection tick;
};

}  // namespace lanternox::map_bg
