// The room renderers and the fixed room drawer, painted off screen.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "fixed_rooms_fixture.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/support/project_test_support.h"
#include "support/main_loop_marks.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;
using dungeon::EntityRuleContainer;
using dungeon::FixedFloorDrawerMinimap;
using dungeon::FixedRoomDrawer;
using dungeon::InfoLayer;
using dungeon::InfoMark;
using dungeon::InteractionMode;
using dungeon::MinimapProvider;
using dungeon::RoomSurface;
using lf::DmaType;
using Rules = lf::DmaRules;

// Single-letter aliases keep the grid literals square. S is water, which these tests use as the
// secondary terrain; the minimap gives it its own image, separate from floor and wall.
constexpr DmaType F = DmaType::FLOOR;
constexpr DmaType W = DmaType::WALL;
constexpr DmaType S = DmaType::WATER;

// A fresh ARGB32 image surface starts fully transparent, so anything with alpha above zero was
// painted by the code under test.
RoomSurface blank(int w, int h) {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
}

// Flushing first makes any pending cairo drawing reach the surface's memory before the pixels are
// copied out.
lximage::Image pixels(const RoomSurface& surface) {
    surface->flush();
    return cairo_surface_to_image(surface);
}

// Whether the w x h block of `a` at (ax, ay) equals the whole of `b`.
bool block_is(const RoomSurface& a, int ax, int ay, const RoomSurface& b) {
    // Only b's width and height are walked, so the block of a at (ax, ay) must lie inside a.
    // Pixels are compared exactly, with alpha included.
    const auto pa = pixels(a), pb = pixels(b);
    for (int y = 0; y < pb.height(); ++y) {
        for (int x = 0; x < pb.width(); ++x) {
            if (pa.get_rgba(ax + x, ay + y) != pb.get_rgba(x, y)) return false;
        }
    }
    return true;
}

// Only alpha is checked: a pixel with any colour but zero alpha still counts as clear.
bool all_clear(const RoomSurface& surface) {
    const auto image = pixels(surface);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.get_rgba(x, y).a != 0) return false;
        }
    }
    return true;
}

// Each of the four channels may differ by up to `tolerance`. This absorbs rounding when cairo
// blends translucent colours: a wanted alpha of 51 may come back as 50 or 52.
bool near(lximage::Rgba got, lximage::Rgba want, int tolerance = 3) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

// A minimap sheet of 32 mini-tiles that tell each other apart: mini-tile k has colour k % 16 in
// its top-left pixel and 1 + k / 16 in the next one.
lf::ZMappaT numbered_zmappa() {
    // Sixteen palette entries that all differ in red and green. For example, index 3 is (48, 231,
    // 40, 255).
    std::vector<lximage::Rgba> colours;
    for (int i = 0; i < 16; ++i) colours.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 8), 40, 255});
    std::vector<lximage::Image> tiles, masks;
    // Each variation gets a 16 x 32 sheet, which is a 4 x 8 block of 4-pixel mini-tiles, so 32 of
    // them. Mini-tile k starts at (k % 4 * 4, k / 4 * 4). For k = 19 that is (12, 16), with index
    // 3 there and index 2 in the next pixel.
    for (size_t v = 0; v < lf::ZMAPPAT_NB_VARIATIONS; ++v) {
        auto sheet = lximage::Image::new_indexed(16, 32, colours);
        for (int k = 0; k < 32; ++k) {
            sheet.set_index(k % 4 * 4, k / 4 * 4, static_cast<uint8_t>(k % 16));
            sheet.set_index(k % 4 * 4 + 1, k / 4 * 4, static_cast<uint8_t>(1 + k / 16));
        }
        tiles.push_back(sheet);
        // Each sheet is paired with a 16 x 32 mask that uses a two-colour palette.
        masks.push_back(lximage::Image::new_indexed(16, 32, {{0, 0, 0, 255}, {255, 255, 255, 255}}, 1));
    }
    // The model is built from the numbered sheets, so every tile the provider hands out can be
    // matched against a known mini-tile.
    lf::ZMappaT model;
    model.from_image_minimized(tiles, masks);
    return model;
}

// On the minimap, a floor cell shows mini-tile 16 plus one bit for each side that is not floor. A
// side counts when it is wall, secondary terrain or outside the grid; diagonals do not count.
// Above adds 4 and left adds 8; right and below together add 3. The 2 x 2 corner case gives 16 + 4
// + 8 = 28, and a lone cell gives 16 + 15 = 31.
TEST(MinimapTerrain, FloorTilesFollowTheirWallSidesAndWallsShowTheBackdrop) {
    const auto provider = std::make_shared<MinimapProvider>(numbered_zmappa());
    FixedFloorDrawerMinimap renderer(provider);
    // Minimap cells are 4 pixels square, which is the mini-tile size of the numbered sheet.
    EXPECT_EQ(renderer.chunk_dim(), 4);
    struct Case {
        const char* what;
        Rules grid;
        int x, y;
        int tile;  // -1: the secondary image; -2: the wall colour
    };
    // The case "wall below and to the right" has floor on the diagonal (2, 2). Only the two direct
    // neighbours make the 19.
    const Case cases[] = {
        {"four floor neighbours", {{F, F, F}, {F, F, F}, {F, F, F}}, 1, 1, 16},
        {"alone in a 1 x 1 grid", {{F}}, 0, 0, 31},
        {"secondary on the left", {{F, F, F}, {S, F, F}, {F, F, F}}, 1, 1, 24},
        {"wall below and to the right", {{F, F, F}, {F, F, W}, {F, W, F}}, 1, 1, 19},
        {"top left corner of a floor", {{F, F}, {F, F}}, 0, 0, 16 + 4 + 8},
        {"wall", {{F, W}}, 1, 0, -2},
        {"secondary terrain", {{F, S}}, 1, 0, -1},
    };
    // Each case renders a fresh grid. It then checks only the 4 x 4 block of the cell under test,
    // at (x * 4, y * 4).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto surface = renderer.get_dungeon(c.grid);
        // The surface is four pixels per grid column and four per row, with no margin added.
        ASSERT_EQ(surface->get_width(), static_cast<int>(c.grid[0].size()) * 4);
        ASSERT_EQ(surface->get_height(), static_cast<int>(c.grid.size()) * 4);
        // A wall cell is filled with one solid colour and does not come from the sheet.
        if (c.tile == -2) {
            const auto image = pixels(surface);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) EXPECT_EQ(image.get_rgba(c.x * 4 + x, c.y * 4 + y), (lximage::Rgba{0, 0, 231, 255}));
            }
        } else if (c.tile == -1) {
            EXPECT_TRUE(block_is(surface, c.x * 4, c.y * 4, provider->get_secondary_tile()));
        } else {
            EXPECT_TRUE(block_is(surface, c.x * 4, c.y * 4, provider->get_minimap_tile(static_cast<size_t>(c.tile))));
        }
    }
    // Single tiles use the fully enclosed floor mini-tile (31) for wall and the open one (16) for
    // floor. A value outside the terrain types throws instead of drawing.
    EXPECT_TRUE(block_is(renderer.get_single_tile(W), 0, 0, provider->get_minimap_tile(31)));
    EXPECT_TRUE(block_is(renderer.get_single_tile(F), 0, 0, provider->get_minimap_tile(16)));
    EXPECT_THROW(renderer.get_single_tile(static_cast<DmaType>(7)), std::invalid_argument);
}

