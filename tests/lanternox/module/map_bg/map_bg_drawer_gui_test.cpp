/*
 * GUI tests of the Drawer and DrawerCellRenderer under a real GTK main loop. flat_chunks builds
 * tables whose chunk colour encodes layer and index in the green channel, and pixel_at reads raw
 * ARGB32 words, so expected pixels are hex constants. The tests cover cell sizing and painting,
 * the chunkidx property's range, how the Drawer's tick timer stops once its DrawingArea loses its
 * parent or is destroyed, and a window showing a demo map in each edit mode, saved as screenshots.
 */
#include "lanternox/module/map_bg/drawer.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/iconview.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/module/map_bg/drawer_cell_renderer.h"
#include "lanternox/module/map_bg/preparation.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "nds/rom.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using map_bg::Drawer;
using map_bg::DrawerCellRenderer;
using map_bg::MapBgPreparation;

// Flushes pending Cairo drawing first, then copies the 32-bit pixel at (x, y) using the row
// stride; ARGB32 keeps alpha in the top byte, so opaque green 80 reads 0xff005000.
uint32_t pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    surface->flush();
    uint32_t word;
    std::memcpy(&word, surface->get_data() + y * surface->get_stride() + x * 4, sizeof word);
    return word;
}

// Chunk n of layer l is one flat colour, n * 40 + l * 20 in green.
Drawer::SurfaceTable flat_chunks(int layers, int count) {
    Drawer::SurfaceTable table(static_cast<size_t>(layers));
    for (int layer = 0; layer < layers; ++layer) {
        auto& collection = table[static_cast<size_t>(layer)];
        for (int chunk = 0; chunk < count; ++chunk) {
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 24, 24);
            auto ctx = Cairo::Context::create(surface);
            // Chunk 2 of layer 0 gets green 80, chunk 3 of layer 1 gets 140 (0x8c); with 2 layers
            // of 5 chunks the largest is 180.
            ctx->set_source_rgb(0, (chunk * 40 + layer * 20) / 255.0, 0);
            ctx->paint();
            // One entry holding one frame per chunk.
            collection.push_back({{surface}});
        }
    }
    return table;
}

using test::iterate_until;

// Iterates until a timeout of `ticks` drawer periods has run.
void let_ticks_pass(int ticks) {
    // The timeout fires once and returns false, which disconnects it; iterate_until runs the loop
    // until it has fired.
    bool waited = false;
    auto timeout = Glib::signal_timeout().connect(
        [&] {
            waited = true;
            return false;
        },
        static_cast<unsigned int>(ticks) * tiled_img::TICK_MS);
    iterate_until([&] { return waited; });
}

class MapBgDrawerGuiTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        // gtkmm's internals are set up once for the suite before widgets are created in the tests.
        Gtk::Main::init_gtkmm_internals();
    }
};

TEST_F(MapBgDrawerGuiTest, CellsAreOneScaledChunk) {
    Gtk::IconView icon_view;
    // Size is the 24-pixel chunk times the scale; 2.3 × 24 = 55.2 gives 55.
    for (auto [scale, size] : {std::pair{1.0, 24}, std::pair{2.0, 48}, std::pair{2.3, 55}}) {
        DrawerCellRenderer renderer(&icon_view, 0, 0, 0, flat_chunks(1, 2));
        renderer.set_scale(scale);
        int minimum = 0, natural = 0;
        renderer.get_preferred_width(icon_view, minimum, natural);
        EXPECT_EQ(minimum, size) << scale;
        EXPECT_EQ(natural, size) << scale;
        renderer.get_preferred_height(icon_view, minimum, natural);
        EXPECT_EQ(minimum, size) << scale;
        EXPECT_EQ(natural, size) << scale;
    }
}

