/*
 * Tests tile drawing in tiled_img: DrawerTiledCellRenderer's size requests, its drawing of a 3 × 3
 * chunk into a Cairo surface, the range check on its tileidx property, and DrawerTiled's animation
 * timer, which must stop once its widget is unparented or destroyed. Tiles are flat 8 × 8 colours,
 * so every drawn pixel can be matched to one tile.
 */
#include "lanternox/module/tiled_img/drawer_tiled_cell_renderer.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/iconview.h>
#include <gtkmm/main.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/tiled_img/drawer_tiled.h"

namespace lanternox {
namespace {

using lanternox_files::TilemapEntry;
using tiled_img::AnimationContext;
using tiled_img::DrawerTiled;
using tiled_img::DrawerTiledCellRenderer;

// Tile n is one flat colour, n * 10 in red.
uint32_t colour_of(int tile) {
    // Opaque red of intensity tile × 10: tile 12 gives 0xff780000.
    return 0xff000000u | static_cast<uint32_t>(tile * 10) << 16;
}

AnimationContext::SurfaceTable flat_tiles(int count) {
    // One palette holding, for each tile, one palette frame with one tile frame.
    AnimationContext::SurfaceTable table(1);
    for (int tile = 0; tile < count; ++tile) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
        auto ctx = Cairo::Context::create(surface);
        // Painting red at tile × 10 / 255 yields pixels equal to colour_of(tile).
        ctx->set_source_rgb(tile * 10 / 255.0, 0, 0);
        ctx->paint();
        table[0].push_back({{surface}});
    }
    return table;
}

uint32_t pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    surface->flush();
    uint32_t word;
    // Rows are get_stride() bytes apart, which may exceed width × 4; each pixel is one 4-byte
    // word.
    std::memcpy(&word, surface->get_data() + y * surface->get_stride() + x * 4, sizeof word);
    return word;
}

using test::iterate_until;

class TiledImgDrawersTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
};

TEST_F(TiledImgDrawersTest, CellsAskForTheirScaledSize) {
    Gtk::IconView icon_view;
    // A chunk renderer with scale 1 covers 3 × 8 = 24 pixels; a single-tile renderer with scale 3
    // covers 8 × 3 = 24 too.
    auto chunks = std::make_unique<DrawerTiledCellRenderer>(&icon_view, 0, 0, true, std::vector<TilemapEntry>(9),
                                                            flat_tiles(2), 1);
    auto tiles = std::make_unique<DrawerTiledCellRenderer>(&icon_view, 0, 0, false, std::vector<TilemapEntry>(1),
                                                           flat_tiles(2), 3);
    for (auto* renderer : {chunks.get(), tiles.get()}) {
        int minimum = 0, natural = 0;
        renderer->get_preferred_width(icon_view, minimum, natural);
        EXPECT_EQ(minimum, 24);
        EXPECT_EQ(natural, 24);
        renderer->get_preferred_height(icon_view, minimum, natural);
        EXPECT_EQ(minimum, 24);
        EXPECT_EQ(natural, 24);
    }
}

TEST_F(TiledImgDrawersTest, AChunkCellDrawsTheNineEntriesFromTileidxAtItsArea) {
    Gtk::IconView icon_view;
    // Two chunks: tiles 1 to 9, then tiles 10 to 18.
    std::vector<TilemapEntry> mappings;
    for (uint16_t tile = 1; tile <= 18; ++tile) mappings.push_back({.idx = tile});
    auto renderer = std::make_unique<DrawerTiledCellRenderer>(&icon_view, 0, 0, true, mappings, flat_tiles(19), 1);
    // tileidx 9 selects the second chunk, entries 9 to 17, which show tiles 10 to 18.
    renderer->property_tileidx() = 9;

    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 48);
    auto ctx = Cairo::Context::create(surface);
    const Gdk::Rectangle area(10, 20, 24, 24);
    renderer->render(ctx, icon_view, area, area, Gtk::CellRendererState(0));
    for (int i = 0; i < 9; ++i) {
        // Tile i of the chunk fills the 8 × 8 block at column i mod 3, row i / 3 from the area
        // origin, sampled at its centre: i = 4 is pixel (22, 32), tile 14.
        EXPECT_EQ(pixel_at(surface, 10 + (i % 3) * 8 + 4, 20 + (i / 3) * 8 + 4), colour_of(10 + i)) << "tile " << i;
    }
    // Pixels just left of the area and just right of it on its last row stay untouched, so drawing
    // keeps inside the area.
    EXPECT_EQ(pixel_at(surface, 9, 20), 0u);
    EXPECT_EQ(pixel_at(surface, 34, 43), 0u);

    // A chunk index whose entries run past the list cannot be drawn; as from any handler, the
    // failure goes to the program's exception handlers.
    std::string failure;
    // The handler rethrows the current exception to inspect it; an exception of another type is
    // not caught here.
    auto handler = Glib::add_exception_handler([&] {
        try {
            throw;
        } catch (const std::invalid_argument& error) {
            failure = error.what();
        }
    });
    // Entries 12 to 20 would be needed, but only 18 exist.
    renderer->property_tileidx() = 12;
    renderer->render(ctx, icon_view, area, area, Gtk::CellRendererState(0));
    handler.disconnect();
    EXPECT_EQ(failure, "Only 1x1 or 3x3 supported.");
}

