/*
 * Exercises the background Drawer and DrawerCellRenderer by painting them into off-screen ARGB32
 * surfaces and reading back pixels. Chunks are solid squares built here, so each chunk's colour is
 * known, and the fixture's map places them in the first cells of the top two rows. The tests cover
 * the backdrop for empty or unknown chunks, zoom, the brush, and the two grids. They also check
 * that a cell renderer stays within its cell, that a repaint after any change matches a fresh
 * drawer, and that the animation timer stops itself.
 */
#include "lanternox/module/dungeon_graphics/bg_drawer.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox_files/dungeon_bin/dbg.h"

namespace lanternox {
namespace {

using dungeon_graphics::ChunkSurfaces;
using dungeon_graphics::Drawer;
using dungeon_graphics::DrawerCellRenderer;

// The map is 32 chunks of 24 pixels on each side, 768 pixels in all.
constexpr int BG_PX = 32 * 24;

using BgPixel = std::array<int, 3>;  // red, green, blue

Cairo::RefPtr<Cairo::ImageSurface> bg_solid_surface(int side, double r, double g, double b) {
    // A fully opaque square of the given colour, used as a chunk frame or as a white canvas.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
    auto ctx = Cairo::Context::create(surface);
    ctx->set_source_rgb(r, g, b);
    ctx->paint();
    return surface;
}

// Chunk 0 red (it must never show), 1 green, 2 blue; one frame each.
ChunkSurfaces bg_test_chunks() {
    ChunkSurfaces chunks;
    for (const auto& [r, g, b] : std::vector<std::array<double, 3>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
        // One frame holding one surface per chunk.
        chunks.push_back({{bg_solid_surface(24, r, g, b)}});
    }
    return chunks;
}

BgPixel bg_pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    surface->flush();
    const unsigned char* row = surface->get_data() + static_cast<ptrdiff_t>(y) * surface->get_stride();
    // ARGB32 stores each pixel as one native 32-bit word with alpha in the top byte, so red, green
    // and blue are taken from bits 16, 8 and 0.
    const auto* px = reinterpret_cast<const uint32_t*>(row) + x;
    return {static_cast<int>((*px >> 16) & 0xff), static_cast<int>((*px >> 8) & 0xff), static_cast<int>(*px & 0xff)};
}

class DungeonBgDrawerTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        area = std::make_unique<Gtk::DrawingArea>();
        area->set_size_request(BG_PX, BG_PX);
        // Cells 0 to 3 of row 0 get chunks 0, 1, 5 and 2; chunk 0 and the out-of-range chunk 5
        // must both show the backdrop.
        dbg.mappings[0] = 0;
        dbg.mappings[1] = 1;
        dbg.mappings[2] = 5;  // past the chunks
        dbg.mappings[3] = 2;
        dbg.mappings[32] = 1;  // row 1, column 0
    }
    Cairo::RefPtr<Cairo::ImageSurface> paint(Drawer& drawer, int side = BG_PX) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
        // A new surface per call, so each picture starts transparent.
        drawer.draw(Cairo::Context::create(surface));
        return surface;
    }
    static bool same_pixels(const Cairo::RefPtr<Cairo::ImageSurface>& a, const Cairo::RefPtr<Cairo::ImageSurface>& b) {
        a->flush();
        b->flush();
        // Compares the raw bytes of both surfaces, stride padding included; the two must share
        // size and format.
        const size_t size = static_cast<size_t>(a->get_stride()) * static_cast<size_t>(a->get_height());
        return std::equal(a->get_data(), a->get_data() + size, b->get_data());
    }

    std::unique_ptr<Gtk::DrawingArea> area;
    lanternox_files::Dbg dbg;
};

