/*
 * Checks the pure image operations behind sprite drawing. They cover the white outline made from
 * alpha, its behaviour on image borders and for faint pixels, and the actor placeholder built from
 * stripes, an outline and a transparent cut-out. They also cover item icons whose palette entry 0
 * in each group of 16 is transparent, and tinted_copy, which turns a Cairo surface into an orange
 * silhouette without touching the source. block_sprite is the shared input: a solid block whose
 * border ring and interior can be told apart.
 */
#include "lanternox/core/sprites/sprite_image_ops.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>

#include "lanternox/support/drawing_test_support.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_tint.h"

namespace {

namespace ops = lanternox::sprite_image_ops;
using lximage::Image;
using lximage::Rgba;

// A 7 x 6 image with an opaque 4 x 3 block at (2, 1); everything else transparent.
Image block_sprite() {
    // A new RGBA image starts fully transparent; only the block below is painted.
    auto image = Image::new_rgba(7, 6);
    for (int y = 1; y < 4; ++y) {
        for (int x = 2; x < 6; ++x) image.set_rgba(x, y, {30, 60, 200, 255});
    }
    return image;
}

TEST(SpriteImageOpsTest, OutlineIsTheShapesOuterRingInWhite) {
    const Image outline = ops::monster_outline(block_sprite());
    ASSERT_EQ(outline.width(), 7);
    ASSERT_EQ(outline.height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Puts the coordinates into any failure message, because the loop checks 42 pixels
            // with the same assertions.
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const Rgba p = outline.get_rgba(x, y);
            // The outline colour is white everywhere, even where its alpha is 0, so only alpha
            // carries the shape.
            EXPECT_EQ(p.r, 255);
            EXPECT_EQ(p.g, 255);
            EXPECT_EQ(p.b, 255);
            const bool in_block = x >= 2 && x < 6 && y >= 1 && y < 4;
            // A ring pixel is a block pixel with at least one of its 8 neighbours outside the
            // block.
            const bool on_ring = in_block && (x == 2 || x == 5 || y == 1 || y == 3);
            // Inside: 8 * 255 - 8 * 255 = 0; ring pixels lose at most 5 neighbours, far above 255.
            EXPECT_EQ(p.a, on_ring ? 255 : 0);
        }
    }
}

TEST(SpriteImageOpsTest, ShapesTouchingTheBorderAreOutlinedThereToo) {
    const auto full = Image::new_rgba(3, 3, {1, 2, 3, 255});
    // outline_alpha gives one value per pixel in row-major order, so in a 3 x 3 image index 4 is
    // the centre (1, 1).
    const auto edges = ops::outline_alpha(full);
    // Everything but the centre lies on the border.
    for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], i == 4 ? 0 : 255) << i;

    // A faint pixel alone gives a faint outline: 8 * 20 = 160.
    auto faint = Image::new_rgba(3, 3);
    faint.set_rgba(1, 1, {0, 0, 0, 20});
    // The centre is index 4; its neighbours are transparent, so nothing is subtracted.
    EXPECT_EQ(ops::outline_alpha(faint)[4], 160);
}

