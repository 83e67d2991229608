/*
 * Paints a script scene onto a drawing area with cairo and answers the scene page's hit tests and
 * placement positions. One draw pass scales to map pixels and paints the background, veil and
 * grid. It then paints each shown sector's actors, objects, trigger areas and performers, then the
 * position marks, the selection outline and the brush through the selection plugin, and finally,
 * back in widget pixels, the coordinate read-out. The get_bb_* functions give the boxes used both
 * for painting and by get_under_mouse, so changing one moves where an entity is drawn and where
 * clicks land on it. Sprite requests carry a redraw callback that reaches the widget only through
 * a weak pointer to AreaGuard, which the widget's destroy notification clears.
 */
#include "lanternox/module/script/drawer.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <tuple>

#include "lanternox/core/types/assertion_error.h"
#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/tiled_image/tiled_image.h"
#include "roamscript/source_map_position_mark.h"

namespace lanternox::script {

using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using roamscript::SourceMapPositionMark;

namespace {

// The tile edge in map pixels; every size and snap step below is a multiple or fraction of it.
constexpr double T = lanternox_files::BPC_TILE_DIM;

struct Rgb {
    double r, g, b;
};
constexpr Rgb COLOR_ACTORS{1.0, 0, 1.0};
constexpr Rgb COLOR_OBJECTS{1.0, 0.627, 0};
constexpr Rgb COLOR_PERFORMER{0, 1.0, 1.0};
constexpr Rgb COLOR_POS_MARKS{0, 1.0, 0};
constexpr double COLOR_LAYER_HIGHLIGHT[4] = {0.7, 0.7, 1, 0.7};
// Objects with this name have no sprite: they get a hitbox-sized box and a drawn placeholder
// instead.
constexpr const char* NULL_OBJECT = "NULL";

// Python-style remainder: takes the sign of the (positive) divisor.
double floor_mod(double value, double divisor) {
    // std::fmod keeps the sign of the dividend, so negatives are shifted up once. For example,
    // floor_mod(-3, 4) gives fmod = -3, then -3 + 4 = 1, so snapping -3 to steps of 4 gives -3 - 1
    // = -4.
    double r = std::fmod(value, divisor);
    if (r < 0) r += divisor;
    return r;
}

// Left and top of a box of w x h centred on (x, y), halves truncated.
SceneBox centred(double x, double y, double w, double h) {
    // Truncating the halves keeps odd sizes on whole pixels: x = 10 with w = 5 gives 10 -
    // trunc(2.5) = 8 as the left edge.
    return {x - std::trunc(w / 2), y - std::trunc(h / 2), w, h};
}

int ssa_direction(const lanternox_files::SsaPosition& pos) {
    // -1 when the position has no direction; draw_facing_triangle draws nothing for it.
    return pos.direction ? pos.direction->ssa_id : -1;
}

int sprite_direction(const lanternox_files::SsaPosition& pos) {
    // Sprite lookups get direction 0 instead of -1 when there is none.
    return pos.direction ? pos.direction->id : 0;
}

void paint_surface(const Cairo::RefPtr<Cairo::Context>& ctx, const Cairo::RefPtr<Cairo::Surface>& surface, double x,
                   double y) {
    // A missing sprite surface paints nothing and is not an error.
    if (!surface) return;
    // save/restore keeps the translation and source from leaking into the labels and boxes drawn
    // after the sprite.
    ctx->save();
    ctx->translate(x, y);
    // The context is already translated, so offset (0, 0) puts the surface's corner at (x, y).
    ctx->set_source(surface, 0, 0);
    auto pattern = ctx->get_source();
    auto surface_pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(pattern);
    // Nearest filtering keeps sprite pixels unblended when the context is zoomed by the drawer's
    // scale.
    if (surface_pattern) surface_pattern->set_filter(Cairo::FILTER_NEAREST);
    ctx->paint();
    ctx->restore();
}

void fill_box(const Cairo::RefPtr<Cairo::Context>& ctx, const SceneBox& box, Rgb c, double alpha) {
    ctx->set_source_rgba(c.r, c.g, c.b, alpha);
    ctx->rectangle(box.x, box.y, box.width, box.height);
    ctx->fill();
}

// A coordinate of the read-out in tiles. Snapped positions are multiples of half a tile, so one
// decimal shows them exactly (12.0, 12.5, -0.5).
std::string tiles_text(double pixels) {
    char buf[32];
    // One decimal of pixels divided by T; 20 pixels with a tile of 8 would read "2.5".
    std::snprintf(buf, sizeof buf, "%.1f", pixels / T);
    return buf;
}

}  // namespace

// The drawing area as long as it exists; sprite callbacks look at it on the main loop only.
struct Drawer::AreaGuard {
    // Cleared by the widget's destroy notification; null means every later redraw request is
    // dropped.
    Gtk::Widget* area = nullptr;

