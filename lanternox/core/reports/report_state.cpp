/*
 * Keeps the single report-state provider in a function-local static created on first use, which
 * set_report_state_provider replaces and report_state_provider reads.
 */
#include "lanternox/core/reports/report_state.h"

namespace lanternox {

namespace {

ReportStateProvider& installed_provider() {
    static ReportStateProvider provider;
    return provider;
}

}  // namespace

void set_report_state_provider(ReportStateProvider provider) {
    installed_provider() = std::move(provider);
}

const ReportStateProvider& report_state_provider() {
    return installed_provider();
}

}  // namespace lanternox
