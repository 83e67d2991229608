/*
 * Tests the map background Drawer by drawing small hand-built maps onto a Canvas and checking
 * single pixels. Most tests pair two_layer_map, a 2×1-chunk map with two layers and two collision
 * layers, with two_layer_table, whose flat-coloured chunks make each layer's share of a pixel
 * readable; P1 and P2 sample one tile in each chunk. Each test builds a Drawer, switches its edit
 * mode or options, draws through draw_on_canvas and compares colours, using near where alpha
 * blending rounds. TextRecordingDrawer and FlatTileset stand in for the text output and the
 * overlay renderer so their effect can be observed.
 */
#include "lanternox/module/map_bg/drawer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "image/image.h"
#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox_files/bma/bma.h"
#include "map_bg_test_support.h"

namespace lanternox_test {
namespace {

using lanternox::map_bg::Drawer;
using lanternox::map_bg::DrawerInteraction;
using lanternox_files::Bma;
using SurfaceTable = Drawer::SurfaceTable;

// With 200 per channel, a 50 % veil gives 100 and 70 % over another colour gives 140 and 60, the
// values the cases below expect.
const Rgb RED{200, 0, 0};
const Rgb BLUE{0, 0, 200};
const Rgb GREEN{0, 200, 0};
const Rgb BLACK{0, 0, 0};
// MAGENTA is the background set_pink_bg(true) selects; BLACK is the default background.
const Rgb MAGENTA{255, 0, 255};

// Layer 0 (collection 0): chunk 1 red, chunk 2 blue. Layer 1: chunk 3 green. Chunk 0 of each is
// red, so painting it would show.
SurfaceTable two_layer_table() {
    // One collection per layer; a chunk's index in its collection is the number the BMA's layer
    // lists use.
    SurfaceTable table(2);
    for (Rgb colour : {RED, RED, BLUE}) table[0].push_back({{flat_chunk(colour)}});
    // Layer 1 needs four entries because the map names chunk 3 on it.
    for (Rgb colour : {RED, RED, RED, GREEN}) table[1].push_back({{flat_chunk(colour)}});
    return table;
}

// Two chunks side by side on two layers: layer 0 holds 1 and 2, layer 1 holds 3 over the first.
// Collision layer 1 is set on tile (1, 1), collision layer 2 on tile (4, 1).
Bma two_layer_map() {
    Bma bma;
    bma.map_width_chunks = 2;
    bma.map_height_chunks = 1;
    // Camera size is in 8-pixel tiles: 6×3 tiles cover the 48×24 pixels of two 24-pixel chunks,
    // and the collision vectors below hold 6 × 3 = 18 entries, indexed y × 6 + x.
    bma.map_width_camera = 6;
    bma.map_height_camera = 3;
    bma.number_of_layers = 2;
    bma.layer0 = {1, 2};
    // Position 1 of layer 1 is chunk 0, so layer 0's blue chunk 2 shows unblended at P2.
    bma.layer1 = std::vector<uint16_t>{3, 0};
    bma.number_of_collision_layers = 2;
    bma.collision = std::vector<bool>(18);
    bma.collision2 = std::vector<bool>(18);
    (*bma.collision)[1 * 6 + 1] = true;
    (*bma.collision2)[1 * 6 + 4] = true;
    return bma;
}

// P1 lies in tile (1, 1) of the first chunk, P2 in tile (4, 1) of the second.
constexpr int P1_X = 12, P1_Y = 12, P2_X = 36, P2_Y = 12;

// 48×24 is the whole map at scale 1; draw must report success wherever this helper is used.
Canvas draw_on_canvas(Drawer& drawer, int width = 48, int height = 24) {
    Canvas canvas(width, height);
    EXPECT_TRUE(drawer.draw(canvas.ctx));
    return canvas;
}

// Each case sets the mode on a fresh Drawer, checks the interaction mode it reports, then the two
// sample pixels.
TEST(MapBgDrawer, EachEditModeShowsTheLayersAsItShould) {
    struct Case {
        const char* mode;
        std::function<void(Drawer&)> set;
        DrawerInteraction interaction;
        Rgb p1;
        Rgb p2;
    };
    // Collision 1 at P1: the veil halves green 200 to 100, then red 255 at 40 % gives 102 red and
    // 100 × 0.6 = 60 green; collision 2 does the same in green over the veiled blue 100 at P2.
    const Case cases[] = {
        // Layer 1 at 70 % over layer 0, nothing darkened.
        {"layer 0", [](Drawer& d) { d.set_edited_layer(0); }, DrawerInteraction::CHUNKS, {60, 140, 0}, BLUE},
        // Layer 0 under the 50 % veil, layer 1 opaque.
        {"layer 1", [](Drawer& d) { d.set_edited_layer(1); }, DrawerInteraction::CHUNKS, GREEN, {0, 0, 100}},
        // Both layers under one veil, red collision at 40 % on top.
        {"collision 1", [](Drawer& d) { d.set_edited_collision(0); }, DrawerInteraction::COL, {102, 60, 0}, {0, 0, 100}},
        {"collision 2", [](Drawer& d) { d.set_edited_collision(1); }, DrawerInteraction::COL, {0, 100, 0}, {0, 102, 60}},
        {"data", [](Drawer& d) { d.set_edit_data_layer(); }, DrawerInteraction::DAT, {0, 100, 0}, {0, 0, 100}},
        // Another collision number shows no collision layer.
        {"collision 5", [](Drawer& d) { d.set_edited_collision(5); }, DrawerInteraction::COL, {0, 100, 0}, {0, 0, 100}},
    };
    const Bma bma = two_layer_map();
    for (const Case& c : cases) {
        // A new Drawer per case keeps one case's mode from carrying into the next; no drawing area
        // is attached.
        Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
        c.set(drawer);
        EXPECT_EQ(drawer.get_interaction_mode(), c.interaction) << c.mode;
        const Canvas canvas = draw_on_canvas(drawer);
        // near allows for rounding in blended values; the message prints the colour actually
        // found.
        EXPECT_PRED2(near, rgb_at(canvas.surface, P1_X, P1_Y), c.p1) << c.mode << ": " << rgb_at(canvas.surface, P1_X, P1_Y);
        EXPECT_PRED2(near, rgb_at(canvas.surface, P2_X, P2_Y), c.p2) << c.mode << ": " << rgb_at(canvas.surface, P2_X, P2_Y);
    }
}

// Collision 2 is edited on a one-layer map: red 200 at P1 halves to 100, and green at 40 % over
// veiled blue 100 gives (0, 102, 60) at P2.
TEST(MapBgDrawer, OnAOneLayerMapTheVeilFollowsLayerZero) {
    Bma bma = two_layer_map();
    bma.number_of_layers = 1;
    bma.layer1.reset();
    SurfaceTable table = two_layer_table();
    // Table trimmed to the single layer the map now has.
    table.resize(1);
    Drawer drawer(nullptr, &bma, 0, 0, table);
    drawer.set_edited_collision(1);
    const Canvas canvas = draw_on_canvas(drawer);
    EXPECT_PRED2(near, rgb_at(canvas.surface, P1_X, P1_Y), (Rgb{100, 0, 0}));
    EXPECT_PRED2(near, rgb_at(canvas.surface, P2_X, P2_Y), (Rgb{0, 102, 60}));
}

// In a chunk mode only the edited layer is drawn, so P1 shows layer 0's red without layer 1's
// green; in collision mode no chunk layer is drawn, leaving red at 40 % over black, (102, 0, 0),
// at P1 and plain black at P2.
TEST(MapBgDrawer, ShowingOnlyTheEditedLayerHidesAllLayersOutsideChunkModes) {
    const Bma bma = two_layer_map();
    Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
    drawer.set_show_only_edited_layer(true);
    drawer.set_edited_layer(0);
    Canvas canvas = draw_on_canvas(drawer);
    EXPECT_EQ(rgb_at(canvas.surface, P1_X, P1_Y), RED);
    drawer.set_edited_collision(0);
    canvas = draw_on_canvas(drawer);
    EXPECT_PRED2(near, rgb_at(canvas.surface, P1_X, P1_Y), (Rgb{102, 0, 0}));
    EXPECT_EQ(rgb_at(canvas.surface, P2_X, P2_Y), BLACK);
}

// Neither chunk 0 nor an index past the collection paints, so the whole canvas keeps the
// background, black or magenta; the corners (0, 0) and (47, 23) check the edges.
TEST(MapBgDrawer, ChunkZeroAndUnknownChunksLeaveTheBackground) {
    Bma bma = two_layer_map();
    bma.layer0 = {0, 7};  // 7 lies past layer 0's three chunks
    bma.layer1 = std::vector<uint16_t>{0, 0};
    for (bool pink : {false, true}) {
        Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
        drawer.set_pink_bg(pink);
        const Canvas canvas = draw_on_canvas(drawer);
        for (auto [x, y] : {std::pair{P1_X, P1_Y}, std::pair{P2_X, P2_Y}, std::pair{0, 0}, std::pair{47, 23}}) {
            EXPECT_EQ(rgb_at(canvas.surface, x, y), pink ? MAGENTA : BLACK) << x << "," << y;
            // The background is opaque, not left transparent.
            EXPECT_EQ(alpha_at(canvas.surface, x, y), 255);
        }
    }
}

TEST(MapBgDrawer, LayersAndOverlaysTheMapLacksPaintNothing) {
    // A map without collision and data layers, and a table with one collection for two layers.
    Bma bma = two_layer_map();
    bma.collision.reset();
    bma.collision2.reset();
    SurfaceTable table = two_layer_table();
    table.resize(1);
    Drawer drawer(nullptr, &bma, 0, 0, table);
    // Each mode names something missing: layer 1 has no collection and there are no collision or
    // data vectors; the out-of-range selected chunk 5 and the brush at (0, 0) are added on top.
    const std::vector<std::function<void(Drawer&)>> modes = {[](Drawer& d) { d.set_edited_layer(1); },
                                                             [](Drawer& d) { d.set_edited_collision(0); },
                                                             [](Drawer& d) { d.set_edit_data_layer(); }};
    for (const auto& set : modes) {
        set(drawer);
        drawer.set_selected_chunk(5);
        drawer.set_mouse_position(0, 0);
        const Canvas canvas = draw_on_canvas(drawer);
        // P2 lies outside the brush's tile, so only layer 0's blue under the veil remains, 200
        // halved to 100.
        EXPECT_PRED2(near, rgb_at(canvas.surface, P2_X, P2_Y), (Rgb{0, 0, 100}));
    }
    // Without a BMA the caller's mappings may name a layer the table lacks, too.
    Drawer bare(nullptr, nullptr, 0, 0, {});
    // mappings holds chunk numbers per layer; with an empty table neither layer finds a
    // collection.
    bare.mappings = {{1}, {3}};
    const Canvas canvas = draw_on_canvas(bare, 24, 24);
    EXPECT_EQ(rgb_at(canvas.surface, 12, 12), BLACK);
}

// Records the data layer's texts instead of showing them.
class TextRecordingDrawer : public Drawer {
public:
    using Drawer::Drawer;
    // Sets the Drawer's data_layer and width_in_tiles directly, so values are tested without a BMA
    // data block.
    void set_data(std::vector<int> values, int width) {
        data_layer = std::move(values);
        width_in_tiles = width;
    }
    std::vector<std::tuple<double, double, std::string>> texts;

protected:
    // Replaces the Drawer's text painting; each call is stored with its position and text.
    void show_text(const Cairo::RefPtr<Cairo::Context>&, double x, double y, const std::string& text) override {
        texts.emplace_back(x, y, text);
    }
};

TEST(MapBgDrawer, DataValuesShowAsTwoDigitHexAtTheirTiles) {
    const Bma bma = two_layer_map();
    TextRecordingDrawer drawer(nullptr, &bma, 0, 0, two_layer_table());
    drawer.set_data({0, 5, 171, 300, 10, 0}, 3);
    drawer.set_edit_data_layer();
    draw_on_canvas(drawer);
    // Width 3 puts index i at tile (i % 3, i / 3), recorded at x = tile x × 8, y = tile y × 8 + 6:
    // 171 at index 2 gives (16, 6, "ab"), 300 at index 3 gives (0, 14, "12c"); the zeros at
    // indices 0 and 5 give no text.
    const std::vector<std::tuple<double, double, std::string>> expected = {
        {8, 6, "05"}, {16, 6, "ab"}, {0, 14, "12c"}, {8, 14, "0a"}};
    EXPECT_EQ(drawer.texts, expected);

    // The brush of the data mode shows its value the same way; 0 shows nothing.
    drawer.texts.clear();
    // Empty data leaves only the brush to print; mouse (16, 8) is tile (2, 1), so its text lands
    // at (16, 14).
    drawer.set_data({}, 3);
    drawer.set_mouse_position(16, 8);
    drawer.set_interaction_dat_value(0);
    draw_on_canvas(drawer);
    EXPECT_TRUE(drawer.texts.empty());
    drawer.set_interaction_dat_value(171);
    draw_on_canvas(drawer);
    EXPECT_EQ(drawer.texts, (std::vector<std::tuple<double, double, std::string>>{{16, 14, "ab"}}));
}

TEST(MapBgDrawer, DataValuesArePaintedInBlue) {
    Bma bma = two_layer_map();
    bma.layer0 = {0, 0};
    bma.layer1 = std::vector<uint16_t>{0, 0};
    // The data layer comes from unknown_data_block, one byte per tile of the 6×3 map, with unk6
    // set to 1.
    bma.unk6 = 1;
    bma.unknown_data_block = std::vector<uint8_t>(18);
    (*bma.unknown_data_block)[1] = 0xab;  // tile (1, 0); tile (0, 0) stays 0
    Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
    drawer.set_edit_data_layer();
    const Canvas canvas = draw_on_canvas(drawer);
    // Counts pure blue pixels in the top-row tile tile_x; both chunk layers are empty and the
    // background black, so any such pixel comes from a drawn value.
    const auto blue_pixels = [&](int tile_x) {
        int count = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = tile_x * 8; x < tile_x * 8 + 8; ++x) {
                const Rgb c = rgb_at(canvas.surface, x, y);
                if (c.b > 0 && c.r == 0 && c.g == 0) ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(blue_pixels(0), 0);
    EXPECT_GT(blue_pixels(1), 0);
}

// The whole map in one colour.
class FlatTileset : public lanternox::AbstractMapTilesetRenderer {
public:
    // Ignores the tile indices and returns an opaque yellow image, width × 24 pixels wide and 24
    // tall.
    lximage::Image render(std::span<const int>, int width) const override {
        return lximage::Image::new_rgba(width * 24, 24, {255, 255, 0, 255});
    }
};

TEST(MapBgDrawer, AnEnabledOverlayReplacesTheChunkLayersOnly) {
    const Bma bma = two_layer_map();
    Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
    auto overlay = std::make_shared<lanternox::MapTilesetOverlay>(std::make_shared<FlatTileset>());
    drawer.add_overlay(overlay);
    drawer.set_edited_collision(0);
    drawer.set_draw_tile_grid(true);
    drawer.set_interaction_col_solid(true);
    // Mouse (24, 0) is tile (3, 0), whose pixel (28, 4) the solid-collision brush paints.
    drawer.set_mouse_position(24, 0);

    // Yellow with red at 40 % keeps red at 255 and gives green 255 × 0.6 = 153 at P1; tile (5, 2),
    // holding (44, 20), has no collision and stays pure yellow.
    Canvas canvas = draw_on_canvas(drawer);
    // No veil either: it belongs to the chunk layers.
    EXPECT_PRED2(near, rgb_at(canvas.surface, P1_X, P1_Y), (Rgb{255, 153, 0})) << rgb_at(canvas.surface, P1_X, P1_Y);
    EXPECT_EQ(rgb_at(canvas.surface, 44, 20), (Rgb{255, 255, 0}));
    // The brush (a solid red tile at the mouse) and the grid stay on top.
    EXPECT_EQ(rgb_at(canvas.surface, 28, 4), (Rgb{255, 0, 0}));
    // Nothing else is drawn in tile (5, 2), so any non-yellow pixel there comes from the tile
    // grid.
    bool grid_seen = false;
    for (int y = 16; y < 24; ++y) {
        for (int x = 40; x < 48; ++x) grid_seen = grid_seen || rgb_at(canvas.surface, x, y) != Rgb{255, 255, 0};
    }
    EXPECT_TRUE(grid_seen);

    // Disabled, the chunk layers and the veil come back, giving the collision 1 colour again.
    overlay->enabled = false;
    canvas = draw_on_canvas(drawer);
    EXPECT_PRED2(near, rgb_at(canvas.surface, P1_X, P1_Y), (Rgb{102, 60, 0}));

    overlay->enabled = true;
    // reset loads the map afresh and drops the overlay, though it is still enabled.
    drawer.reset(&bma, 0, 0, two_layer_table());
    EXPECT_EQ(drawer.get_overlay(), nullptr);
}

// Pixel (4, 4) lies in the brush tile at mouse (0, 0). A chunk past the layer shows blue at 30 %
// over the layer 0 mix (60, 140, 0): 42, 98 and 0.3 × 255 ≈ 77; free collision tints the veiled
// green 100 the same way, to 70 and 77.
TEST(MapBgDrawer, TheBrushShowsWhatItWouldPlace) {
    struct Case {
        const char* mode;
        std::function<void(Drawer&)> set;
        Rgb at_brush;
    };
    const Case cases[] = {
        {"chunk 2 on layer 0", [](Drawer& d) { d.set_edited_layer(0); d.set_selected_chunk(2); }, BLUE},
        {"chunk past the layer", [](Drawer& d) { d.set_edited_layer(0); d.set_selected_chunk(9); }, {42, 98, 77}},
        {"solid collision", [](Drawer& d) { d.set_edited_collision(0); d.set_interaction_col_solid(true); },
         {255, 0, 0}},
        // Clearing collision shows only the blue frame over the veiled map.
        {"free collision", [](Drawer& d) { d.set_edited_collision(0); }, {0, 70, 77}},
    };
    const Bma bma = two_layer_map();
    for (const Case& c : cases) {
        Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
        c.set(drawer);
        drawer.set_mouse_position(0, 0);
        const Canvas canvas = draw_on_canvas(drawer);
        EXPECT_PRED2(near, rgb_at(canvas.surface, 4, 4), c.at_brush) << c.mode << ": " << rgb_at(canvas.surface, 4, 4);
    }
}

// Frames and mappings are read again on each draw, so advancing the animation context and editing
// mappings both show without rebuilding the Drawer.
TEST(MapBgDrawer, RedrawsFollowEditsOfTheMappingsAndTheAnimation) {
    const Bma bma = two_layer_map();
    SurfaceTable table = two_layer_table();
    // Chunk 2 of layer 0 animates: blue, then red.
    table[0][2][0].push_back(flat_chunk(RED));
    Drawer drawer(nullptr, &bma, 1, 0, table);
    EXPECT_EQ(rgb_at(draw_on_canvas(drawer).surface, P2_X, P2_Y), BLUE);
    drawer.get_animation_context().advance();
    EXPECT_EQ(rgb_at(draw_on_canvas(drawer).surface, P2_X, P2_Y), RED);
    // Position 1 of layer 0 set to chunk 0 paints nothing; layer 1 is also 0 there, so black.
    drawer.mappings[0][1] = 0;
    EXPECT_EQ(rgb_at(draw_on_canvas(drawer).surface, P2_X, P2_Y), BLACK);
    drawer.mappings[0][1] = 1;
    // Chunk 1 is red in every frame.
    EXPECT_EQ(rgb_at(draw_on_canvas(drawer).surface, P2_X, P2_Y), RED);
    // A shorter list leaves the dropped positions empty.
    drawer.mappings[0].resize(1);
    drawer.mappings[1].resize(1);
    const Canvas canvas = draw_on_canvas(drawer);
    EXPECT_EQ(rgb_at(canvas.surface, P2_X, P2_Y), BLACK);
    // P1 keeps position 0 on both layers, so layer 1's green still shows.
    EXPECT_EQ(rgb_at(canvas.surface, P1_X, P1_Y), GREEN);
}

// At scale 2 each chunk is 48 pixels wide: x 47 is the last column of the first chunk and x 48 the
// first of the second, and exact colours on both sides of the seam show no smoothing across it.
TEST(MapBgDrawer, TheScaleEnlargesTheMapWithSharpPixels) {
    const Bma bma = two_layer_map();
    Drawer drawer(nullptr, &bma, 0, 0, two_layer_table());
    drawer.set_scale(2);
    const Canvas canvas = draw_on_canvas(drawer, 96, 48);
    EXPECT_EQ(rgb_at(canvas.surface, 47, 0), GREEN);
    EXPECT_EQ(rgb_at(canvas.surface, 48, 0), BLUE);
    EXPECT_EQ(rgb_at(canvas.surface, 95, 47), BLUE);
}

}  // namespace
}  // namespace lanternox_test
