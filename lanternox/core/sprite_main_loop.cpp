#include "lanternox/core/sprite_main_loop.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>

namespace lanternox {

void run_sprite_callback_on_idle(std::function<void()> fn) {
    using Closure = std::function<void()>;
    auto dispatch = [](gpointer data) -> gboolean {
        try {
            (*static_cast<Closure*>(data))();
        } catch (...) {
            Glib::exception_handlers_invoke();
        }
        return G_SOURCE_REMOVE;
    };
    auto destroy = [](gpointer data) { delete static_cast<Closure*>(data); };
    // g_idle_add is safe from any thread; it always goes to the default (main) context.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, dispatch, new Closure(std::move(fn)), destroy);
}

}  // namespace lanternox
