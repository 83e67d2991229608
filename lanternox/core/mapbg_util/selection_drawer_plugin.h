#pragma once

#include <functional>

#include "lanternox/core/mapbg_util/abstract_drawer_plugin.h"

namespace lanternox {

// The brush under the mouse: a translucent blue frame a little larger than the brush, and what
// the brush would place drawn by the page's callback with its top-left corner at the mouse.
class SelectionDrawerPlugin : public AbstractDrawerPlugin {
public:
    using DrawContent = std::function<void(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y)>;

    SelectionDrawerPlugin(double brush_width, double brush_height, DrawContent callback_draw_content);

    void set_size(double brush_width, double brush_height);

    void draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double mouse_x,
              double mouse_y) override {
        draw(ctx, size_w, size_h, mouse_x, mouse_y, false);
    }
    // Nothing is drawn while the mouse is right of or below the canvas, unless `ignore_obb`.
    void draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double mouse_x, double mouse_y,
              bool ignore_obb);

    double brush_width;
    double brush_height;
    DrawContent callback_draw_content;
};

}  // namespace lanternox
