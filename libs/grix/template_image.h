#pragma once

#include "grix/layout.h"
#include "image/image.h"

namespace lxgrix {

// The template of a rule sheet, of its size: in every chunk cell the middle tile has the colour of
// the block's rule type (grey wall, blue water, brown floor), each neighbour tile that colour when
// the cell's key has its bit set (a neighbour of the same kind) and dark when not. A thin line
// marks every chunk's border.
lximage::Image draw_template_image();

}  // namespace lxgrix
