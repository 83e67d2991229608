#include "lanternox/core/main_loop.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>

namespace lanternox {

namespace {

using Closure = std::function<void()>;

gboolean run_closure(gpointer data) {
    try {
        (*static_cast<Closure*>(data))();
    } catch (...) {
        Glib::exception_handlers_invoke();
    }
    return G_SOURCE_REMOVE;
}

void delete_closure(gpointer data) {
    delete static_cast<Closure*>(data);
}

}  // namespace

void post_to_main_loop(std::function<void()> fn) {
    GMainContext* context = g_main_context_default();
    auto* closure = new Closure(std::move(fn));
    if (g_main_context_is_owner(context)) {
        run_closure(closure);
        delete_closure(closure);
        return;
    }
    // Not g_main_context_invoke itself: from a worker it would run `fn` on the worker whenever the
    // main thread happens not to hold the context.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_closure, closure, delete_closure);
    g_source_attach(source, context);
    g_source_unref(source);
}

sigc::connection main_loop_timeout(unsigned int milliseconds, std::function<void()> callback) {
    return Glib::signal_timeout().connect(
        [callback = std::move(callback)] {
            callback();
            return false;
        },
        milliseconds);
}

}  // namespace lanternox
