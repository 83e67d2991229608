#pragma once

#include "lanternox/core/logging/crash_report_client.h"

namespace lanternox {

// Stands in while no crash-report client was set up: never running, records nothing.
class NullCrashReportClient final : public CrashReportClient {
public:
    bool is_running() const override { return false; }
    std::unique_ptr<CrashReportSpan> start_transaction(const std::string&) override { return nullptr; }
    std::unique_ptr<CrashReportSpan> start_span(const std::string&, const std::string&) override { return nullptr; }
};

}  // namespace lanternox