    // Called by the widget with the guard registered in the constructor as `data`.
    static void* on_area_destroyed(void* data) {
        static_cast<AreaGuard*>(data)->area = nullptr;
        return nullptr;
    }
};

void draw_facing_triangle(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, double a, int direction) {
    // The apex offset for the straight directions: with a = 8 it is 4, so the down triangle's tip
    // is at (x + 4, y + 8).
    const double h = std::trunc(a / 2);
    struct P {
        double x, y;
    };
    P corners[3];
    // All corners lie in the a x a square at (x, y). Ids 1, 3, 5 and 7 have an apex at the middle
    // of the bottom, right, top and left edge. The even ids fill the half-square whose right angle
    // sits in a corner: bottom-right for 2, top-right for 4, top-left for 6 and bottom-left for 8.
    switch (direction) {
        case 0:
        case 1: corners[0] = {0, 0}, corners[1] = {a, 0}, corners[2] = {h, a}; break;
        case 2: corners[0] = {a, 0}, corners[1] = {a, a}, corners[2] = {0, a}; break;
        case 3: corners[0] = {0, 0}, corners[1] = {a, h}, corners[2] = {0, a}; break;
        case 4: corners[0] = {0, 0}, corners[1] = {a, 0}, corners[2] = {a, a}; break;
        case 5: corners[0] = {0, a}, corners[1] = {a, a}, corners[2] = {h, 0}; break;
        case 6: corners[0] = {0, a}, corners[1] = {0, 0}, corners[2] = {a, 0}; break;
        case 7: corners[0] = {a, 0}, corners[1] = {0, h}, corners[2] = {a, a}; break;
        case 8: corners[0] = {0, 0}, corners[1] = {0, a}, corners[2] = {a, a}; break;
        // Includes -1 from ssa_direction: nothing is filled and the path is left untouched.
        default: return;
    }
    ctx->move_to(x + corners[0].x, y + corners[0].y);
    ctx->line_to(x + corners[1].x, y + corners[1].y);
    ctx->line_to(x + corners[2].x, y + corners[2].y);
    ctx->close_path();
    ctx->fill();
}

Drawer::Drawer(Gtk::Widget* draw_area_, std::shared_ptr<lanternox_files::Ssa> ssa_, TriggerLabel cb_trigger_label_,
               std::shared_ptr<SpriteProvider> sprite_provider_)
    : ssa(std::move(ssa_)),
      draw_area(draw_area_),
      area_guard(std::make_shared<AreaGuard>()),
      cb_trigger_label(std::move(cb_trigger_label_)),
      sprite_provider(std::move(sprite_provider_)),
      selection_plugin(T, T, [this](const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
          selection_draw_callback(ctx, x, y);
      }),
      tile_grid_plugin(T, T, GridColor{}, -T / 2, -T / 2) {
    // One flag per layer, every sector visible and none solo; with no scene the lists start empty
    // and grow through the setters.
    const size_t sectors = ssa ? ssa->layer_list.size() : 0;
    sector_visible.assign(sectors, true);
    sector_solo.assign(sectors, false);
    if (draw_area) {
        area_guard->area = draw_area;
        // The guard's raw pointer is the key for removal in the destructor, so the guard must stay
        // alive at least as long as the registration.
        draw_area->add_destroy_notify_callback(area_guard.get(), &AreaGuard::on_area_destroyed);
    }
}

Drawer::~Drawer() {
    // The registration is removed while the guard still exists, because the widget would otherwise
    // call on_area_destroyed with a pointer to a freed guard.
    if (area_guard->area) area_guard->area->remove_destroy_notify_callback(area_guard.get());
    // Redraw lambdas still holding the guard then see a null area and do nothing.
    area_guard->area = nullptr;
}

void Drawer::start() {
    drawing_is_active = true;
    // Only a Gtk::DrawingArea gets the draw handler; for other widgets draw must be called by the
    // owner. The lambda captures this, which is why the drawer must not outlive the area.
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area)) {
        area->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& ctx) { return draw(ctx); });
    }
    queue_redraw();
}

