#pragma once

#include <functional>

#include <sigc++/connection.h>

namespace lanternox {

// Hands `fn` to the main loop (the default main context); safe to call from any thread, the main
// thread included. The one rule for every post:
// - `fn` runs later, on the thread iterating the default context, never inside this call: a caller
//   on the main thread (a task, a signal handler, a sprite load calling back at once) finishes
//   before `fn` starts. It may run inside a nested main loop, such as a modal dialog's, that the
//   posting code opens afterwards.
// - Priority G_PRIORITY_DEFAULT_IDLE, as Glib::signal_idle(): after pending input, resizes and
//   redraws.
// - Posts run once each, first posted first run; posts from several threads run in the order
//   their calls reached the loop.
// - An exception escaping `fn` goes to glibmm's exception handlers, like one escaping a signal
//   handler.
// Every deferred call of the application goes through here. Code that must be able to take a
// pending call back keeps a connection instead (main_loop_timeout, or a tracked slot as glib_async
// posts it).
void post_to_main_loop(std::function<void()> fn);

// Runs `callback` once on the main loop after `milliseconds`; main thread only. Disconnecting the
// connection first cancels it.
sigc::connection main_loop_timeout(unsigned int milliseconds, std::function<void()> callback);

// The same closure handling for a timer: `fn` runs once, `delay_ms` milliseconds from now at
// G_PRIORITY_DEFAULT, on the default context. For retries; anything else posts.
void post_to_main_loop_after(unsigned delay_ms, std::function<void()> fn);

}  // namespace lanternox
