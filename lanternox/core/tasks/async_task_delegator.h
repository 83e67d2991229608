#pragma once

#include <functional>

#include "lanternox/core/settings/async_configuration.h"

namespace Gtk {
class Application;
}

namespace lanternox {

// A task: runs to its end on the main thread. It must catch its own failures and report them to
// the main loop itself; anything that escapes is dropped.
using Task = std::function<void()>;

class AsyncTaskDelegator {
public:
    // Queues the task on the main loop (an idle callback); refused offers while another task runs
    // (a modal dialog inside it) come back every 100 ms.
    static void run_task(Task task, bool threadsafe = true);
    // Runs the application and ends the process with its exit code, after ending the game-file
    // library's worker thread.
    [[noreturn]] static void run_main(Gtk::Application& application, int argc, char** argv);
    // A waiting point between steps of long tasks; does nothing under blocking_soon.
    static void buffer();
    static bool support_aio();
    static AsyncConfiguration config_type();
};

}  // namespace lanternox
