/*
 * A map drawer without a BMA that paints one chunk per icon-view cell. For each cell it puts the
 * bound chunk index alone into the list of its layer and draws without translation, so the chunk
 * lands at the cell's origin, then adds the selection tint.
 */
#include "lanternox/module/map_bg/drawer_cell_renderer.h"

#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::map_bg {

DrawerCellRenderer::DrawerCellRenderer(Gtk::Widget* icon_view, int layer_, int bpa_durations, int pal_ani_durations,
                                       SurfaceTable chunks_surfaces)
    : Glib::ObjectBase("MapBgDrawerCellRenderer"),
      Drawer(icon_view, nullptr, bpa_durations, pal_ani_durations, std::move(chunks_surfaces)),
      tiled_img::IndexCellRenderer("chunkidx", "Chunk index of the cell"),
      layer(layer_) {}

// One 3x3-tile chunk at the drawer's scale.
int DrawerCellRenderer::cell_size() const {
    return static_cast<int>(lanternox_files::BPC_TILE_DIM * 3 * scale);
}

void DrawerCellRenderer::paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle&, bool selected) {
    const int chunk = index();
    // The other layer's list stays empty, so only this renderer's layer paints.
    if (layer < 1) {
        mappings = {{chunk}, {}};
    } else {
        mappings = {{}, {chunk}};
    }
    draw(cr, false);
    if (selected) {
        // draw restored the context, so the scale is reapplied for the tint to cover the same
        // chunk square in map pixels.
        cr->scale(scale, scale);
        paint_selection_tint(cr, 3 * lanternox_files::BPC_TILE_DIM, 3 * lanternox_files::BPC_TILE_DIM);
    }
}

}  // namespace lanternox::map_bg
