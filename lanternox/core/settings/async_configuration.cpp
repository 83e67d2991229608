/*
 * Maps each configuration value to its settings key, its shown name, and the event-loop and
 * task-runner kinds it selects; each switch covers all four values.
 */
#include "lanternox/core/settings/async_configuration.h"

#include <stdexcept>

#include "lanternox_files/core/i18n.h"

namespace lanternox {

std::string AsyncConfiguration::key() const {
    switch (value) {
        case THREAD_BASED:
            return "thread_based";
        case BLOCKING:
            return "blocking";
        case BLOCKING_SOON:
            return "blocking_soon";
        case CONCURRENT:
            return "concurrent";
    }
    // Reached only for a value outside the four enumerators; each switch here ends the same way.
    throw std::logic_error("Invalid async configuration");
}

std::string AsyncConfiguration::display_name() const {
    switch (value) {
        case THREAD_BASED:
            return lanternox_files::_("Thread-based");
        case BLOCKING:
            return lanternox_files::_("Synchronous");
        case BLOCKING_SOON:
            // This name is the same in every language, unlike the others, which go through the
            // translation function.
            return "GLib";
        case CONCURRENT:
            return lanternox_files::_("Merged event loop");
    }
    throw std::logic_error("Invalid async configuration");
}

AsyncEventLoopType AsyncConfiguration::loop_type() const {
    // Only the concurrent setting uses the merged loop; the other three run on GLib alone.
    return value == CONCURRENT ? AsyncEventLoopType::MERGED_LOOP : AsyncEventLoopType::GLIB_ONLY;
}

AsyncTaskRunnerType AsyncConfiguration::runner_type() const {
    switch (value) {
        case THREAD_BASED:
            return AsyncTaskRunnerType::THREAD_BASED;
        case BLOCKING:
            return AsyncTaskRunnerType::EVENT_LOOP_BLOCKING;
        case BLOCKING_SOON:
            return AsyncTaskRunnerType::EVENT_LOOP_BLOCKING_SOON;
        case CONCURRENT:
            return AsyncTaskRunnerType::EVENT_LOOP_CONCURRENT;
    }
    throw std::logic_error("Invalid async configuration");
}

}  // namespace lanternox
