#pragma once

#include <array>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox_files/dungeon_bin/dma_drawer.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"

namespace Gtk {
class Widget;
}

namespace lanternox {
class SpriteProvider;
class StringProvider;
}  // namespace lanternox

namespace lanternox::dungeon {

class DungeonModule;

// What one entity of the fixed rooms stands for, joined from the global tables.
struct EntityRecords {
    lanternox_files::ItemSpawn item;
    lanternox_files::MonsterSpawn monster;
    lanternox_files::TileSpawn tile;
    // None when the monster's stats entry lies past the stats table.
    std::optional<lanternox_files::MonsterSpawnStats> stats;
};

// The five global fixed-room tables, held by reference: changes made to them by their owner
// show through.
class EntityRuleContainer {
public:
    EntityRuleContainer(const std::vector<lanternox_files::EntitySpawnEntry>& entity_table,
                        const std::vector<lanternox_files::ItemSpawn>& item_table,
                        const std::vector<lanternox_files::MonsterSpawn>& monster_table,
                        const std::vector<lanternox_files::TileSpawn>& tile_table,
                        const std::vector<lanternox_files::MonsterSpawnStats>& stats_table)
        : entities(entity_table), items(item_table), monsters(monster_table), tiles(tile_table), stats(stats_table) {}

    // The records of entity `idx`; none when the entity, or one of its item, monster or tile
    // indexes, lies outside its table (a damaged room or table): such a cell is drawn as floor
    // without entity.
    std::optional<EntityRecords> get(int idx) const;
    size_t size() const { return entities.size(); }

    const std::vector<lanternox_files::EntitySpawnEntry>& entities;
    const std::vector<lanternox_files::ItemSpawn>& items;
    const std::vector<lanternox_files::MonsterSpawn>& monsters;
    const std::vector<lanternox_files::TileSpawn>& tiles;
    const std::vector<lanternox_files::MonsterSpawnStats>& stats;
};

// What a click on the room does.
enum class InteractionMode { SELECT, PLACE_TILE, PLACE_ENTITY, COPY };
// The information layers.
enum class InfoLayer { TILE, ITEM, MONSTER, TRAP };

// A text of the information layer: `text` from (sx + dx, sy + dy) on its baseline, sx and sy the
// cell's corner, in "monospace" of `size` and the colour (RGB).
struct InfoMark {
    std::string text;
    double dx = 0;
    double dy = 0;
    double size = 8;
    std::array<double, 3> rgb{1, 1, 1};
    friend bool operator==(const InfoMark&, const InfoMark&) = default;
};

// The selection: nothing, a cell (column, row of the room) in SELECT mode, or the rule a click
// places in the placement modes.
using RoomSelection = std::variant<std::monostate, std::pair<int, int>, lanternox_files::TileRule,
                                   lanternox_files::EntityRule>;

// Paints a room (a fixed room, or a floor the layout preview generated) with a margin of
// OFFSET_BASE chunks on every side: the terrain of its tileset renderer, a grid, the entities of
// its entity renderer, an information layer and the highlight under the pointer. Everything is
// in canvas pixels before zoom. Main thread only; the drawer does not own its drawing area and
// does nothing with it once the area is gone.
class FixedRoomDrawer {
public:
    static constexpr int OFFSET_BASE = 5;

    FixedRoomDrawer(Gtk::Widget* draw_area, lanternox_files::FixedFloor* fixed_floor,
                    std::shared_ptr<SpriteProvider> sprite_provider,
                    std::shared_ptr<EntityRuleContainer> entity_rule_container,
                    std::shared_ptr<StringProvider> string_provider, DungeonModule* module);
    ~FixedRoomDrawer();
    FixedRoomDrawer(const FixedRoomDrawer&) = delete;
    FixedRoomDrawer& operator=(const FixedRoomDrawer&) = delete;

    // Connects the area's draw signal (for a drawing area) and queues a redraw.
    void start();
    // Paints everything; returns true (handled).
    bool draw(const Cairo::RefPtr<Cairo::Context>& ctx);

