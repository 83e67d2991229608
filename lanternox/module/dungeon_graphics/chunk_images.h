#pragma once

#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox_files {
class Dpc;
class Dpci;
class Dpl;
class Dpla;
}  // namespace lanternox_files

namespace lanternox::dungeon_graphics {

// Ticks one palette-animation frame is held when an animated palette is switched off.
inline constexpr int DISABLED_PALETTE_DURATION = 9999;

// Every chunk of a tileset or background, pre-rendered: per chunk, its palette-animation frames,
// each a list holding one RGBA surface (one item of an animation context's layer).
using ChunkSurfaces = std::vector<std::vector<std::vector<Cairo::RefPtr<Cairo::ImageSurface>>>>;

struct ChunkImages {
    ChunkSurfaces surfaces;
    // Ticks of the chunk drawers' timer one palette frame is held: the shorter duration of the
    // enabled animated palettes, DISABLED_PALETTE_DURATION standing in for a disabled one.
    int pal_ani_durations = DISABLED_PALETTE_DURATION;
};

// A chunk with a tile in palette 10 or 11 whose animation is enabled gets one frame per frame of
// the palette animation (the enabled palette's count, or the least common multiple of both);
// every other chunk, and an animated one whose animation has no frames, gets one frame.
ChunkImages build_chunk_images(const lanternox_files::Dpc& dpc, const lanternox_files::Dpci& dpci,
                               const lanternox_files::Dpl& dpl, const lanternox_files::Dpla& dpla);

}  // namespace lanternox::dungeon_graphics
