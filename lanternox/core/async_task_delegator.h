#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Application;
}

namespace lanternox {

enum class AsyncEventLoopType { GLIB_ONLY, MERGED_LOOP };
enum class AsyncTaskRunnerType { THREAD_BASED, EVENT_LOOP_BLOCKING, EVENT_LOOP_BLOCKING_SOON, EVENT_LOOP_CONCURRENT };

// How background jobs run. Only blocking_soon is in effect; the others exist for the settings.
class AsyncConfiguration {
public:
    enum Value { THREAD_BASED, BLOCKING, BLOCKING_SOON, CONCURRENT };
    constexpr AsyncConfiguration(Value v) : value(v) {}
    static AsyncConfiguration default_config() { return BLOCKING_SOON; }
    std::string key() const;
    std::string display_name() const;  // translated where the program translates it
    AsyncEventLoopType loop_type() const;
    AsyncTaskRunnerType runner_type() const;
    bool available() const { return value != CONCURRENT; }
    friend bool operator==(AsyncConfiguration, AsyncConfiguration) = default;
    Value value;
};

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
