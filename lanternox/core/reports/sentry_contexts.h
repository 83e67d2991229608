#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/core/reports/capture_error.h"

namespace lanternox {
class LanternoxSettingsStore;
}

// The contexts a crash report carries, collected at the moment of the capture.
namespace lanternox::sentry {

// Objects keep the order in which keys were set: the service shows them as sent.
using Json = nlohmann::ordered_json;

struct ContextCollector {
    const char* name;     // the function's name, as the log says it when it fails
    const char* context;  // the context's name in the report
    std::function<Json(const LanternoxSettingsStore&)> collect;
};

// "device", "os", "runtime", "app", "lanternox_state" and "config", in that order.
const std::vector<ContextCollector>& context_collectors();

// A context value in the form a report carries: models as their text form.
Json captured_form(const Capturable& value);

// "2026-12-14T16:55:54.123456Z" (UTC), without the "Z" when `with_zone` is false.
std::string iso_time(std::chrono::system_clock::time_point time, bool with_zone = true);

// The moment the program started, taken once.
std::chrono::system_clock::time_point app_start_time();

}  // namespace lanternox::sentry
