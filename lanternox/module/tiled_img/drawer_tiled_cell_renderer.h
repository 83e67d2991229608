#pragma once

#include <utility>
#include <vector>

#include "lanternox/module/tiled_img/drawer_tiled.h"
#include "lanternox/module/tiled_img/index_cell_renderer.h"

namespace lanternox::tiled_img {

// An icon-view cell of one tile or one chunk, drawn by DrawerTiled. Bind `tileidx` to the model:
// the index into `all_mappings` of the tile, or of the first of the chunk's nine entries (9 times
// the chunk number). The icon view is the drawer's widget.
class DrawerTiledCellRenderer : public DrawerTiled, public IndexCellRenderer {
public:
    DrawerTiledCellRenderer(Gtk::Widget* icon_view, int bpa_durations, int pal_ani_durations, bool will_draw_chunk,
                            std::vector<lanternox_files::TilemapEntry> all_mappings,
                            AnimationContext::SurfaceTable tile_surfaces, double scale);

    Glib::PropertyProxy<int> property_tileidx() { return property_index(); }

    bool get_will_draw_chunk() const { return will_draw_chunk; }
    // The list the cells' entries are taken from, replaced when the caller's list changed; drawn at
    // the next redraw.
    void set_all_mappings(std::vector<lanternox_files::TilemapEntry> mappings) { all_mappings = std::move(mappings); }
    int get_expected_dim() const { return expected_dim; }
    int cell_size() const override;

protected:
    // The cell is drawn at its preferred size, aligned in the view's area.
    Gdk::Rectangle paint_area(Gtk::Widget& widget, Gtk::CellRendererState flags,
                              const Gdk::Rectangle& cell_area) override;
    void paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area, bool selected) override;

private:
    bool will_draw_chunk;
    int expected_dim;
    std::vector<lanternox_files::TilemapEntry> all_mappings;
};

}  // namespace lanternox::tiled_img