// The renderer keeps the last surface and reuses it when a grid with equal contents comes back,
// even as a separate copy. Changing one cell forces a new render.
TEST(MinimapTerrain, EqualGridsReuseTheSurfaceAndOneChangedCellRendersAnew) {
    FixedFloorDrawerMinimap renderer(std::make_shared<MinimapProvider>(numbered_zmappa()));
    Rules grid = {{F, F, W}, {F, F, F}};
    const auto first = renderer.get_dungeon(grid);
    // Rules(grid) is a distinct object with equal cells. Matching cairo pointers show that the
    // reuse is decided by content, not identity.
    EXPECT_EQ(renderer.get_dungeon(Rules(grid))->cobj(), first->cobj());
    grid[1][2] = S;
    // Cell (2, 1) turns from floor to water here. Its block at pixel (8, 4) must then stop showing
    // the floor tile.
    const auto changed = renderer.get_dungeon(grid);
    EXPECT_NE(changed->cobj(), first->cobj());
    EXPECT_FALSE(block_is(changed, 8, 4, renderer.get_single_tile(F)));
}

// A model whose variations are all empty still yields a full set of 32 cells. The missing
// mini-tiles come back transparent, while the secondary and buried-item images still exist.
TEST(MinimapProvider, ASheetShortOfTilesGivesClearCells) {
    lf::ZMappaT small;  // the default model: no mini-tiles at all
    small.variations.assign(lf::ZMAPPAT_NB_VARIATIONS, {});
    MinimapProvider provider(small);
    // The count stays at 32 whatever the sheet holds, so callers may index 0 to 31 without
    // checking.
    ASSERT_EQ(provider.tile_count(), 32u);
    EXPECT_TRUE(all_clear(provider.get_minimap_tile(31)));
    EXPECT_EQ(provider.get_secondary_tile()->get_width(), 4);
    // The buried-item image has painted pixels even though the sheet has no mini-tiles at all.
    EXPECT_FALSE(all_clear(provider.get_buried_item_tile()));
}

// --- With the demo project ---------------------------------------------------------------------

class RoomDrawerTest : public test::FixedRoomsFixture {
protected:
    // The base fixture's SetUp must run before open(), which provides the module and project used
    // below.
    void SetUp() override {
        test::FixedRoomsFixture::SetUp();
        open();
        // The item count is one past the last valid item id. item_spawns[1] uses it to build an
        // item that has no data.
        items = module->item_count();
        // Entity 0 stands for nothing, every other for one case.
        tiles = {{.trap_id = 25, .trap_data = 0, .room_id = 3, .flags = 0},
                 {.trap_id = 25, .trap_data = 0, .room_id = 1, .flags = lf::TileSpawn::SECONDARY_TERRAIN},
                 {.trap_id = 12, .trap_data = lf::TileSpawn::TRAP_VISIBLE, .room_id = 2, .flags = 0},
                 {.trap_id = 17, .trap_data = lf::TileSpawn::TRAP_UNBREAKABLE, .room_id = 0, .flags = 0}};
        // Item spawns are indexed by the second field of an entity. Entry 2 (id 1400) is the one
        // the item layer names "(Special?)", and entry 3 is item 5.
        item_spawns = {{0, 0}, {static_cast<uint16_t>(items), 1}, {1400, 1}, {5, 1}};
        // Monster spawns are indexed by an entity's third field. Entry 0 has monster id 0 and
        // shows no monster mark. Entry 3 points at stats row 200, far past the four rows below.
        monsters = {{0, 0, lf::MonsterSpawnType::NEUTRAL},
                    {4, 1, lf::MonsterSpawnType::ALLY},
                    {7, 0, lf::MonsterSpawnType::ENEMY_STRONG},
                    {9, 200, lf::MonsterSpawnType::ALLY_HELP}};
        // Four default stats rows. This is enough for spawns 0 to 2 but not for the 200 of spawn
        // 3.
        stats.resize(4);
        // Each entry is (tile spawn index, item spawn index, monster spawn index). Tile spawn 0
        // uses trap 25, which the drawers treat as no trap, and its room id 3 is what the tile
        // layer shows for entity 0.
        entities = {
            {0, 0, 0},   // 0 nothing
            {0, 1, 0},   // 1 an item past the item data
            {0, 0, 1},   // 2 an ally
            {0, 0, 2},   // 3 a strong enemy
            {2, 0, 0},   // 4 a visible, breakable poison trap
            {3, 0, 0},   // 5 the wonder tile, unbreakable
            {1, 0, 0},   // 6 secondary terrain
            {0, 2, 3},   // 7 a special item and a helping ally (stats past the table)
            {9, 0, 0},   // 8 a tile past the tile table
            {0, 3, 0},   // 9 item 5
        };
        // The container holds the five tables. Entities refer into the other four only by index,
        // so every out-of-range index above reaches the drawers unchecked by the fixture.
        container = std::make_shared<EntityRuleContainer>(entities, item_spawns, monsters, tiles, stats);
    }

