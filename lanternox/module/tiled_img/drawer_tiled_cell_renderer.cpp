#include "lanternox/module/tiled_img/drawer_tiled_cell_renderer.h"

#include <glib-object.h>
#include <glibmm/value.h>

#include <algorithm>

namespace lanternox::tiled_img {

using lanternox_files::BPC_TILE_DIM;
using lanternox_files::TilemapEntry;

DrawerTiledCellRenderer::DrawerTiledCellRenderer(Gtk::Widget* icon_view, int bpa_durations, int pal_ani_durations,
                                                 bool will_draw_chunk_, std::vector<TilemapEntry> all_mappings_,
                                                 AnimationContext::SurfaceTable tile_surfaces, double scale_)
    : Glib::ObjectBase("DrawerTiledCellRenderer"),
      DrawerTiled(icon_view, {}, bpa_durations, pal_ani_durations, std::move(tile_surfaces)),
      Gtk::CellRenderer(),
      tileidx(*this),
      will_draw_chunk(will_draw_chunk_),
      expected_dim(will_draw_chunk_ ? BPC_TILE_DIM * 3 : BPC_TILE_DIM),
      all_mappings(std::move(all_mappings_)) {
    scale = scale_;
}

DrawerTiledCellRenderer::TileIdxProperty::TileIdxProperty(Glib::Object& object)
    : Glib::PropertyBase(object, G_TYPE_INT) {
    static_cast<Glib::Value<int>&>(value_).set(0);
    if (!lookup_property("tileidx")) {
        install_property(g_param_spec_int("tileidx", "tileidx", "Index of the cell's first entry", 0, MAX_TILEIDX, 0,
                                          G_PARAM_READWRITE));
    }
}

int DrawerTiledCellRenderer::TileIdxProperty::get_value() const {
    return static_cast<const Glib::Value<int>&>(value_).get();
}

int DrawerTiledCellRenderer::size() const {
    return static_cast<int>(expected_dim * scale);
}

void DrawerTiledCellRenderer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum_width, int& natural_width) const {
    minimum_width = natural_width = size();
}

void DrawerTiledCellRenderer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height, int& natural_height) const {
    minimum_height = natural_height = size();
}

void DrawerTiledCellRenderer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                                           const Gdk::Rectangle&, const Gdk::Rectangle& cell_area,
                                           Gtk::CellRendererState flags) {
    // An index outside the list gives fewer entries than a cell needs, which set_tile_mappings
    // refuses like any other short list.
    const size_t count = will_draw_chunk ? static_cast<size_t>(tiling_width * tiling_height) : 1;
    const int index = tileidx.get_value();
    const size_t first = index < 0 ? all_mappings.size() : std::min(static_cast<size_t>(index), all_mappings.size());
    const size_t last = std::min(first + count, all_mappings.size());
    set_tile_mappings({all_mappings.begin() + static_cast<std::ptrdiff_t>(first),
                       all_mappings.begin() + static_cast<std::ptrdiff_t>(last)});

    Gdk::Rectangle aligned;
    get_aligned_area(widget, flags, cell_area, aligned);
    cr->save();
    cr->translate(aligned.get_x(), aligned.get_y());
    draw(cr);
    cr->restore();
}

}  // namespace lanternox::tiled_img
