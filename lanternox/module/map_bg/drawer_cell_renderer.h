#pragma once

#include "lanternox/module/map_bg/drawer.h"
#include "lanternox/module/tiled_img/index_cell_renderer.h"

namespace lanternox::map_bg {

// An icon-view cell of one chunk of a map background layer, painted by the map drawer on the
// cell's background square. Bind `chunkidx` to the model's chunk index. The icon view is the
// drawer's widget: the timer redraws all of it.
class DrawerCellRenderer : public Drawer, public tiled_img::IndexCellRenderer {
public:
    DrawerCellRenderer(Gtk::Widget* icon_view, int layer, int bpa_durations, int pal_ani_durations,
                       SurfaceTable chunks_surfaces);

    Glib::PropertyProxy<int> property_chunkidx() { return property_index(); }
    int get_layer() const { return layer; }
    int cell_size() const override;

protected:
    void paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area, bool selected) override;

private:
    int layer;
};

}  // namespace lanternox::map_bg