    // The room is passed by pointer and the entity renderers keep a reference to the drawer. The
    // room and the drawer must therefore outlive what is drawn.
    std::unique_ptr<FixedRoomDrawer> make_drawer(lf::FixedFloor* room, bool minimap) {
        auto drawer = std::make_unique<FixedRoomDrawer>(nullptr, room, project->get_sprite_provider(), container,
                                                        project->get_string_provider(), module.get());
        // The minimap form stores its provider in the fixture, so tests can compare against its
        // tiles. Both the terrain and the entity renderer share that one provider.
        if (minimap) {
            provider = std::make_shared<MinimapProvider>(*module->get_zmappa());
            drawer->set_tileset_renderer(std::make_shared<FixedFloorDrawerMinimap>(provider));
            drawer->set_entity_renderer(std::make_shared<dungeon::MinimapEntityRenderer>(*drawer, provider));
        } else {
            // The full-map form always uses tileset 0 and leaves `provider` untouched. Tests on
            // this form must not read it.
            drawer->set_tileset_renderer(std::make_shared<dungeon::FixedFloorDrawerTileset>(module->get_dungeon_tileset(0)));
            drawer->set_entity_renderer(std::make_shared<dungeon::FullMapEntityRenderer>(*drawer));
        }
        return drawer;
    }

    // The entity renderer's picture of one action on a clear cell.
    RoomSurface draw_action(FixedRoomDrawer& drawer, const lf::FixedFloorActionRule& action) {
        // Renders into a single cell-sized surface at (0, 0). Nothing from the room under that
        // cell is involved.
        const int c = drawer.chunk_dim();
        auto surface = blank(c, c);
        drawer.entity_renderer->draw_action(Cairo::Context::create(surface), action, 0, 0);
        return surface;
    }

    // Waits for a sprite the provider loads in the background.
    template <typename Request>
    void wait_for_sprite(Request request) {
        // The request starts a background load and passes a callback that sets the flag.
        bool loaded = false;
        request([&loaded] { loaded = true; });
        // The main loop is iterated until the callback has fired, or the test fails. The loop is
        // then drained so that work queued by the load has run before the test paints.
        ASSERT_TRUE(lxtest::iterate_until([&] { return loaded; }, 60));
        lxtest::drain_main_loop();
    }

    // Copy of the module's item count, taken in SetUp.
    size_t items = 0;
    std::vector<lf::EntitySpawnEntry> entities;
    std::vector<lf::ItemSpawn> item_spawns;
    std::vector<lf::MonsterSpawn> monsters;
    std::vector<lf::TileSpawn> tiles;
    std::vector<lf::MonsterSpawnStats> stats;
    std::shared_ptr<EntityRuleContainer> container;
    // Only set by make_drawer when the minimap form is chosen.
    std::shared_ptr<MinimapProvider> provider;
};

// new_floor takes the height before the width. Every one of the width * height cells starts as a
// copy of `fill`, which is an empty tile rule by default.
lf::FixedFloor room_of(int width, int height, lf::FixedFloorActionRule fill = lf::TileRule{}) {
    return lf::FixedFloor::new_floor(height, width,
                                     std::vector<lf::FixedFloorActionRule>(static_cast<size_t>(width * height), fill));
}

// The module caches its graphics: asking twice for id 3 hands back the same dma, dpc, dpci and dpl
// objects, while another id gets its own palettes.
TEST_F(RoomDrawerTest, TheModuleHandsOutTheSameDungeonGraphicsOnEveryCall) {
    const auto tileset = module->get_dungeon_tileset(3);
    const auto again = module->get_dungeon_tileset(3);
    EXPECT_EQ(tileset.dma, again.dma);
    EXPECT_EQ(tileset.dpc, again.dpc);
    EXPECT_EQ(tileset.dpci, again.dpci);
    EXPECT_EQ(tileset.dpl, again.dpl);
    EXPECT_NE(module->get_dungeon_tileset(4).dpl, tileset.dpl);
    EXPECT_EQ(module->get_dungeon_background(28).dbg, module->get_dungeon_background(28).dbg);
    EXPECT_EQ(module->get_zmappa(), module->get_zmappa());
    // Tileset ids run from 0 below 170, and background 29 is already out of range while 28 works.
    // Ids outside these ranges throw out_of_range.
    EXPECT_THROW(module->get_dungeon_tileset(170), std::out_of_range);
    EXPECT_THROW(module->get_dungeon_tileset(-1), std::out_of_range);
    EXPECT_THROW(module->get_dungeon_background(29), std::out_of_range);
    // The dummy tileset's chunk sheet is a single row of chunks: one chunk tall and a whole number
    // of chunks wide.
    const auto dummy = dungeon::DungeonModule::get_dummy_tileset();
    ASSERT_TRUE(dummy.dma);
    EXPECT_EQ(dummy.chunks.height(), lf::DPC_CHUNK_PX);
    EXPECT_EQ(dummy.chunks.width() % lf::DPC_CHUNK_PX, 0);
}

// The tileset renderer's picture must equal, pixel for pixel, the first image the rule drawer
// produces. Both start from the same mappings, with the same arguments true and 0.
TEST_F(RoomDrawerTest, TheTilesetRendererPaintsWhatTheRuleDrawerRenders) {
    const auto tileset = module->get_dungeon_tileset(1);
    dungeon::FixedFloorDrawerTileset renderer(tileset);
    const Rules grid = {{W, W, F, F}, {W, F, F, S}, {F, F, S, S}};
    const lf::DmaDrawer rules(*tileset.dma);
    const auto expected =
        rules.draw(rules.get_mappings_for_rules(grid, true, 0), *tileset.dpci, *tileset.dpc, *tileset.dpl).front().to_rgba();
    const auto surface = renderer.get_dungeon(grid);
    EXPECT_EQ(pixels(surface), cairo_surface_to_image(image_to_cairo_surface(expected)));
    // A second call with the same grid returns the same surface, as on the minimap.
    EXPECT_EQ(renderer.get_dungeon(grid)->cobj(), surface->cobj());
    // The single floor tile is the first chunk of the floor mapping's variation 0, drawn alone
    // with the tileset's palettes.
    const auto floor_chunk = tileset.dma->get(F, 0)[0];
    EXPECT_EQ(pixels(renderer.get_single_tile(F)),
              cairo_surface_to_image(image_to_cairo_surface(
                  tileset.dpc->single_chunk_to_image(floor_chunk, *tileset.dpci, tileset.dpl->palettes).to_rgba())));
    EXPECT_NE(pixels(renderer.get_single_tile(F)), pixels(renderer.get_single_tile(S)));
}

