/*
 * Paints a map background into a Cairo context in a fixed stacking order: a solid backdrop, then
 * either the tileset overlay or the animated chunk layers, then the collision and data layers,
 * then the brush and the grids, all scaled by `scale`. Chunk layers come from the animation
 * context's current frame, and with translation on, each layer is first composed into a whole-map
 * cache surface that is only partly repainted. start hooks the draw signal and a timeout, on_tick
 * advances the animation and queues redraws until the flag that stop clears is seen or the widget
 * is detached or destroyed. The edit-mode setters decide the brush, the dimming and which overlays
 * show.
 */
#include "lanternox/module/map_bg/drawer.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::map_bg {

namespace {

// Side of one tile in map pixels; chunk cells are tiling_width by tiling_height of these.
constexpr int DRAWER_T = lanternox_files::BPC_TILE_DIM;
constexpr double DRAWER_LAYER_ALPHA = 0.7;
constexpr double DRAWER_VEIL_ALPHA = 0.5;
constexpr double DRAWER_COLLISION_ALPHA = 0.4;
constexpr double DRAWER_DATA_FONT_SIZE = 6;

// Paints `surface` with its top-left corner at (x, y), sampled nearest-neighbour so scaled pixels
// stay square. Below full opacity it clips to the surface's rectangle and paints with alpha,
// inside save/restore so the clip does not reach later drawing; at full opacity a plain rectangle
// fill does the same without a clip.
void drawer_paint_surface(const Cairo::RefPtr<Cairo::Context>& ctx, const tiled_img::AnimationContext::Surface& surface,
                   double x, double y, double alpha) {
    ctx->set_source(surface, x, y);
    // The filter is set on the pattern that set_source just installed, so this must follow it.
    ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
    if (alpha < 1) {
        ctx->save();
        ctx->rectangle(x, y, surface->get_width(), surface->get_height());
        ctx->clip();
        ctx->paint_with_alpha(alpha);
        ctx->restore();
    } else {
        ctx->rectangle(x, y, surface->get_width(), surface->get_height());
        ctx->fill();
    }
}

}  // namespace

Drawer::Drawer(Gtk::Widget* draw_area_, const lanternox_files::Bma* bma, int bpa_durations, int pal_ani_durations,
               SurfaceTable chunks_surfaces)
    : draw_area(draw_area_),
      selection_plugin(DRAWER_T, DRAWER_T, [this](const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
          // The selection plugin calls back here to draw the brush content at the mouse cell.
          selection_draw_callback(ctx, x, y);
      }),
      tile_grid_plugin(DRAWER_T, DRAWER_T),
      chunk_grid_plugin(DRAWER_T, DRAWER_T) {
    // reset must run first: it sets tiling_width and tiling_height, which the chunk grid below is
    // sized from.
    reset(bma, bpa_durations, pal_ani_durations, std::move(chunks_surfaces));
    // The chunk grid's cell is the chunk size the drawer starts with.
    chunk_grid_plugin = GridDrawerPlugin(DRAWER_T * tiling_width, DRAWER_T * tiling_height, GridColor{0.15, 0.15, 0.15, 0.25});
    // The drawer itself is the callback data, so on_draw_area_destroyed can clear this pointer if
    // the widget goes first.
    if (draw_area) draw_area->add_destroy_notify_callback(this, &Drawer::on_draw_area_destroyed);
}

// Both connections and the destroy notify point back at this drawer, so all three are cut before
// it goes away.
Drawer::~Drawer() {
    tick.disconnect();
    draw_connection.disconnect();
    if (draw_area) draw_area->remove_destroy_notify_callback(this);
}

// Runs when the widget is destroyed; with the pointer null, draw falls back to map-sized bounds
// and the next tick stops the timer.
void* Drawer::on_draw_area_destroyed(void* data) {
    auto* drawer = static_cast<Drawer*>(data);
    drawer->draw_area = nullptr;
    drawer->drawing_is_active = false;
    return nullptr;
}

