#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>

namespace lanternox::tiled_img {

// Counters go back to 0 once they pass this.
inline constexpr int FRAME_COUNTER_MAX = 1000000;
// Animated drawers tick FPS times a second, nominally: every 1000 / FPS milliseconds, cut to a
// whole number.
inline constexpr int FPS = 60;
inline constexpr unsigned int TICK_MS = 1000 / FPS;

// Picks the frame to show of every item of an animated tiled image. The image is a surface table:
// collections (palettes of the tiled drawer, layers of a map) of items (tiles or chunks) of
// palette-animation frames of animated-tile frames of surfaces. Each level may have its own length;
// the context never changes the table.
//
// One hold count drives every animated-tile animation and one every palette animation; a count of
// 0 or less switches that animation off.
class AnimationContext {
public:
    using Surface = Cairo::RefPtr<Cairo::ImageSurface>;
    using SurfaceTable = std::vector<std::vector<std::vector<std::vector<Surface>>>>;
    // Per collection, the surface to show of every item.
    using Frame = std::vector<std::vector<Surface>>;

    AnimationContext(SurfaceTable surfaces, int bpa_durations, int pal_ani_durations);

    size_t num_layers() const { return surfaces.size(); }

    // The surfaces to show now. While neither frame counter changes, every call hands out the same
    // object: drawers ask for it once per cell on every redraw. An item without frames shows an
    // empty surface.
    std::shared_ptr<const Frame> current();

    // One tick. A running animation moves on the ticks 0, d, 2d, ... of its hold count d, so the
    // first tick already shows its frame 1.
    void advance();

    int get_frame_counter() const { return frame_counter; }
    int get_bpa_frame_counter() const { return bpa_frame_counter; }
    int get_pal_frame_counter() const { return pal_frame_counter; }

private:
    SurfaceTable surfaces;
    int bpa_durations;
    int pal_ani_durations;
    int frame_counter = 0;
    int bpa_frame_counter = 0;
    int pal_frame_counter = 0;
    // (palette counter, animated-tile counter) the cached frame was made for.
    std::optional<std::pair<int, int>> cached_counters;
    std::shared_ptr<const Frame> cached_frame;
};

}  // namespace lanternox::tiled_img