TEST_F(DungeonBgDrawerTest, EmptyCellsAndChunksPastTheListShowTheBackdrop) {
    // 9999 matches the pal_ani_durations that build_chunk_images gives a tileset without
    // animation.
    Drawer drawer(area.get(), &dbg, 9999, bg_test_chunks());
    // Grids off so only chunks and backdrop land in the sampled pixels.
    drawer.set_draw_tile_grid(false);
    drawer.set_draw_chunk_grid(false);
    for (const bool pink : {false, true}) {
        drawer.set_pink_bg(pink);
        const auto surface = paint(drawer);
        const BgPixel backdrop = pink ? BgPixel{255, 0, 255} : BgPixel{0, 0, 0};
        EXPECT_EQ(bg_pixel_at(surface, 12, 12), backdrop) << "chunk 0";
        EXPECT_EQ(bg_pixel_at(surface, 24 + 12, 12), (BgPixel{0, 255, 0}));
        EXPECT_EQ(bg_pixel_at(surface, 48 + 12, 12), backdrop) << "a chunk past the list";
        EXPECT_EQ(bg_pixel_at(surface, 72 + 12, 12), (BgPixel{0, 0, 255}));
        EXPECT_EQ(bg_pixel_at(surface, 12, 24 + 12), (BgPixel{0, 255, 0})) << "rows are 32 chunks long";
        // The last pixel lies in a cell the fixture never mapped.
        EXPECT_EQ(bg_pixel_at(surface, BG_PX - 1, BG_PX - 1), backdrop);
    }
    // Zoomed: the same map, each pixel four times as large.
    drawer.set_scale(4);
    const auto zoomed = paint(drawer, BG_PX);
    // At scale 4 a cell is 96 pixels wide: x = 146 falls in cell 1 (green) and x = 242 in cell 2,
    // whose unknown chunk shows the pink backdrop the loop left on.
    EXPECT_EQ(bg_pixel_at(zoomed, 4 * 24 + 50, 50), (BgPixel{0, 255, 0}));
    EXPECT_EQ(bg_pixel_at(zoomed, 4 * 48 + 50, 50), (BgPixel{255, 0, 255}));

    // A null map leaves the drawer without mappings, so even cell 1 shows the black backdrop.
    Drawer no_map(area.get(), nullptr, 9999, bg_test_chunks());
    no_map.set_draw_tile_grid(false);
    no_map.set_draw_chunk_grid(false);
    EXPECT_TRUE(no_map.mappings.empty());
    EXPECT_EQ(bg_pixel_at(paint(no_map), 24 + 12, 12), (BgPixel{0, 0, 0})) << "without a map only the backdrop";
}

TEST_F(DungeonBgDrawerTest, TheBrushShowsOnlyAfterTheMouseMovedInsideTheMap) {
    Drawer drawer(area.get(), &dbg, 9999, bg_test_chunks());
    drawer.set_draw_tile_grid(false);
    drawer.set_draw_chunk_grid(false);
    // Chunk 2 (blue) becomes the brush, but no mouse position has been reported yet.
    drawer.set_selected_chunk(2);
    Drawer plain(area.get(), &dbg, 9999, bg_test_chunks());
    plain.set_draw_tile_grid(false);
    plain.set_draw_chunk_grid(false);
    const auto without_brush = paint(plain);
    // A control: a brush at (0, 0) changes the picture, so same_pixels can detect one.
    plain.set_mouse_position(0, 0);
    EXPECT_FALSE(same_pixels(paint(plain), without_brush)) << "the comparison can see a brush";

    EXPECT_TRUE(same_pixels(paint(drawer), without_brush)) << "before the first motion";
    // 768 is one past the last pixel, so each of these positions is outside the map and draws no
    // brush.
    for (const auto& [x, y] : std::vector<std::array<double, 2>>{{BG_PX, 0}, {0, BG_PX}, {BG_PX, BG_PX}}) {
        drawer.set_mouse_position(x, y);
        EXPECT_TRUE(same_pixels(paint(drawer), without_brush)) << x << ", " << y;
    }
    // The top-left corner of cell (5, 5).
    drawer.set_mouse_position(5 * 24, 5 * 24);
    const auto brushed = paint(drawer);
    EXPECT_EQ(bg_pixel_at(brushed, 5 * 24 + 12, 5 * 24 + 12), (BgPixel{0, 0, 255})) << "the brush chunk";
    // Two pixels outside the cell is inside the brush frame; four pixels outside is past it and
    // shows black.
    const BgPixel frame = bg_pixel_at(brushed, 5 * 24 - 2, 5 * 24 - 2);
    EXPECT_EQ(frame[0], 0);
    EXPECT_GT(frame[2], 50) << "a blue frame three pixels wide around it";
    EXPECT_EQ(bg_pixel_at(brushed, 5 * 24 - 4, 5 * 24 - 4), (BgPixel{0, 0, 0}));
}