// Copies the BMA's values, so later edits to the BMA show only after another call. A missing
// second layer becomes an empty list, so `mappings` keeps two entries; a null BMA gives one
// 3x3-tile chunk, no tiles and no collision or data.
void Drawer::reset_bma(const lanternox_files::Bma* bma) {
    if (bma) {
        tiling_width = bma->tiling_width;
        tiling_height = bma->tiling_height;
        mappings = {std::vector<int>(bma->layer0.begin(), bma->layer0.end()),
                    bma->layer1 ? std::vector<int>(bma->layer1->begin(), bma->layer1->end()) : std::vector<int>{}};
        width_in_chunks = bma->map_width_chunks;
        height_in_chunks = bma->map_height_chunks;
        width_in_tiles = bma->map_width_camera;
        height_in_tiles = bma->map_height_camera;
        collision1 = bma->collision;
        collision2 = bma->collision2;
        if (bma->unknown_data_block) {
            data_layer = std::vector<int>(bma->unknown_data_block->begin(), bma->unknown_data_block->end());
        } else {
            data_layer.reset();
        }
    } else {
        tiling_width = 3;
        tiling_height = 3;
        mappings = {{}, {}};
        width_in_chunks = 1;
        height_in_chunks = 1;
        width_in_tiles = 0;
        height_in_tiles = 0;
        collision1.reset();
        collision2.reset();
        data_layer.reset();
    }
}

// The layer caches are dropped because their recorded surfaces belong to the old table; the
// overlay is dropped with the old map.
void Drawer::reset(const lanternox_files::Bma* bma, int bpa_durations, int pal_ani_durations,
                   SurfaceTable chunks_surfaces) {
    reset_bma(bma);
    animation_context =
        std::make_unique<tiled_img::AnimationContext>(std::move(chunks_surfaces), bpa_durations, pal_ani_durations);
    tileset_overlay.reset();
    layer_caches.clear();
}

// The flag is set even without a widget. The draw handler is connected once and only for a drawing
// area; other widgets call draw themselves.
void Drawer::start() {
    drawing_is_active = true;
    if (!draw_area) return;
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area); area && !draw_connection.connected()) {
        draw_connection = area->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& ctx) {
            return draw(ctx);
        });
    }
    draw_area->queue_draw();
    // Dropping the previous timeout first keeps repeated starts from running two timers.
    tick.disconnect();
    tick = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Drawer::on_tick), tiled_img::TICK_MS);
}

void Drawer::stop() {
    drawing_is_active = false;
}

// Returning false removes the timeout. The animation advances even without focus, so frames stay
// in time; only the redraw is skipped. A false flag from stop ends the timer here.
bool Drawer::on_tick() {
    if (!draw_area || !draw_area->get_parent()) {
        drawing_is_active = false;
        return false;
    }
    animation_context->advance();
    if (EventManager::instance().get_if_main_window_has_focus()) draw_area->queue_draw();
    return drawing_is_active;
}

// Row by row: with w = 24 and 3 columns, item 7 lands at x = (7 % 3) * 24 = 24, y = (7 / 3) * h =
// 2h. Zero or negative columns put every item at the origin instead of dividing by zero.
void Drawer::cell_origin(size_t i, int columns, int w, int h, bool do_translates, double& x, double& y) const {
    if (!do_translates || columns <= 0) {
        x = 0;
        y = 0;
        return;
    }
    x = static_cast<double>(i % static_cast<size_t>(columns)) * w;
    y = static_cast<double>(i / static_cast<size_t>(columns)) * h;
}

