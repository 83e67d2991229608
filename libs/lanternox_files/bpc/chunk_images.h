#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "lanternox_files/bpc/bpc.h"

namespace lanternox_files {

class Bpl;

// Hold count given to an animated-tile slot whose BPA has no frames: long enough that the
// animation seems to stand still.
inline constexpr int BPA_NO_FRAMES_DURATION = 9999;

// Every chunk of a map background, rendered ahead for the editor's canvas so that drawing a frame
// only copies images. Indexed [collection][chunk][palette frame][animated-tile frame]; each image
// is one chunk in RGBA with colour 0 of every palette transparent.
//
// Collections follow the map's chunk layers: collection 0 is the BMA's layer 0, so with a
// two-layer BPC it holds BPC layer 1 and collection 1 BPC layer 0; with one BPC layer there is
// only collection 0. A chunk whose entries use an animated palette has one palette frame per
// frame of the BPL's animation palette, every other chunk one. Animated-tile frames are those of
// the chunk's BPC layer (Bpc::animation_frames); a frame that looks like the one before it (a
// chunk without animated tiles, a BPA frame repeated) shares that frame's image.
struct ChunkImages {
    std::vector<std::vector<std::vector<std::vector<std::shared_ptr<const lximage::Image>>>>> images;
    // Some chunk pixel uses a palette the BPL does not have, or one past those a primary
    // background may use (BPL_NORMAL_MAX_PAL).
    bool weird_palette = false;
};

// Throws Error when the BPC's chunk tables are shorter than their chunk counts say.
ChunkImages render_chunk_images(const Bpc& bpc, const Bpl& bpl, BpaSlots bpas);

// Hold count, in game frames, of the map's animated tiles: the longest frame of any named slot,
// BPA_NO_FRAMES_DURATION for a slot whose BPA has no frames, 0 when no slot is named.
int bpa_hold_count(BpaSlots bpas);
// Hold count of the palette animation: its longest frame, or 0 when the BPL does not animate.
int palette_hold_count(const Bpl& bpl);

}  // namespace lanternox_files
