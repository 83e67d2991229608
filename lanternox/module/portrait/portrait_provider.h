#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>

#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"

namespace Gdk {
class Screen;
}

namespace lanternox_files {
class Kao;
}

namespace lanternox::portrait {

// Portraits as cairo surfaces of IMG_DIM square, for every view that shows one.
//
// A request answers at once: from the cache, or with the loader surface while a load task makes
// the portrait. Every callback given while a key loads is called once when the load has stored
// its surface. A slot without a portrait gives the error surface. With fallback allowed, an empty
// slot of a second gender form's index shows the first form's (index modulo num_entities of the
// monster data); a surface so taken is not shown to a later request without fallback. Results
// stay cached until reset().
//
// The caches of every provider are guarded by one re-entrant lock. Main thread only otherwise:
// load tasks read the portrait model on the main loop.
class PortraitProvider {
public:
    static std::recursive_mutex& portrait_provider_lock();

    explicit PortraitProvider(std::shared_ptr<lanternox_files::Kao> kao);
    ~PortraitProvider();
    PortraitProvider(const PortraitProvider&) = delete;
    PortraitProvider& operator=(const PortraitProvider&) = delete;

    // Makes the loader and error surfaces from the screen's icon theme, or draws our own where the
    // theme lacks the icons (always with a null screen). Requests before the first call get our own.
    void init_loader(const Glib::RefPtr<Gdk::Screen>& screen);
    // Without a display: our own drawings.
    void init_loader();
    // Drops every cached surface and pending key; loads under way still call their callbacks.
    void reset();
    Cairo::RefPtr<Cairo::ImageSurface> get(int64_t entry_id, int64_t sub_id, const AfterLoadCb& after_load_cb = {},
                                           bool allow_fallback = true);
    Cairo::RefPtr<Cairo::ImageSurface> get_loader();
    Cairo::RefPtr<Cairo::ImageSurface> get_error();

    // How many load tasks this provider started; for profiling and tests.
    size_t loads_started() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

}  // namespace lanternox::portrait