bool Drawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates) {
    const int cw = tiling_width * DRAWER_T;
    const int ch = tiling_height * DRAWER_T;
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);

    // The backdrop covers only the map area, not the whole widget.
    if (use_pink_bg) {
        ctx->set_source_rgb(1, 0, 1);
    } else {
        ctx->set_source_rgb(0, 0, 0);
    }
    ctx->rectangle(0, 0, width_in_chunks * cw, height_in_chunks * ch);
    ctx->fill();

    if (tileset_overlay && tileset_overlay->enabled) {
        // A static empty list keeps the reference valid when the caller left `mappings` empty.
        static const std::vector<int> no_chunks;
        tileset_overlay->draw_full(ctx, mappings.empty() ? no_chunks : mappings[0], width_in_chunks, height_in_chunks);
    } else {
        draw_chunk_layers(ctx, do_translates);
    }

    if (draw_collision1 && collision1) {
        ctx->set_source_rgba(1, 0, 0, DRAWER_COLLISION_ALPHA);
        draw_collision(ctx, *collision1, do_translates);
    }
    if (draw_collision2 && collision2) {
        ctx->set_source_rgba(0, 1, 0, DRAWER_COLLISION_ALPHA);
        draw_collision(ctx, *collision2, do_translates);
    }
    if (draw_data_layer && data_layer) draw_data(ctx, do_translates);

    // Grid and brush bounds in map pixels: the widget's size request divided by scale, floored
    // (request 300 at scale 2 gives 150); without a widget, the map itself.
    double size_w = -1, size_h = -1;
    if (draw_area) {
        int request_w = -1, request_h = -1;
        draw_area->get_size_request(request_w, request_h);
        size_w = std::floor(request_w / scale);
        size_h = std::floor(request_h / scale);
    } else {
        size_w = width_in_chunks * cw;
        size_h = height_in_chunks * ch;
    }
    // The brush covers one chunk when painting chunks, one tile otherwise.
    if (interaction_mode == DrawerInteraction::CHUNKS) {
        selection_plugin.set_size(cw, ch);
    } else {
        selection_plugin.set_size(DRAWER_T, DRAWER_T);
    }
    selection_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_tile_grid) tile_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_chunk_grid) chunk_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);

    ctx->restore();
    return true;
}

// Layers are counted from the animation frame, not from `mappings`; a layer the mappings lack
// paints nothing but can still be veiled. While a layer is edited, layers above 0 other than it
// are drawn at 0.7 opacity.
void Drawer::draw_chunk_layers(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates) {
    const int cw = tiling_width * DRAWER_T;
    const int ch = tiling_height * DRAWER_T;
    const auto frame = animation_context->current();
    const int num_layers = static_cast<int>(animation_context->num_layers());
    for (int layer = 0; layer < static_cast<int>(frame->size()); ++layer) {
        if (show_only_edited_layer && layer != edited_layer) continue;
        const auto& surfaces = (*frame)[static_cast<size_t>(layer)];
        const double alpha = edited_layer != -1 && layer > 0 && layer != edited_layer ? DRAWER_LAYER_ALPHA : 1;
        // With translation the cached whole-map surface is copied in one paint; without it
        // (single-chunk cells) each chunk is painted at the origin, skipping index 0 and indices
        // the frame lacks.
        if (static_cast<size_t>(layer) < mappings.size() && do_translates) {
            const auto& whole = cached_layer(static_cast<size_t>(layer), mappings[static_cast<size_t>(layer)], surfaces);
            drawer_paint_surface(ctx, whole, 0, 0, alpha);
        } else if (static_cast<size_t>(layer) < mappings.size()) {
            const auto& chunks = mappings[static_cast<size_t>(layer)];
            for (size_t i = 0; i < chunks.size(); ++i) {
                const int c = chunks[i];
                if (c <= 0 || static_cast<size_t>(c) >= surfaces.size() || !surfaces[static_cast<size_t>(c)]) continue;
                double x, y;
                cell_origin(i, width_in_chunks, cw, ch, do_translates, x, y);
                drawer_paint_surface(ctx, surfaces[static_cast<size_t>(c)], x, y, alpha);
            }
        }
        // A half-black veil over the whole map, laid after: layer 0 while another layer is edited;
        // layer 1 in collision or data mode; layer 0 in those modes when there is only one layer.
        // Later layers are painted over it, so it darkens only what lies beneath.
        if ((edited_layer != -1 && layer < 1 && layer != edited_layer) || (layer == 1 && dim_layers) ||
            (layer == 0 && num_layers < 2 && dim_layers)) {
            ctx->set_source_rgba(0, 0, 0, DRAWER_VEIL_ALPHA);
            ctx->rectangle(0, 0, width_in_chunks * cw, height_in_chunks * ch);
            ctx->fill();
        }
    }
}