// The background is rendered once and kept. Terrain over it comes from the dummy tileset's chunk
// sheet.
TEST_F(RoomDrawerTest, TheBackgroundRendererPaintsTheBackgroundOnceAndTheStandInChunks) {
    const auto background = module->get_dungeon_background(1);
    const auto dummy = dungeon::DungeonModule::get_dummy_tileset();
    dungeon::FixedFloorDrawerBackground renderer(background, dummy);
    const auto picture = renderer.get_background();
    ASSERT_TRUE(picture);
    EXPECT_EQ(renderer.get_background()->cobj(), picture->cobj());
    EXPECT_EQ(pixels(picture), cairo_surface_to_image(image_to_cairo_surface(
                                   background.dbg->to_image(*background.dpc, *background.dpci, background.dpl->palettes))));
    const Rules grid = {{W, F}, {S, F}};
    const auto surface = renderer.get_dungeon(grid);
    // Two columns of 24-pixel chunks give 48.
    ASSERT_EQ(surface->get_width(), 48);
    const lf::DmaDrawer rules(*dummy.dma);
    const auto mappings = rules.get_mappings_for_rules(grid, true, 0);
    const auto sheet = dummy.chunks.to_rgba();
    // Chunks sit row by row in the sheet, with per_row chunks to a row. Chunk n is cut from (n %
    // per_row * 24, n / per_row * 24); with 10 to a row, chunk 13 comes from (72, 24).
    const int per_row = sheet.width() / 24;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const int chunk = mappings[static_cast<size_t>(y)][static_cast<size_t>(x)];
            EXPECT_TRUE(block_is(surface, x * 24, y * 24,
                                 image_to_cairo_surface(sheet.crop(chunk % per_row * 24, chunk / per_row * 24, 24, 24))));
        }
    }
}

// The terrain grid adds five cells of margin on every side, so a 3 x 2 room becomes 13 x 12. The
// margin is wall unless some cell uses the void hallway rule, in which case it is water. A plain
// secondary hallway leaves it as wall.
TEST_F(RoomDrawerTest, TheMarginIsSecondaryOnlyWithAVoidRuleAndWrapsTheRoom) {
    struct Case {
        const char* what;
        std::optional<lf::TileRuleType> anywhere;
        DmaType margin;
    };
    const Case cases[] = {
        {"plain room", std::nullopt, W},
        {"a secondary hallway", lf::TileRuleType::SECONDARY_HALLWAY, W},
        {"a void rule", lf::TileRuleType::SECONDARY_HALLWAY_VOID_ALL, S},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto room = room_of(3, 2);
        // The chosen rule sits at room cell (2, 1), which is grid [6][7]. Its own terrain is not
        // checked.
        if (c.anywhere) room.at(2, 1) = lf::TileRule{*c.anywhere, {}};
        // room.at takes (x, y), so room cell (x, y) lands at grid[y + 5][x + 5].
        room.at(0, 0) = lf::EntityRule{6, {}};  // secondary terrain
        // Entity 8 points at tile spawn 9 of a four-entry table, and such a cell falls back to
        // floor.
        room.at(1, 0) = lf::EntityRule{8, {}};  // outside the tables: floor
        room.at(2, 0) = lf::TileRule{lf::TileRuleType::FLOOR_OR_WALL_HALLWAY, {}};
        auto drawer = make_drawer(&room, true);
        const auto grid = drawer->terrain_grid();
        ASSERT_EQ(grid.size(), 12u);
        for (const auto& row : grid) ASSERT_EQ(row.size(), 13u);
        for (size_t y = 0; y < 12; ++y) {
            for (size_t x = 0; x < 13; ++x) {
                // Skips the six room cells at rows 5 and 6, columns 5 to 7. Everything else is
                // margin.
                if (y >= 5 && y < 7 && x >= 5 && x < 8) continue;
                EXPECT_EQ(grid[y][x], c.margin) << x << "," << y;
            }
        }
        EXPECT_EQ(grid[5][5], S);
        EXPECT_EQ(grid[5][6], F);
        EXPECT_EQ(grid[5][7], W);
        // Room cell (0, 1) still holds the default tile rule, which comes out as floor.
        EXPECT_EQ(grid[6][5], F);
    }
}

// The canvas also carries the five-cell margin: a 4 x 3 room gives 14 x 13 cells. Switching on the
// grid must change pixels only along the room's cell borders.
TEST_F(RoomDrawerTest, TheGridCoversTheRoomCellsAndNoneOfTheMargin) {
    auto room = room_of(4, 3);
    for (bool minimap : {true, false}) {
        SCOPED_TRACE(minimap ? "minimap" : "full map");
        auto drawer = make_drawer(&room, minimap);
        const int c = drawer->chunk_dim();
        const auto [w, h] = drawer->canvas_size();
        ASSERT_EQ(w, 14 * c);
        ASSERT_EQ(h, 13 * c);
        auto plain = blank(w, h), gridded = blank(w, h);
        drawer->draw(Cairo::Context::create(plain));
        drawer->set_draw_tile_grid(true);
        drawer->draw(Cairo::Context::create(gridded));
        const auto a = pixels(plain), b = pixels(gridded);
        // Bounding box of every pixel that differs between the plain and the gridded paint. It
        // starts inverted, so any difference pulls it in.
        int min_x = w, min_y = h, max_x = -1, max_y = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (a.get_rgba(x, y) == b.get_rgba(x, y)) continue;
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_y = std::min(min_y, y), max_y = std::max(max_y, y);
            }
        }
        // Lines of one pixel on the room's cell borders: at most a pixel outside the room.
        EXPECT_GE(min_x, 5 * c - 1);
        EXPECT_LE(min_x, 5 * c);
        EXPECT_LE(max_x, 9 * c);
        EXPECT_GE(max_x, 9 * c - 1);
        EXPECT_GE(min_y, 5 * c - 1);
        EXPECT_LE(max_y, 8 * c);
        EXPECT_GE(max_y, 8 * c - 1);
    }
}

