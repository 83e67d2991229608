#pragma once

#include <memory>
#include <string>

namespace lanternox {

// A transaction or span of the crash-report and tracing service, started by the client.
class CrashReportSpan {
public:
    virtual ~CrashReportSpan() = default;
    virtual void set_tag(const std::string& key, const std::string& value) = 0;
    // Ends the transaction or span; `failed` when the step was left by an exception.
    virtual void finish(bool failed) = 0;
};

// The client of the hosted crash-report and tracing service, as profiling and error capture see it.
// The client keeps track of nesting itself: a span started while a transaction is open belongs to it.
class CrashReportClient {
public:
    virtual ~CrashReportClient() = default;
    // Only a running client (the user consented and set-up succeeded) records or sends anything.
    virtual bool is_running() const = 0;
    virtual std::unique_ptr<CrashReportSpan> start_transaction(const std::string& name) = 0;
    virtual std::unique_ptr<CrashReportSpan> start_span(const std::string& op, const std::string& description) = 0;
};

// The client installed for the process; a client that never runs until crash reports are set up.
std::shared_ptr<CrashReportClient> crash_report_client();
// Installs `client` (nullptr: the client that never runs). Profiling picks it up with its next
// context after reset_impls_cache().
void set_crash_report_client(std::shared_ptr<CrashReportClient> client);

}  // namespace lanternox
