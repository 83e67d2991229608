/*
 * Tests for the script scene drawer. They build entities at map-pixel positions, place them in
 * three empty sectors (layers) of a scene, and check the drawer's geometry: snapping, placement
 * and drag positions, brush boxes, the coordinate readout, bounding boxes and hit tests. They also
 * check how sector visibility, solo and highlight state move when sectors change. For painting,
 * the drawer renders into an offscreen 128×128 ARGB surface. The tests sample its bytes and use a
 * recording subclass to see which labels were drawn. Painting tests call start() first, because an
 * unstarted drawer paints nothing.
 */
#include "lanternox/module/script/drawer.h"

#include <gdkmm/screen.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
// After gtest: the X11 header it pulls in defines names gtest uses.
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/sprite_test_support.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox_files/ssa/ssa.h"
#include "roamscript/source_map_position_mark.h"

namespace lanternox::script {
namespace {

using lanternox_files::Ssa;
using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaLayer;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaPosition;
using lanternox_sprite_test::DemoProject;

// A position in map pixels (multiples of 2) with an optional facing (the direction's scene id).
SsaPosition at(int x, int y, std::optional<uint16_t> direction_ssa_id = 1) {
    // Splits a pixel coordinate into whole 8-pixel tiles plus an offset counted in 2-pixel steps.
    // For example, x = 13 gives x_relative 1 and x_offset (13 % 8) / 2 = 2, which is position 12,
    // so the odd pixel is dropped.
    SsaPosition pos;
    pos.x_relative = static_cast<uint16_t>(x / 8);
    pos.y_relative = static_cast<uint16_t>(y / 8);
    pos.x_offset = static_cast<uint16_t>((x % 8) / 2);
    pos.y_offset = static_cast<uint16_t>((y % 8) / 2);
    // The direction's id is one below its scene id, so the default scene id 1 becomes id 0. With
    // nullopt, the position keeps no facing, which is how triggers are built.
    if (direction_ssa_id) {
        pos.direction = lanternox_files::Pmd2ScriptDirection{
            .id = static_cast<uint16_t>(*direction_ssa_id - 1), .ssa_id = *direction_ssa_id, .name = ""};
    }
    return pos;
}

std::shared_ptr<SsaActor> actor_at(int x, int y) {
    auto actor = std::make_shared<SsaActor>();
    // Actor id 0 and the name PLAYER make this the actor kind whose placeholder sprite the hit
    // test waits for.
    actor->actor.id = 0;
    actor->actor.entid = 0;  // a placeholder
    actor->actor.name = "PLAYER";
    actor->pos = at(x, y);
    return actor;
}

// Object id 7 with the name NULL makes the drawer label it "NULL_7", as the null-object test
// expects.
std::shared_ptr<SsaObject> null_object_at(int x, int y, int16_t w, int16_t h) {
    auto object = std::make_shared<SsaObject>();
    object->object.name = "NULL";
    object->object.id = 7;
    object->hitbox_w = w;
    object->hitbox_h = h;
    object->pos = at(x, y);
    return object;
}

// Hitbox sizes are in tiles. A 2×2 performer gives a 16-pixel box centred on its position.
std::shared_ptr<SsaPerformer> performer_at(int x, int y, int16_t w, int16_t h, uint16_t direction = 1) {
    auto performer = std::make_shared<SsaPerformer>();
    performer->type = 3;
    performer->hitbox_w = w;
    performer->hitbox_h = h;
    performer->pos = at(x, y, direction);
    return performer;
}

// Triggers are sized in tiles as well. Their box starts at the position rather than being centred
// on it.
std::shared_ptr<SsaEvent> trigger_at(int x, int y, uint16_t w, uint16_t h) {
    auto trigger = std::make_shared<SsaEvent>();
    trigger->trigger_width = w;
    trigger->trigger_height = h;
    trigger->pos = at(x, y, std::nullopt);
    return trigger;
}

// A drawer that keeps the texts it shows.
class RecordingDrawer : public Drawer {
public:
    using Drawer::Drawer;
    // Labels are appended in the order show_text is called, across every paint of this drawer.
    // Nothing in the class clears them.
    std::vector<std::string> texts;

protected:
    // Records the label and then still draws it, so painted pixels are identical to those of a
    // plain Drawer.
    void show_text(const Cairo::RefPtr<Cairo::Context>& ctx, const std::string& text) override {
        texts.push_back(text);
        Drawer::show_text(ctx, text);
    }
};

struct Pixel {
    int b, g, r, a;  // premultiplied, as cairo keeps them
};

// The flush pushes pending cairo drawing into the buffer before it is read. Each ARGB32 pixel is 4
// bytes at y * stride + x * 4, and the bytes are read in the order Pixel names them.
Pixel pixel(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    surface->flush();
    const unsigned char* p = surface->get_data() + y * surface->get_stride() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

class ScriptDrawerTest : public test::GtkTest {
protected:
    // One demo project is made for the whole suite and shared by every test. It is released in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
        demo = std::make_unique<DemoProject>();
    }
    static void TearDownTestSuite() { demo.reset(); }

    // Each test gets a fresh sprite provider bound to the shared project, a 128×128 drawing area
    // and a scene with three empty sectors, so sector indices 0 to 2 are valid.
    void SetUp() override {
        GtkTest::SetUp();
        provider = std::make_shared<SpriteProvider>(*demo->project);
        provider->init_loader(Gdk::Screen::get_default());
        area = std::make_unique<Gtk::DrawingArea>();
        area->set_size_request(128, 128);
        ssa = std::make_shared<Ssa>();
        for (int s = 0; s < 3; ++s) ssa->layer_list.push_back(std::make_shared<SsaLayer>());
        make_drawer();
    }
    void TearDown() override {
        // The drawer holds the raw area pointer, so it is destroyed before the area.
        drawer.reset();
        area.reset();
        GtkTest::TearDown();
    }

    // The label callback turns event index i into "EV" + i. The drawer is rebuilt whenever the
    // test changes the number of sectors before using it.
    void make_drawer() {
        drawer = std::make_unique<RecordingDrawer>(area.get(), ssa, [](int i) { return "EV" + std::to_string(i); },
                                                   provider);
    }
    // Unchecked index into the scene's sector list.
    SsaLayer& layer(size_t s) { return *ssa->layer_list[s]; }

    // Draws straight into a fresh offscreen surface, not through the widget, so the pixels depend
    // only on the drawer's state.
    Cairo::RefPtr<Cairo::ImageSurface> paint() {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 128, 128);
        auto ctx = Cairo::Context::create(surface);
        drawer->draw(ctx);
        return surface;
    }

