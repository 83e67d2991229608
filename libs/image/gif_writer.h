#pragma once

#include <filesystem>
#include <vector>

#include "image/image.h"

namespace lximage {

// Writes an animated GIF that repeats forever (loop count 0): the frames in order, each shown
// for `frame_duration_ms` (GIF counts hundredths of a second, so the duration is rounded to
// them, at least one). Every frame gets its own colour table of exactly its colours; pixels
// with alpha below 128 are transparent. A frame of more than 255 opaque colours is reduced to
// a fixed table of 3-3-2 bits per channel. All frames must have the first frame's size.
// Throws ImageError for no frames or frames of different sizes, and
// std::filesystem::filesystem_error when the file cannot be written (a partly written file is
// removed).
void save_animated_gif(const std::filesystem::path& path, const std::vector<Image>& frames, int frame_duration_ms);

}  // namespace lximage
