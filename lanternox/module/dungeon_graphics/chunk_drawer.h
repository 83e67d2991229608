#pragma once

#include "lanternox/module/dungeon_graphics/animated_drawer.h"
#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/tiled_img/index_cell_renderer.h"

namespace lanternox::dungeon_graphics {

// Draws one pre-rendered chunk of a tileset, re-coloured by the palette animation, and steps the
// animation on a timer while it is started.
class DungeonChunkDrawer : public AnimatedDrawer {
public:
    DungeonChunkDrawer(Gtk::Widget* draw_area, int pal_ani_durations, ChunkSurfaces chunks_surfaces);

    // New images and palette duration; back to chunk 0 with the counters at their start.
    void reset(int pal_ani_durations, ChunkSurfaces chunks_surfaces);
    void reset_surfaces(ChunkSurfaces chunks_surfaces);

    // Paints the current frame of chunk `chunkidx` at the context's origin, `scale` times
    // enlarged. A chunk number past the chunks paints nothing.
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);

    void set_scale(double value) { scale = value; }
    double get_scale() const { return scale; }

    int chunkidx = 0;

protected:
    bool draw_frame(const Cairo::RefPtr<Cairo::Context>& ctx) override { return draw(ctx); }

    double scale = 2;
};

// The drawer as the cell renderer of an icon view: bind `chunkidx` to the chunk-number column.
// The selected cell gets a blue tint, over the chunk or beneath it.
class DungeonChunkCellDrawer : public DungeonChunkDrawer, public tiled_img::IndexCellRenderer {
public:
    DungeonChunkCellDrawer(Gtk::Widget* icon_view, int pal_ani_durations, ChunkSurfaces chunks_surfaces,
                           bool selection_draw_solid);

    Glib::PropertyProxy<int> property_chunkidx() { return property_index(); }
    // Width and height of a cell: one chunk at the drawer's scale.
    int cell_size() const override;

protected:
    void paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area, bool selected) override;

private:
    bool selection_draw_solid;
};

}  // namespace lanternox::dungeon_graphics
