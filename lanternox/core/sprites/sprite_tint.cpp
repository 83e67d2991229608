/*
 * Makes a tinted silhouette by copying a surface into a fresh ARGB32 surface, then painting the
 * tint colour over the copy with an operator that keeps only the copy's alpha.
 */
#include "lanternox/core/sprites/sprite_tint.h"

#include <cairomm/context.h>

namespace lanternox {

Cairo::RefPtr<Cairo::ImageSurface> tinted_copy(const Cairo::RefPtr<Cairo::ImageSurface>& surface, TintColor tint) {
    const int width = surface->get_width();
    const int height = surface->get_height();
    auto copy = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto ctx = Cairo::Context::create(copy);
    ctx->set_operator(Cairo::OPERATOR_SOURCE);
    ctx->set_source(surface, 0, 0);
    ctx->paint();
    // IN keeps the copy's alpha and takes its colour from the tint, so each pixel becomes the tint
    // at its own alpha.
    ctx->set_operator(Cairo::OPERATOR_IN);
    ctx->set_source_rgb(tint.red, tint.green, tint.blue);
    ctx->rectangle(0, 0, width, height);
    ctx->fill();
    copy->flush();
    return copy;
}

}  // namespace lanternox