std::function<void()> Drawer::redraw_callback() const {
    // May be called on the provider's thread: only a post to the main loop happens there.
    std::weak_ptr<AreaGuard> guard = area_guard;
    // Holds the guard only weakly, so a pending sprite load neither keeps the guard alive nor
    // touches a destroyed drawer or widget.
    return [guard] {
        post_to_main_loop([guard] {
            auto alive = guard.lock();
            // The widget is redrawn only when it still exists and still has a parent.
            if (alive && alive->area && alive->area->get_parent()) alive->area->queue_draw();
        });
    };
}

void Drawer::queue_redraw() const {
    if (area_guard->area) area_guard->area->queue_draw();
}

SpriteAndOffsetAndDims Drawer::actor_sprite(const SsaActor& actor) {
    const int direction = sprite_direction(actor.pos);
    // An entity id of 0 means no monster sprite, so the actor's own id selects a placeholder
    // sprite instead.
    if (actor.actor.entid == 0) {
        return sprite_provider->get_actor_placeholder(actor.actor.id, direction, redraw_callback());
    }
    return sprite_provider->get_monster(actor.actor.entid, direction, redraw_callback());
}

SpriteAndOffsetAndDims Drawer::object_sprite(const SsaObject& object) {
    return sprite_provider->get_for_object(object.object.name, redraw_callback());
}

// --- Geometry -------------------------------------------------------------------------------

std::pair<double, double> Drawer::snap_pos(double x, double y) {
    // Each axis goes down to a multiple of T/2, including negatives, through floor_mod.
    return {x - floor_mod(x, T / 2), y - floor_mod(y, T / 2)};
}

void Drawer::set_mouse_position(double x, double y) {
    mouse_x = x;
    mouse_y = y;
}

SceneBox Drawer::get_bb_actor(const SsaActor& actor, std::optional<double> x, std::optional<double> y) {
    const double px = x.value_or(actor.pos.x_absolute());
    const double py = y.value_or(actor.pos.y_absolute());
    // Asks the sprite provider on every call, so hit tests and painting request the sprite each
    // time, each with a fresh redraw callback.
    const auto sprite = actor_sprite(actor);
    // The sprite's offset is the anchor inside the sprite, so the anchor lands on the position.
    return {px - sprite.x_offset, py - sprite.y_offset, static_cast<double>(sprite.width),
            static_cast<double>(sprite.height)};
}

SceneBox Drawer::get_bb_object(const SsaObject& object, std::optional<double> x, std::optional<double> y) {
    const double px = x.value_or(object.pos.x_absolute());
    const double py = y.value_or(object.pos.y_absolute());
    // Hitbox sizes are in tiles and get scaled by T; the box is centred on the position.
    if (object.object.name == NULL_OBJECT) return centred(px, py, object.hitbox_w * T, object.hitbox_h * T);
    const auto sprite = object_sprite(object);
    return {px - sprite.x_offset, py - sprite.y_offset, static_cast<double>(sprite.width),
            static_cast<double>(sprite.height)};
}

SceneBox Drawer::get_bb_performer(const SsaPerformer& performer, std::optional<double> x,
                                  std::optional<double> y) const {
    return centred(x.value_or(performer.pos.x_absolute()), y.value_or(performer.pos.y_absolute()),
                   performer.hitbox_w * T, performer.hitbox_h * T);
}

SceneBox Drawer::get_bb_trigger(const SsaEvent& trigger, std::optional<double> x, std::optional<double> y) const {
    // Unlike the others, trigger areas start at their position, which is their top-left corner.
    return {x.value_or(trigger.pos.x_absolute()), y.value_or(trigger.pos.y_absolute()), trigger.trigger_width * T,
            trigger.trigger_height * T};
}

SceneBox Drawer::get_bb_pos_mark(const SourceMapPositionMark& mark, std::optional<double> x,
                                 std::optional<double> y) const {
    // Position marks store tile coordinates, scaled here to pixels.
    const double px = x.value_or(mark.x_with_offset() * T);
    const double py = y.value_or(mark.y_with_offset() * T);
    // A square of three tiles with the mark's own tile in the middle: from px - T to px + 2T.
    return {px - T, py - T, 3 * T, 3 * T};
}

SceneBox Drawer::get_bb(const SceneEntity& entity, std::optional<double> x, std::optional<double> y) {
    return std::visit(
        [&](const auto& e) -> SceneBox {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, std::monostate>) {
                // Nothing selected gives the all-zero box, which contains no point.
                return {};
            } else if constexpr (std::is_same_v<E, ActorPtr>) {
                return get_bb_actor(*e, x, y);
            } else if constexpr (std::is_same_v<E, ObjectPtr>) {
                return get_bb_object(*e, x, y);
            } else if constexpr (std::is_same_v<E, PerformerPtr>) {
                return get_bb_performer(*e, x, y);
            } else if constexpr (std::is_same_v<E, TriggerPtr>) {
                return get_bb_trigger(*e, x, y);
            } else {
                // The only alternative left is PositionMarkPtr.
                return get_bb_pos_mark(*e, x, y);
            }
        },
        entity);
}

