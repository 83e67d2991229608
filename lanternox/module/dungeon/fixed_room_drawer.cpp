/*
 * Paints a fixed room onto a Cairo context and maps pointer positions to cells of its canvas. draw
 * pastes a cached base picture (background, shade, terrain, grid and darkened margin), then paints
 * entities and information marks only for cells whose paints can reach the clip, then the
 * highlight under the pointer. pointer_damage and highlight_area record the highlight on a
 * recording surface to find which pixels a pointer move changes, so a move repaints two small
 * rectangles instead of the room. The shared AreaGuard lets redraw callbacks posted from other
 * threads find out whether the drawing area still exists. draw paints nothing until both a room
 * and a tileset renderer are set.
 */
#include "lanternox/module/dungeon/fixed_room_drawer.h"

#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;
using lf::DmaType;

namespace {

// The room's margin, in chunks, on every side; pixel values are MARGIN times chunk_dim(), e.g. 5 *
// 24 = 120 pixels for a 24-pixel chunk.
constexpr int MARGIN = FixedRoomDrawer::OFFSET_BASE;
// Trap ids 0 to 24 get marks on the trap layer; higher ids get none.
constexpr int DRAWER_TRAP_COUNT = 25;

// RGB components from 0 to 1, as set_source_rgba takes them.
constexpr std::array<double, 3> MARK_RED{1, 0, 0};
constexpr std::array<double, 3> MARK_YELLOW{1, 1, 0};
constexpr std::array<double, 3> MARK_GREEN{0, 1, 0};
constexpr std::array<double, 3> MARK_WHITE{1, 1, 1};

// Darkens what lies under the rectangle by half; shading a place twice, as base_picture does for
// the margin, darkens it to a quarter.
void shade_rect(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y, double w, double h) {
    ctx->set_source_rgba(0, 0, 0, 0.5);
    ctx->rectangle(x, y, w, h);
    ctx->fill();
}

// Marks at fixed canvas-pixel offsets from the cell's corner, whatever the cell's size.
InfoMark name_mark(std::string text) {
    // A name's baseline sits 10 pixels above the cell's top edge, so the name is written above the
    // cell.
    return {std::move(text), 0, -10, 12, MARK_WHITE};
}
InfoMark top_right(std::string text, std::array<double, 3> rgb) {
    return {std::move(text), 20, 8, 8, rgb};
}
InfoMark bottom_left(std::string text, std::array<double, 3> rgb) {
    return {std::move(text), 2, 22, 8, rgb};
}
InfoMark bottom_right(std::string text, std::array<double, 3> rgb) {
    return {std::move(text), 20, 22, 8, rgb};
}

// Rounds towards minus infinity, not towards zero: with divisor 24, value -1 gives floor(-0.04) =
// -1, not 0, so positions left of the canvas fall in negative cells.
int floor_div(double value, int divisor) {
    const double cells = std::floor(value / divisor);
    // Far outside any room (an unclipped paint reports the whole plane as its clip).
    return static_cast<int>(std::clamp(cells, -1e6, 1e6));
}

// How far a mark may paint out of its cell to the left, up and down: offsets of up to 22 pixels,
// and texts of up to 12 pixels whose glyphs stay within twice their size of the baseline. To the
// right, names run on.
constexpr double MARK_REACH = 48;

}  // namespace

// --- EntityRuleContainer -----------------------------------------------------------------------

std::optional<EntityRecords> EntityRuleContainer::get(int idx) const {
    // Negative and past-the-end entity indexes both give no records.
    if (idx < 0 || static_cast<size_t>(idx) >= entities.size()) return std::nullopt;
    const auto& entry = entities[static_cast<size_t>(idx)];
    // Each of the three indexes is checked on its own; a single one out of range drops the whole
    // entity.
    if (entry.item_id >= items.size() || entry.monster_id >= monsters.size() || entry.tile_id >= tiles.size()) {
        return std::nullopt;
    }
    EntityRecords records{items[entry.item_id], monsters[entry.monster_id], tiles[entry.tile_id], std::nullopt};
    // The stats are optional: a bad stats index still gives the item, monster and tile records.
    if (records.monster.stats_entry < stats.size()) records.stats = stats[records.monster.stats_entry];
    return records;
}

// --- FixedRoomDrawer ---------------------------------------------------------------------------

