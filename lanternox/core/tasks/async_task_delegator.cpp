#include "lanternox/core/tasks/async_task_delegator.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtkmm/application.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/tasks/main_loop.h"

namespace lanternox {

namespace {

constexpr unsigned RETRY_INTERVAL_MS = 100;

// Runs one task at a time on the thread that offers it. Refuses while a task is in progress: the
// offer then comes from a main loop nested inside that task (a modal dialog), and starting a second
// task there would interleave the two.
class Now {
public:
    static Now& instance() {
        static Now now;
        return now;
    }

    bool run_task(const Task& task) {
        bool idle = false;
        if (!running.compare_exchange_strong(idle, true)) return false;
        // Tasks report their own failures on the main loop; what escapes is dropped by design.
        try {
            task();
        } catch (...) {
        }
        running = false;
        return true;
    }

private:
    std::atomic<bool> running{false};
};

void offer_until_accepted(std::shared_ptr<Task> task) {
    if (Now::instance().run_task(*task)) return;
    post_to_main_loop_after(RETRY_INTERVAL_MS, [task] { offer_until_accepted(task); });
}

gboolean quit_on_interrupt(gpointer application) {
    static_cast<Gtk::Application*>(application)->quit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void AsyncTaskDelegator::run_task(Task task) {
    auto shared = std::make_shared<Task>(std::move(task));
    post_to_main_loop([shared] { offer_until_accepted(shared); });
}

void AsyncTaskDelegator::run_main(Gtk::Application& application, int argc, char** argv) {
    int exit_code = 0;
    try {
        // An interrupt at the console ends the run like a normal quit.
        guint interrupt_source = g_unix_signal_add(SIGINT, quit_on_interrupt, &application);
        exit_code = application.run(argc, argv);
        g_source_remove(interrupt_source);
    } catch (const std::exception& error) {
        // A failure that ends the main loop must not end the process as a success.
        get_logger("lanternox.core.async_task_delegator")->critical("The application failed: {}", error.what());
        exit_code = 1;
    } catch (...) {
        get_logger("lanternox.core.async_task_delegator")->critical("The application failed.");
        exit_code = 1;
    }
    std::exit(exit_code);
}

}  // namespace lanternox
