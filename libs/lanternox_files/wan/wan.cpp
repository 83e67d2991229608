/*
 * Renders the frames of a sprite model to RGBA images and picks frames by animation group,
 * animation, step or direction. Each lookup narrows down to render_frame. It checks the pieces of
 * one frame, measures their combined box, then paints them with their palettes. A bad index
 * anywhere raises Error with a message naming what is missing.
 */
#include "lanternox_files/wan/wan.h"

#include <algorithm>
#include <limits>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw Error("WAN sprite: " + what);
}

}  // namespace

WanRenderedFrame Wan::render_frame(size_t frame_id) const {
    if (frame_id >= frames.size()) {
        fail("frame " + std::to_string(frame_id) + " does not exist (" + std::to_string(frames.size()) + " frames)");
    }
    const WanFrame& frame = frames[frame_id];
    if (frame.meta_frames.empty()) return {lximage::Image::new_rgba(1, 1), 0, 0};

    // Check every piece and find the bounding box first, so the image is allocated once.
    int min_x = std::numeric_limits<int>::max(), min_y = std::numeric_limits<int>::max();
    int max_x = std::numeric_limits<int>::min(), max_y = std::numeric_limits<int>::min();
    for (uint16_t index : frame.meta_frames) {
        if (index >= meta_frames.size()) fail("frame " + std::to_string(frame_id) + " uses a missing meta-frame");
        const WanMetaFrame& piece = meta_frames[index];
        if (piece.image_index >= images.size()) fail("meta-frame " + std::to_string(index) + " uses a missing image");
        // A palette must hold exactly colors_per_palette() entries for the sprite's bit depth, so
        // a 16-colour palette in an 8-bit sprite fails here.
        if (piece.palette_index >= palettes.size() || palettes[piece.palette_index].size() != colors_per_palette()) {
            fail("meta-frame " + std::to_string(index) + " uses a missing or incomplete palette");
        }
        const WanImage& image = images[piece.image_index];
        if (image.pixels.size() != size_t{image.width} * image.height || image.width == 0 || image.height == 0) {
            fail("image " + std::to_string(piece.image_index) + " has no pixels or the wrong number");
        }
        // These limits keep the box within 1279 pixels a side (511 + 256 + 512), so the sums below
        // stay small.
        if (piece.x_offset < MIN_OFFSET || piece.x_offset > MAX_OFFSET || piece.y_offset < MIN_OFFSET ||
            piece.y_offset > MAX_OFFSET || image.width > MAX_IMAGE_SIDE || image.height > MAX_IMAGE_SIDE) {
            fail("meta-frame " + std::to_string(index) + " lies outside the sprite's area");
        }
        // The box spans the pieces only, not the origin, which is why the origin may fall outside
        // the image.
        min_x = std::min(min_x, int{piece.x_offset});
        min_y = std::min(min_y, int{piece.y_offset});
        max_x = std::max(max_x, piece.x_offset + int{image.width});
        max_y = std::max(max_y, piece.y_offset + int{image.height});
    }

    // Example: one 32 x 24 piece at (-16, -24) gives min (-16, -24) and max (16, 0), so a 32 x 24
    // image with origin (16, 24).
    const int out_w = max_x - min_x, out_h = max_y - min_y;
    lximage::Image out = lximage::Image::new_rgba(out_w, out_h);
    auto pixels = out.data();
    for (uint16_t index : frame.meta_frames) {
        const WanMetaFrame& piece = meta_frames[index];
        const WanImage& image = images[piece.image_index];
        const auto& palette = palettes[piece.palette_index];
        const int w = image.width, h = image.height;
        const int left = piece.x_offset - min_x, top = piece.y_offset - min_y;
        for (int y = 0; y < h; ++y) {
            // Vertical mirroring reads source rows bottom up, and horizontal mirroring reads each
            // row right to left. The destination is filled left to right either way.
            const int sy = piece.v_flip ? h - 1 - y : y;
            const uint8_t* row = image.pixels.data() + static_cast<size_t>(sy) * w;
            uint8_t* dest = pixels.data() + (static_cast<size_t>(top + y) * out_w + left) * 4;
            for (int x = 0; x < w; ++x, dest += 4) {
                const uint8_t value = row[piece.h_flip ? w - 1 - x : x];
                // Index 0 leaves the destination pixel as it is, so earlier pieces show through.
                if (value == 0) continue;
                // At 4 bits per pixel this catches indices 16 and up. An 8-bit palette holds 256
                // entries, more than any uint8_t index can reach.
                if (value >= palette.size())
                    fail("image " + std::to_string(piece.image_index) + " exceeds its palette");
                const lximage::Rgba& c = palette[value];
                dest[0] = c.r;
                dest[1] = c.g;
                dest[2] = c.b;
                // Stored palettes carry no alpha, so every drawn pixel is made opaque.
                dest[3] = 255;
            }
        }
    }
    // The origin is the negated top-left corner of the box, which is the reference point's
    // position inside the image.
    return {std::move(out), -min_x, -min_y};
}

// Checks group, animation and step in turn, then renders the step's frame. The step's own offsets
// and duration play no part in the result.
WanRenderedFrame Wan::render_animation_frame(size_t group, size_t animation, size_t frame_index) const {
    if (group >= anim_groups.size()) fail("animation group " + std::to_string(group) + " does not exist");
    const auto& animations = anim_groups[group].animations;
    if (animation >= animations.size()) {
        fail("animation " + std::to_string(animation) + " of group " + std::to_string(group) + " does not exist");
    }
    const auto& steps = animations[animation].frames;
    if (frame_index >= steps.size()) {
        fail("animation " + std::to_string(animation) + " of group " + std::to_string(group) + " has no step " +
             std::to_string(frame_index));
    }
    return render_frame(steps[frame_index].frame_id);
}

size_t Wan::animation_for_direction(int direction_id) {
    if (direction_id < 0) fail("direction " + std::to_string(direction_id) + " is negative");
    // Only the lower bound is checked; a direction past the group's animations fails later, in
    // render_animation_frame.
    return direction_id > 0 ? static_cast<size_t>(direction_id - 1) : 0;
}

WanRenderedFrame Wan::render_direction(int direction_id, size_t group) const {
    return render_animation_frame(group, animation_for_direction(direction_id), 0);
}

std::string Wan::to_string() const {
    return std::string("Wan(") + (sprite_type == WanSpriteType::OBJECT ? "object" : "character") + ", " +
           std::to_string(bpp) + "bpp, " + std::to_string(images.size()) + " images, " + std::to_string(frames.size()) +
           " frames, " + std::to_string(anim_groups.size()) + " groups)";
}

std::unique_ptr<Model> Wan::clone() const {
    return std::make_unique<Wan>(*this);
}

}  // namespace lanternox_files
