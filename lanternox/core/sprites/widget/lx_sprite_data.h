#pragma once

#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"

namespace lanternox {

// What an LxSprite shows: a sprite request with its parameters bound (a provider getter such as
// get_monster, or get_error), and how to show its result.
struct LxSpriteData {
    SpriteLoadFn load_fn;
    // When true the widget passes its reload as the request's callback, so it shows the real
    // sprite once it has loaded; requests that answer at once (get_error) need no callback.
    bool passed_fn_supports_callback = true;
    // Draws the sprite as an orange silhouette (placeholder actors).
    bool tint_placeholder = false;
    int scale = 1;
};

}  // namespace lanternox
