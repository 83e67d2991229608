#pragma once

#include <functional>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox {

// What every sprite request gives: the surface and the point of it that stands at the object's
// position. A drawer puts the surface's top-left corner at (x - x_offset, y - y_offset).
struct SpriteAndOffsetAndDims {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    int x_offset = 0;
    int y_offset = 0;
    int width = 0;
    int height = 0;
};

// Called once a requested sprite is in the provider's cache, on the thread that made it. Callers
// that draw only queue a redraw on the main loop from it.
using AfterLoadCb = std::function<void()>;

// A sprite request with its parameters already bound: the provider getter to call with the
// callback it should call back (`[provider](const AfterLoadCb& cb) { return provider->get_monster(
// 12, 0, cb); }`). Widgets and list renderers take requests in this form.
using SpriteLoadFn = std::function<SpriteAndOffsetAndDims(const AfterLoadCb&)>;

}  // namespace lanternox
