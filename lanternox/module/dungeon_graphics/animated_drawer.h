#pragma once

#include <cairomm/refptr.h>
#include <sigc++/connection.h>

#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/tiled_img/animation_context.h"

namespace Cairo {
class Context;
}

namespace Gtk {
class Widget;
}

namespace lanternox::dungeon_graphics {

// What the chunk and background drawers share: pre-rendered chunks animated by the palette
// animation (one layer; chunks have a single frame of the tile animation, so that stays off), and
// the timer that steps it.
//
// The drawer does not own its widget. One timer per drawer: starting a started drawer keeps the
// running timer, which ends after stop(), when the widget has lost its parent or is gone, or with
// the drawer.
class AnimatedDrawer {
public:
    AnimatedDrawer(Gtk::Widget* draw_area, int pal_ani_durations, ChunkSurfaces chunks_surfaces);
    virtual ~AnimatedDrawer();
    AnimatedDrawer(const AnimatedDrawer&) = delete;
    AnimatedDrawer& operator=(const AnimatedDrawer&) = delete;

    // Draws on a drawing area's "draw" signal and ticks every TICK_MS: each tick advances the
    // animation and, while the main window has the focus, queues a redraw.
    void start();
    // The timer ends at its next tick.
    void stop();
    // One tick of the timer; false once the timer is to end.
    bool tick();

    bool is_drawing_active() const { return drawing_is_active; }
    bool has_timer() const { return timer.connected(); }
    tiled_img::AnimationContext& get_animation_context() { return animation_context; }
    int get_pal_ani_durations() const { return pal_ani_durations; }

protected:
    // New images; the animation starts again.
    void set_animation(int pal_ani_durations, ChunkSurfaces chunks_surfaces);
    // Paints one frame of the drawing area.
    virtual bool draw_frame(const Cairo::RefPtr<Cairo::Context>& ctx) = 0;

    Gtk::Widget* draw_area;
    tiled_img::AnimationContext animation_context;

private:
    static void* on_draw_area_destroyed(void* data);

    int pal_ani_durations;
    bool drawing_is_active = false;
    sigc::connection draw_connection;
    sigc::connection timer;
};

}  // namespace lanternox::dungeon_graphics
