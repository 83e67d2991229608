#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

#include "lanternox/module/dungeon/room_graphics.h"
#include "lanternox_files/dungeon_bin/dma_drawer.h"
#include "lanternox_files/fixed_room/fixed_bin.h"

namespace lanternox_files {
class ZMappaT;
}

namespace lanternox::dungeon {

class FixedRoomDrawer;

using RoomSurface = Cairo::RefPtr<Cairo::ImageSurface>;

// Paints `surface` with its top-left corner at (x, y), nearest-neighbour filtered, at `alpha`.
void paint_nearest(const Cairo::RefPtr<Cairo::Context>& ctx, const RoomSurface& surface, double x, double y,
                   double alpha = 1.0);

// The 4 x 4 minimap tiles: the game's minimap sheet (the opaque variation, cut by mini-tile
// index) and the secondary-terrain and buried-item cells of the data folder. A tile the sheet
// lacks, or a data file that cannot be read, is a clear cell.
class MinimapProvider {
public:
    explicit MinimapProvider(const lanternox_files::ZMappaT& zmappa);
    // Tiles the renderers use: 2 enemy, 3 item, 4 trap, 5 warp zone, 6 stairs, 7 wonder tile,
    // 8 leader, 9 room flag, 10 attendant or other monster, 16 to 31 floor by its wall sides.
    // std::out_of_range past the tiles kept.
    const RoomSurface& get_minimap_tile(size_t index) const { return tiles.at(index); }
    const RoomSurface& get_secondary_tile() const { return secondary; }
    const RoomSurface& get_buried_item_tile() const { return buried; }
    size_t tile_count() const { return tiles.size(); }
    // The RGBA images the minimap is composed from.
    const lximage::Image& minimap_tile_image(size_t index) const { return tile_images.at(index); }
    const lximage::Image& secondary_image() const { return secondary_tile_image; }

private:
    std::vector<lximage::Image> tile_images;
    lximage::Image secondary_tile_image;
    std::vector<RoomSurface> tiles;
    RoomSurface secondary;
    RoomSurface buried;
};

// Draws the terrain of a room, cell by cell, from a grid of terrain kinds (rows of DmaType).
class AbstractTilesetRenderer {
public:
    virtual ~AbstractTilesetRenderer() = default;
    // A picture to paint under the whole room at the origin, if any.
    virtual RoomSurface get_background() = 0;
    // The whole grid, the cell at row y and column x at (x, y) times chunk_dim(). The last grid's
    // picture is kept: an equal grid returns the same surface without drawing.
    virtual RoomSurface get_dungeon(const lanternox_files::DmaRules& rules) = 0;
    // One cell of that kind; std::invalid_argument for a value that is no terrain kind.
    virtual RoomSurface get_single_tile(lanternox_files::DmaType tile) = 0;
    virtual int chunk_dim() const;
};

// The full map with a dungeon tileset.
class FixedFloorDrawerTileset : public AbstractTilesetRenderer {
public:
    explicit FixedFloorDrawerTileset(DungeonTilesetModels tileset);
    RoomSurface get_background() override { return {}; }
    RoomSurface get_dungeon(const lanternox_files::DmaRules& rules) override;
    RoomSurface get_single_tile(lanternox_files::DmaType tile) override;

private:
    DungeonTilesetModels models;
    lanternox_files::DmaDrawer dma_drawer;
    RoomSurface single[3];
    std::optional<lanternox_files::DmaRules> last_rules;
    RoomSurface last_surface;
};

// The full map of a floor whose tileset is a dungeon background: the background picture under
// the stand-in tileset of the data folder.
class FixedFloorDrawerBackground : public AbstractTilesetRenderer {
public:
    FixedFloorDrawerBackground(DungeonBackgroundModels background, DummyTileset dummy);
    RoomSurface get_background() override;
    RoomSurface get_dungeon(const lanternox_files::DmaRules& rules) override;
    RoomSurface get_single_tile(lanternox_files::DmaType tile) override;

private:
    // The chunk of the stand-in sheet; a clear chunk past its end.
    lximage::Image chunk_of(size_t index) const;

