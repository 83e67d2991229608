#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace lanternox {

// The logger of one source unit ("lanternox.core.settings_store"). Made on first use with the
// sinks, pattern and level of the default logger at that time; setup_logging later moves every
// logger made so far onto the program's own sinks.
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

}  // namespace lanternox