// The drawing area as long as it exists; sprite callbacks look at it on the main loop only.
struct FixedRoomDrawer::AreaGuard {
    // Set to nullptr by the area's destroy notification, so users of the guard test this before
    // touching the widget.
    Gtk::Widget* area = nullptr;

    // The destroy-notify signature: `data` is the guard registered in the constructor.
    static void* on_area_destroyed(void* data) {
        static_cast<AreaGuard*>(data)->area = nullptr;
        return nullptr;
    }
};

FixedRoomDrawer::FixedRoomDrawer(Gtk::Widget* area, lf::FixedFloor* room, std::shared_ptr<SpriteProvider> sprites,
                                 std::shared_ptr<EntityRuleContainer> container,
                                 std::shared_ptr<StringProvider> strings, DungeonModule* dungeon_module)
    : fixed_floor(room),
      entity_rule_container(std::move(container)),
      module(dungeon_module),
      sprite_provider(std::move(sprites)),
      string_provider(std::move(strings)),
      draw_area(area),
      area_guard(std::make_shared<AreaGuard>()) {
    // Without an area, the guard stays empty and every redraw and pointer repaint does nothing.
    if (draw_area) {
        area_guard->area = draw_area;
        draw_area->add_destroy_notify_callback(area_guard.get(), &AreaGuard::on_area_destroyed);
    }
}

FixedRoomDrawer::~FixedRoomDrawer() {
    // Unregistering keeps the area from writing into the guard after the drawer is gone, since the
    // guard was registered by raw pointer.
    if (area_guard->area) area_guard->area->remove_destroy_notify_callback(area_guard.get());
    // A posted redraw that still holds the guard then finds no area and does nothing.
    area_guard->area = nullptr;
}

void FixedRoomDrawer::start() {
    drawing_is_active = true;
    // Only a Gtk::DrawingArea gets the drawer's own draw handler; for any other widget the caller
    // must call draw, and pointer moves queue no repaint of their own.
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area)) {
        area->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& ctx) { return draw(ctx); });
        own_draw_handler = true;
    }
    if (area_guard->area) area_guard->area->queue_draw();
}

void FixedRoomDrawer::set_tileset_renderer(std::shared_ptr<AbstractTilesetRenderer> renderer) {
    tileset_renderer = std::move(renderer);
    // The plugins are sized to the renderer's chunk, so a renderer with another chunk size gets
    // matching grid and highlight cells.
    const double c = chunk_dim();
    selection_plugin = std::make_unique<SelectionDrawerPlugin>(
        c, c, [this](const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) { selection_draw_callback(ctx, x, y); });
    // The grid is offset by the margin in pixels so its lines start at the room's first cell.
    tile_grid_plugin = std::make_unique<GridDrawerPlugin>(c, c, GridColor{}, MARGIN * c, MARGIN * c);
}

void FixedRoomDrawer::set_entity_renderer(std::shared_ptr<AbstractEntityRenderer> renderer) {
    entity_renderer = std::move(renderer);
}

void FixedRoomDrawer::set_draw_tile_grid(bool draw_grid) {
    draw_tile_grid = draw_grid;
    redraw();
}

void FixedRoomDrawer::set_info_layer(std::optional<InfoLayer> layer) {
    info_layer_active = layer;
    if (area_guard->area) area_guard->area->queue_draw();
}

void FixedRoomDrawer::set_mouse_position(double x, double y) {
    // The damage is computed before mouse_x and mouse_y change, because pointer_damage compares
    // the new position against the current one.
    if (repaints_pointer_moves() && area_guard->area->get_parent()) {
        for (const auto& r : pointer_damage(x, y)) area_guard->area->queue_draw_area(r.x, r.y, r.width, r.height);
    }
    mouse_x = x;
    mouse_y = y;
}

bool FixedRoomDrawer::repaints_pointer_moves() const {
    // Checking the guard also ensures set_mouse_position never dereferences a destroyed area.
    return own_draw_handler && area_guard->area;
}