// Columns are at least 1 and rows round up: 10 chunks in 4 columns give 3 rows. A size or column
// change recreates the surface and forgets what was painted, so every position repaints.
const Cairo::RefPtr<Cairo::ImageSurface>& Drawer::cached_layer(
    size_t layer, const std::vector<int>& chunks, const std::vector<tiled_img::AnimationContext::Surface>& surfaces) {
    const int cw = tiling_width * DRAWER_T;
    const int ch = tiling_height * DRAWER_T;
    const int columns = std::max(width_in_chunks, 1);
    const int rows = std::max(1, static_cast<int>((chunks.size() + static_cast<size_t>(columns) - 1) /
                                                  static_cast<size_t>(columns)));
    if (layer_caches.size() <= layer) layer_caches.resize(layer + 1);
    LayerCache& cache = layer_caches[layer];
    if (!cache.surface || cache.columns != columns || cache.surface->get_width() != columns * cw ||
        cache.surface->get_height() != rows * ch) {
        cache.surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, columns * cw, rows * ch);
        cache.painted.clear();
        cache.columns = columns;
    }
    // Positions past a shorter list show nothing, like chunk 0.
    if (cache.painted.size() < chunks.size()) cache.painted.resize(chunks.size());
    // Created only when some position actually changes, so an unchanged frame costs one copy.
    Cairo::RefPtr<Cairo::Context> layer_ctx;
    for (size_t i = 0; i < cache.painted.size(); ++i) {
        const int c = i < chunks.size() ? chunks[i] : 0;
        tiled_img::AnimationContext::Surface shown;
        if (c > 0 && static_cast<size_t>(c) < surfaces.size()) shown = surfaces[static_cast<size_t>(c)];
        // Skips positions whose shown surface compares equal to the one painted last; a new
        // animation frame supplies a different surface and so repaints.
        if (shown == cache.painted[i]) continue;
        if (!layer_ctx) {
            layer_ctx = Cairo::Context::create(cache.surface);
            // SOURCE replaces pixels outright, so a chunk's transparent parts and the transparent
            // fill for an empty position erase what was there.
            layer_ctx->set_operator(Cairo::OPERATOR_SOURCE);
        }
        double x, y;
        cell_origin(i, columns, cw, ch, true, x, y);
        if (shown) {
            layer_ctx->set_source(shown, x, y);
        } else {
            layer_ctx->set_source_rgba(0, 0, 0, 0);
        }
        layer_ctx->rectangle(x, y, cw, ch);
        layer_ctx->fill();
        cache.painted[i] = shown;
    }
    // Positions past the new list were cleared to transparent above, so they can now be forgotten.
    cache.painted.resize(chunks.size());
    return cache.surface;
}

void Drawer::draw_collision(const Cairo::RefPtr<Cairo::Context>& ctx, const std::vector<bool>& layer,
                            bool do_translates) {
    // One path for the layer: its tiles never overlap, so one fill looks like one per tile.
    for (size_t i = 0; i < layer.size(); ++i) {
        if (!layer[i]) continue;
        double x, y;
        // Tiles are laid out in rows of width_in_tiles; the colour was set by draw.
        cell_origin(i, width_in_tiles, DRAWER_T, DRAWER_T, do_translates, x, y);
        ctx->rectangle(x, y, DRAWER_T, DRAWER_T);
    }
    ctx->fill();
}

