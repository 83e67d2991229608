// The fixed room drawer on screen: fixed room 12 of the demo ROM on the full map with its floor's
// tileset, on the minimap, and over a dungeon background, with the grid and the item layer on.
#include <cairomm/region.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "lanternox/core/sprites/sprite_provider.h"
#include "fixed_rooms_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/fixed_room_pointer.h"
#include "lanternox/module/dungeon/room_renderers.h"
#include "lanternox/support/project_test_support.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using dungeon::FixedRoomDrawer;

class FixedRoomDrawerWindowTest : public test::FixedRoomsFixture {};

TEST_F(FixedRoomDrawerWindowTest, RoomTwelveOnTheFullMapTheMinimapAndABackground) {
    open();
    auto& room = module->get_fixed_floor(12);
    auto lists = module->get_fixed_floor_entity_lists();
    auto container = std::make_shared<dungeon::EntityRuleContainer>(lists.entities, lists.items, lists.monsters,
                                                                     lists.tiles, lists.stats);
    auto sprites = project->get_sprite_provider();
    sprites->init_loader(Gdk::Screen::get_default());

    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
    window.add(box);
    std::vector<std::unique_ptr<Gtk::DrawingArea>> areas;
    std::vector<std::unique_ptr<FixedRoomDrawer>> drawers;
    auto add = [&](auto make_renderers, double scale) {
        areas.push_back(std::make_unique<Gtk::DrawingArea>());
        box.pack_start(*areas.back(), false, false);
        auto drawer = std::make_unique<FixedRoomDrawer>(areas.back().get(), &room, sprites, container,
                                                        project->get_string_provider(), module.get());
        drawer->set_scale(scale);
        drawer->set_draw_tile_grid(true);
        drawer->set_info_layer(dungeon::InfoLayer::ITEM);
        make_renderers(*drawer);
        const auto [w, h] = drawer->canvas_size();
        areas.back()->set_size_request(static_cast<int>(w * scale), static_cast<int>(h * scale));
        drawer->start();
        drawers.push_back(std::move(drawer));
    };
    const int tileset = module->get_default_tileset_for_fixed_floor(12);
    ASSERT_LT(tileset, dungeon::TILESET_FIRST_BG);
    add([&](FixedRoomDrawer& d) {
            d.set_tileset_renderer(std::make_shared<dungeon::FixedFloorDrawerTileset>(module->get_dungeon_tileset(tileset)));
            d.set_entity_renderer(std::make_shared<dungeon::FullMapEntityRenderer>(d));
            d.set_mouse_position(7 * 24 + 3, 6 * 24 + 3);
        },
        1.0);
    add([&](FixedRoomDrawer& d) {
            auto tiles = std::make_shared<dungeon::MinimapProvider>(*module->get_zmappa());
            d.set_tileset_renderer(std::make_shared<dungeon::FixedFloorDrawerMinimap>(tiles));
            d.set_entity_renderer(std::make_shared<dungeon::MinimapEntityRenderer>(d, tiles));
        },
        4.0);
    add([&](FixedRoomDrawer& d) {
            d.set_tileset_renderer(std::make_shared<dungeon::FixedFloorDrawerBackground>(
                module->get_dungeon_background(0), dungeon::DungeonModule::get_dummy_tileset()));
            d.set_entity_renderer(std::make_shared<dungeon::FullMapEntityRenderer>(d));
            d.set_info_layer(dungeon::InfoLayer::TILE);
        },
        0.75);
    window.show_all();
    // Let the sprites arrive: their loads ask for the redraws that show them.
    for (int i = 0; i < 40; ++i) {
        lxtest::iterate_until([] { return false; }, 0.025);
    }
    lxtest::drain_main_loop();
    // What the window shows was painted by the drawers: no area is one flat colour.
    const auto shot = test::screenshot(window, "fixed_room_drawer");
    for (const auto& area : areas) EXPECT_GT(shot.part(*area).colours(), 1u);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, areas[0]->get_allocated_width(),
                                               areas[0]->get_allocated_height());
    drawers[0]->draw(Cairo::Context::create(surface));
    surface->flush();
    const auto* data = reinterpret_cast<const uint32_t*>(surface->get_data());
    bool varied = false;
    for (int i = 1; i < surface->get_width() * surface->get_height() && !varied; ++i) varied = data[i] != data[0];
    EXPECT_TRUE(varied);

    // A pointer move invalidates the highlight's old and new places and nothing else, and the
    // canvas pointer asks for no redraw of its own then.
    lxtest::drain_main_loop();
    GdkWindow* area_window = areas[0]->get_window()->gobj();
    if (cairo_region_t* pending = gdk_window_get_update_area(area_window)) cairo_region_destroy(pending);
    const double to_x = 10 * 24 + 5, to_y = 8 * 24 + 5;
    const auto damage = drawers[0]->pointer_damage(to_x, to_y);
    ASSERT_EQ(damage.size(), 2u);
    ASSERT_TRUE(drawers[0]->repaints_pointer_moves());
    int redraws = 0;
    dungeon::FixedRoomPointer pointer(*drawers[0], {.mark_modified = {}, .copy_into_tools = {},
                                                    .redraw = [&redraws] { ++redraws; }});
    pointer.motion(to_x + 4, to_y + 4);  // the widget's border of 4 pixels around the canvas
    EXPECT_EQ(redraws, 0);
    auto expected = Cairo::Region::create();
    for (const auto& r : damage) expected->do_union(r);
    expected->intersect(Cairo::RectangleInt{0, 0, areas[0]->get_allocated_width(), areas[0]->get_allocated_height()});
    cairo_region_t* invalid = gdk_window_get_update_area(area_window);
    ASSERT_TRUE(invalid);
    EXPECT_TRUE(cairo_region_equal(invalid, expected->cobj()));
    cairo_region_destroy(invalid);
    // A drawer that does not paint its area leaves the repaint to the caller.
    FixedRoomDrawer off_screen(nullptr, &room, sprites, container, project->get_string_provider(), module.get());
    dungeon::FixedRoomPointer off_screen_pointer(off_screen, {.mark_modified = {}, .copy_into_tools = {},
                                                              .redraw = [&redraws] { ++redraws; }});
    off_screen_pointer.motion(to_x, to_y);
    EXPECT_EQ(redraws, 1);

    // Once an area is gone, a sprite callback's redraw does nothing.
    auto callback = drawers[0]->redraw_callback();
    box.remove(*areas[0]);
    drawers[0]->redraw();
    areas[0].reset();
    callback();
    lxtest::drain_main_loop();
    window.hide();
}

}  // namespace
}  // namespace lanternox