std::vector<Cairo::RectangleInt> FixedRoomDrawer::pointer_damage(double x, double y) {
    // Staying within one cell changes nothing; e.g. with a 24-pixel chunk, moving from x 121 to x
    // 140 stays in column 5.
    if (get_pos_in_grid(x, y) == get_cursor_pos_in_grid()) return {};
    std::vector<Cairo::RectangleInt> areas;
    // The highlight as the last draw left it, which may lie outside the new cell's area.
    if (painted_highlight) areas.push_back(*painted_highlight);
    // The pointer is moved only for the measurement and put back, so calling this does not move
    // the cursor.
    const double old_x = mouse_x, old_y = mouse_y;
    mouse_x = x;
    mouse_y = y;
    if (const auto now = highlight_area()) areas.push_back(*now);
    mouse_x = old_x;
    mouse_y = old_y;
    return areas;
}

void FixedRoomDrawer::set_selected(RoomSelection selection) {
    selected = std::move(selection);
    redraw();
}

void FixedRoomDrawer::set_drag_position(double x, double y) {
    drag_position = std::make_pair(x, y);
}

void FixedRoomDrawer::end_drag() {
    drag_position.reset();
}

int FixedRoomDrawer::chunk_dim() const {
    // Without a renderer the file format's chunk size is used, so cell mapping works before a
    // renderer is set.
    return tileset_renderer ? tileset_renderer->chunk_dim() : lf::DPC_CHUNK_PX;
}

std::pair<int, int> FixedRoomDrawer::get_pos_in_grid(double x, double y, bool room_relative) const {
    const int c = chunk_dim();
    // With a 24-pixel chunk, x 130 gives column 5, which room-relative becomes 0, the room's first
    // column.
    std::pair<int, int> cell{floor_div(x, c), floor_div(y, c)};
    if (room_relative) {
        cell.first -= MARGIN;
        cell.second -= MARGIN;
    }
    return cell;
}

bool FixedRoomDrawer::get_pos_is_in_bounds(double x, double y, int w, int h, bool room_relative) const {
    const auto [column, row] = get_pos_in_grid(x, y, room_relative);
    // The bounds are half-open: column w or row h is already outside.
    return column >= 0 && column < w && row >= 0 && row < h;
}

std::pair<int, int> FixedRoomDrawer::get_cursor_pos_in_grid(bool room_relative) const {
    // Until the first pointer move, mouse_x and mouse_y are 99999, which maps to a cell far
    // outside any room, so no highlight shows.
    return get_pos_in_grid(mouse_x, mouse_y, room_relative);
}

bool FixedRoomDrawer::get_cursor_is_in_bounds(int w, int h, bool room_relative) const {
    return get_pos_is_in_bounds(mouse_x, mouse_y, w, h, room_relative);
}

void FixedRoomDrawer::redraw() const {
    // A widget without a parent is not in a window, so the redraw is skipped.
    if (area_guard->area && area_guard->area->get_parent()) area_guard->area->queue_draw();
}

std::function<void()> FixedRoomDrawer::redraw_callback() const {
    // May be called on the provider's thread: only a post to the main loop happens there.
    std::weak_ptr<AreaGuard> guard = area_guard;
    // The callback holds only a weak pointer to the guard, never `this`, so it may outlive the
    // drawer.
    return [guard] {
        post_to_main_loop([guard] {
            auto alive = guard.lock();
            // The guard may be gone (drawer destroyed), its area cleared (widget destroyed) or the
            // widget unparented; in each case nothing is queued.
            if (alive && alive->area && alive->area->get_parent()) alive->area->queue_draw();
        });
    };
}

std::pair<int, int> FixedRoomDrawer::canvas_size() const {
    if (!fixed_floor) return {0, 0};
    const int c = chunk_dim();
    // Example: a 10 x 8 room with a 24-pixel chunk gives (10 + 10) * 24 = 480 by (8 + 10) * 24 =
    // 432 pixels.
    return {(fixed_floor->width + 2 * MARGIN) * c, (fixed_floor->height + 2 * MARGIN) * c};
}