    // Brings new grid and selection plugins for the renderer's chunk size; no redraw.
    void set_tileset_renderer(std::shared_ptr<AbstractTilesetRenderer> renderer);
    void set_entity_renderer(std::shared_ptr<AbstractEntityRenderer> renderer);
    void set_scale(double factor) { scale = factor; }
    double get_scale() const { return scale; }
    void set_draw_tile_grid(bool draw_grid);
    void set_info_layer(std::optional<InfoLayer> layer);
    std::optional<InfoLayer> get_info_layer() const { return info_layer_active; }
    // Moves the pointer to canvas position (x, y). When the drawer paints its own drawing area
    // (see start), the move queues the repaint of the highlight's old and new places itself.
    void set_mouse_position(double x, double y);
    // What moving the pointer to (x, y) changes, in the pixels the drawer paints (canvas pixels
    // times the scale, rounded outwards): the highlight as last painted and the highlight at the
    // new cell; nothing while the pointer stays in its cell. A paint clipped to these areas after
    // the move gives the picture of a full paint.
    std::vector<Cairo::RectangleInt> pointer_damage(double x, double y);
    // Whether set_mouse_position queues the repaint of a pointer move (the drawer paints its
    // drawing area), so that a caller needs no redraw for it.
    bool repaints_pointer_moves() const;
    void set_selected(RoomSelection selection);
    const RoomSelection& get_selected() const { return selected; }
    // Starts a drag (the offset on the cell where it started is not used otherwise).
    void set_drag_position(double x, double y);
    void end_drag();
    bool is_dragging() const { return drag_position.has_value(); }

    // The cell under a canvas position, rounded towards minus infinity; room-relative cells
    // leave the margin out (cell 0 is the room's first).
    std::pair<int, int> get_pos_in_grid(double x, double y, bool room_relative = false) const;
    bool get_pos_is_in_bounds(double x, double y, int w, int h, bool room_relative = false) const;
    std::pair<int, int> get_cursor_pos_in_grid(bool room_relative = false) const;
    bool get_cursor_is_in_bounds(int w, int h, bool room_relative = false) const;

    // Queues a redraw while the area exists and has a parent.
    void redraw() const;
    // A callback for sprite loads: queues `redraw` on the main loop from any thread, and does
    // nothing once the drawer or its area is gone.
    std::function<void()> redraw_callback() const;
    // The actor's placeholder sprite, its reference point at the middle of the cell, 3/4 down.
    void draw_placeholder(int actor_id, double sx, double sy,
                          const std::optional<lanternox_files::Pmd2ScriptDirection>& direction,
                          const Cairo::RefPtr<Cairo::Context>& ctx);
    // The content of the highlight at (x, y).
    void selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y);

    // The marks a cell gets on the layer; none for an entity whose records lie outside the tables.
    std::vector<InfoMark> info_marks(const lanternox_files::FixedFloorActionRule& action, InfoLayer layer) const;

    // The edge of a cell in canvas pixels, from the tileset renderer.
    int chunk_dim() const;
    // The terrain grid of the room with its margin, as painted.
    lanternox_files::DmaRules terrain_grid() const;
    // The canvas size in pixels before zoom: (W + 10) and (H + 10) cells.
    std::pair<int, int> canvas_size() const;

    lanternox_files::FixedFloor* fixed_floor;
    std::shared_ptr<EntityRuleContainer> entity_rule_container;
    DungeonModule* module;
    std::shared_ptr<SpriteProvider> sprite_provider;
    std::shared_ptr<StringProvider> string_provider;
    std::shared_ptr<AbstractTilesetRenderer> tileset_renderer;
    std::shared_ptr<AbstractEntityRenderer> entity_renderer;
    InteractionMode interaction_mode = InteractionMode::SELECT;

private:
    struct AreaGuard;

    // Everything under the entities, kept while terrain, background, grid and size stay.
    Cairo::RefPtr<Cairo::ImageSurface> base_picture();
    lanternox_files::DmaType cell_terrain(const lanternox_files::FixedFloorActionRule& action) const;
    lanternox_files::DmaType single_chunk_kind(const lanternox_files::FixedFloorActionRule& action) const;
    void draw_single_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::FixedFloorActionRule& action,
                            double x, double y);
    // The highlight at the pointer's cell.
    void draw_highlight(const Cairo::RefPtr<Cairo::Context>& ctx);
    // Where the highlight at the pointer's cell paints, in painted pixels; none when it paints
    // nothing.
    std::optional<Cairo::RectangleInt> highlight_area();

    Gtk::Widget* draw_area;
    std::shared_ptr<AreaGuard> area_guard;
    std::unique_ptr<SelectionDrawerPlugin> selection_plugin;
    std::unique_ptr<GridDrawerPlugin> tile_grid_plugin;
    bool draw_tile_grid = false;
    std::optional<InfoLayer> info_layer_active;
    double mouse_x = 99999;
    double mouse_y = 99999;
    RoomSelection selected;
    std::optional<std::pair<double, double>> drag_position;
    double scale = 1;
    bool drawing_is_active = false;
    Cairo::RefPtr<Cairo::ImageSurface> base;
    Cairo::RefPtr<Cairo::ImageSurface> base_terrain;
    Cairo::RefPtr<Cairo::ImageSurface> base_background;
    bool base_grid = false;
    // The drawer's own draw handler paints the area (start).
    bool own_draw_handler = false;
    // Where the highlight was last painted, in painted pixels.
    std::optional<Cairo::RectangleInt> painted_highlight;
};

}  // namespace lanternox::dungeon
