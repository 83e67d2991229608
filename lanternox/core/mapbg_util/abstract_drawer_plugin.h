#pragma once

#include <cairomm/context.h>
#include <cairomm/refptr.h>

namespace lanternox {

// Something a canvas paints over its content. Everything is in canvas pixels before zoom: the
// caller has already scaled the context.
class AbstractDrawerPlugin {
public:
    virtual ~AbstractDrawerPlugin() = default;
    virtual void draw(const Cairo::RefPtr<Cairo::Context>& ctx, double size_w, double size_h, double mouse_x,
                      double mouse_y) = 0;
};

}  // namespace lanternox