DmaType FixedRoomDrawer::cell_terrain(const lf::FixedFloorActionRule& action) const {
    if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        // A tile rule's terrain follows its type's floor type, FLOOR_OR_WALL being painted as
        // wall.
        switch (lf::tile_rule_type_info(tile->tr_type).floor_type) {
            case lf::FloorType::FLOOR:
                return DmaType::FLOOR;
            case lf::FloorType::SECONDARY:
                return DmaType::WATER;
            case lf::FloorType::WALL:
            case lf::FloorType::FLOOR_OR_WALL:
                return DmaType::WALL;
        }
        // A floor type outside the enum's values is painted as wall.
        return DmaType::WALL;
    }
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        const auto records =
            entity_rule_container ? entity_rule_container->get(entity->entity_rule_id) : std::nullopt;
        // An entity stands on floor, or on water when its tile record is secondary terrain; an
        // entity without records is floor.
        return records && records->tile.is_secondary_terrain() ? DmaType::WATER : DmaType::FLOOR;
    }
    return std::get<lf::DirectRule>(action).tile.terrain;
}

// The same mapping as cell_terrain for the single tile under a highlight, except that a floor type
// outside the enum's values gives floor instead of wall.
DmaType FixedRoomDrawer::single_chunk_kind(const lf::FixedFloorActionRule& action) const {
    if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        switch (lf::tile_rule_type_info(tile->tr_type).floor_type) {
            case lf::FloorType::WALL:
            case lf::FloorType::FLOOR_OR_WALL:
                return DmaType::WALL;
            case lf::FloorType::SECONDARY:
                return DmaType::WATER;
            case lf::FloorType::FLOOR:
                return DmaType::FLOOR;
        }
        return DmaType::FLOOR;
    }
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        const auto records =
            entity_rule_container ? entity_rule_container->get(entity->entity_rule_id) : std::nullopt;
        return records && records->tile.is_secondary_terrain() ? DmaType::WATER : DmaType::FLOOR;
    }
    return std::get<lf::DirectRule>(action).tile.terrain;
}

lf::DmaRules FixedRoomDrawer::terrain_grid() const {
    if (!fixed_floor) return {};
    const int w = fixed_floor->width, h = fixed_floor->height;
    // One SECONDARY_HALLWAY_VOID_ALL tile rule anywhere in the room turns the whole margin to
    // water; otherwise the margin is wall.
    bool void_margin = false;
    for (const auto& action : fixed_floor->actions) {
        const auto* tile = std::get_if<lf::TileRule>(&action);
        if (tile && tile->tr_type == lf::TileRuleType::SECONDARY_HALLWAY_VOID_ALL) {
            void_margin = true;
            break;
        }
    }
    const DmaType margin = void_margin ? DmaType::WATER : DmaType::WALL;
    const size_t columns = static_cast<size_t>(w + 2 * MARGIN);
    // Every cell starts as margin terrain, so cells with no action in the list keep it.
    lf::DmaRules rules(static_cast<size_t>(h + 2 * MARGIN), std::vector<DmaType>(columns, margin));
    for (int y = 0; y < h; ++y) {
        auto& row = rules[static_cast<size_t>(y + MARGIN)];
        for (int x = 0; x < w; ++x) {
            // Actions are row-major: cell (x, y) is action y * w + x, the same order draw and
            // selection_draw_callback use.
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (i < fixed_floor->actions.size()) row[static_cast<size_t>(x + MARGIN)] = cell_terrain(fixed_floor->actions[i]);
        }
    }
    return rules;
}

