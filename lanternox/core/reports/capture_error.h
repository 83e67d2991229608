#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace lanternox_files {
class Model;
}

namespace lanternox {

// A value that a crash report can carry as context; models go as their text form.
using Capturable = std::variant<std::string, int64_t, double, bool, std::shared_ptr<const lanternox_files::Model>>;
// Named context values of one capture ("message", "event", "controller", ...).
using ErrorContext = std::map<std::string, Capturable>;

// Whether a failure may be offered for a crash report. No failure (a plain message) may be; a
// failure the user caused (lanternox_files::is_user_err) may not, nor may any operating-system
// failure (std::system_error and its kinds, such as std::filesystem::filesystem_error, and
// Glib::FileError): those say something about the user's machine, not about the program.
bool should_be_reported(std::exception_ptr exc_info);

// Sends the failure to the crash-report service when the user allowed reports (read afresh from
// the settings) and a client is running; returns the event id, or nothing when no report was
// sent. Never throws: a failure on the way is logged. The caller decides reportability
// (should_be_reported); this function does not filter.
std::optional<std::string> capture_error(std::exception_ptr exc_info, const ErrorContext& context = {});

}  // namespace lanternox
