// The world map drawer on an off-screen surface: hit boxes, what is drawn and where.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/main.h>

#include <optional>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/module/lists/world_map_drawer.h"

namespace lanternox {
namespace {

using lists::WorldMapDrawer;
using Marker = lanternox_files::MapMarkerPlacement;

// Channels as ints so the one-byte values read from the surface compare as numbers.
struct Pixel {
    int r, g, b;
};

class WorldMapDrawerTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        // Sets up gtkmm's wrapping of GTK objects, which the drawing area needs when no Gtk::Main
        // runs.
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        area.set_size_request(200, 100);
        // Only markers whose level id equals this one are drawn and hit-tested; level 268 has
        // markers 0, 1, 3 and 4.
        drawer.level_id = 268;
    }

    // Draws at scale 1 over white and reads the pixel at map position (x, y).
    Pixel pixel(int x, int y) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 100);
        auto ctx = Cairo::Context::create(surface);
        ctx->set_source_rgb(1, 1, 1);
        ctx->paint();
        drawer.draw(ctx);
        surface->flush();
        // Each ARGB32 pixel is one native-endian 32-bit word at x * 4 inside row y; the bytes are
        // read as blue, green, red from the lowest address.
        const unsigned char* at = surface->get_data() + y * surface->get_stride() + x * 4;
        return {at[2], at[1], at[0]};
    }
    // Ranges wide enough for antialiasing around the colour the drawer uses for plain markers.
    static bool orange(Pixel p) { return p.r > 200 && p.g > 60 && p.g < 140 && p.b < 90; }
    static bool white(Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; }

    // Fields are level id, the index of the marker whose position is used (-1 for its own), x and
    // y.
    std::vector<Marker> markers{
        {268, -1, 20, 20},   // 0
        {268, -1, 22, 22},   // 1: its box overlaps marker 0's
        {5, -1, 60, 20},     // 2: another level
        {268, -1, 100, 60},  // 3
        {268, 3, 150, 80},   // 4: uses marker 3's position
        {-1, -1, 10, 10},    // 5: on no map
    };
    Gtk::DrawingArea area;
    WorldMapDrawer drawer{area, markers, 1};
};

TEST_F(WorldMapDrawerTest, TheHitBoxIsHalfOpenAndTheEarlierMarkerWins) {
    struct Case {
        int x, y;
        std::optional<size_t> hit;
    };
    // Marker 3 at (100, 60) is hit from x 96 to 103 and y 56 to 63: 4 before the centre inclusive,
    // 4 after exclusive, so 104 and 64 miss. At (21, 21) both marker 0's box (16..23) and marker
    // 1's (18..25) contain the point and marker 0 wins; (25, 25) is in marker 1's box only.
    for (const Case& c : {Case{104, 60, std::nullopt}, Case{100, 64, std::nullopt}, Case{96, 60, 3},
                          Case{100, 56, 3}, Case{103, 63, 3}, Case{21, 21, 0}, Case{25, 25, 1},
                          Case{150, 80, std::nullopt}, Case{60, 20, std::nullopt}, Case{10, 10, std::nullopt}}) {
        drawer.set_mouse_position(c.x, c.y);
        EXPECT_EQ(drawer.get_under_mouse(), c.hit) << c.x << ", " << c.y;
    }
    drawer.level_id = 5;
    drawer.set_mouse_position(60, 20);
    EXPECT_EQ(drawer.get_under_mouse(), 2u);
}

TEST_F(WorldMapDrawerTest, MarkersOfTheShownLevelAreDrawnAndReferencesHighlightTheirTarget) {
    EXPECT_TRUE(orange(pixel(100, 60)));
    EXPECT_TRUE(white(pixel(150, 80))) << "a marker using another's position has no square";
    EXPECT_TRUE(white(pixel(60, 20))) << "other levels are not drawn";

    // Marker 4 uses marker 3's position, so selecting it draws the highlight box around (100, 60).
    drawer.set_selected(4);
    const Pixel highlight = pixel(96, 56);  // inside the 8 x 8 box, outside the marker square
    EXPECT_GT(highlight.b, 200);
    EXPECT_LT(highlight.r, 150);
    // Marker 4's own coordinates stay blank even while it is selected.
    EXPECT_TRUE(white(pixel(147, 77)));
}

TEST_F(WorldMapDrawerTest, TheEditedMarkerIsDrawnOnceOverTheDimmedMap) {
    // The edited marker is drawn once, at the edit position (50, 50), and not at its stored place
    // (20, 20).
    drawer.set_editing(0, std::pair{50, 50});
    EXPECT_TRUE(orange(pixel(50, 50)));
    const Pixel old_place = pixel(20, 20);
    EXPECT_FALSE(orange(old_place));
    EXPECT_LT(old_place.r, 150) << "the map is dimmed";
    const Pixel other = pixel(100, 60);
    EXPECT_LT(other.r, 150) << "the other markers are dimmed";
    // A far corner shows that the whole background is dimmed, not only the markers.
    EXPECT_LT(pixel(180, 90).r, 150);
}

TEST_F(WorldMapDrawerTest, MarkersOnNoMapAreDrawnWhileNoMapIsShown) {
    // Level -1 shows the markers that are on no map, here marker 5 at (10, 10), and hides the
    // level 268 markers.
    drawer.level_id = -1;
    EXPECT_TRUE(orange(pixel(10, 10)));
    EXPECT_TRUE(white(pixel(100, 60)));
}

}  // namespace
}  // namespace lanternox
