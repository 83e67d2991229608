#pragma once

#include <glibmm/refptr.h>

#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"

namespace Gdk {
class Screen;
}

namespace lanternox {

// The sprites a provider hands out while a sprite loads and when it cannot be made: 24 pixels,
// standing centred on the position with their bottom edge on it.
enum class SpriteStatus { LOADING, ERROR };

inline constexpr int SPRITE_STATUS_ICON_SIZE = 24;
inline constexpr const char* LOADING_SPRITE_ICON = "lanternox-image-loading-symbolic";
inline constexpr const char* ERROR_SPRITE_ICON = "lanternox-img-load-error-symbolic";

// The icon of the screen's icon theme (forced to 24 pixels) when the theme has it, else our own
// drawing. A null screen gives our own drawing.
SpriteAndOffsetAndDims make_status_sprite(SpriteStatus status, const Glib::RefPtr<Gdk::Screen>& screen);
// The same picture as a `size` x `size` surface (portraits show it at their own size).
Cairo::RefPtr<Cairo::ImageSurface> make_status_surface(SpriteStatus status, const Glib::RefPtr<Gdk::Screen>& screen,
                                                       int size);

}  // namespace lanternox
