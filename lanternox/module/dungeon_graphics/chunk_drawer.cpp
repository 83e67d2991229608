/*
 * Draws one pre-rendered chunk, chosen by chunkidx, at the current palette-animation frame. It
 * also adapts that drawer into an icon-view cell renderer, which reads chunkidx from its bound
 * property before every paint. The animation state and the timer come from AnimatedDrawer. Both
 * reset paths pass new surfaces to set_animation, which restarts the animation.
 */
#include "lanternox/module/dungeon_graphics/chunk_drawer.h"

#include <utility>

#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::DPC_TILING_DIM;
using lanternox_files::DPCI_TILE_DIM;

DungeonChunkDrawer::DungeonChunkDrawer(Gtk::Widget* draw_area_, int pal_ani_durations_, ChunkSurfaces chunks_surfaces)
    : AnimatedDrawer(draw_area_, pal_ani_durations_, std::move(chunks_surfaces)) {}

void DungeonChunkDrawer::reset(int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    // Back to chunk 0, so a number that was valid only for the old images is not kept.
    chunkidx = 0;
    set_animation(pal_ani_durations_, std::move(chunks_surfaces));
}

void DungeonChunkDrawer::reset_surfaces(ChunkSurfaces chunks_surfaces) {
    // Keeps the current duration and chunkidx; only the images change.
    set_animation(get_pal_ani_durations(), std::move(chunks_surfaces));
}

bool DungeonChunkDrawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);
    const auto frame = animation_context.current();
    // Unlike the background drawer, this draws chunk 0. A negative or too large number, or an
    // empty frame, paints nothing.
    if (!frame->empty() && chunkidx >= 0 && static_cast<size_t>(chunkidx) < frame->front().size()) {
        const auto& surface = frame->front()[static_cast<size_t>(chunkidx)];
        if (surface) {
            ctx->set_source(surface, 0, 0);
            ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
            // paint covers the whole clip, but a surface pattern's default extend leaves
            // everything past the surface transparent, so only the chunk appears.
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
      tiled_img::IndexCellRenderer("chunkidx", "Number of the chunk drawn"),
      selection_draw_solid(selection_draw_solid_) {}

int DungeonChunkCellDrawer::cell_size() const {
    return static_cast<int>(DPCI_TILE_DIM * 3 * scale);
}

void DungeonChunkCellDrawer::paint_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle&,
                                        bool selected) {
    // The index comes from the property bound to this cell's row.
    chunkidx = index();
    const double side = static_cast<double>(DPC_TILING_DIM) * DPCI_TILE_DIM;
    // Beneath the chunk: the tint goes first, and the chunk covers it wherever the chunk is
    // opaque.
    if (selected && !selection_draw_solid) paint_selection_tint(cr, side, side);
    draw(cr);
    if (selected && selection_draw_solid) {
        // Over the chunk the tint covers the whole cell: it is drawn at the chunk's scale.
        cr->scale(scale, scale);
        paint_selection_tint(cr, side, side);
    }
}

}  // namespace lanternox::dungeon_graphics
