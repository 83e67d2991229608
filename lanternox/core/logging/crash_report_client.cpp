/*
 * Holds the process's crash-report client behind a mutex and hands out shared copies, so a
 * caller's client stays alive after another is installed.
 */
#include "lanternox/core/logging/crash_report_client.h"

#include <mutex>

#include "lanternox/core/logging/null_crash_report_client.h"

namespace lanternox {

namespace {

std::mutex client_lock;

std::shared_ptr<CrashReportClient>& installed_client() {
    static std::shared_ptr<CrashReportClient> client = std::make_shared<NullCrashReportClient>();
    return client;
}

}  // namespace

std::shared_ptr<CrashReportClient> crash_report_client() {
    std::lock_guard guard(client_lock);
    return installed_client();
}

void set_crash_report_client(std::shared_ptr<CrashReportClient> client) {
    std::lock_guard guard(client_lock);
    // A null argument installs the never-running client, so callers never get nullptr.
    installed_client() = client ? std::move(client) : std::make_shared<NullCrashReportClient>();
}

}  // namespace lanternox
