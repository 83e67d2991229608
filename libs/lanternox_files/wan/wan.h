#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

enum class WanSpriteType : uint8_t {
    OBJECT = 0,     // ground objects (GROUND/*.wan)
    CHARACTER = 1,  // monsters: animation groups of eight directions
};

// Pixels of one image as colour indices, row-major. With 4 bits per pixel every index is below
// 16. Index 0 is transparent whatever colour the palette holds there.
struct WanImage {
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> pixels;
    friend bool operator==(const WanImage&, const WanImage&) = default;
};

// One piece: an image drawn with a palette at an offset from the sprite's origin (the point the
// game puts at the object's position), optionally mirrored.
struct WanMetaFrame {
    uint16_t image_index = 0;
    uint16_t palette_index = 0;
    int16_t x_offset = 0;
    int16_t y_offset = 0;
    bool h_flip = false;
    bool v_flip = false;
    friend bool operator==(const WanMetaFrame&, const WanMetaFrame&) = default;
};

// One picture of the sprite: meta-frame pieces drawn in list order, later pieces on top.
struct WanFrame {
    std::vector<uint16_t> meta_frames;
    friend bool operator==(const WanFrame&, const WanFrame&) = default;
};

// One step of an animation: which frame to show, for how many ticks (1/60 s), where relative to
// the object's position, and where its shadow lies.
struct WanAnimationFrame {
    uint8_t duration = 1;
    uint16_t frame_id = 0;
    int16_t offset_x = 0;
    int16_t offset_y = 0;
    int16_t shadow_offset_x = 0;
    int16_t shadow_offset_y = 0;
    friend bool operator==(const WanAnimationFrame&, const WanAnimationFrame&) = default;
};

struct WanAnimation {
    std::vector<WanAnimationFrame> frames;
    friend bool operator==(const WanAnimation&, const WanAnimation&) = default;
};

// The animations of one action, one per direction for character sprites (eight at most).
struct WanAnimationGroup {
    std::vector<WanAnimation> animations;
    friend bool operator==(const WanAnimationGroup&, const WanAnimationGroup&) = default;
};

// A rendered frame and its origin: the image's top-left corner goes to (position x - origin_x,
// position y - origin_y). The origin may lie outside the image.
struct WanRenderedFrame {
    lximage::Image image;
    int origin_x = 0;
    int origin_y = 0;
};

// A sprite: monsters and ground objects alike.
class Wan : public Model {
public:
    static constexpr int MAX_IMAGE_SIDE = 256;
    static constexpr int MIN_OFFSET = -512;
    static constexpr int MAX_OFFSET = 511;
    static constexpr size_t MAX_ANIMATIONS_PER_GROUP = 8;

    WanSpriteType sprite_type = WanSpriteType::CHARACTER;
    uint8_t bpp = 4;  // 4 or 8 bits per pixel
    // 16 colours per palette at 4 bits per pixel, 256 at 8; alpha is not stored (opaque).
    std::vector<std::vector<lximage::Rgba>> palettes;
    std::vector<WanImage> images;
    std::vector<WanMetaFrame> meta_frames;
    std::vector<WanFrame> frames;
    std::vector<WanAnimationGroup> anim_groups;

    size_t colors_per_palette() const { return bpp == 8 ? 256 : 16; }

    // Renders frame `frame_id` to RGBA. A frame without pieces gives a 1x1 transparent image with
    // origin (0, 0). Throws Error when the frame refers to something the sprite lacks.
    WanRenderedFrame render_frame(size_t frame_id) const;
    // The frame shown by step `frame_index` of an animation.
    WanRenderedFrame render_animation_frame(size_t group, size_t animation, size_t frame_index) const;
    // The first step of the animation that shows a monster facing `direction_id` in `group`:
    // directions 1 to 8 are animations 0 to 7, and direction 0 (none given) shows animation 0.
    WanRenderedFrame render_direction(int direction_id, size_t group = 0) const;
    static size_t animation_for_direction(int direction_id);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override;

    friend bool operator==(const Wan& a, const Wan& b) {
        return a.sprite_type == b.sprite_type && a.bpp == b.bpp && a.palettes == b.palettes && a.images == b.images &&
               a.meta_frames == b.meta_frames && a.frames == b.frames && a.anim_groups == b.anim_groups;
    }
};

}  // namespace lanternox_files
