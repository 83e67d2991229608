#include "lanternox/module/dungeon_graphics/chunk_drawer.h"

#include <glib-object.h>
#include <glibmm/value.h>

#include <utility>

#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::DPC_TILING_DIM;
using lanternox_files::DPCI_TILE_DIM;

DungeonChunkDrawer::DungeonChunkDrawer(Gtk::Widget* draw_area_, int pal_ani_durations_, ChunkSurfaces chunks_surfaces)
    : AnimatedDrawer(draw_area_, pal_ani_durations_, std::move(chunks_surfaces)) {}

void DungeonChunkDrawer::reset(int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    chunkidx = 0;
    set_animation(pal_ani_durations_, std::move(chunks_surfaces));
}

void DungeonChunkDrawer::reset_surfaces(ChunkSurfaces chunks_surfaces) {
    set_animation(get_pal_ani_durations(), std::move(chunks_surfaces));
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
        install_property(g_param_spec_int("chunkidx", "chunkidx", "Number of the chunk drawn", 0, MAX_CHUNKIDX, 0,
                                          G_PARAM_READWRITE));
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

void DungeonChunkCellDrawer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height, int& natural_height) const {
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

void DungeonChunkCellDrawer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget&, const Gdk::Rectangle&,
                                          const Gdk::Rectangle& cell_area, Gtk::CellRendererState flags) {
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