TEST(SpriteImageOpsTest, PlaceholderIsStripedShapeWithWhiteOutlineAndRedCutOut) {
    const Image stripes = ops::make_stripes_image();
    const Image placeholder = ops::actor_placeholder(block_sprite(), stripes);
    ASSERT_EQ(placeholder.width(), 7);
    int striped = 0, cut_out = 0;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const Rgba p = placeholder.get_rgba(x, y);
            const bool in_block = x >= 2 && x < 6 && y >= 1 && y < 4;
            const bool on_ring = in_block && (x == 2 || x == 5 || y == 1 || y == 3);
            // The stripes tile from (0, 0) by taking the coordinates modulo the stripe image's
            // size.
            const Rgba stripe = stripes.get_rgba(x % stripes.width(), y % stripes.height());
            if (!in_block) {
                EXPECT_EQ(p.a, 0);
            } else if (on_ring) {
                EXPECT_EQ(p, (Rgba{255, 255, 255, 255}));
            } else if (stripe.r > 200 && stripe.g < 200 && stripe.b < 200) {
                // A red stripe pixel becomes a hole: white with alpha 0, as in the outline.
                EXPECT_EQ(p, (Rgba{255, 255, 255, 0}));
                ++cut_out;
            } else {
                EXPECT_EQ(p, stripe);
                ++striped;
            }
        }
    }
    // Only the 2 x 1 inside of the block shows stripes (or their cut-out red).
    EXPECT_EQ(striped + cut_out, 2);

    // Stripes smaller than the sprite repeat from the top-left corner.
    auto tiny = Image::new_rgba(2, 1);
    tiny.set_rgba(0, 0, {10, 10, 10, 255});
    tiny.set_rgba(1, 0, {20, 20, 20, 255});
    // In a fully opaque 5 x 5 sprite, only the outermost ring becomes outline; (2, 2) and (3, 2)
    // are inside and take stripe columns 2 % 2 = 0 and 3 % 2 = 1.
    const Image solid = Image::new_rgba(5, 5, {0, 0, 0, 255});
    const Image tiled = ops::actor_placeholder(solid, tiny);
    EXPECT_EQ(tiled.get_rgba(2, 2), (Rgba{10, 10, 10, 255}));
    EXPECT_EQ(tiled.get_rgba(3, 2), (Rgba{20, 20, 20, 255}));
}

// The palette has 48 colours, three groups of 16, with red = index * 5 (at most 235) so each entry
// can be recognised.
TEST(SpriteImageOpsTest, ItemIconColourZeroOfEveryPaletteIsTransparent) {
    std::vector<Rgba> palette;
    for (int i = 0; i < 48; ++i) palette.push_back({static_cast<uint8_t>(i * 5), 7, 9, 255});
    auto icon = Image::new_indexed(6, 1, palette);
    // Indices 0, 16 and 32 start a group and must become transparent; 1, 17 and 47 must stay
    // opaque.
    const uint8_t indices[] = {0, 1, 16, 17, 32, 47};
    for (int x = 0; x < 6; ++x) icon.set_index(x, 0, indices[x]);
    const Image rgba = ops::item_icon_to_rgba(icon);
    for (int x = 0; x < 6; ++x) {
        const Rgba p = rgba.get_rgba(x, 0);
        EXPECT_EQ(p.a, indices[x] % 16 == 0 ? 0 : 255) << int(indices[x]);
        // Red is kept even for transparent pixels, so the palette lookup itself is checked.
        EXPECT_EQ(p.r, indices[x] * 5);
    }
}

// The third pixel of the sprite is never set and stays transparent.
TEST(SpriteTintTest, TintedCopyIsAnOrangeSilhouetteAndLeavesTheOriginal) {
    auto sprite = Image::new_rgba(3, 1);
    sprite.set_rgba(0, 0, {10, 200, 30, 255});
    sprite.set_rgba(1, 0, {90, 90, 255, 128});
    auto surface = lanternox::image_to_cairo_surface(sprite);
    // A snapshot of the source surface, compared at the end to show tinting does not write into
    // it.
    const auto before = lanternox::cairo_surface_to_image(surface);

    auto tinted = lanternox::tinted_copy(surface);
    // The tint returns a new Cairo surface, not the one passed in.
    EXPECT_NE(tinted->cobj(), surface->cobj());
    const auto result = lanternox::cairo_surface_to_image(tinted);
    EXPECT_EQ(result.get_rgba(0, 0).r, 255);
    // Green only needs to be near 166, because premultiplication and unpremultiplication in the
    // round trip can shift it by one.
    EXPECT_NEAR(result.get_rgba(0, 0).g, 166, 1);
    EXPECT_EQ(result.get_rgba(0, 0).b, 0);
    EXPECT_EQ(result.get_rgba(0, 0).a, 255);
    EXPECT_EQ(result.get_rgba(1, 0).a, 128);
    EXPECT_EQ(result.get_rgba(1, 0).r, 255);
    // At alpha 128 premultiplication loses more precision, so green may be off by 2.
    EXPECT_NEAR(result.get_rgba(1, 0).g, 166, 2);
    EXPECT_EQ(result.get_rgba(1, 0).b, 0);
    EXPECT_EQ(result.get_rgba(2, 0).a, 0);
    // The source surface still holds the same pixels after tinting.
    EXPECT_EQ(lanternox::cairo_surface_to_image(surface), before);
}

}  // namespace
