#include "lanternox/core/mapbg_util/grid_drawer_plugin.h"

#include <cmath>

namespace lanternox {

namespace {

// Cells whose count starts at the canvas edge: a negative offset moves the first cell left or up
// and adds one, so the grid still covers the canvas up to its far edge.
int cell_count(double size, double dist, double offset) {
    if (!(dist > 0)) return 0;
    const double count = std::trunc(size / dist) - std::floor(offset / dist);
    return count > 0 ? static_cast<int>(count) : 0;
}

}  // namespace

GridDrawerPlugin::GridDrawerPlugin(double dist_x_, double dist_y_, GridColor color_, double offset_x_, double offset_y_)
    : dist_x(dist_x_), dist_y(dist_y_), color(color_), offset_x(offset_x_), offset_y(offset_y_) {}

int GridDrawerPlugin::columns(double size_w) const {
    return cell_count(size_w, dist_x, offset_x);
}

int GridDrawerPlugin::rows(double size_h) const {
    return cell_count(size_h, dist_y, offset_y);
}

void GridDrawerPlugin::draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double, double) {
    const int cols = columns(size_w);
    const int row_count = rows(size_h);
    if (cols == 0 || row_count == 0) return;
    ctx->save();
    ctx->translate(offset_x, offset_y);
    ctx->set_line_width(1);
    ctx->set_source_rgba(color.red, color.green, color.blue, color.alpha);
    for (int row = 0; row < row_count; ++row) {
        for (int col = 0; col < cols; ++col) {
            ctx->rectangle(col * dist_x, row * dist_y, dist_x, dist_y);
            ctx->stroke();
        }
    }
    ctx->restore();
}

}  // namespace lanternox