std::pair<std::optional<size_t>, SceneEntity> Drawer::get_under_mouse() {
    if (!ssa) return {std::nullopt, std::monostate{}};
    // Walks the sectors and lists in the reverse of draw's order, so the entity painted last, and
    // therefore on top, is the one found.
    for (size_t s = ssa->layer_list.size(); s-- > 0;) {
        if (!is_sector_shown(s)) continue;
        const auto& layer = *ssa->layer_list[s];
        for (auto it = layer.performers.rbegin(); it != layer.performers.rend(); ++it) {
            if (get_bb_performer(**it).contains(mouse_x, mouse_y)) return {s, *it};
        }
        for (auto it = layer.events.rbegin(); it != layer.events.rend(); ++it) {
            if (get_bb_trigger(**it).contains(mouse_x, mouse_y)) return {s, *it};
        }
        for (auto it = layer.objects.rbegin(); it != layer.objects.rend(); ++it) {
            if (get_bb_object(**it).contains(mouse_x, mouse_y)) return {s, *it};
        }
        for (auto it = layer.actors.rbegin(); it != layer.actors.rend(); ++it) {
            if (get_bb_actor(**it).contains(mouse_x, mouse_y)) return {s, *it};
        }
    }
    // Also the result when no scene is loaded or the pointer hits nothing.
    return {std::nullopt, std::monostate{}};
}

PositionMarkPtr Drawer::get_pos_mark_under_mouse() const {
    for (auto it = position_marks.rbegin(); it != position_marks.rend(); ++it) {
        // Later marks are drawn over earlier ones, so the search goes backwards.
        if (get_bb_pos_mark(**it).contains(mouse_x, mouse_y)) return *it;
    }
    return nullptr;
}

std::pair<double, double> Drawer::get_pos_place_actor() const {
    // Actors land a tile below the snapped pointer.
    return snap_pos(mouse_x, mouse_y + T);
}
std::pair<double, double> Drawer::get_pos_place_object() const {
    return snap_pos(mouse_x, mouse_y);
}
std::pair<double, double> Drawer::get_pos_place_performer() const {
    return snap_pos(mouse_x, mouse_y);
}
std::pair<double, double> Drawer::get_pos_place_trigger() const {
    // Since T is a multiple of T/2, snap(m - T) equals snap(m) - T. The trigger's top-left
    // therefore matches the top-left of the two-tile preview square, which starts one tile up-left
    // of the snapped pointer.
    return snap_pos(mouse_x - T, mouse_y - T);
}

std::pair<double, double> Drawer::get_current_drag_entity_pos() const {
    if (!drag_offset) throw AssertionError("No entity is being dragged.");
    // The grab offset keeps the entity under the same point of the pointer. For example, a grab at
    // (5, 3) with the pointer at (21, 11) puts the entity at snap(16, 8).
    return snap_pos(mouse_x - drag_offset->first, mouse_y - drag_offset->second);
}

// --- Sectors and selection ------------------------------------------------------------------

void Drawer::set_sector_visible(size_t sector, bool v) {
    // Growing fills new sectors with the defaults used in the constructor, so setting sector 5 on
    // a 2-entry list leaves sectors 2 to 4 visible.
    if (sector >= sector_visible.size()) sector_visible.resize(sector + 1, true);
    sector_visible[sector] = v;
    queue_redraw();
}

void Drawer::set_sector_solo(size_t sector, bool v) {
    if (sector >= sector_solo.size()) sector_solo.resize(sector + 1, false);
    sector_solo[sector] = v;
    queue_redraw();
}

void Drawer::set_sector_highlighted(std::optional<size_t> sector) {
    sector_highlighted = sector;
    queue_redraw();
}

bool Drawer::is_sector_shown(size_t sector) const {
    bool any_solo = false;
    // Scanned on each call; any one solo flag switches every sector to solo rules.
    for (bool solo : sector_solo) any_solo = any_solo || solo;
    // In solo mode the visible flags are ignored, and a sector past the solo list is hidden.
    if (any_solo) return sector < sector_solo.size() && sector_solo[sector];
    // Sectors past the visible list count as visible.
    return sector >= sector_visible.size() || sector_visible[sector];
}

