/*
 * Fills a translucent blue rectangle the size of the brush plus a 3-unit frame on each side, with
 * its brush corner at the mouse. It then lets an optional callback draw the brush content on top.
 */
#include "lanternox/core/mapbg_util/selection_drawer_plugin.h"

namespace lanternox {

namespace {
constexpr double FRAME = 3;
}

SelectionDrawerPlugin::SelectionDrawerPlugin(double brush_width_, double brush_height_, DrawContent callback)
    : brush_width(brush_width_), brush_height(brush_height_), callback_draw_content(std::move(callback)) {}

void SelectionDrawerPlugin::set_size(double width, double height) {
    brush_width = width;
    brush_height = height;
}

void SelectionDrawerPlugin::draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double mouse_x,
                                 double mouse_y, bool ignore_obb) {
    // Nothing is drawn once the mouse is at or past the right or bottom edge, unless ignore_obb is
    // set.
    if (!ignore_obb && (mouse_x >= size_w || mouse_y >= size_h)) return;
    ctx->set_source_rgba(0, 0, 1, 0.3);
    ctx->rectangle(mouse_x - FRAME, mouse_y - FRAME, brush_width + 2 * FRAME, brush_height + 2 * FRAME);
    ctx->fill();
    if (callback_draw_content) callback_draw_content(ctx, mouse_x, mouse_y);
}

}  // namespace lanternox
