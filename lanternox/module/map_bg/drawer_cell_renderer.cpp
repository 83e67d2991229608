#include "lanternox/module/map_bg/drawer_cell_renderer.h"

#include <glib-object.h>
#include <glibmm/value.h>

#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::map_bg {

DrawerCellRenderer::DrawerCellRenderer(Gtk::Widget* icon_view, int layer_, int bpa_durations, int pal_ani_durations,
                                       SurfaceTable chunks_surfaces)
    : Glib::ObjectBase("MapBgDrawerCellRenderer"),
      Drawer(icon_view, nullptr, bpa_durations, pal_ani_durations, std::move(chunks_surfaces)),
      Gtk::CellRenderer(),
      layer(layer_),
      chunkidx(*this) {}

DrawerCellRenderer::ChunkIdxProperty::ChunkIdxProperty(Glib::Object& object) : Glib::PropertyBase(object, G_TYPE_INT) {
    static_cast<Glib::Value<int>&>(value_).set(0);
    if (!lookup_property("chunkidx")) {
        install_property(
            g_param_spec_int("chunkidx", "chunkidx", "Chunk index of the cell", 0, MAX_CHUNKIDX, 0, G_PARAM_READWRITE));
    }
}

int DrawerCellRenderer::ChunkIdxProperty::get_value() const {
    return static_cast<const Glib::Value<int>&>(value_).get();
}

int DrawerCellRenderer::size() const {
    return static_cast<int>(lanternox_files::BPC_TILE_DIM * 3 * scale);
}

void DrawerCellRenderer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum_width, int& natural_width) const {
    minimum_width = natural_width = size();
}

void DrawerCellRenderer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height, int& natural_height) const {
    minimum_height = natural_height = size();
}

void DrawerCellRenderer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget&, const Gdk::Rectangle&,
                                      const Gdk::Rectangle& cell_area, Gtk::CellRendererState flags) {
    const int chunk = chunkidx.get_value();
    if (layer < 1) {
        mappings = {{chunk}, {}};
    } else {
        mappings = {{}, {chunk}};
    }
    cr->save();
    cr->translate(cell_area.get_x(), cell_area.get_y());
    draw(cr, false);
    if (flags & Gtk::CELL_RENDERER_SELECTED) {
        cr->scale(scale, scale);
        cr->set_source_rgba(0, 0, 1, 0.3);
        cr->rectangle(0, 0, 3 * lanternox_files::BPC_TILE_DIM, 3 * lanternox_files::BPC_TILE_DIM);
        cr->fill();
    }
    cr->restore();
}

}  // namespace lanternox::map_bg
