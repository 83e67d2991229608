#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/reports/capture_error_client.h"
#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/reports/sentry_contexts.h"
#include "lanternox/core/reports/sentry_transport.h"

namespace lanternox::sentry {

struct ClientOptions {
    Dsn dsn;
    std::optional<std::string> release{};
    std::string environment = "production";
    // Whether the client writes what it does to its log (debug level), for development builds.
    bool debug = false;
    // Share of transactions that are sent.
    double traces_sample_rate = 0.2;
    // Share of sent transactions that would carry a profile; the service's share, handed to the
    // client with the rest of its options.
    double profiles_sample_rate = 0.01;
    std::string server_name = "n/a";
    std::string user_id;
    TransportOptions transport{};
};

// The options for a build of version `version` ("dev" for a development build, a text holding
// ".dev0+" for a pre-release): environment, debug output and sample rates. Endpoint, release and
// user are left for the caller.
ClientOptions options_for_version(const std::string& version);

struct Breadcrumb {
    std::chrono::system_clock::time_point time;
    std::string level;     // "debug", "info", "warning", "error", "fatal"
    std::string category;  // the logger's name
    std::string message;
};

// The client of the crash-report and tracing service: keeps the scope (user, contexts,
// breadcrumbs), builds events, transactions and feedback, and hands them to its transport as
// envelopes. Captures run on the main thread; breadcrumbs and traces may come from any thread.
class SentryClient final : public CrashReportClient,
                           public CaptureErrorClient,
                           public std::enable_shared_from_this<SentryClient> {
public:
    static constexpr std::size_t MAX_BREADCRUMBS = 100;

    explicit SentryClient(ClientOptions options);

    bool is_running() const override { return running; }
    // Paused, nothing more is sent, and what waits to be sent is dropped.
    void pause();
    void resume();

    std::unique_ptr<CrashReportSpan> start_transaction(const std::string& name) override;
    std::unique_ptr<CrashReportSpan> start_span(const std::string& op, const std::string& description) override;

    // Collects every context, then sends the failure or the message.
    std::optional<std::string> capture(const LanternoxSettingsStore& settings, std::exception_ptr exc_info,
                                       const ErrorContext& context) override;
    void capture_user_feedback(const UserFeedback& feedback);
    void add_breadcrumb(Breadcrumb breadcrumb);

    // Release health: the run's session begins at set-up and ends when the process exits.
    void start_session();
    void end_session();

    EnvelopeTransport& transport() { return sender; }
    const ClientOptions& client_options() const { return options; }

    // Sends a finished transaction (called by the transaction itself).
    void send_transaction(Json transaction);

private:
    Json event_base(const std::string& event_id);
    std::string envelope(const std::string& event_id, const std::vector<std::pair<std::string, Json>>& items) const;
    void send_session(const std::string& status, bool first);
    // Hands an envelope to the transport, saying so in the log when the options ask for debug output.
    void send(const std::string& what, const std::string& event_id, std::string envelope);

    ClientOptions options;
    EnvelopeTransport sender;
    std::atomic<bool> running{true};

    std::mutex scope_lock;
    std::vector<std::pair<std::string, Json>> contexts;
    std::deque<Breadcrumb> breadcrumbs;

    std::mutex sampling_lock;
    std::mt19937_64 sampler;

    std::string session_id;
    std::chrono::system_clock::time_point session_start;
    int session_errors = 0;
};

// A random id of 32 hexadecimal digits (events, traces); `digits` 16 for span ids.
std::string random_id(std::size_t digits = 32);

}  // namespace lanternox::sentry
