/*
 * Paints a single tile or a chunk of tiles from the frames an AnimationContext picks, and drives
 * the animation with a GLib timeout. The drawer follows the widget's lifetime through a
 * destroy-notify callback rather than owning it. start connects the draw handler and the timer.
 * Each tick advances the context and queues a redraw, and draw then paints what current() returns.
 * drawing_is_active is the shared flag: stop, the destroy callback or a lost parent clear it, and
 * the timer ends when on_tick returns it false.
 */
#include "lanternox/module/tiled_img/drawer_tiled.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <stdexcept>

#include "lanternox/core/events/event_manager.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::tiled_img {

using lanternox_files::BPC_TILE_DIM;
using lanternox_files::TilemapEntry;

DrawerTiled::DrawerTiled(Gtk::Widget* draw_area_, const std::vector<TilemapEntry>& tile_mappings_, int bpa_durations,
                         int pal_ani_durations, AnimationContext::SurfaceTable tile_surfaces)
    : draw_area(draw_area_), animation_context(std::move(tile_surfaces), bpa_durations, pal_ani_durations) {
    if (!tile_mappings_.empty()) set_tile_mappings(tile_mappings_);
    // Without this callback the drawer would keep a dangling pointer once GTK deletes the widget.
    if (draw_area) draw_area->add_destroy_notify_callback(this, &DrawerTiled::on_draw_area_destroyed);
}

DrawerTiled::~DrawerTiled() {
    // Both connections call into this object, so they must end before it is freed. Removing the
    // destroy notify likewise keeps a later widget deletion from writing into a freed drawer.
    tick.disconnect();
    draw_connection.disconnect();
    if (draw_area) draw_area->remove_destroy_notify_callback(this);
}

void* DrawerTiled::on_draw_area_destroyed(void* data) {
    auto* drawer = static_cast<DrawerTiled*>(data);
    drawer->draw_area = nullptr;
    drawer->drawing_is_active = false;
    return nullptr;
}

void DrawerTiled::set_tile_mappings(const std::vector<TilemapEntry>& entries) {
    if (entries.size() == 1) {
        width = BPC_TILE_DIM;
        height = BPC_TILE_DIM;
    } else if (entries.size() == static_cast<size_t>(tiling_width * tiling_height)) {
        width = BPC_TILE_DIM * tiling_width;
        height = BPC_TILE_DIM * tiling_height;
    } else {
        throw std::invalid_argument(lanternox_files::_("Only 1x1 or 3x3 supported."));
    }
    tile_mappings = entries;
}

void DrawerTiled::start() {
    drawing_is_active = true;
    if (!draw_area) return;
    // The guard keeps repeated start calls from connecting draw more than once.
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area); area && !draw_connection.connected()) {
        draw_connection = area->signal_draw().connect(sigc::mem_fun(*this, &DrawerTiled::draw));
    }
    draw_area->queue_draw();
    // Dropping any earlier timer keeps exactly one tick running per drawer.
    tick.disconnect();
    tick = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DrawerTiled::on_tick), TICK_MS);
}

void DrawerTiled::stop() {
    drawing_is_active = false;
}

bool DrawerTiled::on_tick() {
    if (!draw_area || !draw_area->get_parent()) {
        drawing_is_active = false;
        // Returning false removes the GLib timeout; the later return of drawing_is_active is how
        // stop takes effect.
        return false;
    }
    animation_context.advance();
    // A drawer in a dialog over the main window redraws while that dialog is active: the main window
    // has lost the focus to it.
    auto* window = dynamic_cast<Gtk::Window*>(draw_area->get_toplevel());
    if (EventManager::instance().get_if_main_window_has_focus() || (window && window->is_active())) {
        draw_area->queue_draw();
    }
    return drawing_is_active;
}

bool DrawerTiled::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);
    ctx->set_source_rgb(0, 0, 0);
    ctx->rectangle(0, 0, width, height);
    ctx->fill();

    const auto frame = animation_context.current();
    for (size_t i = 0; i < tile_mappings.size(); ++i) {
        const TilemapEntry& entry = tile_mappings[i];
        if (entry.pal_idx < frame->size()) {
            const auto& tiles = (*frame)[entry.pal_idx];
            if (entry.idx > 0 && entry.idx < tiles.size() && tiles[entry.idx]) {
                ctx->save();
                if (entry.flip_x) {
                    // Translating by one tile before negating the axis mirrors the tile within its
                    // own 8x8 cell rather than into the cell to its left.
                    ctx->translate(BPC_TILE_DIM, 0);
                    ctx->scale(-1, 1);
                }
                if (entry.flip_y) {
                    ctx->translate(0, BPC_TILE_DIM);
                    ctx->scale(1, -1);
                }
                ctx->set_source(tiles[entry.idx], 0, 0);
                ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
                ctx->rectangle(0, 0, BPC_TILE_DIM, BPC_TILE_DIM);
                ctx->fill();
                ctx->restore();
            }
        }
        // After each tile the origin moves one tile right. After the third tile of a row of 3 it
        // moves back 16 pixels and down 8, to the first cell of the next row. The shift after a
        // lone 1x1 tile is undone by the outer restore.
        if ((i + 1) % static_cast<size_t>(tiling_width) == 0) {
            ctx->translate(-BPC_TILE_DIM * (tiling_width - 1), BPC_TILE_DIM);
        } else {
            ctx->translate(BPC_TILE_DIM, 0);
        }
    }
    ctx->restore();
    return true;
}

}  // namespace lanternox::tiled_img
