#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"

namespace Gtk {
class Widget;
}

namespace lanternox_files {
class Ssa;
struct SsaActor;
struct SsaObject;
struct SsaPerformer;
struct SsaEvent;
}  // namespace lanternox_files

namespace roamscript {
struct SourceMapPositionMark;
}

namespace lanternox {
class SpriteProvider;
struct SpriteAndOffsetAndDims;
}  // namespace lanternox

namespace lanternox::script {

// What a click on the scene canvas does.
enum class InteractionMode { SELECT, PLACE_ACTOR, PLACE_OBJECT, PLACE_PERFORMER, PLACE_TRIGGER };

using ActorPtr = std::shared_ptr<lanternox_files::SsaActor>;
using ObjectPtr = std::shared_ptr<lanternox_files::SsaObject>;
using PerformerPtr = std::shared_ptr<lanternox_files::SsaPerformer>;
using TriggerPtr = std::shared_ptr<lanternox_files::SsaEvent>;
using PositionMarkPtr = std::shared_ptr<roamscript::SourceMapPositionMark>;

// Something on the canvas that can be selected, found by identity; the first alternative is
// nothing.
using SceneEntity = std::variant<std::monostate, ActorPtr, ObjectPtr, PerformerPtr, TriggerPtr, PositionMarkPtr>;

// A rectangle in map pixels.
struct SceneBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }
    friend bool operator==(const SceneBox&, const SceneBox&) = default;
};

// Paints a scene on its map background: the sectors' actors, objects, trigger areas and
// performers, script position marks, the selection, the brush of the current tool and a
// coordinate read-out, and answers the scene page's geometry questions (what lies under the
// pointer, where an entity lands). Everything is in map pixels before zoom. Main thread only; the
// drawer does not own its drawing area and must not outlive it.
class Drawer {
public:
    static constexpr double ALPHA_T = 0.3;

    // Gives the text shown in a trigger area from its event index.
    using TriggerLabel = std::function<std::string(int event_index)>;

    Drawer(Gtk::Widget* draw_area, std::shared_ptr<lanternox_files::Ssa> ssa, TriggerLabel cb_trigger_label,
           std::shared_ptr<SpriteProvider> sprite_provider);
    virtual ~Drawer();
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;

    // Switches painting on, paints on the drawing area's "draw" signal and queues a redraw.
    void start();
    // Paints the scene; nothing while painting is off. Gives true.
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);
    // The brush content at (x, y): the dragged entity, or the preview of the entity being placed.
    void selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y);

    // Map pixels; no redraw is queued.
    void set_mouse_position(double x, double y);
    void set_draw_tile_grid(bool v) { draw_tile_grid = v; }
    void set_scale(double v) { scale = v; }
    double get_scale() const { return scale; }

    // The topmost entity under the pointer with its sector: later sectors first, and within a
    // sector performers, trigger areas, objects, then actors, each the last first. Hidden sectors
    // and position marks are not considered.
    std::pair<std::optional<size_t>, SceneEntity> get_under_mouse();
    PositionMarkPtr get_pos_mark_under_mouse() const;

    // The entity's box, at its own position or at (x, y) when given.
    SceneBox get_bb_actor(const lanternox_files::SsaActor& actor, std::optional<double> x = {},
                          std::optional<double> y = {});
    SceneBox get_bb_object(const lanternox_files::SsaObject& object, std::optional<double> x = {},
                           std::optional<double> y = {});
    SceneBox get_bb_performer(const lanternox_files::SsaPerformer& performer, std::optional<double> x = {},
                              std::optional<double> y = {}) const;
    SceneBox get_bb_trigger(const lanternox_files::SsaEvent& trigger, std::optional<double> x = {},
                            std::optional<double> y = {}) const;
    SceneBox get_bb_pos_mark(const roamscript::SourceMapPositionMark& mark, std::optional<double> x = {},
                             std::optional<double> y = {}) const;
    // The box of any entity at its own position or at (x, y); an empty box for nothing.
    SceneBox get_bb(const SceneEntity& entity, std::optional<double> x = {}, std::optional<double> y = {});

    // Where the brush frame goes: the dragged entity's box at its drag position, a tile at the
    // pointer, or in the placing modes three tiles square around the snapped pointer.
    SceneBox get_brush_box();

    // Where a new entity of that kind is placed, for the pointer's current position.
    std::pair<double, double> get_pos_place_actor() const;
    std::pair<double, double> get_pos_place_object() const;
    std::pair<double, double> get_pos_place_performer() const;
    std::pair<double, double> get_pos_place_trigger() const;

    // Sector flags; each queues a redraw. A sector is shown when it is solo, or when no sector is
    // solo and it is visible.
    void set_sector_visible(size_t sector, bool v);
    void set_sector_solo(size_t sector, bool v);
    void set_sector_highlighted(std::optional<size_t> sector);
    std::optional<size_t> get_sector_highlighted() const { return sector_highlighted; }
    bool is_sector_shown(size_t sector) const;
    // The sector flag lists follow the scene only through these two.
    void sector_added();
    void sector_removed(size_t sector);

    void set_selected(SceneEntity entity);
    const SceneEntity& get_selected() const { return selected; }

    void add_position_marks(const std::vector<PositionMarkPtr>& marks);
    // Position marks are edited for the rest of the drawer's life: the veil lies over the scene.
    void edit_position_marks() { editing_position_marks = true; }
    bool is_editing_position_marks() const { return editing_position_marks; }

    // Starts a drag of the selected entity; (dx, dy) is where on it the pointer grabbed it.
    void set_drag_position(double dx, double dy) { drag_offset = std::make_pair(dx, dy); }
    void end_drag() { drag_offset.reset(); }
    bool is_dragging() const { return drag_offset.has_value(); }
    // Where the dragged entity is now. AssertionError when nothing is dragged.
    std::pair<double, double> get_current_drag_entity_pos() const;

    // The coordinate read-out: "X: 12.5, Y: 3.0", the dragged entity's position in tiles while
    // dragging, else the snapped pointer's.
    std::string readout_text() const;
    // Where the read-out starts, in widget pixels: the bottom-left of the visible part of the
    // scrolled window that holds the drawing area (in an event box in a viewport). Nothing when
    // the area does not sit in one.
    std::optional<std::pair<double, double>> readout_origin() const;

    // Each coordinate taken down to the next multiple of half a tile (-3 becomes -4).
    static std::pair<double, double> snap_pos(double x, double y);

    // Set by the pages directly.
    std::shared_ptr<lanternox_files::Ssa> ssa;
    Cairo::RefPtr<Cairo::Surface> map_bg;
    std::vector<PositionMarkPtr> position_marks;
    InteractionMode interaction_mode = InteractionMode::SELECT;
    // Pages switch painting off before they replace the model the drawer paints.
    bool drawing_is_active = false;

