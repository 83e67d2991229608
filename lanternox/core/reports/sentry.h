#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lanternox/core/reports/capture_error.h"

namespace spdlog::sinks {
class sink;
}

namespace lanternox {
class LanternoxSettingsStore;
}

// The crash-report and tracing client's set-up, what the reports carry, and the user's feedback
// on a sent report. Everything here runs on the main thread unless said otherwise.
namespace lanternox::sentry {

// Where reports go unless LANTERNOX_SENTRY_ENDPOINT names another address. Its key is the
// project's public key (it only allows sending reports), not a secret; it is still never logged.
extern const char* const SENTRY_ENDPOINT;
// The variable that overrides SENTRY_ENDPOINT (tests point it at a local server).
inline constexpr const char* ENDPOINT_ENV = "LANTERNOX_SENTRY_ENDPOINT";
// Development builds send reports only when this variable is present.
inline constexpr const char* DEV_ENABLE_ENV = "LANTERNOX_DEV_ENABLE_SENTRY";
// The sender of feedback (the user is not asked for an address).
inline constexpr const char* FEEDBACK_EMAIL = "feedback@lanternox.example.org";

struct UserFeedback {
    std::string event_id;
    std::string email;
    std::string name;
    std::string comments;
};

// Starts the client when the settings allow reports. Set-up runs once per process; a later call
// only resumes a client that stop() paused. Failures are logged and leave reports off.
void init(LanternoxSettingsStore& settings);
// Whether the client is running.
bool is_enabled();
// Withdrawn consent: from now on nothing more is sent (queued reports are dropped too) until
// init() is called again.
void stop();

// The release name given to the service.
std::optional<std::string> release_version(bool is_dev_version);

// How release_version reads the version control: the commit id printed by `git rev-parse HEAD`,
// nothing when there is no git program; throws when git fails.
using CommitReader = std::function<std::optional<std::string>()>;
std::optional<std::string> release_version_of(const std::string& raw_version, bool is_dev_version,
                                              const CommitReader& read_commit);

// Sends one event with the failure (or a message) and every report context; the event id, or
// nothing when no client runs. Only capture_error calls this.
std::optional<std::string> capture(const LanternoxSettingsStore& settings, std::exception_ptr exc_info,
                                   const ErrorContext& context);

// Sends the user's comment on an earlier event; dropped when no client runs.
void capture_user_feedback(const UserFeedback& feedback);

// The log output that turns log lines into breadcrumbs of the next report (only while a client
// runs). Any thread.
std::shared_ptr<spdlog::sinks::sink> make_breadcrumb_sink();

// For tests: forgets that set-up ran and uninstalls the client.
void reset_for_tests();

}  // namespace lanternox::sentry