TEST_F(DungeonBgDrawerTest, GridsFollowTheirSwitchesInTheirOwnShades) {
    Drawer drawer(area.get(), &dbg, 9999, bg_test_chunks());
    drawer.set_draw_chunk_grid(false);
    // A pink backdrop makes a darkening grid line visible over an empty cell.
    drawer.set_pink_bg(true);
    const auto tiles = paint(drawer);
    const BgPixel magenta{255, 0, 255};
    // A line is one pixel wide on either side of a cell's edge.
    auto line_near = [&magenta](const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
        // Both pixel columns at the edge are checked, as the line may fall on either.
        return bg_pixel_at(surface, x - 1, y) != magenta || bg_pixel_at(surface, x, y) != magenta;
    };
    // A tile line inside an empty (magenta) chunk darkens it; the chunk's middle stays.
    EXPECT_TRUE(line_near(tiles, 8, 12));
    EXPECT_EQ(bg_pixel_at(tiles, 12, 12), (BgPixel{255, 0, 255}));
    drawer.set_draw_tile_grid(false);
    // Only the chunk grid now: x = 8 is a tile edge, x = 24 a chunk edge.
    drawer.set_draw_chunk_grid(true);
    const auto chunks = paint(drawer);
    EXPECT_FALSE(line_near(chunks, 8, 12)) << "no tile lines";
    EXPECT_TRUE(line_near(chunks, 24, 12)) << "a chunk line";
}

TEST_F(DungeonBgDrawerTest, ACellPaintsOnlyInsideItsCell) {
    // Created with new and handed straight to a unique_ptr so it is deleted at the end of the
    // test.
    DrawerCellRenderer* renderer = new DrawerCellRenderer(area.get(), 9999, bg_test_chunks());
    auto owner = std::unique_ptr<Gtk::CellRenderer>(renderer);
    // cell_size is 24 times the scale.
    EXPECT_EQ(renderer->cell_size(), 24);
    renderer->set_scale(2);
    EXPECT_EQ(renderer->cell_size(), 48);
    renderer->set_scale(1);
    // The cell covers pixels 30 to 53 on both axes of a white 100 by 100 surface.
    const Gdk::Rectangle cell(30, 30, 24, 24);
    for (const int chunk : {0, 2}) {
        for (const bool selected : {false, true}) {
            renderer->property_chunkidx() = chunk;
            auto surface = bg_solid_surface(100, 1, 1, 1);
            renderer->render_cell(Cairo::Context::create(surface), cell, selected);
            // Points just left of, right of and below the cell, and far from it, must stay white.
            for (const auto& [x, y] :
                 std::vector<std::array<int, 2>>{{29, 29}, {54, 40}, {40, 54}, {99, 99}, {29, 60}}) {
                EXPECT_EQ(bg_pixel_at(surface, x, y), (BgPixel{255, 255, 255}))
                    << "outside the cell at " << x << ", " << y << " (chunk " << chunk << ")";
            }
            const BgPixel inside = bg_pixel_at(surface, 40, 40);
            // Chunk 0 is drawn as the black backdrop, so red and green stay 0 even when the cell
            // is selected.
            if (chunk == 0) {
                EXPECT_EQ(inside[0], 0) << "the backdrop, not chunk 0";
                EXPECT_EQ(inside[1], 0);
            } else {
                EXPECT_EQ(inside[1], 0);
                EXPECT_GT(inside[2], 150);
            }
            // Blue comes only from chunk 2 itself or from the selection tint.
            EXPECT_EQ(inside[2] > 0, chunk == 2 || selected) << "the blue tint of the selected cell";
        }
    }
    // A chunk number no chunk can have draws the backdrop.
    renderer->property_chunkidx() = 70000;
    auto surface = bg_solid_surface(100, 1, 1, 1);
    renderer->render_cell(Cairo::Context::create(surface), cell, false);
    EXPECT_EQ(bg_pixel_at(surface, 40, 40), (BgPixel{0, 0, 0}));
}

