#pragma once

#include <functional>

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
    static void run_task(Task task);
    // Runs the application and ends the process with its exit code.
    [[noreturn]] static void run_main(Gtk::Application& application, int argc, char** argv);
};

}  // namespace lanternox
