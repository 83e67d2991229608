#include "lanternox/core/tasks/main_loop.h"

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

// Sources of one priority are dispatched in the order they were attached, which gives the posts
// their order. Attaching is thread-safe. Not g_main_context_invoke: on the thread owning the
// context (or from a worker while no thread holds it) it runs `fn` inside the call.
void attach(GSource* source, int priority, Closure* closure) {
    g_source_set_priority(source, priority);
    g_source_set_callback(source, run_closure, closure, delete_closure);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace

void post_to_main_loop(std::function<void()> fn) {
    auto* closure = new Closure(std::move(fn));
    attach(g_idle_source_new(), G_PRIORITY_DEFAULT_IDLE, closure);
}

void post_to_main_loop_after(unsigned delay_ms, std::function<void()> fn) {
    auto* closure = new Closure(std::move(fn));
    attach(g_timeout_source_new(delay_ms), G_PRIORITY_DEFAULT, closure);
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
