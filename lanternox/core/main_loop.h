#pragma once

#include <functional>

#include <sigc++/connection.h>

namespace lanternox {

// Hands `fn` to the main loop; safe to call from any thread. On the thread that is running the
// main loop it runs at once (as g_main_context_invoke would); from any other thread it is queued,
// never run on the calling thread, even while no thread is iterating the loop. An exception
// escaping `fn` goes to glibmm's exception handlers, like one escaping a signal handler.
void post_to_main_loop(std::function<void()> fn);

// Runs `callback` once on the main loop after `milliseconds`; main thread only. Disconnecting the
// connection first cancels it.
sigc::connection main_loop_timeout(unsigned int milliseconds, std::function<void()> callback);

}  // namespace lanternox
