#pragma once

#include "lanternox/core/mapbg_util/abstract_drawer_plugin.h"

namespace lanternox {

struct GridColor {
    double red = 0.2;
    double green = 0.2;
    double blue = 0.2;
    double alpha = 0.25;
};

// A grid of cells of dist_x by dist_y canvas pixels over the canvas, starting at the offset.
// Each cell is stroked on its own, so with a translucent colour inner lines (drawn twice) look
// stronger than the border.
class GridDrawerPlugin : public AbstractDrawerPlugin {
public:
    GridDrawerPlugin(double dist_x, double dist_y, GridColor color = {}, double offset_x = 0, double offset_y = 0);

    // Leaves the context's transformation as it found it. The mouse is not used.
    void draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double mouse_x,
              double mouse_y) override;

    // How many cells across and down a canvas of that size gets.
    int columns(double size_w) const;
    int rows(double size_h) const;

    double dist_x;
    double dist_y;
    GridColor color;
    double offset_x;
    double offset_y;
};

}  // namespace lanternox
