#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

#include "lanternox/module/map_bg/drawer.h"

namespace lanternox::map_bg {

// An icon-view cell of one chunk of a map background layer, painted by the map drawer on the
// cell's background square. Bind `chunkidx` to the model's chunk index. The icon view is the
// drawer's widget: the timer redraws all of it.
class DrawerCellRenderer : public Drawer, public Gtk::CellRenderer {
public:
    DrawerCellRenderer(Gtk::Widget* icon_view, int layer, int bpa_durations, int pal_ani_durations,
                       SurfaceTable chunks_surfaces);

    static constexpr int MAX_CHUNKIDX = 999999;

    // 0 to MAX_CHUNKIDX; GLib refuses other values with a warning and keeps the old one.
    Glib::PropertyProxy<int> property_chunkidx() { return {this, "chunkidx"}; }
    int get_layer() const { return layer; }

protected:
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum_width, int& natural_width) const override;
    void get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum_height, int& natural_height) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    // An integer property with a range, which Glib::Property cannot declare.
    class ChunkIdxProperty : public Glib::PropertyBase {
    public:
        explicit ChunkIdxProperty(Glib::Object& object);
        int get_value() const;
    };

    int size() const;

    int layer;
    ChunkIdxProperty chunkidx;
};

}  // namespace lanternox::map_bg
