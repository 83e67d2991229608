#include "lanternox/core/tasks/async_task_delegator.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtkmm/application.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox_files/core/async_task_runner.h"
#include "lanternox_files/core/i18n.h"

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

AsyncConfiguration read_config_type() {
    try {
        return LanternoxSettingsStore().get_async_configuration();
    } catch (const std::exception& error) {
        get_logger("lanternox.core.async_task_delegator")
            ->warn("Could not read the task configuration, using the default: {}", error.what());
        return AsyncConfiguration::default_config();
    }
}

gboolean quit_on_interrupt(gpointer application) {
    static_cast<Gtk::Application*>(application)->quit();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void AsyncTaskDelegator::run_task(Task task, bool threadsafe) {
    switch (config_type().runner_type()) {
        case AsyncTaskRunnerType::EVENT_LOOP_BLOCKING_SOON: {
            auto shared = std::make_shared<Task>(std::move(task));
            post_to_main_loop([shared] { offer_until_accepted(shared); });
            return;
        }
        case AsyncTaskRunnerType::THREAD_BASED:
            if (threadsafe) {
                lanternox_files::AsyncTaskRunner::instance().run_task(std::move(task));
            } else {
                Now::instance().run_task(task);
            }
            return;
        case AsyncTaskRunnerType::EVENT_LOOP_BLOCKING:
            Now::instance().run_task(task);
            return;
        case AsyncTaskRunnerType::EVENT_LOOP_CONCURRENT:
            break;
    }
    // This build has no event loop merged into the main loop.
    throw std::logic_error("Invalid async configuration");
}

void AsyncTaskDelegator::run_main(Gtk::Application& application, int argc, char** argv) {
    int exit_code = 0;
    try {
        AsyncEventLoopType loop = config_type().loop_type();
        if (loop != AsyncEventLoopType::GLIB_ONLY && loop != AsyncEventLoopType::MERGED_LOOP) {
            throw std::logic_error("Invalid async configuration");
        }
        // An interrupt at the console ends the run like a normal quit, so the worker thread is
        // still ended below.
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
    lanternox_files::AsyncTaskRunner::end();
    std::exit(exit_code);
}

void AsyncTaskDelegator::buffer() {}

bool AsyncTaskDelegator::support_aio() {
    return config_type().runner_type() == AsyncTaskRunnerType::EVENT_LOOP_CONCURRENT;
}

AsyncConfiguration AsyncTaskDelegator::config_type() {
    static const AsyncConfiguration config = read_config_type();
    return config;
}

}  // namespace lanternox