// Needs a tileset renderer and a room; draw checks both before calling.
Cairo::RefPtr<Cairo::ImageSurface> FixedRoomDrawer::base_picture() {
    const auto background = tileset_renderer->get_background();
    const auto terrain = tileset_renderer->get_dungeon(terrain_grid());
    const auto [size_w, size_h] = canvas_size();
    const bool grid = draw_tile_grid && tile_grid_plugin;
    // Terrain and background are compared as surface pointers, so a renderer that returns a new
    // surface on each call causes a full repaint each time.
    if (base && base_terrain == terrain && base_background == background && base_grid == grid &&
        base->get_width() == std::max(size_w, background ? background->get_width() : 0) &&
        base->get_height() == std::max(size_h, background ? background->get_height() : 0)) {
        return base;
    }
    // Background, shade, terrain, grid and the darker margin, as one picture: a paint for a
    // pointer move or a sprite's arrival then copies it once instead of composing it again.
    const int c = chunk_dim();
    const int w = fixed_floor->width, h = fixed_floor->height;
    // The picture grows to the background when the background is larger than the canvas.
    const int base_w = std::max(size_w, background ? background->get_width() : 0);
    const int base_h = std::max(size_h, background ? background->get_height() : 0);
    const bool reuse = base && base->get_width() == base_w && base->get_height() == base_h;
    if (!reuse) base = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, base_w, base_h);
    auto ctx = Cairo::Context::create(base);
    // A reused surface is cleared to transparent first, since painting OVER would blend with the
    // old picture.
    if (reuse) {
        ctx->set_operator(Cairo::OPERATOR_CLEAR);
        ctx->paint();
        ctx->set_operator(Cairo::OPERATOR_OVER);
    }
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    if (background) paint_nearest(ctx, background, 0, 0);
    // The shade covers the canvas only, so background beyond the canvas stays at full brightness.
    shade_rect(ctx, 0, 0, size_w, size_h);
    paint_nearest(ctx, terrain, 0, 0);
    // The grid plugin is given the canvas size less one margin; its own offset, set in
    // set_tileset_renderer, places the first line.
    if (grid) tile_grid_plugin->draw(ctx, size_w - MARGIN * c, size_h - MARGIN * c, mouse_x, mouse_y);
    // Top, bottom, left and right strips; the side strips span only the room's height, so the
    // corners are not shaded twice.
    shade_rect(ctx, 0, 0, size_w, MARGIN * c);
    shade_rect(ctx, 0, (h + MARGIN) * c, size_w, MARGIN * c);
    shade_rect(ctx, 0, MARGIN * c, MARGIN * c, h * c);
    shade_rect(ctx, (w + MARGIN) * c, MARGIN * c, MARGIN * c, h * c);
    // Stored last, so a changed input is caught by the check above on the next call.
    base_terrain = terrain;
    base_background = background;
    base_grid = grid;
    return base;
}