    static inline std::unique_ptr<DemoProject> demo;
    std::shared_ptr<SpriteProvider> provider;
    std::unique_ptr<Gtk::DrawingArea> area;
    std::shared_ptr<Ssa> ssa;
    std::unique_ptr<RecordingDrawer> drawer;
};

TEST_F(ScriptDrawerTest, PositionsSnapDownToHalfTiles) {
    struct Case {
        double in, out;
    } cases[] = {{-3, -4}, {4, 4}, {3.9, 0}, {13, 12}, {-4, -4}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Drawer::snap_pos(c.in, c.in), std::make_pair(c.out, c.out)) << c.in;
    }
}

TEST_F(ScriptDrawerTest, PlacingFollowsThePointer) {
    // With the pointer at (13, 21), the object and performer snap to (12, 20). The actor lands 8
    // pixels lower, at (12, 28). The trigger is shifted 8 up and left before snapping: (5, 13)
    // becomes (4, 12).
    drawer->set_mouse_position(13, 21);
    EXPECT_EQ(drawer->get_pos_place_actor(), std::make_pair(12.0, 28.0));
    EXPECT_EQ(drawer->get_pos_place_object(), std::make_pair(12.0, 20.0));
    EXPECT_EQ(drawer->get_pos_place_performer(), std::make_pair(12.0, 20.0));
    EXPECT_EQ(drawer->get_pos_place_trigger(), std::make_pair(4.0, 12.0));
    // All four placing modes give the same 24×24 brush box. Only SELECT gives an unsnapped 8×8 box
    // at the raw pointer.
    for (auto mode : {InteractionMode::PLACE_ACTOR, InteractionMode::PLACE_OBJECT, InteractionMode::PLACE_PERFORMER,
                      InteractionMode::PLACE_TRIGGER}) {
        drawer->interaction_mode = mode;
        EXPECT_EQ(drawer->get_brush_box(), (SceneBox{0, 8, 24, 24})) << static_cast<int>(mode);
    }
    drawer->interaction_mode = InteractionMode::SELECT;
    EXPECT_EQ(drawer->get_brush_box(), (SceneBox{13, 21, 8, 8}));

    // A drag lands where the pointer is minus the grab offset, snapped.
    auto performer = performer_at(40, 40, 2, 2);
    layer(0).performers.push_back(performer);
    // Without a selected entity there is no drag position, and the call throws.
    EXPECT_THROW(drawer->get_current_drag_entity_pos(), std::exception);
    drawer->set_selected(performer);
    // With a grab offset of (3, 5) and the pointer at (50, 50), the entity goes to (47, 45), which
    // snaps to (44, 44). The 2×2 performer's 16-pixel box centred there starts at (36, 36).
    drawer->set_drag_position(3, 5);
    drawer->set_mouse_position(50, 50);
    EXPECT_EQ(drawer->get_current_drag_entity_pos(), std::make_pair(44.0, 44.0));
    EXPECT_EQ(drawer->get_brush_box(), (SceneBox{36, 36, 16, 16}));
}