// Positions are divided by the cell size and floored, so negative positions give negative cells:
// -0.5 on the 4-pixel minimap is cell -1, not 0. Relative results subtract the five-cell margin,
// so absolute -1 becomes -6. On the full map, 119.9 / 24 floors to 4, and 4 - 5 gives -1.
TEST_F(RoomDrawerTest, PointerPositionsSnapToCellsTowardsMinusInfinity) {
    auto room = room_of(4, 3);
    struct Case {
        bool minimap;
        double x, y;
        bool relative;
        std::pair<int, int> cell;
        bool in_room;
    };
    const Case cases[] = {
        {false, -1, -1, false, {-1, -1}, false}, {false, -1, -1, true, {-6, -6}, false},
        {false, 0, 0, false, {0, 0}, false},     {false, 120, 120, true, {0, 0}, true},
        {false, 119.9, 120, true, {-1, 0}, false}, {false, 215.9, 191.9, true, {3, 2}, true},
        {false, 216, 150, true, {4, 1}, false},  {true, 20, 20, true, {0, 0}, true},
        {true, -0.5, 3, false, {-1, 0}, false},  {true, 35.9, 31.9, true, {3, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.minimap ? " minimap" : ""));
        auto drawer = make_drawer(&room, c.minimap);
        // Two paths must give the same cell: converting a position directly, and storing it as the
        // mouse position and then asking for the cursor cell.
        EXPECT_EQ(drawer->get_pos_in_grid(c.x, c.y, c.relative), c.cell);
        drawer->set_mouse_position(c.x, c.y);
        EXPECT_EQ(drawer->get_cursor_pos_in_grid(c.relative), c.cell);
        // Bounds are checked only for relative cases. Cells 0 to 3 across and 0 to 2 down count as
        // inside.
        if (c.relative) {
            EXPECT_EQ(drawer->get_cursor_is_in_bounds(4, 3, true), c.in_room);
        }
    }
}

// Minimap markers are mini-tiles of the zmappa sheet. Items use 3, enemies 2, allies and
// attendants 10, traps 4, the wonder tile (trap 17) 7, leader and player 8, stairs 6, warp zones 5
// and the room flag 9. Entities that resolve to nothing, or whose index leaves a table, draw
// nothing.
TEST_F(RoomDrawerTest, EntitiesOnTheMinimapShowTheirMarkerTiles) {
    auto room = room_of(1, 1);
    auto drawer = make_drawer(&room, true);
    using TR = lf::TileRuleType;
    // Builds a generated-tile rule on floor with the given type and id. The room type defaults to
    // an ordinary room.
    auto direct = [](lf::GeneratedTileType typ, int id = 0, lf::RoomType room_type = lf::RoomType::ROOM) {
        return lf::DirectRule{{DmaType::FLOOR, typ, room_type}, id, {}};
    };
    struct Case {
        const char* what;
        lf::FixedFloorActionRule action;
        int tile;  // -1 nothing, -2 the buried image
    };
    const Case cases[] = {
        {"nothing", lf::EntityRule{0, {}}, -1},
        {"item past the data", lf::EntityRule{1, {}}, 3},
        {"ally", lf::EntityRule{2, {}}, 10},
        {"enemy", lf::EntityRule{3, {}}, 2},
        {"trap", lf::EntityRule{4, {}}, 4},
        {"wonder tile", lf::EntityRule{5, {}}, 7},
        {"entity outside the tables", lf::EntityRule{8, {}}, -1},
        {"entity past the entity table", lf::EntityRule{400, {}}, -1},
        {"leader", lf::TileRule{TR::LEADER_SPAWN, {}}, 8},
        {"attendant", lf::TileRule{TR::ATTENDANT3_SPAWN, {}}, 10},
        {"room flag", lf::TileRule{TR::FL_WA_ROOM_FLAG_0D, {}}, 9},
        {"warp zone", lf::TileRule{TR::WARP_ZONE_2, {}}, 5},
        {"plain floor", lf::TileRule{TR::FLOOR_ROOM, {}}, -1},
        {"generated player", direct(lf::GeneratedTileType::PLAYER_SPAWN), 8},
        {"generated stairs", direct(lf::GeneratedTileType::STAIRS), 6},
        {"generated wonder tile", direct(lf::GeneratedTileType::TRAP, 17), 7},
        {"generated trap", direct(lf::GeneratedTileType::TRAP, 3), 4},
        {"generated buried item", direct(lf::GeneratedTileType::BURIED_ITEM, 5), -2},
        {"generated item", direct(lf::GeneratedTileType::ITEM, 5), 3},
    };
    // Each action is drawn on its own clear cell, so a case cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto surface = draw_action(*drawer, c.action);
        if (c.tile == -1) {
            EXPECT_TRUE(all_clear(surface));
        } else if (c.tile == -2) {
            EXPECT_TRUE(block_is(surface, 0, 0, provider->get_buried_item_tile()));
        } else {
            EXPECT_TRUE(block_is(surface, 0, 0, provider->get_minimap_tile(static_cast<size_t>(c.tile))));
        }
    }
}

// The tint is 20% opaque (51 of 255), red for a monster house and yellow for a shop. The minimap
// tints its whole cell. On the full map the house is tinted, but the shop shows trap picture 30
// instead of a tint.
TEST_F(RoomDrawerTest, TintsOfShopsAndMonsterHousesOnBothForms) {
    auto room = room_of(1, 1);
    const lf::DirectRule house{{DmaType::FLOOR, lf::GeneratedTileType::NOTHING, lf::RoomType::MONSTER_HOUSE}, 0, {}};
    const lf::DirectRule shop{{DmaType::FLOOR, lf::GeneratedTileType::NOTHING, lf::RoomType::KECLEON_SHOP}, 0, {}};
    const lximage::Rgba red{255, 0, 0, 51}, yellow{255, 255, 0, 51};
    auto minimap = make_drawer(&room, true);
    // Checks are done with near() because the translucent tint goes through cairo's premultiplied
    // blending.
    EXPECT_TRUE(near(pixels(draw_action(*minimap, house)).get_rgba(3, 3), red));
    EXPECT_TRUE(near(pixels(draw_action(*minimap, shop)).get_rgba(0, 0), yellow));

    auto full = make_drawer(&room, false);
    // Pixel (23, 23) is the last pixel of a 24-pixel cell, so the tint reaches the far corner.
    EXPECT_TRUE(near(pixels(draw_action(*full, house)).get_rgba(23, 23), red));
    // The shop shows trap picture 30, once it has loaded.
    auto sprites = project->get_sprite_provider();
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_for_trap(30, cb); });
    auto expected = blank(24, 24);
    // The expected picture is built the same way as the drawer's, by nearest-neighbour painting of
    // the loaded sprite at the cell origin.
    dungeon::paint_nearest(Cairo::Context::create(expected), sprites->get_for_trap(30).surface, 0, 0);
    ASSERT_FALSE(all_clear(expected));
    EXPECT_EQ(pixels(draw_action(*full, shop)), pixels(expected));
}