bool FixedRoomDrawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx) {
    if (!fixed_floor || !tileset_renderer) return true;
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    // From here on, coordinates are canvas pixels before zoom.
    ctx->scale(scale, scale);
    const int c = chunk_dim();
    const int w = fixed_floor->width, h = fixed_floor->height;

    const auto [size_w, size_h] = canvas_size();
    paint_nearest(ctx, base_picture(), 0, 0);

    // Cells beyond the action list, or beyond w * h, are never visited, so a short list cannot be
    // read past its end.
    const size_t cells = std::min(fixed_floor->actions.size(), static_cast<size_t>(std::max(w, 0) * std::max(h, 0)));
    // The part to repaint: a pointer move repaints two highlights, not the room.
    double clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
    // The clip extents are in user space after scaling, so they are canvas pixels, like the cells.
    ctx->get_clip_extents(clip_x1, clip_y1, clip_x2, clip_y2);
    // The cells, in painting order, whose paints may touch the repainted part: paints reach
    // `right` pixels out of their cell to the right, `left` to the left and `vertical` up and down.
    auto cells_within = [&](double right, double left, double vertical,
                            const std::function<void(size_t, int, int)>& visit) {
        // A cell left of the clip by up to `right` pixels can still paint into it. Example with a
        // 24-pixel chunk and right 0: clip_x1 240 gives column 10 - 5 = 5.
        const int first_column = std::max(0, floor_div(clip_x1 - right, c) - MARGIN);
        const int last_column = std::min(w - 1, floor_div(clip_x2 + left, c) - MARGIN);
        const int first_row = std::max(0, floor_div(clip_y1 - vertical, c) - MARGIN);
        const int last_row = std::min(h - 1, floor_div(clip_y2 + vertical, c) - MARGIN);
        for (int y = first_row; y <= last_row; ++y) {
            for (int x = first_column; x <= last_column; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                if (i < cells) visit(i, x, y);
            }
        }
    };
    if (entity_renderer) {
        // A renderer that keeps no count of its reach paints every cell.
        const auto reach = entity_renderer->reach();
        // One pixel is added for rounding; an infinite reach is clamped by floor_div, so the range
        // then spans every cell.
        const double out = reach ? *reach + 1 : std::numeric_limits<double>::infinity();
        cells_within(out, out, out, [&](size_t i, int x, int y) {
            entity_renderer->draw_action(ctx, fixed_floor->actions[i], (x + MARGIN) * c, (y + MARGIN) * c);
        });
    }
    if (info_layer_active) {
        // The shade darkens the entities under the marks.
        shade_rect(ctx, 0, 0, size_w, size_h);
        // Reach to the right is infinite, because names run on past their cell; a cell any
        // distance left of the clip is visited.
        cells_within(std::numeric_limits<double>::infinity(), MARK_REACH, MARK_REACH, [&](size_t i, int x, int y) {
            for (const auto& mark : info_marks(fixed_floor->actions[i], *info_layer_active)) {
                ctx->select_font_face("monospace", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
                ctx->set_font_size(mark.size);
                ctx->set_source_rgba(mark.rgb[0], mark.rgb[1], mark.rgb[2], 1);
                ctx->move_to((x + MARGIN) * c + mark.dx, (y + MARGIN) * c + mark.dy);
                ctx->show_text(mark.text);
            }
        });
    }
    draw_highlight(ctx);
    ctx->restore();
    // Measured after restore, with the same scale, so it matches what was painted; pointer_damage
    // repaints this area on the next move.
    painted_highlight = highlight_area();
    return true;
}

void FixedRoomDrawer::draw_highlight(const Cairo::RefPtr<Cairo::Context>& ctx) {
    if (!selection_plugin) return;
    const int c = chunk_dim();
    const auto [size_w, size_h] = canvas_size();
    // The size is set on each draw, keeping the highlight at the current chunk size.
    selection_plugin->set_size(c, c);
    const auto [column, row] = get_cursor_pos_in_grid();
    // The cursor cell is taken without room-relative offset, so its position is already in canvas
    // pixels.
    selection_plugin->draw(ctx, size_w, size_h, column * c, row * c, true);
}

std::optional<Cairo::RectangleInt> FixedRoomDrawer::highlight_area() {
    if (!selection_plugin || !fixed_floor || !tileset_renderer) return std::nullopt;
    // Recorded, not rendered: the recording tells the extent of every frame, tile and sprite.
    auto recording = Cairo::RecordingSurface::create();
    auto ctx = Cairo::Context::create(recording);
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    draw_highlight(ctx);
    ctx.clear();
    const auto ink = recording->ink_extents();
    // An empty recording (no ink) means the highlight paints nothing, and so causes no damage.
    if (!(ink.width > 0 && ink.height > 0)) return std::nullopt;
    // Out to whole pixels, and one more on every side for the rounding of scaled edges.
    const int x0 = static_cast<int>(std::floor(ink.x * scale)) - 1;
    const int y0 = static_cast<int>(std::floor(ink.y * scale)) - 1;
    const int x1 = static_cast<int>(std::ceil((ink.x + ink.width) * scale)) + 1;
    const int y1 = static_cast<int>(std::ceil((ink.y + ink.height) * scale)) + 1;
    return Cairo::RectangleInt{x0, y0, x1 - x0, y1 - y0};
}

std::vector<InfoMark> FixedRoomDrawer::info_marks(const lf::FixedFloorActionRule& action, InfoLayer layer) const {
    std::vector<InfoMark> marks;
    // Only entity and tile rules get marks; any other rule gets none.
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        const auto records =
            entity_rule_container ? entity_rule_container->get(entity->entity_rule_id) : std::nullopt;
        if (!records) return marks;
        switch (layer) {
            case InfoLayer::TRAP:
                // The name comes from the trap type, with B when the trap can be broken and V when
                // it is visible.
                if (records->tile.trap_id < DRAWER_TRAP_COUNT) {
                    marks.push_back(name_mark(lf::mappa_trap_type_name(static_cast<lf::MappaTrapType>(records->tile.trap_id))));
                    if (records->tile.can_be_broken()) marks.push_back(bottom_left("B", MARK_RED));
                    if (records->tile.trap_is_visible()) marks.push_back(bottom_right("V", MARK_YELLOW));
                }
                break;
            case InfoLayer::ITEM:
                // Item id 0 gets no mark; ids from MAX_ITEMS up get the fixed text instead of a
                // name.
                if (records->item.item_id > 0) {
                    std::string name = "(Special?)";
                    if (records->item.item_id < MAX_ITEMS) {
                        // Without a string provider the name is empty, but a mark is still added.
                        name = string_provider ? string_provider->get_value(StringType::ITEM_NAMES, records->item.item_id)
                                               : std::string();
                    }
                    marks.push_back(name_mark(std::move(name)));
                }
                break;
            case InfoLayer::MONSTER:
                // Monster index 0 gets no mark; ALLY_HELP and ENEMY_STRONG get letters bottom
                // left, every other spawn type O bottom right.
                if (records->monster.md_idx > 0) {
                    const auto kind = records->monster.enemy_settings;
                    if (kind == lf::MonsterSpawnType::ALLY_HELP) {
                        marks.push_back(bottom_left("A", MARK_GREEN));
                    } else if (kind == lf::MonsterSpawnType::ENEMY_STRONG) {
                        marks.push_back(bottom_left("E", MARK_RED));
                    } else {
                        marks.push_back(bottom_right("O", MARK_YELLOW));
                    }
                }
                break;
            case InfoLayer::TILE:
                // Every entity gets its tile record's room id, on the tile layer only.
                marks.push_back(top_right(std::to_string(records->tile.room_id), MARK_RED));
                break;
        }
    } else if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        if (layer != InfoLayer::TILE) return marks;
        const auto& info = lf::tile_rule_type_info(tile->tr_type);
        if (info.room_type == lf::RoomType::ROOM) marks.push_back(top_right("0", MARK_RED));
        if (info.impassable) marks.push_back(bottom_left("I", MARK_YELLOW));
        if (info.absolute_mover) marks.push_back(bottom_right("A", MARK_GREEN));
    }
    return marks;
}

