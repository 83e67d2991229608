/*
 * Names three dithering choices: none, an ordered pattern, or Floyd–Steinberg error diffusion.
 */
#pragma once

namespace tessellar {

enum class DitheringMode { NONE, ORDERED, FLOYDSTEINBERG };

}  // namespace tessellar