// On the full map, an item with no data draws a blue circle centred in the cell and leaves the
// corners clear. Entities with no item draw nothing. A buried item is the shown item at half
// opacity.
TEST_F(RoomDrawerTest, ItemsOnTheFullMapSpriteCircleOrNothingAndBuriedAtHalfOpacity) {
    auto room = room_of(1, 1);
    auto drawer = make_drawer(&room, false);
    EXPECT_TRUE(all_clear(draw_action(*drawer, lf::EntityRule{0, {}})));
    EXPECT_TRUE(all_clear(draw_action(*drawer, lf::EntityRule{8, {}})));
    // Entity 6 is tile spawn 1: trap 25, item spawn 0 and monster spawn 0, so nothing on it draws.
    EXPECT_TRUE(all_clear(draw_action(*drawer, lf::EntityRule{6, {}})));  // no trap (25), no item, no monster
    const auto circle = pixels(draw_action(*drawer, lf::EntityRule{1, {}}));
    EXPECT_TRUE(near(circle.get_rgba(12, 12), {0, 77, 255, 255}));
    EXPECT_EQ(circle.get_rgba(0, 0).a, 0);

    auto sprites = project->get_sprite_provider();
    const auto entry = module->get_item(5);
    // The item sprite must be loaded first, or the picture would not yet be the sprite.
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_for_item(entry, cb); });
    const auto item = pixels(draw_action(*drawer, lf::EntityRule{9, {}}));
    const auto shown = pixels(draw_action(*drawer, lf::DirectRule{{F, lf::GeneratedTileType::ITEM}, 5, {}}));
    const auto buried = pixels(draw_action(*drawer, lf::DirectRule{{F, lf::GeneratedTileType::BURIED_ITEM}, 5, {}}));
    // The same item is drawn identically whether it comes from an entity rule or from a generated
    // item rule.
    EXPECT_EQ(item, shown);
    int opaque = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (x < 4 || y < 4) {
                EXPECT_EQ(shown.get_rgba(x, y).a, 0);  // placed at (4, 4)
            }
            // Every fully opaque pixel of the shown item must be about 128 in the buried one. Half
            // of 255 is 127.5, hence the tolerance of 1.
            if (shown.get_rgba(x, y).a == 255) {
                ++opaque;
                EXPECT_NEAR(buried.get_rgba(x, y).a, 128, 1);
            }
        }
    }
    // Without at least one opaque pixel the loop above would prove nothing.
    EXPECT_GT(opaque, 0);
}

// Marks are compared as whole lists, so their order and every field matter. Each mark is a text,
// three numbers and an RGB colour.
TEST_F(RoomDrawerTest, InformationLayerMarks) {
    auto room = room_of(1, 1);
    auto drawer = make_drawer(&room, false);
    const std::array<double, 3> red{1, 0, 0}, yellow{1, 1, 0}, green{0, 1, 0}, white{1, 1, 1};
    using TR = lf::TileRuleType;
    struct Case {
        const char* what;
        lf::FixedFloorActionRule action;
        InfoLayer layer;
        std::vector<InfoMark> marks;
    };
    // The name of item 5 comes from the project's strings, so the expected mark follows the demo
    // project's text.
    const std::string item_5 = project->get_string_provider()->get_value(StringType::ITEM_NAMES, 5);
    // Traps get "B" unless the unbreakable flag is set and "V" only when the visible flag is set.
    // Monsters get "A" for a helping ally, "E" for a strong enemy and "O" otherwise. Tile marks
    // give the room id in red, with "I" for impassable and "A" for the absolute mover. A rule that
    // does not belong to the asked layer gives no marks.
    const Case cases[] = {
        {"trap", lf::EntityRule{4, {}}, InfoLayer::TRAP,
         {{"POISON_TRAP", 0, -10, 12, white}, {"B", 2, 22, 8, red}, {"V", 20, 22, 8, yellow}}},
        {"unbreakable hidden trap", lf::EntityRule{5, {}}, InfoLayer::TRAP, {{"WONDER_TILE", 0, -10, 12, white}}},
        {"no trap", lf::EntityRule{6, {}}, InfoLayer::TRAP, {}},
        {"item", lf::EntityRule{9, {}}, InfoLayer::ITEM, {{item_5, 0, -10, 12, white}}},
        {"special item", lf::EntityRule{7, {}}, InfoLayer::ITEM, {{"(Special?)", 0, -10, 12, white}}},
        {"no item", lf::EntityRule{2, {}}, InfoLayer::ITEM, {}},
        {"helping ally", lf::EntityRule{7, {}}, InfoLayer::MONSTER, {{"A", 2, 22, 8, green}}},
        {"strong enemy", lf::EntityRule{3, {}}, InfoLayer::MONSTER, {{"E", 2, 22, 8, red}}},
        {"other monster", lf::EntityRule{2, {}}, InfoLayer::MONSTER, {{"O", 20, 22, 8, yellow}}},
        {"no monster", lf::EntityRule{1, {}}, InfoLayer::MONSTER, {}},
        {"entity's room", lf::EntityRule{0, {}}, InfoLayer::TILE, {{"3", 20, 8, 8, red}}},
        {"room floor", lf::TileRule{TR::FLOOR_ROOM, {}}, InfoLayer::TILE, {{"0", 20, 8, 8, red}}},
        {"hallway wall", lf::TileRule{TR::WALL_HALLWAY, {}}, InfoLayer::TILE, {}},
        {"impassable hallway", lf::TileRule{TR::WALL_HALLWAY_IMPASSABLE, {}}, InfoLayer::TILE, {{"I", 2, 22, 8, yellow}}},
        {"room floor under the mover", lf::TileRule{TR::FLOOR_ROOM_ABSOLUTE_MOVER, {}}, InfoLayer::TILE,
         {{"0", 20, 8, 8, red}, {"A", 20, 22, 8, green}}},
        {"tile rule on another layer", lf::TileRule{TR::FLOOR_ROOM, {}}, InfoLayer::ITEM, {}},
        {"entity outside the tables", lf::EntityRule{8, {}}, InfoLayer::TILE, {}},
        {"entity past the entity table", lf::EntityRule{-3, {}}, InfoLayer::TILE, {}},
    };
    // Entity 7 appears twice with different layers: one entity gives item marks and monster marks
    // independently.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawer->info_marks(c.action, c.layer), c.marks);
    }
}