void Drawer::sector_added() {
    // Appends only, matching a sector added at the end; no redraw is queued.
    sector_visible.push_back(true);
    sector_solo.push_back(false);
}

void Drawer::sector_removed(size_t sector) {
    if (sector < sector_visible.size()) sector_visible.erase(sector_visible.begin() + static_cast<long>(sector));
    if (sector < sector_solo.size()) sector_solo.erase(sector_solo.begin() + static_cast<long>(sector));
    // The highlight follows its sector. Removing sector 1 moves a highlight on 3 to 2 and clears a
    // highlight on 1.
    if (sector_highlighted) {
        if (*sector_highlighted == sector) {
            sector_highlighted.reset();
        } else if (*sector_highlighted > sector) {
            --*sector_highlighted;
        }
    }
}

void Drawer::set_selected(SceneEntity entity) {
    selected = std::move(entity);
    queue_redraw();
}

void Drawer::add_position_marks(const std::vector<PositionMarkPtr>& marks) {
    // Appends without checking duplicates and queues no redraw.
    position_marks.insert(position_marks.end(), marks.begin(), marks.end());
}

bool Drawer::is_dragged(const SceneEntity& entity) const {
    // Entities compare by shared_ptr identity, so only the selected instance counts as dragged.
    return drag_offset && !std::holds_alternative<std::monostate>(selected) && entity == selected;
}

// --- Painting -------------------------------------------------------------------------------

bool Drawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    // Returning true still tells GTK the signal was handled while painting is off.
    if (!drawing_is_active) return true;
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    // Everything after this is in map pixels until the scale is undone before the read-out.
    ctx->scale(scale, scale);
    if (map_bg) paint_surface(ctx, map_bg, 0, 0);

    int request_w = 0;
    int request_h = 0;
    // The size request, not the allocation, sets the veil and grid area. With a 800-pixel request
    // at scale 2, 400 map pixels are covered.
    if (draw_area) draw_area->get_size_request(request_w, request_h);
    const double size_w = std::floor(request_w / scale);
    const double size_h = std::floor(request_h / scale);

    auto veil = [&] {
        ctx->set_source_rgba(0, 0, 0, 0.5);
        ctx->rectangle(0, 0, size_w, size_h);
        ctx->fill();
    };
    // In scene editing the veil only dims the background. When marks are edited it goes over the
    // entities instead, so only the marks stay bright.
    if (!editing_position_marks) veil();
    if (draw_tile_grid) tile_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);

    if (ssa) {
        for (size_t s = 0; s < ssa->layer_list.size(); ++s) {
            if (!is_sector_shown(s)) continue;
            const auto& layer = *ssa->layer_list[s];
            for (const auto& actor : layer.actors) {
                // A dragged entity is left out here and painted by the selection plugin at its
                // drag position.
                if (is_dragged(actor)) continue;
                const SceneBox box = get_bb_actor(*actor);
                // The selected entity gets the selection outline later instead of the sector
                // outline.
                if (SceneEntity(actor) != selected) draw_sector_outline(ctx, s, box);
                draw_actor(ctx, *actor, box);
                draw_actor_hitbox(ctx, *actor);
            }
            for (const auto& object : layer.objects) {
                if (is_dragged(object)) continue;
                const SceneBox box = get_bb_object(*object);
                if (SceneEntity(object) != selected) draw_sector_outline(ctx, s, box);
                draw_object(ctx, *object, box);
                draw_object_hitbox(ctx, *object);
            }
            for (const auto& trigger : layer.events) {
                if (is_dragged(trigger)) continue;
                const SceneBox box = get_bb_trigger(*trigger);
                if (SceneEntity(trigger) != selected) draw_sector_outline(ctx, s, box);
                draw_trigger(ctx, *trigger, box);
            }
            // Performers are painted last, which is why get_under_mouse tests them first.
            for (const auto& performer : layer.performers) {
                if (is_dragged(performer)) continue;
                const SceneBox box = get_bb_performer(*performer);
                if (SceneEntity(performer) != selected) draw_sector_outline(ctx, s, box);
                draw_performer_hitbox(ctx, box);
                draw_performer(ctx, *performer, box);
            }
        }
    }

    if (editing_position_marks) veil();
    for (const auto& mark : position_marks) draw_pos_mark(ctx, *mark, get_bb_pos_mark(*mark));
    draw_selection_outline(ctx);

    const SceneBox brush = get_brush_box();
    // The plugin frame and the callback's (x, y) come from this box, so the brush content is drawn
    // relative to its top-left.
    selection_plugin.set_size(brush.width, brush.height);
    selection_plugin.draw(ctx, size_w, size_h, brush.x, brush.y, true);

    // Undoing the zoom puts the read-out in widget pixels, which is what readout_origin returns.
    ctx->scale(1 / scale, 1 / scale);
    draw_readout(ctx);
    return true;
}

