#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <sigc++/adaptors/track_obj.h>
#include <sigc++/functors/slot.h>
#include <sigc++/trackable.h>

#include "lanternox/core/tasks/main_loop.h"

namespace lanternox {

// Wraps a handler so that calling the wrapper schedules one call of the handler, with copies of
// the same arguments, at the next idle turn of the main loop, and returns at once. Put on handlers
// that must not run inside the signal that reports the change (combo-box cells of tree views, the
// row-changed signal of list stores). The handler's result is dropped.
template <typename Handler>
auto glib_async(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        post_to_main_loop([handler, arguments = std::make_tuple(std::decay_t<decltype(args)>(args)...)]() mutable {
            std::apply(handler, arguments);
        });
    };
}

// As above, but the deferred call is dropped when `owner` (the page the handler belongs to) is
// destroyed before the main loop gets to it.
template <typename Handler>
auto glib_async(const sigc::trackable& owner, Handler handler) {
    return [&owner, handler = std::move(handler)](auto&&... args) {
        // The slot tracks `owner`: its destruction empties the slot, and an empty slot does nothing.
        sigc::slot<void()> call = sigc::track_obj(
            [handler, arguments = std::make_tuple(std::decay_t<decltype(args)>(args)...)]() mutable {
                std::apply(handler, arguments);
            },
            owner);
        post_to_main_loop([call]() mutable { call(); });
    };
}

}  // namespace lanternox
