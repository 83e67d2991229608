#pragma once

#include <glibmm/property.h>
#include <gtkmm/cellrenderer.h>
#include <sigc++/connection.h>

#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/tiled_img/animation_context.h"

namespace Gtk {
class Widget;
}

namespace lanternox::dungeon_graphics {

// Draws one pre-rendered chunk of a tileset, re-coloured by the palette animation, and steps the
// animation on a timer while it is started.
//
// The drawer does not own its widget. One timer per drawer: starting a started drawer keeps the
// running timer. The timer ends after stop(), when the widget has lost its parent or is gone, or
// with the drawer.
class DungeonChunkDrawer {
public:
    DungeonChunkDrawer(Gtk::Widget* draw_area, int pal_ani_durations, ChunkSurfaces chunks_surfaces);
    virtual ~DungeonChunkDrawer();
    DungeonChunkDrawer(const DungeonChunkDrawer&) = delete;
    DungeonChunkDrawer& operator=(const DungeonChunkDrawer&) = delete;

    // New images and palette duration; back to chunk 0 with the counters at their start.
    void reset(int pal_ani_durations, ChunkSurfaces chunks_surfaces);
    void reset_surfaces(ChunkSurfaces chunks_surfaces);

    // Draws on a drawing area's "draw" signal and ticks every TICK_MS: each tick advances the
    // animation and, while the main window has the focus, queues a redraw.
    void start();
    // The timer ends at its next tick.
    void stop();
    // One tick of the timer; false once the timer is to end.
    bool tick();

    // Paints the current frame of chunk `chunkidx` at the context's origin, `scale` times
    // enlarged. A chunk number past the chunks paints nothing.
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);

    void set_scale(double value) { scale = value; }
    double get_scale() const { return scale; }
    bool is_drawing_active() const { return drawing_is_active; }
    bool has_timer() const { return timer.connected(); }
    tiled_img::AnimationContext& get_animation_context() { return animation_context; }
    int get_pal_ani_durations() const { return pal_ani_durations; }

    int chunkidx = 0;

protected:
    Gtk::Widget* draw_area;
    double scale = 2;

private:
    static void* on_draw_area_destroyed(void* data);

    int pal_ani_durations;
    tiled_img::AnimationContext animation_context;
    bool drawing_is_active = false;
    sigc::connection draw_connection;
    sigc::connection timer;
};

// The drawer as the cell renderer of an icon view: bind `chunkidx` to the chunk-number column.
// The selected cell gets a blue tint, over the chunk or beneath it.
class DungeonChunkCellDrawer : public DungeonChunkDrawer, public Gtk::CellRenderer {
public:
    static constexpr int MAX_CHUNKIDX = 999999;

    DungeonChunkCellDrawer(Gtk::Widget* icon_view, int pal_ani_durations, ChunkSurfaces chunks_surfaces,
                           bool selection_draw_solid);

    Glib::PropertyProxy<int> property_chunkidx() { return {this, "chunkidx"}; }
    // Width and height of a cell: one chunk at the drawer's scale.
    int cell_size() const;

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

    void draw_selection(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::CellRendererState flags) const;

    ChunkIdxProperty chunkidx_property;
    bool selection_draw_solid;
};

}  // namespace lanternox::dungeon_graphics