SceneBox Drawer::get_brush_box() {
    if (interaction_mode == InteractionMode::SELECT) {
        if (drag_offset && !std::holds_alternative<std::monostate>(selected)) {
            const auto [x, y] = get_current_drag_entity_pos();
            return get_bb(selected, x, y);
        }
        // Without a drag, select mode shows a one-tile frame at the exact, unsnapped pointer.
        return {mouse_x, mouse_y, T, T};
    }
    const auto [x, y] = snap_pos(mouse_x, mouse_y);
    // In placing modes the brush is centred on the snapped pointer.
    return {x - 1.5 * T, y - 1.5 * T, 3 * T, 3 * T};
}

void Drawer::selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    // The centre of the three-tile brush that the placing modes draw around.
    const double cx = x + 1.5 * T;
    const double cy = y + 1.5 * T;
    switch (interaction_mode) {
        case InteractionMode::SELECT: {
            // Without a drag the select-mode brush is just the plugin's frame.
            if (!drag_offset || std::holds_alternative<std::monostate>(selected)) return;
            const auto [px, py] = get_current_drag_entity_pos();
            // The box is recomputed rather than derived from (x, y), so the entity's sprite offset
            // applies.
            const SceneBox box = get_bb(selected, px, py);
            std::visit(
                [&](const auto& e) {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<E, ActorPtr>) {
                        draw_actor(ctx, *e, box);
                    } else if constexpr (std::is_same_v<E, ObjectPtr>) {
                        draw_object(ctx, *e, box);
                    } else if constexpr (std::is_same_v<E, PerformerPtr>) {
                        draw_performer(ctx, *e, box);
                    } else if constexpr (std::is_same_v<E, TriggerPtr>) {
                        draw_trigger(ctx, *e, box);
                    } else if constexpr (std::is_same_v<E, PositionMarkPtr>) {
                        draw_pos_mark(ctx, *e, box);
                    }
                },
                selected);
            return;
        }
        case InteractionMode::PLACE_ACTOR: {
            ctx->set_line_width(1);
            const auto sprite = sprite_provider->get_monster_outline(1, 1);
            paint_surface(ctx, sprite.surface, x, y);
            draw_plus(ctx, x, y);
            return;
        }
        case InteractionMode::PLACE_OBJECT:
        case InteractionMode::PLACE_TRIGGER: {
            ctx->set_line_width(1);
            ctx->set_source_rgb(1, 1, 1);
            // A two-tile square around the brush centre.
            ctx->rectangle(cx - T, cy - T, 2 * T, 2 * T);
            ctx->stroke();
            ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
            ctx->set_font_size(6);
            ctx->move_to(cx - 5, cy - 2);
            show_text(ctx, interaction_mode == InteractionMode::PLACE_OBJECT ? "OBJ" : "TRG");
            draw_plus(ctx, x, y);
            return;
        }
        case InteractionMode::PLACE_PERFORMER: {
            ctx->set_line_width(1);
            ctx->set_source_rgb(1, 1, 1);
            // The preview always faces down (id 1).
            draw_facing_triangle(ctx, cx - T / 2, cy - T / 2, T, 1);
            draw_plus(ctx, x, y);
            return;
        }
    }
}

void Drawer::draw_plus(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    // Each arm is a quarter tile long, centred on (x, y).
    const double arm = T / 4;
    ctx->set_source_rgb(1, 1, 1);
    ctx->move_to(x - arm, y);
    ctx->line_to(x + arm, y);
    ctx->stroke();
    ctx->move_to(x, y - arm);
    ctx->line_to(x, y + arm);
    ctx->stroke();
}

// Kept as one virtual seam so every piece of text, labels included, goes through it.
void Drawer::show_text(const Cairo::RefPtr<Cairo::Context>& ctx, const std::string& text) {
    ctx->show_text(text);
}

void Drawer::draw_label(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, const std::string& label,
                        double r, double g, double b, double size_factor) {
    ctx->set_source_rgb(r, g, b);
    ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    ctx->set_font_size(6 * size_factor);
    // The baseline is 4 pixels per size step above y, so labels sit just above their box.
    ctx->move_to(x, y - 4 * size_factor);
    show_text(ctx, label);
}

