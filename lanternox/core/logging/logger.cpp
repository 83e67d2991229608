#include "lanternox/core/logging/logger.h"

#include <mutex>

#include <spdlog/spdlog.h>

namespace lanternox {

std::shared_ptr<spdlog::logger> get_logger(const std::string& name) {
    // spdlog::register_logger throws when two threads register the same name; the lock makes
    // look-up and registration one step.
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = spdlog::default_logger()->clone(name);
    spdlog::register_logger(logger);
    return logger;
}

}  // namespace lanternox