TEST_F(MapBgDrawerGuiTest, ACellShowsItsChunkOfItsLayerAndATintWhenSelected) {
    struct Case {
        int layer;
        int chunkidx;
        bool pink;
        bool selected;
        uint32_t inside;
    };
    // 0xff005000 is green 80 = 2 × 40; 0xff008c00 is 140 = 3 × 40 + 20; 0xff00004c is blue 76 ≈
    // 0.3 × 255 over black.
    const Case cases[] = {
        {0, 2, false, false, 0xff005000},  // chunk 2 of layer 0
        {1, 3, false, false, 0xff008c00},  // chunk 3 of layer 1
        {0, 0, false, false, 0xff000000},  // chunk 0: only the background square
        {1, 0, true, false, 0xffff00ff},
        {0, 0, false, true, 0xff00004c},  // blue at 30 % over black
        {0, 9, false, false, 0xff000000},  // past the layer
    };
    Gtk::IconView icon_view;
    for (const Case& c : cases) {
        DrawerCellRenderer renderer(&icon_view, c.layer, 0, 0, flat_chunks(2, 5));
        renderer.set_pink_bg(c.pink);
        renderer.property_chunkidx() = c.chunkidx;
        EXPECT_EQ(renderer.property_chunkidx().get_value(), c.chunkidx);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 60, 60);
        auto ctx = Cairo::Context::create(surface);
        // With the translate, area (10, 20, 24, 24) lands on pixels 11–34 by 21–44, so (11, 21)
        // and (34, 44) are inside and (10, 20) and (35, 45) outside.
        ctx->translate(1, 1);
        const Gdk::Rectangle area(10, 20, 24, 24);
        renderer.render(ctx, icon_view, area, area,
                        c.selected ? Gtk::CELL_RENDERER_SELECTED : Gtk::CellRendererState(0));
        // The context's transformation is the caller's again.
        double x = 0, y = 0;
        ctx->user_to_device(x, y);
        EXPECT_EQ(x, 1);
        EXPECT_EQ(y, 1);
        EXPECT_EQ(pixel_at(surface, 11, 21), c.inside) << "layer " << c.layer << " chunk " << c.chunkidx;
        EXPECT_EQ(pixel_at(surface, 34, 44), c.inside);
        EXPECT_EQ(pixel_at(surface, 35, 45), 0u);
        EXPECT_EQ(pixel_at(surface, 10, 20), 0u);
    }
}

// Setting -1 is rejected with exactly one logged warning and the property keeps MAX_INDEX;
// take_messages collects what was logged.
TEST_F(MapBgDrawerGuiTest, ChunkidxKeepsToItsRange) {
    Gtk::IconView icon_view;
    DrawerCellRenderer renderer(&icon_view, 0, 0, 0, flat_chunks(1, 2));
    renderer.property_chunkidx() = DrawerCellRenderer::MAX_INDEX;
    renderer.property_chunkidx() = -1;
    EXPECT_EQ(renderer.property_chunkidx().get_value(), DrawerCellRenderer::MAX_INDEX);
    const auto messages = take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("out of range for property 'chunkidx'"), std::string::npos) << messages[0];
}

TEST_F(MapBgDrawerGuiTest, ARemovedAreaEndsTheTimerWithinOneTick) {
    Gtk::Box box;
    auto area = std::make_unique<Gtk::DrawingArea>();
    box.add(*area);
    // The area sits in a parent box; start begins the tick timer, which advances the frame counter
    // the loop waits on.
    Drawer drawer(area.get(), nullptr, 1, 0, flat_chunks(1, 2));
    drawer.start();
    EXPECT_TRUE(drawer.is_drawing_active());
    ASSERT_TRUE(iterate_until([&] { return drawer.get_animation_context().get_frame_counter() >= 2; }));

    box.remove(*area);
    // Captured right after removal; any later change would mean the timer still advanced.
    const int frames = drawer.get_animation_context().get_frame_counter();
    // The next tick finds the area without parent and ends the timer without advancing.
    ASSERT_TRUE(iterate_until([&] { return !drawer.is_drawing_active(); }));
    EXPECT_EQ(drawer.get_animation_context().get_frame_counter(), frames);
    // Three more tick periods show the timer is gone, not merely late.
    let_ticks_pass(3);
    EXPECT_EQ(drawer.get_animation_context().get_frame_counter(), frames);
    // The area is the caller's: still alive and usable.
    area->queue_draw();

    // A drawer outliving its area stops too.
    auto* owned = new Gtk::DrawingArea;
    box.add(*owned);
    Drawer orphan(owned, nullptr, 1, 0, flat_chunks(1, 2));
    orphan.start();
    // Destroying the area stops the drawer at once, before any tick: is_drawing_active is false
    // right after delete and the counter never moves.
    delete owned;
    EXPECT_FALSE(orphan.is_drawing_active());
    let_ticks_pass(3);
    EXPECT_EQ(orphan.get_animation_context().get_frame_counter(), 0);
}

