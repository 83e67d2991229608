#pragma once

#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox {

struct TintColor {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// The tint of placeholder sprites in lists and sprite widgets.
inline constexpr TintColor ORANGE_RGB{1.0, 0.65, 0.0};

// A copy of `surface` in which every pixel has the tint's colour and keeps its own alpha: a
// silhouette. The surface itself is left as it was: it is usually a cached sprite, or the loading
// or error sprite that every request shares.
Cairo::RefPtr<Cairo::ImageSurface> tinted_copy(const Cairo::RefPtr<Cairo::ImageSurface>& surface,
                                               TintColor tint = ORANGE_RGB);

}  // namespace lanternox
