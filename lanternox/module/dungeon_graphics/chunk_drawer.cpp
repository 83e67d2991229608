#include "lanternox/module/dungeon_graphics/chunk_drawer.h"

#include <glib-object.h>
#include <glibmm/main.h>
#include <glibmm/value.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

#include <utility>

#include "lanternox/core/events/event_manager.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::DPC_TILING_DIM;
using lanternox_files::DPCI_TILE_DIM;
using tiled_img::AnimationContext;

namespace {

// One layer: the chunks. Every chunk has one frame of the tile animation, so that animation is
// left off (it would only rebuild the same frame on every tick).
AnimationContext make_context(ChunkSurfaces chunks_surfaces, int pal_ani_durations) {
    return AnimationContext({std::move(chunks_surfaces)}, 0, pal_ani_durations);
}

}  // namespace

DungeonChunkDrawer::DungeonChunkDrawer(Gtk::Widget* draw_area_, int pal_ani_durations_, ChunkSurfaces chunks_surfaces)
    : draw_area(draw_area_),
      pal_ani_durations(pal_ani_durations_),
      animation_context(make_context(std::move(chunks_surfaces), pal_ani_durations_)) {
    if (draw_area) draw_area->add_destroy_notify_callback(this, &DungeonChunkDrawer::on_draw_area_destroyed);
}

DungeonChunkDrawer::~DungeonChunkDrawer() {
    timer.disconnect();
    draw_connection.disconnect();
    if (draw_area) draw_area->remove_destroy_notify_callback(this);
}

void* DungeonChunkDrawer::on_draw_area_destroyed(void* data) {
    auto* drawer = static_cast<DungeonChunkDrawer*>(data);
    drawer->draw_area = nullptr;
    drawer->drawing_is_active = false;
    return nullptr;
}

void DungeonChunkDrawer::reset(int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    chunkidx = 0;
    pal_ani_durations = pal_ani_durations_;
    reset_surfaces(std::move(chunks_surfaces));
}

void DungeonChunkDrawer::reset_surfaces(ChunkSurfaces chunks_surfaces) {
    animation_context = make_context(std::move(chunks_surfaces), pal_ani_durations);
}

void DungeonChunkDrawer::start() {
    drawing_is_active = true;
    if (!draw_area) return;
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area); area && !draw_connection.connected()) {
        draw_connection = area->signal_draw().connect(sigc::mem_fun(*this, &DungeonChunkDrawer::draw));
    }
    draw_area->queue_draw();
    // A second start keeps the running timer: two would step the animation twice a tick.
    if (!timer.connected()) {
        timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DungeonChunkDrawer::tick), tiled_img::TICK_MS);
    }
}

void DungeonChunkDrawer::stop() {
    drawing_is_active = false;
}

bool DungeonChunkDrawer::tick() {
    // The page that showed the widget was taken down; the widget is not ours to destroy.
    if (!draw_area || !draw_area->get_parent()) {
        drawing_is_active = false;
        timer.disconnect();
        return false;
    }
    animation_context.advance();
    if (EventManager::instance().get_if_main_window_has_focus()) draw_area->queue_draw();
    if (!drawing_is_active) timer.disconnect();
    return drawing_is_active;
}

bool DungeonChunkDrawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);
    const auto frame = animation_context.current();
    if (!frame->empty() && chunkidx >= 0 && static_cast<size_t>(chunkidx) < frame->front().size()) {
        const auto& surface = frame->front()[static_cast<size_t>(chunkidx)];
        if (surface) {
            ctx->set_source(surface, 0, 0);
            ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
            ctx->paint();
        }
    }
    ctx->restore();
    return true;
}

DungeonChunkCellDrawer::DungeonChunkCellDrawer(Gtk::Widget* icon_view, int durations, ChunkSurfaces chunks_surfaces,
                                               bool selection_draw_solid_)
    : Glib::ObjectBase("DungeonChunkCellDrawer"),
      DungeonChunkDrawer(icon_view, durations, std::move(chunks_surfaces)),
      Gtk::CellRenderer(),
      chunkidx_property(*this),
      selection_draw_solid(selection_draw_solid_) {}

DungeonChunkCellDrawer::ChunkIdxProperty::ChunkIdxProperty(Glib::Object& object)
    : Glib::PropertyBase(object, G_TYPE_INT) {
    static_cast<Glib::Value<int>&>(value_).set(0);
    if (!lookup_property("chunkidx")) {
        install_property(
            g_param_spec_int("chunkidx", "chunkidx", "Number of the chunk drawn", 0, MAX_CHUNKIDX, 0, G_PARAM_READWRITE));
    }
}

int DungeonChunkCellDrawer::ChunkIdxProperty::get_value() const {
    return static_cast<const Glib::Value<int>&>(value_).get();
}

int DungeonChunkCellDrawer::cell_size() const {
    return static_cast<int>(DPCI_TILE_DIM * 3 * scale);
}

void DungeonChunkCellDrawer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum_width, int& natural_width) const {
    minimum_width = natural_width = cell_size();
}

void DungeonChunkCellDrawer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height,
                                                        int& natural_height) const {
    minimum_height = natural_height = cell_size();
}

void DungeonChunkCellDrawer::draw_selection(const Cairo::RefPtr<Cairo::Context>& cr,
                                            Gtk::CellRendererState flags) const {
    if ((flags & Gtk::CELL_RENDERER_SELECTED) == 0) return;
    cr->set_source_rgba(0, 0, 1, 0.3);
    const double side = static_cast<double>(DPC_TILING_DIM) * DPCI_TILE_DIM;
    cr->rectangle(0, 0, side, side);
    cr->fill();
}

void DungeonChunkCellDrawer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget&,
                                          const Gdk::Rectangle&, const Gdk::Rectangle& cell_area,
                                          Gtk::CellRendererState flags) {
    chunkidx = chunkidx_property.get_value();
    cr->save();
    cr->translate(cell_area.get_x(), cell_area.get_y());
    if (!selection_draw_solid) draw_selection(cr, flags);
    draw(cr);
    if (selection_draw_solid) {
        // Over the chunk the tint covers the whole cell: it is drawn at the chunk's scale.
        cr->save();
        cr->scale(scale, scale);
        draw_selection(cr, flags);
        cr->restore();
    }
    cr->restore();
}

}  // namespace lanternox::dungeon_graphics