void FixedRoomDrawer::draw_single_action(const Cairo::RefPtr<Cairo::Context>& ctx,
                                         const lf::FixedFloorActionRule& action, double x, double y) {
    // The single terrain chunk goes under the entity, so a dragged or placed rule shows on its own
    // ground.
    paint_nearest(ctx, tileset_renderer->get_single_tile(single_chunk_kind(action)), x, y);
    if (entity_renderer) entity_renderer->draw_action(ctx, action, x, y);
}

void FixedRoomDrawer::selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    if (!tileset_renderer) return;
    // SELECT shows the selected cell's content only while a drag runs; the placement modes show
    // the rule to place; COPY shows nothing.
    switch (interaction_mode) {
        case InteractionMode::SELECT: {
            const auto* cell = std::get_if<std::pair<int, int>>(&selected);
            if (!drag_position || !cell || !fixed_floor) return;
            const auto [column, row] = *cell;
            // A selected cell outside the room shows nothing.
            if (column < 0 || row < 0 || column >= fixed_floor->width || row >= fixed_floor->height) return;
            const size_t i = static_cast<size_t>(fixed_floor->width) * static_cast<size_t>(row) + static_cast<size_t>(column);
            if (i < fixed_floor->actions.size()) draw_single_action(ctx, fixed_floor->actions[i], x, y);
            return;
        }
        case InteractionMode::PLACE_TILE:
        case InteractionMode::PLACE_ENTITY:
            if (const auto* tile = std::get_if<lf::TileRule>(&selected)) {
                draw_single_action(ctx, *tile, x, y);
            } else if (const auto* entity = std::get_if<lf::EntityRule>(&selected)) {
                draw_single_action(ctx, *entity, x, y);
            }
            return;
        case InteractionMode::COPY:
            return;
    }
}

void FixedRoomDrawer::draw_placeholder(int actor_id, double sx, double sy,
                                       const std::optional<lf::Pmd2ScriptDirection>& direction,
                                       const Cairo::RefPtr<Cairo::Context>& ctx) {
    if (!sprite_provider) return;
    // The redraw callback repaints the area once a sprite that is still loading arrives.
    const auto sprite = sprite_provider->get_actor_placeholder(actor_id, direction ? direction->ssa_id : 0, redraw_callback());
    const int c = chunk_dim();
    // The sprite's offsets set its anchor on the cell's middle, 3/4 down. Example, 24-pixel chunk:
    // sx 120, sy 96 and offsets (16, 32) give px = 120 - 16 + 12 = 116 and py = 96 - 32 + 18 = 82.
    const double px = sx - sprite.x_offset + c / 2.0, py = sy - sprite.y_offset + 0.75 * c;
    if (entity_renderer && sprite.surface) {
        // The painted extent goes to the entity renderer, which can report it as its reach so draw
        // limits its cells.
        entity_renderer->note_reach(px, py, sprite.surface->get_width(), sprite.surface->get_height(), sx, sy, c);
    }
    paint_nearest(ctx, sprite.surface, px, py);
}

}  // namespace lanternox::dungeon
