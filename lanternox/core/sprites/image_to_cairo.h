#pragma once

#include <cairomm/enums.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>

#include "image/image.h"

namespace lanternox {

// A new cairo image surface holding the image's pixels, premultiplied as cairo wants them.
// Indexed images are drawn through their palette. `format` must be ARGB32 or RGB24 (with RGB24
// the colour is still premultiplied and the alpha then dropped: the image as it looks over
// black); any other throws AssertionError "Unsupported pixel format: <n>".
Cairo::RefPtr<Cairo::ImageSurface> image_to_cairo_surface(const lximage::Image& image,
                                                          Cairo::Format format = Cairo::FORMAT_ARGB32);

// The reverse: the surface's pixels, un-premultiplied, as an RGBA image (RGB24 reads as opaque).
// Other formats throw AssertionError.
lximage::Image cairo_surface_to_image(const Cairo::RefPtr<Cairo::ImageSurface>& surface);

}  // namespace lanternox