// The demo map T00P01 (two layers, animated tiles and palettes, both collision layers, a data
// layer) in a window, as the editor page shows it, in every edit mode.
TEST_F(MapBgDrawerGuiTest, AWindowShowsTheDemoMapInEveryEditMode) {
    using namespace lanternox_files;
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    const auto list = FileType::BG_LIST_DAT.deserialize(rom.get_file(BG_LIST_PATH));
    const BgListEntry& entry = list->level.at(1);
    ASSERT_EQ(entry.bma_name, "T00P01");
    // Builds ROM paths from the list's names, lower-cased, under lanternox_files::DIR with the
    // given extension.
    const auto path = [](const std::string& name, const char* ext) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::string(lanternox_files::DIR) + "/" + lower + ext;
    };
    const auto bma = FileType::BMA.deserialize(rom.get_file(path(entry.bma_name, BMA_EXT)));
    const auto bpc = FileType::BPC.deserialize(rom.get_file(path(entry.bpc_name, BPC_EXT)));
    const auto bpl = FileType::BPL.deserialize(rom.get_file(path(entry.bpl_name, BPL_EXT)));
    std::vector<std::shared_ptr<Bpa>> bpas;
    for (const auto& name : entry.bpa_names) {
        // Empty BPA slots stay as nullptr so the others keep their positions.
        bpas.push_back(name ? FileType::BPA.deserialize(rom.get_file(path(*name, BPA_EXT))) : nullptr);
    }
    MapBgPreparation preparation;
    // init_chunk_imgs fills chunks_surfaces and the BPA and palette animation durations that the
    // Drawer takes below.
    preparation.init_chunk_imgs(*bpc, *bpl, bpas);

    const int width = bma->map_width_chunks * 24;
    const int height = bma->map_height_chunks * 24;
    Gtk::Window window;
    window.set_title("Map background drawer");
    Gtk::ScrolledWindow scroller;
    Gtk::DrawingArea area;
    // Area and window are doubled to match set_scale(2); the window adds a small margin.
    area.set_size_request(width * 2, height * 2);
    scroller.add(area);
    window.add(scroller);
    window.set_default_size(width * 2 + 4, height * 2 + 4);
    Drawer drawer(&area, bma.get(), preparation.bpa_durations, preparation.pal_ani_durations,
                  preparation.chunks_surfaces);
    drawer.set_scale(2);
    drawer.set_draw_chunk_grid(true);
    drawer.start();
    window.show_all();
    // Focus is reported so the timer keeps redrawing the window, which the wait in the loop relies
    // on.
    EventManager::instance().main_window_has_focus();
    int draws = 0;
    // Counts draws; the handler returns false and runs before the default handler, so drawing
    // still goes on.
    auto counter = area.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            ++draws;
            return false;
        },
        false);

    struct Mode {
        const char* name;
        std::function<void()> set;
    };
    const Mode modes[] = {
        {"layer1", [&] { drawer.set_edited_layer(0); }},
        {"layer2", [&] { drawer.set_edited_layer(1); }},
        {"collision1", [&] { drawer.set_edited_collision(0); }},
        {"collision2", [&] { drawer.set_edited_collision(1); }},
        {"data", [&] { drawer.set_edit_data_layer(); }},
    };
    const fs::path shots = test::screenshot_dir();
    std::vector<uint32_t> centres;
    for (const Mode& mode : modes) {
        mode.set();
        drawer.set_mouse_position(48, 48);
        const int before = draws;
        // The timer keeps redrawing the focused window.
        ASSERT_TRUE(iterate_until([&] { return draws >= before + 2; })) << mode.name;
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * 2, height * 2);
        // Draws again onto an offscreen surface to save a PNG and read pixels apart from the
        // window.
        drawer.draw(Cairo::Context::create(surface));
        surface->write_to_png((shots / ("map_bg_drawer_" + std::string(mode.name) + ".png")).string());
        // The canvas is covered: no pixel left transparent.
        int transparent = 0;
        // Every seventh pixel in each direction is sampled; each must be fully opaque.
        for (int y = 0; y < height * 2; y += 7) {
            for (int x = 0; x < width * 2; x += 7) transparent += pixel_at(surface, x, y) >> 24 != 0xff;
        }
        EXPECT_EQ(transparent, 0) << mode.name;
        // The centre of the doubled canvas is kept per mode for the comparisons below.
        centres.push_back(pixel_at(surface, width, height));
    }
    // Editing a chunk layer leaves layer 1 bright; the other modes darken it.
    EXPECT_NE(centres[0], centres[1]);
    EXPECT_NE(centres[0], centres[2]);

    // The display shows the drawn map, not an empty canvas.
    EXPECT_GT(test::screenshot(window, "map_bg_drawer_window").part(area).colours(), 1u);
    counter.disconnect();
    // The timer is stopped and the window hidden before the local widgets are destroyed.
    drawer.stop();
    window.hide();
}

}  // namespace
}  // namespace lanternox
