/*
 * Draws one icon-view cell as a single tile or a whole chunk. The bound index picks a slice of
 * all_mappings, and that slice is handed to the DrawerTiled base just before it draws. The cell's
 * size is expected_dim times scale. The drawing is placed at that size inside the view's area.
 */
#include "lanternox/module/tiled_img/drawer_tiled_cell_renderer.h"

#include <algorithm>

namespace lanternox::tiled_img {

using lanternox_files::BPC_TILE_DIM;
using lanternox_files::TilemapEntry;

DrawerTiledCellRenderer::DrawerTiledCellRenderer(Gtk::Widget* icon_view, int bpa_durations, int pal_ani_durations,
                                                 bool will_draw_chunk_, std::vector<TilemapEntry> all_mappings_,
                                                 AnimationContext::SurfaceTable tile_surfaces, double scale_)
    : Glib::ObjectBase("DrawerTiledCellRenderer"),
      DrawerTiled(icon_view, {}, bpa_durations, pal_ani_durations, std::move(tile_surfaces)),
      IndexCellRenderer("tileidx", "Index of the cell's first entry"),
      will_draw_chunk(will_draw_chunk_),
      expected_dim(will_draw_chunk_ ? BPC_TILE_DIM * 3 : BPC_TILE_DIM),
      all_mappings(std::move(all_mappings_)) {
    // scale belongs to the DrawerTiled base, so it can only be assigned in the body, not in the
    // initialiser list.
    scale = scale_;
}

int DrawerTiledCellRenderer::cell_size() const {
    // Truncates toward zero. A chunk is 3 * BPC_TILE_DIM wide, so at scale 1 it gets exactly that.
    // A fractional scale such as 1.5 on an odd product loses the half pixel.
    return static_cast<int>(expected_dim * scale);
}

Gdk::Rectangle DrawerTiledCellRenderer::paint_area(Gtk::Widget& widget, Gtk::CellRendererState flags,
                                                   const Gdk::Rectangle& cell_area) {
    Gdk::Rectangle aligned;
    // GTK places the renderer's preferred size, which comes from cell_size(), inside cell_area
    // according to the renderer's alignment.
    get_aligned_area(widget, flags, cell_area, aligned);
    return aligned;
}

void DrawerTiledCellRenderer::paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle&, bool) {
    // An index outside the list gives fewer entries than a cell needs, which set_tile_mappings
    // refuses like any other short list.
    const size_t count = will_draw_chunk ? static_cast<size_t>(tiling_width * tiling_height) : 1;
    const int first_entry = index();
    // A negative index starts at the end and yields an empty slice; an index past the end is
    // clamped. With 18 entries, index 9 and a count of 9, the slice is [9, 18). Index 12 gives
    // only six entries.
    const size_t first =
        first_entry < 0 ? all_mappings.size() : std::min(static_cast<size_t>(first_entry), all_mappings.size());
    const size_t last = std::min(first + count, all_mappings.size());
    set_tile_mappings({all_mappings.begin() + static_cast<std::ptrdiff_t>(first),
                       all_mappings.begin() + static_cast<std::ptrdiff_t>(last)});
    // render_cell has already moved the origin to the cell's corner, so the drawer paints at (0,
    // 0).
    draw(cr);
}

}  // namespace lanternox::tiled_img