void Drawer::draw_actor(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaActor& actor, const SceneBox& box) {
    paint_surface(ctx, actor_sprite(actor).surface, box.x, box.y);
    draw_label(ctx, box.x, box.y, actor.actor.name, COLOR_ACTORS.r, COLOR_ACTORS.g, COLOR_ACTORS.b);
}

void Drawer::draw_actor_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaActor& actor) {
    // Every actor gets the same default hitbox, centred on its position and independent of its
    // sprite box.
    fill_box(ctx,
             centred(actor.pos.x_absolute(), actor.pos.y_absolute(), lanternox_files::ACTOR_DEFAULT_HITBOX_W,
                     lanternox_files::ACTOR_DEFAULT_HITBOX_H),
             COLOR_ACTORS, ALPHA_T);
}

void Drawer::draw_object(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaObject& object, const SceneBox& box) {
    if (object.object.name == NULL_OBJECT) {
        // The unique name is used as the label, since the shared placeholder name would not tell
        // instances apart.
        draw_placeholder(ctx, box, COLOR_OBJECTS.r, COLOR_OBJECTS.g, COLOR_OBJECTS.b, object.object.unique_name(),
                         ssa_direction(object.pos));
        return;
    }
    paint_surface(ctx, object_sprite(object).surface, box.x, box.y);
    draw_label(ctx, box.x, box.y, object.object.name, COLOR_OBJECTS.r, COLOR_OBJECTS.g, COLOR_OBJECTS.b);
}

void Drawer::draw_object_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaObject& object) {
    fill_box(ctx, centred(object.pos.x_absolute(), object.pos.y_absolute(), object.hitbox_w * T, object.hitbox_h * T),
             COLOR_OBJECTS, ALPHA_T);
}

void Drawer::draw_performer(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaPerformer& performer,
                            const SceneBox& box) {
    ctx->set_source_rgb(COLOR_PERFORMER.r, COLOR_PERFORMER.g, COLOR_PERFORMER.b);
    ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    ctx->set_font_size(12);
    ctx->move_to(box.x - 4, box.y - 8);
    // The performer type is shown as a number above and to the left of the box.
    show_text(ctx, std::to_string(performer.type));
    // The triangle has edge T at the box's top-left; a performer without a direction gets none.
    draw_facing_triangle(ctx, box.x, box.y, T, ssa_direction(performer.pos));
}

void Drawer::draw_performer_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const SceneBox& box) {
    fill_box(ctx, box, COLOR_PERFORMER, ALPHA_T);
}

void Drawer::draw_trigger(const Cairo::RefPtr<Cairo::Context>& ctx, const SsaEvent& trigger, const SceneBox& box) {
    // Trigger areas share the performer colour.
    fill_box(ctx, box, COLOR_PERFORMER, ALPHA_T);
    ctx->set_source_rgb(1, 1, 1);
    ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    ctx->set_font_size(12);
    ctx->move_to(box.x + 4, box.y + 14);
    // Without a label callback the area shows no text.
    show_text(ctx, cb_trigger_label ? cb_trigger_label(trigger.trigger_id) : std::string());
}

void Drawer::draw_pos_mark(const Cairo::RefPtr<Cairo::Context>& ctx, const SourceMapPositionMark& mark,
                           const SceneBox& box) {
    ctx->set_source_rgba(COLOR_POS_MARKS.r, COLOR_POS_MARKS.g, COLOR_POS_MARKS.b, 0.8);
    ctx->set_line_width(4);
    // A dashed frame for the three-tile box, then a solid fill for the middle tile that holds the
    // mark's own position.
    ctx->set_dash(std::vector<double>{1, 1}, 0);
    ctx->rectangle(box.x, box.y, box.width, box.height);
    ctx->stroke();
    ctx->unset_dash();
    ctx->rectangle(box.x + T, box.y + T, T, T);
    ctx->fill();
    // Size factor 2 doubles the font and raises the label by 8 pixels.
    draw_label(ctx, box.x, box.y, mark.name, COLOR_POS_MARKS.r, COLOR_POS_MARKS.g, COLOR_POS_MARKS.b, 2);
}

