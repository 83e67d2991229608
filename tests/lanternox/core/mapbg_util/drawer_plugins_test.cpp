#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "lanternox/support/drawing_test_support.h"
#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"

namespace {

using lanternox::GridDrawerPlugin;
using lanternox::SelectionDrawerPlugin;
using lanternox_test::alpha_at;
using lanternox_test::Canvas;
using lanternox_test::pixel_at;

// Pixel columns (rows) along a line through the canvas that the grid painted. The canvas is
// shifted by half a pixel, so a one-pixel line lands exactly on one pixel column.
std::set<int> painted_columns(const Canvas& canvas, int y) {
    std::set<int> painted;
    for (int x = 0; x < canvas.surface->get_width(); ++x) {
        if (alpha_at(canvas.surface, x, y) > 0) painted.insert(x);
    }
    return painted;
}
std::set<int> painted_rows(const Canvas& canvas, int x) {
    std::set<int> painted;
    for (int y = 0; y < canvas.surface->get_height(); ++y) {
        if (alpha_at(canvas.surface, x, y) > 0) painted.insert(y);
    }
    return painted;
}

TEST(GridDrawerPluginTest, CellsCoverTheCanvasFromTheOffset) {
    struct Case {
        double offset;
        int cells;            // across and down on a 20 x 17 canvas, cell 8
        std::set<int> lines;  // grid lines in canvas pixels (shifted by the 40-pixel margin)
    };
    const std::vector<Case> cases{
        {0, 2, {40, 48, 56}},
        {-4, 3, {36, 44, 52, 60}},
        {4, 2, {44, 52, 60}},  // floor(4 / 8) = 0: a positive offset moves the grid, adds nothing
        {-8, 3, {32, 40, 48, 56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        GridDrawerPlugin grid(8, 8, {0, 0, 0, 1}, c.offset, c.offset);
        EXPECT_EQ(grid.columns(20), c.cells);
        EXPECT_EQ(grid.rows(17), c.cells);

        // A margin around the canvas shows lines that a negative offset puts left of it.
        Canvas canvas(100, 100);
        canvas.ctx->translate(40.5, 40.5);
        const auto before = canvas.ctx->get_matrix();
        grid.draw(canvas.ctx, 20, 17, 3, 3);
        EXPECT_EQ(canvas.ctx->get_matrix().x0, before.x0);
        EXPECT_EQ(canvas.ctx->get_matrix().y0, before.y0);

        // Vertical lines, seen along a row inside the first cell; horizontal lines likewise.
        const int inside = 40 + static_cast<int>(c.offset) + 3;
        EXPECT_EQ(painted_columns(canvas, inside), c.lines);
        EXPECT_EQ(painted_rows(canvas, inside), c.lines);
    }
}

TEST(GridDrawerPluginTest, InnerLinesAreStrokedTwiceAndOddSizesWork) {
    GridDrawerPlugin grid(8, 8);  // default colour: alpha 0.25
    Canvas canvas(40, 40);
    canvas.ctx->translate(0.5, 0.5);
    grid.draw(canvas.ctx, 16, 16, 0, 0);
    // The outer border is covered once, the line between the two cells twice.
    EXPECT_LT(alpha_at(canvas.surface, 0, 4), alpha_at(canvas.surface, 8, 4));

    GridDrawerPlugin wide(16, 4, {1, 0, 0, 1});
    EXPECT_EQ(wide.columns(20), 1);
    EXPECT_EQ(wide.rows(17), 4);
    GridDrawerPlugin nothing(8, 8);
    EXPECT_EQ(nothing.columns(7), 0);
    Canvas empty(20, 20);
    nothing.draw(empty.ctx, 7, 7, 0, 0);
    EXPECT_EQ(alpha_at(empty.surface, 0, 0), 0);
}

TEST(SelectionDrawerPluginTest, FrameAndContentOnlyInsideTheCanvasUnlessIgnored) {
    struct Case {
        double mouse_x, mouse_y;
        bool ignore_obb;
        bool drawn;
    };
    const std::vector<Case> cases{
        {10, 5, false, true},  {100, 5, false, false}, {100, 5, true, true},
        {5, 50, false, false}, {99, 49, false, true},  {-2, -2, false, true},  // no test for negative positions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mouse_x << "," << c.mouse_y << " ignore " << c.ignore_obb);
        std::vector<std::pair<double, double>> content_at;
        SelectionDrawerPlugin brush(
            8, 16, [&](const Cairo::RefPtr<Cairo::Context>&, double x, double y) { content_at.emplace_back(x, y); });
        Canvas canvas(200, 100);
        canvas.ctx->translate(20, 20);
        brush.draw(canvas.ctx, 100, 50, c.mouse_x, c.mouse_y, c.ignore_obb);
        if (!c.drawn) {
            EXPECT_TRUE(content_at.empty());
            continue;
        }
        ASSERT_EQ(content_at.size(), 1u);
        EXPECT_EQ(content_at[0], std::make_pair(c.mouse_x, c.mouse_y));
        // The frame reaches 3 pixels beyond the brush on each side, in translucent blue.
        const int left = 20 + static_cast<int>(c.mouse_x) - 3;
        const int top = 20 + static_cast<int>(c.mouse_y) - 3;
        // Blue at alpha 0.3 (76 or 77 of 255 after cairo's rounding), premultiplied.
        const uint32_t corner = pixel_at(canvas.surface, left, top);
        EXPECT_NEAR(corner >> 24, 76.5, 0.5);
        EXPECT_EQ(corner & 0xff, corner >> 24);
        EXPECT_EQ(corner & 0xffff00, 0u);
        EXPECT_EQ(alpha_at(canvas.surface, left + 13, top + 21), corner >> 24);
        EXPECT_EQ(alpha_at(canvas.surface, left + 14, top + 21), 0);
        EXPECT_EQ(alpha_at(canvas.surface, left + 13, top + 22), 0);
        EXPECT_EQ(alpha_at(canvas.surface, left - 1, top), 0);
    }
}

TEST(SelectionDrawerPluginTest, SetSizeChangesTheFrame) {
    SelectionDrawerPlugin brush(8, 8, nullptr);
    brush.set_size(24, 2);
    Canvas canvas(60, 60);
    brush.draw(canvas.ctx, 60, 60, 10, 10);
    EXPECT_GT(alpha_at(canvas.surface, 10 - 3 + 29, 10), 0);
    EXPECT_EQ(alpha_at(canvas.surface, 10 - 3 + 30, 10), 0);
    EXPECT_GT(alpha_at(canvas.surface, 10, 10 - 3 + 7), 0);
    EXPECT_EQ(alpha_at(canvas.surface, 10, 10 - 3 + 8), 0);
}

}  // namespace