void Drawer::draw_data(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates) {
    ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    ctx->set_font_size(DRAWER_DATA_FONT_SIZE);
    ctx->set_source_rgb(0, 0, 1);
    const auto& values = *data_layer;
    for (size_t i = 0; i < values.size(); ++i) {
        // Zero and negative values are not shown.
        if (values[i] <= 0) continue;
        double x, y;
        cell_origin(i, width_in_tiles, DRAWER_T, DRAWER_T, do_translates, x, y);
        // The baseline sits 2 pixels above the tile's bottom edge.
        show_text(ctx, x, y + DRAWER_T - 2, format_data_value(values[i]));
    }
}

void Drawer::show_text(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, const std::string& text) {
    ctx->move_to(x, y);
    ctx->show_text(text);
}

// Cast to unsigned so a negative value prints as its full hex bit pattern, which fits the 16-byte
// buffer; 10 gives "0a", 300 gives "12c".
std::string Drawer::format_data_value(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned int>(value));
    return text;
}

void Drawer::selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    switch (interaction_mode) {
        // The brush shows the selected chunk's surface from the current frame of the edited layer,
        // so it animates; an out-of-range layer or chunk draws nothing.
        case DrawerInteraction::CHUNKS: {
            const auto frame = animation_context->current();
            if (edited_layer < 0 || static_cast<size_t>(edited_layer) >= frame->size()) return;
            const auto& surfaces = (*frame)[static_cast<size_t>(edited_layer)];
            if (interaction_chunks_selected_id < 0 ||
                static_cast<size_t>(interaction_chunks_selected_id) >= surfaces.size())
                return;
            const auto& surface = surfaces[static_cast<size_t>(interaction_chunks_selected_id)];
            if (surface) drawer_paint_surface(ctx, surface, x, y, 1);
            return;
        }
        case DrawerInteraction::COL:
            // A free-tile brush draws nothing, leaving only the selection plugin's own marking.
            if (interaction_col_solid) {
                ctx->set_source_rgba(1, 0, 0, 1);
                ctx->rectangle(x, y, DRAWER_T, DRAWER_T);
                ctx->fill();
            }
            return;
        case DrawerInteraction::DAT:
            if (interaction_dat_value > 0) {
                ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
                ctx->set_font_size(DRAWER_DATA_FONT_SIZE);
                ctx->set_source_rgb(1, 1, 1);
                show_text(ctx, x, y + DRAWER_T - 2, format_data_value(interaction_dat_value));
            }
            return;
        case DrawerInteraction::NONE:
            return;
    }
}

void Drawer::set_mouse_position(double x, double y) {
    mouse_x = x;
    mouse_y = y;
}

// Chunk mode shows no collision or data and no dimming.
void Drawer::set_edited_layer(int layer_id) {
    dim_layers = false;
    edited_layer = layer_id;
    edited_collision = -1;
    draw_collision1 = draw_collision2 = draw_data_layer = false;
    interaction_mode = DrawerInteraction::CHUNKS;
}

// Dims the chunk layers and shows only the collision layer being edited: 0 is the first, 1 the
// second.
void Drawer::set_edited_collision(int collision_id) {
    dim_layers = true;
    edited_layer = -1;
    edited_collision = collision_id;
    draw_collision1 = collision_id == 0;
    draw_collision2 = collision_id == 1;
    draw_data_layer = false;
    interaction_mode = DrawerInteraction::COL;
}

// Dims the chunk layers and shows only the data values.
void Drawer::set_edit_data_layer() {
    dim_layers = true;
    edited_layer = -1;
    edited_collision = -1;
    draw_collision1 = draw_collision2 = false;
    draw_data_layer = true;
    interaction_mode = DrawerInteraction::DAT;
}

// Replaces any earlier overlay; draw uses it only while it is enabled.
void Drawer::add_overlay(std::shared_ptr<MapTilesetOverlay> tileset_drawer_overlay) {
    tileset_overlay = std::move(tileset_drawer_overlay);
}

}  // namespace lanternox::map_bg