TEST_F(TiledImgDrawersTest, TileidxKeepsToItsRange) {
    Gtk::IconView icon_view;
    DrawerTiledCellRenderer renderer(&icon_view, 0, 0, false, std::vector<TilemapEntry>(1), flat_tiles(2), 1);
    EXPECT_EQ(renderer.property_tileidx().get_value(), 0);
    renderer.property_tileidx() = DrawerTiledCellRenderer::MAX_INDEX;
    EXPECT_EQ(renderer.property_tileidx().get_value(), DrawerTiledCellRenderer::MAX_INDEX);
    for (int refused : {-1, DrawerTiledCellRenderer::MAX_INDEX + 1}) {
        // Values outside 0 to MAX_INDEX are refused: the property keeps its previous value and
        // GLib logs one warning, collected by the fixture's take_messages.
        renderer.property_tileidx() = refused;
        EXPECT_EQ(renderer.property_tileidx().get_value(), DrawerTiledCellRenderer::MAX_INDEX);
        const auto messages = take_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("out of range for property 'tileidx'"), std::string::npos) << messages[0];
    }
}

TEST_F(TiledImgDrawersTest, TheTimerAnimatesUntilTheWidgetLosesItsParent) {
    Gtk::Box box;
    // The drawing area is owned here, so removing it from the box leaves it alive.
    auto area = std::make_unique<Gtk::DrawingArea>();
    box.add(*area);
    DrawerTiled drawer(area.get(), {{.idx = 1}}, 1, 0, flat_tiles(2));
    drawer.start();
    EXPECT_TRUE(drawer.is_drawing_active());
    // Waits for at least two timer ticks while the area has a parent.
    ASSERT_TRUE(iterate_until([&] { return drawer.get_animation_context().get_frame_counter() >= 2; }));

    box.remove(*area);
    ASSERT_TRUE(iterate_until([&] { return !drawer.is_drawing_active(); }));
    const int frames = drawer.get_animation_context().get_frame_counter();
    // The widget is the caller's: still alive and usable.
    area->queue_draw();
    // One more timer period passes without a tick.
    bool waited = false;
    // Waits three timer periods; the frame counter must not move in that time.
    auto timeout = Glib::signal_timeout().connect(
        [&] {
            waited = true;
            return false;
        },
        3 * tiled_img::TICK_MS);
    ASSERT_TRUE(iterate_until([&] { return waited; }));
    EXPECT_EQ(drawer.get_animation_context().get_frame_counter(), frames);
}

TEST_F(TiledImgDrawersTest, ADrawerOutlivingItsWidgetStops) {
    Gtk::Box box;
    // Held by a raw pointer so the test can destroy it while the drawer still exists.
    auto* area = new Gtk::DrawingArea;
    box.add(*area);
    DrawerTiled drawer(area, {{.idx = 1}}, 1, 0, flat_tiles(2));
    drawer.start();
    delete area;
    // Destroying the widget stops drawing at once, without a main-loop iteration.
    EXPECT_FALSE(drawer.is_drawing_active());
    drawer.start();  // no widget: nothing to connect to
    bool waited = false;
    auto timeout = Glib::signal_timeout().connect(
        [&] {
            waited = true;
            return false;
        },
        3 * tiled_img::TICK_MS);
    ASSERT_TRUE(iterate_until([&] { return waited; }));
    // No tick ran, neither before the widget was destroyed nor after the second start.
    EXPECT_EQ(drawer.get_animation_context().get_frame_counter(), 0);
}

}  // namespace
}  // namespace lanternox