    DungeonBackgroundModels models;
    DummyTileset dummy;
    lanternox_files::DmaDrawer dma_drawer;
    RoomSurface single[3];
    RoomSurface background;
    std::optional<lanternox_files::DmaRules> last_rules;
    RoomSurface last_surface;
};

// The minimap: floor tiles by their wall sides, secondary terrain, walls in the backdrop colour.
class FixedFloorDrawerMinimap : public AbstractTilesetRenderer {
public:
    explicit FixedFloorDrawerMinimap(std::shared_ptr<const MinimapProvider> provider);
    RoomSurface get_background() override { return {}; }
    RoomSurface get_dungeon(const lanternox_files::DmaRules& rules) override;
    RoomSurface get_single_tile(lanternox_files::DmaType tile) override;
    int chunk_dim() const override;

    // The opaque colour of the wall cells.
    static constexpr double WALL_RGB[3] = {0, 0, 231.0 / 255};

private:
    std::shared_ptr<const MinimapProvider> provider;
    std::optional<lanternox_files::DmaRules> last_rules;
    RoomSurface last_surface;
};

// Draws what stands on one cell of a room.
class AbstractEntityRenderer {
public:
    explicit AbstractEntityRenderer(FixedRoomDrawer& parent_drawer) : parent(parent_drawer) {}
    virtual ~AbstractEntityRenderer() = default;
    // The cell's top-left corner at (x, y), in the drawer's unscaled canvas pixels.
    virtual void draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::FixedFloorActionRule& action,
                             double x, double y) = 0;

    // How far, in canvas pixels, the renderer's paints have reached out of their cells so far;
    // none when the renderer does not keep count. A repaint of part of the room leaves out the
    // cells whose paints cannot reach it.
    virtual std::optional<double> reach() const { return std::nullopt; }
    // Counts a paint of `width` x `height` at (px, py), made for the `cell` x `cell` cell at
    // (x, y), into the reach.
    void note_reach(double px, double py, double width, double height, double x, double y, double cell);

protected:
    // paint_nearest, counted into the reach.
    void paint_in_cell(const Cairo::RefPtr<Cairo::Context>& ctx, const RoomSurface& surface, double px, double py,
                       double x, double y, double cell, double alpha = 1.0);

    FixedRoomDrawer& parent;
    double reach_px = 0;
};

// The full map: the game's sprites of items, traps and monsters, actor placeholders, tints.
class FullMapEntityRenderer : public AbstractEntityRenderer {
public:
    using AbstractEntityRenderer::AbstractEntityRenderer;
    void draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::FixedFloorActionRule& action,
                     double x, double y) override;
    std::optional<double> reach() const override { return reach_px; }

    // The trap sprites of the stairs, of a Kecleon shop cell and of the room flag tiles.
    static constexpr int TRAP_SPRITE_STAIRS = 28;
    static constexpr int TRAP_SPRITE_SHOP = 30;
    static constexpr int TRAP_SPRITE_ROOM_FLAG = 31;

private:
    void draw_monster(const Cairo::RefPtr<Cairo::Context>& ctx, int md_idx,
                      const std::optional<lanternox_files::Pmd2ScriptDirection>& direction, double x, double y);
    void draw_trap(const Cairo::RefPtr<Cairo::Context>& ctx, int trap, double x, double y);
    void draw_item(const Cairo::RefPtr<Cairo::Context>& ctx, int item_id, double x, double y, bool buried);
};

// The minimap: the provider's marker tiles.
class MinimapEntityRenderer : public AbstractEntityRenderer {
public:
    MinimapEntityRenderer(FixedRoomDrawer& parent_drawer, std::shared_ptr<const MinimapProvider> provider);
    void draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lanternox_files::FixedFloorActionRule& action,
                     double x, double y) override;
    std::optional<double> reach() const override { return reach_px; }

private:
    std::shared_ptr<const MinimapProvider> provider;
};

}  // namespace lanternox::dungeon
