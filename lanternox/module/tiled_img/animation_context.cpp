/*
 * Builds, for the current pair of frame counters, the surface each item of each collection shows,
 * and moves those counters on each tick. advance changes only the counters; current rebuilds the
 * frame from the surface table only when the pair differs from the one the cached frame was made
 * for, so repeated calls between ticks share one object.
 */
#include "lanternox/module/tiled_img/animation_context.h"

namespace lanternox::tiled_img {

namespace {

// Counters take the values 0 to FRAME_COUNTER_MAX inclusive and wrap to 0 on the step past the
// maximum.
void step(int& counter) {
    if (++counter > FRAME_COUNTER_MAX) counter = 0;
}

}  // namespace

AnimationContext::AnimationContext(SurfaceTable surfaces_, int bpa_durations_, int pal_ani_durations_)
    : surfaces(std::move(surfaces_)), bpa_durations(bpa_durations_), pal_ani_durations(pal_ani_durations_) {}

std::shared_ptr<const AnimationContext::Frame> AnimationContext::current() {
    const std::pair counters{pal_frame_counter, bpa_frame_counter};
    if (cached_counters == counters) return cached_frame;

    auto frame = std::make_shared<Frame>();
    frame->reserve(surfaces.size());
    for (const auto& collection : surfaces) {
        auto& shown = frame->emplace_back();
        shown.reserve(collection.size());
        for (const auto& pal_frames : collection) {
            Surface surface;
            if (!pal_frames.empty()) {
                // Each level wraps on its own length: a palette counter of 5 over 3 palette frames
                // picks frame 2.
                const auto& tile_frames = pal_frames[static_cast<size_t>(pal_frame_counter) % pal_frames.size()];
                if (!tile_frames.empty()) {
                    surface = tile_frames[static_cast<size_t>(bpa_frame_counter) % tile_frames.size()];
                }
            }
            shown.push_back(std::move(surface));
        }
    }
    cached_frame = std::move(frame);
    cached_counters = counters;
    return cached_frame;
}

void AnimationContext::advance() {
    // The test runs before frame_counter moves on, so with d = 3 the animated-tile counter becomes
    // 1, 2, 3 on the ticks where frame_counter is 0, 3 and 6.
    if (bpa_durations > 0 && frame_counter % bpa_durations == 0) step(bpa_frame_counter);
    if (pal_ani_durations > 0 && frame_counter % pal_ani_durations == 0) step(pal_frame_counter);
    step(frame_counter);
}

}  // namespace lanternox::tiled_img
