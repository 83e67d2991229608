/*
 * Bridges profiling to the crash-report client. Each call looks up the installed client, returns
 * nullptr unless it is running, and otherwise starts a transaction or span on it. It then applies
 * the tags and wraps the span in a context that forwards later tags and the end.
 */
#include "lanternox/core/logging/crash_report_profiling_impl.h"

#include "lanternox/core/logging/crash_report_client.h"

namespace lanternox {

namespace {

class CrashReportContext final : public TaggableContext {
public:
    explicit CrashReportContext(std::unique_ptr<CrashReportSpan> started) : span(std::move(started)) {}
    void set_tag(const std::string& key, const std::string& value) override { span->set_tag(key, value); }
    // The failure flag is the one computed by ProfilingContext's destructor.
    void leave(bool failed) override { span->finish(failed); }

private:
    std::unique_ptr<CrashReportSpan> span;
};

std::unique_ptr<TaggableContext> wrap(std::unique_ptr<CrashReportSpan> started, const Tags& tags) {
    // A running client may still start nothing; the caller then gets nullptr, which enter() leaves
    // out.
    if (!started) return nullptr;
    for (const auto& [key, value] : tags) started->set_tag(key, value);
    return std::make_unique<CrashReportContext>(std::move(started));
}

}  // namespace

std::unique_ptr<TaggableContext> CrashReportProfilingImpl::transaction(const std::string& name, const Tags& tags) {
    auto client = crash_report_client();
    if (!client->is_running()) return nullptr;
    return wrap(client->start_transaction(name), tags);
}

std::unique_ptr<TaggableContext> CrashReportProfilingImpl::span(const std::string& op, const std::string& description,
                                                                const Tags& tags) {
    auto client = crash_report_client();
    if (!client->is_running()) return nullptr;
    return wrap(client->start_span(op, description), tags);
}

}  // namespace lanternox
