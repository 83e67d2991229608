#pragma once

#include <exception>
#include <optional>
#include <string>

#include "lanternox/core/reports/capture_error.h"

namespace lanternox {

class LanternoxSettingsStore;

// What error capture needs of the crash-report client besides CrashReportClient: a client that can
// send events implements both, and capture_error reaches it through the installed client.
class CaptureErrorClient {
public:
    virtual ~CaptureErrorClient() = default;
    // Sends one event with the failure (or, without one, the context's `message`) and the context
    // values; returns the service's event id, or nothing when nothing was sent.
    virtual std::optional<std::string> capture(const LanternoxSettingsStore& settings, std::exception_ptr exc_info,
                                               const ErrorContext& context) = 0;
};

}  // namespace lanternox
