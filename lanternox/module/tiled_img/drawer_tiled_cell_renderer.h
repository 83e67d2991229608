#pragma once

#include <utility>
#include <vector>

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>

#include "lanternox/module/tiled_img/drawer_tiled.h"

namespace lanternox::tiled_img {

// An icon-view cell of one tile or one chunk, drawn by DrawerTiled. Bind `tileidx` to the model:
// the index into `all_mappings` of the tile, or of the first of the chunk's nine entries (9 times
// the chunk number). The icon view is the drawer's widget.
class DrawerTiledCellRenderer : public DrawerTiled, public Gtk::CellRenderer {
public:
    DrawerTiledCellRenderer(Gtk::Widget* icon_view, int bpa_durations, int pal_ani_durations, bool will_draw_chunk,
                            std::vector<lanternox_files::TilemapEntry> all_mappings,
                            AnimationContext::SurfaceTable tile_surfaces, double scale);

    static constexpr int MAX_TILEIDX = 999999;

    // 0 to MAX_TILEIDX; GLib refuses other values with a warning and keeps the old one.
    Glib::PropertyProxy<int> property_tileidx() { return {this, "tileidx"}; }

    bool get_will_draw_chunk() const { return will_draw_chunk; }
    // The list the cells' entries are taken from, replaced when the caller's list changed; drawn at
    // the next redraw.
    void set_all_mappings(std::vector<lanternox_files::TilemapEntry> mappings) { all_mappings = std::move(mappings); }
    int get_expected_dim() const { return expected_dim; }

protected:
    void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum_width, int& natural_width) const override;
    void get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum_height, int& natural_height) const override;
    void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                      const Gdk::Rectangle& background_area, const Gdk::Rectangle& cell_area,
                      Gtk::CellRendererState flags) override;

private:
    // An integer property with a range, which Glib::Property cannot declare.
    class TileIdxProperty : public Glib::PropertyBase {
    public:
        explicit TileIdxProperty(Glib::Object& object);
        int get_value() const;
    };

    int size() const;

    TileIdxProperty tileidx;
    bool will_draw_chunk;
    int expected_dim;
    std::vector<lanternox_files::TilemapEntry> all_mappings;
};

}  // namespace lanternox::tiled_img
