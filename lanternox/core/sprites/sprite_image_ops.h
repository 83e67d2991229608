#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

// The pixel work behind the provider's derived sprites, on plain images so it can be checked
// without cairo or a display.
namespace lanternox::sprite_image_ops {

// The edges of the image's shape: a 3x3 edge filter (centre 8, neighbours -1) over the alpha
// channel, clamped to 0..255, with everything outside the image taken as transparent. So the
// outline lies on the shape's outermost pixels, also where the shape touches the image border.
std::vector<uint8_t> outline_alpha(const lximage::Image& image);

// The sprite reduced to a white outline of its shape.
lximage::Image monster_outline(const lximage::Image& sprite);

// A substitute monster's sprite made into a placeholder: its shape filled with `stripes` (tiled
// from the top-left corner), a white outline on top, and the stripes' red parts cut out.
lximage::Image actor_placeholder(const lximage::Image& sprite, const lximage::Image& stripes);

// The stripes used when the data folder has no stripes.png: diagonal grey stripes on red, the red
// being what actor_placeholder cuts out.
lximage::Image make_stripes_image();

// An item icon from the icon container (indexed, 16 colours per palette): colour 0 of every
// palette (indices that are multiples of 16) transparent, every other pixel opaque.
lximage::Image item_icon_to_rgba(const lximage::Image& indexed);

}  // namespace lanternox::sprite_image_ops