protected:
    // Shows `text` starting at the current point in the current font and colour (cairo's toy
    // text). Tests replace it to see the labels.
    virtual void show_text(const Cairo::RefPtr<Cairo::Context>& ctx, const std::string& text);

private:
    struct AreaGuard;

    // The sprite requests, each with the redraw callback.
    SpriteAndOffsetAndDims actor_sprite(const lanternox_files::SsaActor& actor);
    SpriteAndOffsetAndDims object_sprite(const lanternox_files::SsaObject& object);
    std::function<void()> redraw_callback() const;
    void queue_redraw() const;

    void draw_actor(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaActor& actor,
                    const SceneBox& box);
    void draw_actor_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaActor& actor);
    void draw_object(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaObject& object,
                     const SceneBox& box);
    void draw_object_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaObject& object);
    void draw_performer(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaPerformer& performer,
                        const SceneBox& box);
    void draw_performer_hitbox(const Cairo::RefPtr<Cairo::Context>& ctx, const SceneBox& box);
    void draw_trigger(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::SsaEvent& trigger,
                      const SceneBox& box);
    void draw_pos_mark(const Cairo::RefPtr<Cairo::Context>& ctx, const roamscript::SourceMapPositionMark& mark,
                       const SceneBox& box);
    void draw_label(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, const std::string& label,
                    double r, double g, double b, double size_factor = 1);
    void draw_placeholder(const Cairo::RefPtr<Cairo::Context>& ctx, const SceneBox& box, double r, double g,
                          double b, const std::string& label, int direction);
    void draw_sector_outline(const Cairo::RefPtr<Cairo::Context>& ctx, size_t sector, const SceneBox& box);
    void draw_selection_outline(const Cairo::RefPtr<Cairo::Context>& ctx);
    void draw_plus(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y);
    void draw_readout(const Cairo::RefPtr<Cairo::Context>& ctx);
    bool is_dragged(const SceneEntity& entity) const;

    Gtk::Widget* draw_area;
    std::shared_ptr<AreaGuard> area_guard;
    TriggerLabel cb_trigger_label;
    std::shared_ptr<SpriteProvider> sprite_provider;
    double mouse_x = 99999;
    double mouse_y = 99999;
    bool draw_tile_grid = false;
    double scale = 1;
    std::vector<bool> sector_visible;
    std::vector<bool> sector_solo;
    std::optional<size_t> sector_highlighted;
    SceneEntity selected;
    std::optional<std::pair<double, double>> drag_offset;
    bool editing_position_marks = false;
    SelectionDrawerPlugin selection_plugin;
    GridDrawerPlugin tile_grid_plugin;
};

// The facing triangle of edge `a` at (x, y) for a direction's scene id (1 down, clockwise to 8
// down-left; 0 counts as down), filled in the current colour. Other ids draw nothing.
void draw_facing_triangle(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, double a, int direction);

}  // namespace lanternox::script