// Chunk 1 is animated: green, then blue on the next palette frame.
ChunkSurfaces bg_animated_chunks() {
    ChunkSurfaces chunks = bg_test_chunks();
    // Two frames for chunk 1, one surface each.
    chunks[1] = {{bg_solid_surface(24, 0, 1, 0)}, {bg_solid_surface(24, 0, 0, 1)}};
    return chunks;
}

TEST_F(DungeonBgDrawerTest, AFrameAfterAChangeMatchesAFreshDrawer) {
    struct Case {
        const char* name;
        std::function<void(Drawer&)> change;
    };
    // Moves the animation context to its next palette frame, which switches chunk 1 between green
    // and blue.
    const auto next_palette_frame = [](Drawer& d) { d.get_animation_context().advance(); };
    const std::vector<Case> cases = {
        {"the animation moved on", next_palette_frame},
        {"a chunk was placed", [](Drawer& d) { d.mappings[40] = 2; }},
        {"a cell was emptied", [](Drawer& d) { d.mappings[32] = 0; }},
        {"the backdrop changed", [](Drawer& d) { d.set_pink_bg(true); }},
        {"the map went away", [](Drawer& d) { d.reset(nullptr, 1, bg_animated_chunks()); }},
        {"new images",
         [this](Drawer& d) {
             ChunkSurfaces chunks = bg_test_chunks();
             chunks[1] = {{bg_solid_surface(24, 1, 1, 0)}};
             d.reset(&dbg, 1, chunks);
         }},
        // Zoomed in, only the top-left of the map is on the surface; what changed outside it
        // shows once the whole map is painted again.
        {"changes outside a zoomed view",
         [this, next_palette_frame](Drawer& d) {
             d.set_scale(4);
             // 32 * 31 + 31 is the bottom-right cell, far outside the 192 pixels of the map that
             // scale 4 puts on a 768-pixel surface.
             d.mappings[32 * 31 + 31] = 2;
             next_palette_frame(d);
             // This paint covers only the top-left eight by eight cells.
             paint(d);
             d.set_scale(1);
         }},
    };
    // Cell 1022 is row 31, column 30; it is set in the shared map before either drawer is made.
    dbg.mappings[32 * 31 + 30] = 1;  // an animated chunk far from the top-left corner
    for (const Case& c : cases) {
        // Duration 1 and an animated chunk 1, so the animation case has a visible change.
        Drawer used(area.get(), &dbg, 1, bg_animated_chunks());
        Drawer fresh(area.get(), &dbg, 1, bg_animated_chunks());
        for (Drawer* d : {&used, &fresh}) {
            d->set_draw_tile_grid(false);
            d->set_draw_chunk_grid(false);
        }
        // used paints once before the change, while fresh only ever paints after it, so any
        // difference means used carried something over from its first paint.
        const auto before = paint(used);
        c.change(used);
        c.change(fresh);
        const auto after = paint(used);
        EXPECT_FALSE(same_pixels(after, before)) << c.name << ": the change shows";
        EXPECT_TRUE(same_pixels(after, paint(fresh))) << c.name;
    }
}

TEST_F(DungeonBgDrawerTest, TheTimerEndsOnceTheAreaHasNoParent) {
    Drawer drawer(area.get(), &dbg, 9999, bg_test_chunks());
    // start creates the timer that tick is called from.
    drawer.start();
    EXPECT_TRUE(drawer.has_timer());
    // tick reports false and drops its timer because the drawing area has no parent.
    EXPECT_FALSE(drawer.tick()) << "the area was never put into a page";
    EXPECT_FALSE(drawer.has_timer());
    EXPECT_FALSE(drawer.is_drawing_active());
}

}  // namespace
}  // namespace lanternox