TEST_F(ScriptDrawerTest, TheReadOutShowsTilesAtTheBottomLeftOfTheVisiblePart) {
    // The readout shows snapped positions in tiles. 13 snaps to 12, which is 1.5 tiles. 17 snaps
    // to 16, which is 2.0 tiles. -3 snaps to -4, which is -0.5 tiles.
    drawer->set_mouse_position(13, 17);
    EXPECT_EQ(drawer->readout_text(), "X: 1.5, Y: 2.0");
    drawer->set_mouse_position(-3, 0);
    EXPECT_EQ(drawer->readout_text(), "X: -0.5, Y: 0.0");
    // A drawing area with no scrolled-window ancestor has no place for the readout.
    EXPECT_EQ(drawer->readout_origin(), std::nullopt);

    // In its scrolled window, shown.
    Gtk::Window window;
    Gtk::ScrolledWindow scrolled;
    Gtk::EventBox event_box;
    event_box.add(*area);
    scrolled.add(event_box);
    window.add(scrolled);
    window.set_default_size(100, 80);
    window.show_all();
    test::process_pending();
    // The readout sits 30 pixels in from the left and 30 up from the bottom of the visible part,
    // offset by the current scroll values.
    const auto origin = drawer->readout_origin();
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->first, scrolled.get_hadjustment()->get_value() + 30);
    EXPECT_EQ(origin->second, scrolled.get_allocated_height() + scrolled.get_vadjustment()->get_value() - 30);

    // While dragging, the dragged entity's place.
    auto performer = performer_at(40, 40, 1, 1);
    layer(0).performers.push_back(performer);
    drawer->set_selected(performer);
    drawer->set_drag_position(0, 0);
    // While dragging with zero grab offset, the readout follows the dragged entity rather than the
    // pointer: (21, 9) snaps to (20, 8), which is 2.5 and 1.0 tiles.
    drawer->set_mouse_position(21, 9);
    EXPECT_EQ(drawer->readout_text(), "X: 2.5, Y: 1.0");
    // The area is owned by the fixture and destroyed in TearDown, so it is taken out of the local
    // widget tree before that tree is destroyed at the end of the test.
    event_box.remove();
}