// The highlight under the pointer shows what a click would put down: the terrain of a selected
// tile rule, or the marker of a selected entity. In SELECT mode it shows the selected cell's
// content only while a drag is under way.
TEST_F(RoomDrawerTest, TheHighlightShowsWhatAClickPlacesOrDragsButNothingWhenCopying) {
    auto room = room_of(3, 3);
    room.at(1, 1) = lf::TileRule{lf::TileRuleType::WALL_HALLWAY, {}};
    auto drawer = make_drawer(&room, true);
    auto content = [&] {
        auto surface = blank(4, 4);
        drawer->selection_draw_callback(Cairo::Context::create(surface), 0, 0);
        return surface;
    };
    const auto wall = drawer->tileset_renderer->get_single_tile(W);
    drawer->interaction_mode = InteractionMode::PLACE_TILE;
    // An impassable hallway wall still draws as the plain wall tile, since only the terrain type
    // shows.
    drawer->set_selected(lf::TileRule{lf::TileRuleType::WALL_HALLWAY_IMPASSABLE, {}});
    EXPECT_TRUE(block_is(content(), 0, 0, wall));
    drawer->interaction_mode = InteractionMode::PLACE_ENTITY;
    drawer->set_selected(lf::EntityRule{3, {}});
    EXPECT_TRUE(block_is(content(), 0, 0, provider->get_minimap_tile(2)));
    // The entity selection is still set here. COPY mode alone is what empties the highlight.
    drawer->interaction_mode = InteractionMode::COPY;
    EXPECT_TRUE(all_clear(content()));
    drawer->interaction_mode = InteractionMode::SELECT;
    // Room cell (1, 1) is the wall placed above, so a drag from it carries the wall tile.
    drawer->set_selected(std::make_pair(1, 1));
    EXPECT_TRUE(all_clear(content()));  // no drag yet
    drawer->set_drag_position(2, 2);
    EXPECT_TRUE(block_is(content(), 0, 0, wall));
    // Ending the drag brings the highlight back to empty even though the cell stays selected.
    drawer->end_drag();
    EXPECT_TRUE(all_clear(content()));
}

// Every cell refers to missing data: tile spawn 9, entity 5000 and monster stats row 200. Each
// layer and map form must still paint, report success and leave visible pixels.
TEST_F(RoomDrawerTest, RoomsWithDamagedEntitiesPaintOnEveryLayer) {
    auto room = room_of(3, 2, lf::EntityRule{8, {}});
    room.at(1, 1) = lf::EntityRule{5000, {}};
    room.at(2, 1) = lf::EntityRule{7, {}};
    for (bool minimap : {true, false}) {
        auto drawer = make_drawer(&room, minimap);
        drawer->set_draw_tile_grid(true);
        for (auto layer : {InfoLayer::TILE, InfoLayer::ITEM, InfoLayer::MONSTER, InfoLayer::TRAP}) {
            drawer->set_info_layer(layer);
            const auto [w, h] = drawer->canvas_size();
            auto surface = blank(w, h);
            // A grid on, plus a margin painted around the room, means the picture is never empty
            // even if no entity draws.
            EXPECT_TRUE(drawer->draw(Cairo::Context::create(surface)));
            EXPECT_FALSE(all_clear(surface));
        }
    }
}

