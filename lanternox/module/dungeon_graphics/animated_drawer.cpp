/*
 * Drives a palette animation on a GTK widget from an AnimationContext built from chunk surfaces
 * and an animation duration. start() connects the draw handler once and a GLib timeout that
 * advances the context every TICK_MS and queues a redraw while the main window has focus. stop()
 * only clears a flag, and the next tick then removes the timer. A destroy notify on the widget
 * clears the pointer, so later ticks and the destructor don't touch a destroyed widget.
 */
#include "lanternox/module/dungeon_graphics/animated_drawer.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

#include <utility>

#include "lanternox/core/events/event_manager.h"

namespace lanternox::dungeon_graphics {

using tiled_img::AnimationContext;

namespace {

AnimationContext make_chunk_animation(ChunkSurfaces chunks_surfaces, int pal_ani_durations) {
    return AnimationContext({std::move(chunks_surfaces)}, 0, pal_ani_durations);
}

}  // namespace

AnimatedDrawer::AnimatedDrawer(Gtk::Widget* draw_area_, int pal_ani_durations_, ChunkSurfaces chunks_surfaces)
    : draw_area(draw_area_),
      animation_context(make_chunk_animation(std::move(chunks_surfaces), pal_ani_durations_)),
      pal_ani_durations(pal_ani_durations_) {
    // The destroy notify clears draw_area when GTK destroys the widget, so tick and the destructor
    // never use a dead pointer.
    if (draw_area) draw_area->add_destroy_notify_callback(this, &AnimatedDrawer::on_draw_area_destroyed);
}

AnimatedDrawer::~AnimatedDrawer() {
    timer.disconnect();
    draw_connection.disconnect();
    // Removing the notify keeps GTK from calling back into a deleted drawer.
    if (draw_area) draw_area->remove_destroy_notify_callback(this);
}

void* AnimatedDrawer::on_draw_area_destroyed(void* data) {
    auto* drawer = static_cast<AnimatedDrawer*>(data);
    drawer->draw_area = nullptr;
    drawer->drawing_is_active = false;
    return nullptr;
}

// Only the animation is swapped; the timer and draw connection stay, so the next tick steps the
// new context.
void AnimatedDrawer::set_animation(int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    pal_ani_durations = pal_ani_durations_;
    animation_context = make_chunk_animation(std::move(chunks_surfaces), pal_ani_durations);
}

void AnimatedDrawer::start() {
    drawing_is_active = true;
    if (!draw_area) return;
    // Only a DrawingArea gets the draw handler, connected once; other widgets just get redraws
    // queued.
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area); area && !draw_connection.connected()) {
        draw_connection = area->signal_draw().connect(sigc::mem_fun(*this, &AnimatedDrawer::draw_frame));
    }
    draw_area->queue_draw();
    // A second start keeps the running timer: two would step the animation twice a tick.
    if (!timer.connected()) {
        timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &AnimatedDrawer::tick), tiled_img::TICK_MS);
    }
}

void AnimatedDrawer::stop() {
    drawing_is_active = false;
}

bool AnimatedDrawer::tick() {
    // The page that showed the widget was taken down; the widget is not ours to destroy.
    if (!draw_area || !draw_area->get_parent()) {
        drawing_is_active = false;
        timer.disconnect();
        return false;
    }
    animation_context.advance();
    // Without main-window focus the animation still advances, but nothing is redrawn.
    if (EventManager::instance().get_if_main_window_has_focus()) draw_area->queue_draw();
    // stop() takes effect here: returning false also ends the GLib timeout.
    if (!drawing_is_active) timer.disconnect();
    return drawing_is_active;
}

}  // namespace lanternox::dungeon_graphics