TEST_F(ScriptDrawerTest, BoxesAndHitTests) {
    auto object = null_object_at(40, 40, 2, 2);
    // A 2×2 object at (40, 40) gets a 16-pixel box centred there, starting at (32, 32). Passing
    // (8, 8) centres the same box on those coordinates instead.
    EXPECT_EQ(drawer->get_bb_object(*object), (SceneBox{32, 32, 16, 16}));
    EXPECT_EQ(drawer->get_bb_object(*object, 8, 8), (SceneBox{0, 0, 16, 16}));
    // A 3×1 performer gives 24×8 pixels centred on (40, 40), so the box starts at (28, 36).
    EXPECT_EQ(drawer->get_bb_performer(*performer_at(40, 40, 3, 1)), (SceneBox{28, 36, 24, 8}));

    auto trigger = trigger_at(40, 40, 2, 2);
    EXPECT_EQ(drawer->get_bb_trigger(*trigger), (SceneBox{40, 40, 16, 16}));
    layer(0).events.push_back(trigger);
    struct Case {
        double x, y;
        bool hit;
    } cases[] = {{55, 55, true}, {40, 40, true}, {56, 40, false}, {40, 56, false}, {39, 45, false}};
    for (const auto& c : cases) {
        drawer->set_mouse_position(c.x, c.y);
        const auto [sector, entity] = drawer->get_under_mouse();
        EXPECT_EQ(sector.has_value(), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(entity == SceneEntity(trigger), c.hit) << c.x << "," << c.y;
    }

    roamscript::SourceMapPositionMark mark;
    mark.x_relative = 4;
    mark.y_relative = 6;
    mark.x_offset = 2;  // half a tile
    // The mark sits at (4 × 8 + 4, 6 × 8) = (36, 48). Its 24-pixel box starts 8 pixels above and
    // to the left of that.
    EXPECT_EQ(drawer->get_bb_pos_mark(mark), (SceneBox{28, 40, 24, 24}));
}

TEST_F(ScriptDrawerTest, HitsPreferTheLaterSectorThenPerformerTriggerObjectActor) {
    // The actor's box follows its sprite: wait until the placeholder is loaded.
    ASSERT_TRUE(lxtest::iterate_until([&] {
        return provider->get_actor_placeholder(0, 0).surface->cobj() != provider->get_loader().surface->cobj();
    }));
    auto actor = actor_at(64, 64);
    const SceneBox actor_box = drawer->get_bb_actor(*actor);
    ASSERT_GT(actor_box.width, 0);
    // The pointer goes to the centre of the actor's box, so the actor is hit whenever nothing
    // ranked above it covers that point.
    const double mx = actor_box.x + actor_box.width / 2;
    const double my = actor_box.y + actor_box.height / 2;
    // Everything else covers the whole canvas.
    auto object = null_object_at(64, 64, 30, 30);
    auto trigger = trigger_at(0, 0, 30, 30);
    auto performer = performer_at(64, 64, 30, 30);
    layer(0).actors.push_back(actor);
    layer(0).objects.push_back(object);
    layer(0).events.push_back(trigger);
    layer(0).performers.push_back(performer);
    auto later_actor = actor_at(64, 64);
    layer(1).actors.push_back(later_actor);
    drawer->set_mouse_position(mx, my);

    auto under = [&] { return drawer->get_under_mouse(); };
    // Sector 1 holds only the later actor, yet it beats every entity in sector 0 because it is the
    // later sector.
    EXPECT_EQ(under(), std::make_pair(std::optional<size_t>(1), SceneEntity(later_actor)));
    // Once sector 1 is hidden, entities are removed one kind at a time to show the order within a
    // sector: performer, then trigger, then object, then actor.
    drawer->set_sector_visible(1, false);
    EXPECT_EQ(under(), std::make_pair(std::optional<size_t>(0), SceneEntity(performer)));
    layer(0).performers.clear();
    EXPECT_EQ(under().second, SceneEntity(trigger));
    layer(0).events.clear();
    EXPECT_EQ(under().second, SceneEntity(object));
    layer(0).objects.clear();
    EXPECT_EQ(under().second, SceneEntity(actor));

    // A solo sector hides every other, whatever their visibility.
    drawer->set_sector_visible(1, true);
    // With sector 0 soloed, sector 1 is not shown even though its own visible flag is set.
    drawer->set_sector_solo(0, true);
    EXPECT_FALSE(drawer->is_sector_shown(1));
    EXPECT_EQ(under(), std::make_pair(std::optional<size_t>(0), SceneEntity(actor)));
    drawer->set_sector_solo(0, false);
    // Only the empty sector 2 is shown, so nothing is under the pointer.
    drawer->set_sector_solo(2, true);
    EXPECT_EQ(under().first, std::nullopt);
}

TEST_F(ScriptDrawerTest, RemovingSectorsMovesTheHighlight) {
    // A fourth sector is added and the drawer rebuilt, so highlight index 3 is valid.
    ssa->layer_list.push_back(std::make_shared<SsaLayer>());
    make_drawer();
    // Removing sector 1 shifts highlight 3 down to 2. Removing the highlighted sector itself
    // clears the highlight. A highlight below the removed index stays put.
    drawer->set_sector_highlighted(3);
    drawer->sector_removed(1);
    EXPECT_EQ(drawer->get_sector_highlighted(), 2u);
    drawer->sector_removed(2);
    EXPECT_EQ(drawer->get_sector_highlighted(), std::nullopt);
    drawer->set_sector_highlighted(0);
    drawer->sector_removed(1);
    EXPECT_EQ(drawer->get_sector_highlighted(), 0u);

    // Flags move with their sectors.
    drawer->set_sector_visible(1, false);
    drawer->sector_added();
    EXPECT_FALSE(drawer->is_sector_shown(1));
    EXPECT_TRUE(drawer->is_sector_shown(2));
    drawer->sector_removed(0);
    EXPECT_FALSE(drawer->is_sector_shown(0));
}

TEST_F(ScriptDrawerTest, PaintingNeedsTheDrawerStarted) {
    layer(0).events.push_back(trigger_at(0, 0, 4, 4));
    auto surface = paint();
    // Samples every seventh pixel on both axes. An unstarted drawer leaves all of them transparent
    // and records no labels.
    for (int y = 0; y < 128; y += 7) {
        for (int x = 0; x < 128; x += 7) ASSERT_EQ(pixel(surface, x, y).a, 0) << x << "," << y;
    }
    EXPECT_TRUE(drawer->texts.empty());
}

TEST_F(ScriptDrawerTest, TheVeilLiesOverTheSceneOnlyWhileMarksAreEdited) {
    // The 4×4 trigger at the origin covers pixels 0 to 31, which includes (20, 20). The mark at
    // tile (10, 10) starts at pixel 80, which includes (84, 84).
    layer(0).events.push_back(trigger_at(0, 0, 4, 4));
    auto mark = std::make_shared<roamscript::SourceMapPositionMark>();
    mark->name = "Fountain";
    mark->x_relative = 10;
    mark->y_relative = 10;
    drawer->add_position_marks({mark});
    drawer->start();

    auto normal = paint();
    // Trigger fill over the veil, and the veil alone beside it.
    EXPECT_NEAR(pixel(normal, 20, 20).g, 77, 2);
    EXPECT_NEAR(pixel(normal, 100, 20).a, 128, 1);
    EXPECT_NEAR(pixel(normal, 20, 20).a, 166, 2);

    drawer->edit_position_marks();
    auto editing = paint();
    // The veil over the trigger fill darkens it; the marked tile lies over the veil.
    EXPECT_NEAR(pixel(editing, 20, 20).g, 38, 2);
    EXPECT_NEAR(pixel(editing, 20, 20).a, 166, 2);
    EXPECT_GT(pixel(editing, 84, 84).g, 200);
    // Both the mark's name and the trigger's label from the fixture callback are drawn.
    EXPECT_NE(std::find(drawer->texts.begin(), drawer->texts.end(), "Fountain"), drawer->texts.end());
    EXPECT_NE(std::find(drawer->texts.begin(), drawer->texts.end(), "EV0"), drawer->texts.end());
}

TEST_F(ScriptDrawerTest, NullObjectsShowTheirUniqueNameAndHiddenSectorsNothing) {
    layer(0).objects.push_back(null_object_at(40, 40, 2, 2));
    layer(1).events.push_back(trigger_at(80, 80, 2, 2));
    drawer->set_sector_visible(1, false);
    drawer->start();
    auto surface = paint();
    // The trigger in hidden sector 1 adds no label, so only the null object's name plus id is
    // drawn.
    EXPECT_EQ(drawer->texts, std::vector<std::string>{"NULL_7"});
    // The orange outline on the box's left edge (the one-pixel line falls on column 31 or 32).
    const Pixel edge = pixel(surface, 31, 40).a == 255 ? pixel(surface, 31, 40) : pixel(surface, 32, 40);
    EXPECT_EQ(edge.a, 255);
    EXPECT_EQ(edge.r, 255);
    EXPECT_NEAR(edge.g, 160, 2);
    // Only the veil where the hidden trigger area lies.
    EXPECT_NEAR(pixel(surface, 84, 84).a, 128, 1);
}

// For each direction, one pixel inside the 8×8 triangle must be filled and one outside must stay
// empty. Directions 0 and 1 share the same pixels.
TEST_F(ScriptDrawerTest, EachDirectionDrawsItsTriangle) {
    struct Case {
        int direction;
        int in_x, in_y, out_x, out_y;
    } cases[] = {
        {0, 4, 2, 0, 6}, {1, 4, 2, 0, 6}, {2, 6, 6, 1, 1}, {3, 1, 4, 7, 1}, {4, 6, 1, 1, 6},
        {5, 4, 6, 0, 1}, {6, 1, 1, 6, 6}, {7, 6, 4, 0, 1}, {8, 1, 6, 6, 1},
    };
    for (const auto& c : cases) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
        auto ctx = Cairo::Context::create(surface);
        // Without antialiasing, each pixel is either fully painted or untouched, so exact alpha
        // checks hold.
        ctx->set_antialias(Cairo::ANTIALIAS_NONE);
        ctx->set_source_rgb(1, 1, 1);
        draw_facing_triangle(ctx, 0, 0, 8, c.direction);
        EXPECT_EQ(pixel(surface, c.in_x, c.in_y).a, 255) << c.direction;
        EXPECT_EQ(pixel(surface, c.out_x, c.out_y).a, 0) << c.direction;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
    auto ctx = Cairo::Context::create(surface);
    // Direction 9 draws nothing at all.
    draw_facing_triangle(ctx, 0, 0, 8, 9);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(surface, x, y).a, 0);
    }

    // A performer's triangle follows the scene id of its direction: 3 points right.
    layer(0).performers.push_back(performer_at(40, 40, 2, 2, 3));
    drawer->start();
    auto painted = paint();
    EXPECT_EQ(pixel(painted, 33, 36).a, 255);
    EXPECT_LT(pixel(painted, 39, 33).a, 255);
    EXPECT_EQ(drawer->texts, std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace lanternox::script