// A pointer move repaints what it changes: on a kept picture, a paint clipped to the move's
// damage leaves what a full paint gives, on both map forms, zoomed, with the highlight carrying
// sprites larger than a cell. (At a zoom such as 1.5 or 2.5 some pixel centres fall exactly on
// the border of two source pixels, and cairo may settle that tie the other way in any partial
// paint, a window's expose too; the zooms here have no such ties.)
TEST_F(RoomDrawerTest, APaintClippedToAPointerMoveLeavesTheFullPicture) {
    // Every sprite the room shows is loaded before any paint. Otherwise a sprite arriving between
    // the kept paint and the full paint would make them differ for reasons that have nothing to do
    // with damage.
    auto sprites = project->get_sprite_provider();
    const auto item = module->get_item(5);
    // Every sprite the room shows, loaded before the first paint.
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_monster(4, 0, cb); });
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_monster(7, 0, cb); });
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_for_trap(12, cb); });
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_for_item(item, cb); });
    wait_for_sprite([&](const AfterLoadCb& cb) { sprites->get_actor_placeholder(0, 0, cb); });
    // The strong enemy's sprite is kept for the size check at the end.
    const auto monster = sprites->get_monster(7, 0);
    ASSERT_TRUE(monster.surface);

    // A 9 x 7 room of floor holding the leader, an ally, a strong enemy, a trap, item 5 and one
    // wall. These are the cells the pointer path passes over or near.
    auto room = room_of(9, 7, lf::TileRule{lf::TileRuleType::FLOOR_ROOM, {}});
    room.at(1, 1) = lf::TileRule{lf::TileRuleType::LEADER_SPAWN, {}};
    room.at(2, 2) = lf::EntityRule{2, {}};
    room.at(3, 2) = lf::EntityRule{3, {}};
    room.at(4, 4) = lf::EntityRule{4, {}};
    room.at(5, 3) = lf::EntityRule{9, {}};
    room.at(6, 5) = lf::TileRule{lf::TileRuleType::WALL_HALLWAY, {}};

    // One drawer setup: map form, zoom, mode, selection, whether a drag is active, whether the
    // grid is on, and the info layer (nullopt for none).
    struct PointerCase {
        const char* what;
        bool minimap;
        double scale;
        InteractionMode mode;
        dungeon::RoomSelection selected;
        bool drag;
        bool grid;
        std::optional<InfoLayer> layer;
    };
    // The zooms are 1, 0.5, 2 and 10. None of them puts a pixel centre on a tie between two source
    // pixels.
    const PointerCase cases[] = {
        {"full map, selecting, grid on", false, 1, InteractionMode::SELECT, std::monostate{}, false, true, std::nullopt},
        {"full map at 0.5, placing a monster", false, 0.5, InteractionMode::PLACE_ENTITY, lf::EntityRule{3, {}}, false,
         false, std::nullopt},
        {"full map at 2, dragging the leader, item layer", false, 2, InteractionMode::SELECT, std::make_pair(1, 1), true,
         false, InfoLayer::ITEM},
        {"minimap at 10, placing a wall, grid on", true, 10, InteractionMode::PLACE_TILE,
         lf::TileRule{lf::TileRuleType::WALL_HALLWAY, {}}, false, true, std::nullopt},
    };
    // Cells of the canvas (margin included) with an offset inside the cell, in eighths of a cell:
    // outside the canvas, over entities, twice in one cell, and far off to the lower right.
    const std::vector<std::array<int, 4>> path = {{-2, -2, 1, 1}, {5, 5, 1, 1}, {6, 6, 4, 4}, {6, 6, 7, 2},
                                                  {7, 7, 0, 0},  {8, 7, 3, 3}, {10, 9, 5, 5}, {14, 12, 1, 1},
                                                  {30, 30, 0, 0}, {30, 30, 6, 6}, {7, 6, 2, 2}, {0, 0, 0, 0}};
    // Follows the path on a kept picture, comparing it with a full paint after every move.
    auto follow_path = [&](FixedRoomDrawer& drawer) {
        // Moves are given in cells, so the same path works at any cell size. On the full map {6,
        // 6, 4, 4} is x = 6 * 24 + 4 * 24 / 8 = 156.
        const int chunk = drawer.chunk_dim();
        const auto [w, h] = drawer.canvas_size();
        const double scale = drawer.get_scale();
        // The canvas is scaled and rounded up. A 9 x 7 room on the full map is 19 x 17 cells, or
        // 456 x 408 pixels, which gives 228 x 204 at 0.5.
        const int pw = static_cast<int>(std::ceil(w * scale)), ph = static_cast<int>(std::ceil(h * scale));
        auto full_paint = [&] {
            auto surface = blank(pw, ph);
            drawer.draw(Cairo::Context::create(surface));
            return pixels(surface);
        };
        auto kept = blank(pw, ph);
        drawer.draw(Cairo::Context::create(kept));
        size_t unchanged_moves = 0;
        for (const auto& [column, row, dx, dy] : path) {
            const double x = column * chunk + dx * chunk / 8.0, y = row * chunk + dy * chunk / 8.0;
            SCOPED_TRACE("pointer at " + std::to_string(x) + ", " + std::to_string(y));
            // The damage is asked for before the pointer moves, so it covers the change from the
            // previous position to this one.
            const auto damage = drawer.pointer_damage(x, y);
            drawer.set_mouse_position(x, y);
            // Empty damage means nothing needs repainting. The kept picture must then already
            // match.
            if (damage.empty()) {
                ++unchanged_moves;
            } else {
                auto ctx = Cairo::Context::create(kept);
                // The damage rectangles are applied in the scaled surface's pixels. Their union
                // becomes the clip.
                for (const auto& r : damage) ctx->rectangle(r.x, r.y, r.width, r.height);
                ctx->clip();
                // As a window's paint, the drawer paints on cleared pixels.
                ctx->save();
                ctx->set_operator(Cairo::OPERATOR_CLEAR);
                ctx->paint();
                ctx->restore();
                // The drawer paints the whole picture, and only the clipped area of the kept
                // surface changes.
                drawer.draw(ctx);
            }
            EXPECT_EQ(pixels(kept), full_paint());
        }
        // Two moves stay in the cell of the move before: {6, 6, 4, 4} to {6, 6, 7, 2}, and {30,
        // 30, 0, 0} to {30, 30, 6, 6}. Every other move crosses a cell.
        EXPECT_EQ(unchanged_moves, 2u) << "a move inside the cell changes nothing";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto drawer = make_drawer(&room, c.minimap);
        drawer->set_scale(c.scale);
        drawer->set_draw_tile_grid(c.grid);
        drawer->set_info_layer(c.layer);
        drawer->interaction_mode = c.mode;
        drawer->set_selected(c.selected);
        // A drag from absolute (0, 0) with room cell (1, 1) selected, so the leader spawn travels
        // with the pointer.
        if (c.drag) drawer->set_drag_position(0, 0);
        follow_path(*drawer);
    }

    // Paints three cells tall, up from the entity's cell: a repaint above it must take it in.
    struct RoomTallEntityRenderer : dungeon::AbstractEntityRenderer {
        using AbstractEntityRenderer::AbstractEntityRenderer;
        // Rules other than entity rules draw nothing, so only the four entity cells of the room
        // carry the tall picture.
        void draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lf::FixedFloorActionRule& action, double x,
                         double y) override {
            if (!std::holds_alternative<lf::EntityRule>(action)) return;
            // A solid magenta picture three cells tall, 72 = 3 * 24. It is drawn from y - 48, so
            // it covers the entity's cell and the two cells above.
            auto tall = blank(24, 72);
            auto paint = Cairo::Context::create(tall);
            paint->set_source_rgb(1, 0, 1);
            paint->paint();
            paint_in_cell(ctx, tall, x, y - 48, x, y, 24);
        }
        // Reports how far this renderer draws outside its cell, which the damage uses to widen
        // what a move repaints.
        std::optional<double> reach() const override { return reach_px; }
    };
    {
        SCOPED_TRACE("entities three cells tall");
        auto drawer = make_drawer(&room, false);
        // Replaces the renderer make_drawer installed. The path is then checked again with the
        // full map at scale 1.
        drawer->set_entity_renderer(std::make_shared<RoomTallEntityRenderer>(*drawer));
        follow_path(*drawer);
    }

    // Placing a monster: the damage takes in the sprite where it reaches out of its cell.
    auto drawer = make_drawer(&room, false);
    drawer->interaction_mode = InteractionMode::PLACE_ENTITY;
    drawer->set_selected(lf::EntityRule{3, {}});
    // Pointer at absolute (168, 168) is cell (7, 7), room cell (2, 2). The highlight there is the
    // strong enemy's sprite.
    const auto frame = drawer->pointer_damage(24 * 7, 24 * 7);
    ASSERT_EQ(frame.size(), 1u);
    const int c = drawer->chunk_dim();
    // The single damage rectangle must be at least as wide and tall as the sprite, and never below
    // the cell size plus 6.
    EXPECT_GE(frame[0].width, std::max(c + 6, monster.surface->get_width()));
    EXPECT_GE(frame[0].height, std::max(c + 6, monster.surface->get_height()));
}

}  // namespace
}  // namespace lanternox