void Drawer::draw_placeholder(const Cairo::RefPtr<Cairo::Context>& ctx, const SceneBox& box, double r, double g,
                              double b, const std::string& label, int direction) {
    ctx->set_source_rgb(r, g, b);
    ctx->set_line_width(1);
    ctx->rectangle(box.x, box.y, box.width, box.height);
    ctx->stroke();
    draw_label(ctx, box.x, box.y, label, r, g, b);
    // The triangle is half a tile, truncated.
    const double a = std::trunc(T / 2);
    ctx->set_source_rgb(1, 1, 1);
    // Centred horizontally, with its bottom trunc(a / 2) above the box bottom. A box 16 high with
    // a = 4 puts the triangle from box.y + 10 to box.y + 14.
    draw_facing_triangle(ctx, box.x + std::trunc(box.width / 2) - std::trunc(a / 2),
                         box.y + box.height - a - std::trunc(a / 2), a, direction);
}

void Drawer::draw_sector_outline(const Cairo::RefPtr<Cairo::Context>& ctx, size_t sector, const SceneBox& box) {
    // A nullopt highlight never equals a sector, so no outline is drawn when nothing is
    // highlighted.
    if (sector_highlighted != sector) return;
    ctx->set_source_rgba(COLOR_LAYER_HIGHLIGHT[0], COLOR_LAYER_HIGHLIGHT[1], COLOR_LAYER_HIGHLIGHT[2],
                         COLOR_LAYER_HIGHLIGHT[3]);
    ctx->set_line_width(1.5);
    ctx->set_dash(std::vector<double>{1, 1}, 0);
    // The frame sits 2 pixels outside the box on every side.
    ctx->rectangle(box.x - 2, box.y - 2, box.width + 4, box.height + 4);
    ctx->stroke();
    ctx->unset_dash();
}

void Drawer::draw_selection_outline(const Cairo::RefPtr<Cairo::Context>& ctx) {
    if (std::holds_alternative<std::monostate>(selected)) return;
    const SceneBox box = get_bb(selected);
    ctx->set_source_rgba(COLOR_LAYER_HIGHLIGHT[0], COLOR_LAYER_HIGHLIGHT[1], COLOR_LAYER_HIGHLIGHT[2],
                         COLOR_LAYER_HIGHLIGHT[3]);
    // The same colour and dash as the sector outline but twice as wide, so the selection stands
    // out.
    ctx->set_line_width(3);
    ctx->set_dash(std::vector<double>{1, 1}, 0);
    ctx->rectangle(box.x - 2, box.y - 2, box.width + 4, box.height + 4);
    ctx->stroke();
    ctx->unset_dash();
}

std::string Drawer::readout_text() const {
    double px = 0;
    double py = 0;
    // The same condition as the drag branch of get_brush_box, so the read-out and the brush agree
    // on the position.
    if (drag_offset && !std::holds_alternative<std::monostate>(selected)) {
        std::tie(px, py) = get_current_drag_entity_pos();
    } else {
        std::tie(px, py) = snap_pos(mouse_x, mouse_y);
    }
    return "X: " + tiles_text(px) + ", Y: " + tiles_text(py);
}

std::optional<std::pair<double, double>> Drawer::readout_origin() const {
    if (!area_guard->area) return std::nullopt;
    Gtk::Widget* event_box = area_guard->area->get_parent();
    Gtk::Widget* viewport = event_box ? event_box->get_parent() : nullptr;
    // Only the third ancestor is type-checked; the event box and viewport are taken as whatever
    // parents are there.
    auto* scrolled = viewport ? dynamic_cast<Gtk::ScrolledWindow*>(viewport->get_parent()) : nullptr;
    if (!scrolled) return std::nullopt;
    // The adjustments give how far the content is scrolled. Adding them keeps the text 30 pixels
    // in from the left and bottom of the visible part while the drawing area scrolls.
    return std::make_pair(scrolled->get_hadjustment()->get_value() + 30,
                          scrolled->get_allocated_height() + scrolled->get_vadjustment()->get_value() - 30);
}

void Drawer::draw_readout(const Cairo::RefPtr<Cairo::Context>& ctx) {
    // Without the scrolled window, or when anything here fails, the read-out is left out.
    try {
        const auto origin = readout_origin();
        if (!origin) return;
        const std::string text = readout_text();
        ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
        ctx->set_font_size(18);
        ctx->move_to(origin->first, origin->second);
        // The text becomes a path so it can be filled white and then outlined in black, which
        // keeps it readable on any background.
        ctx->text_path(text);
        ctx->set_source_rgb(1, 1, 1);
        ctx->fill_preserve();
        ctx->set_source_rgb(0, 0, 0);
        ctx->set_line_width(0.3);
        ctx->stroke();
    } catch (const std::exception&) {
        // Drops any half-built text path, so a failure does not leave a path behind in the
        // context.
        ctx->begin_new_path();
    }
}

}  // namespace lanternox::script
