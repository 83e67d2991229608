/*
 * Sets up and owns the process's crash-report client. init runs set_up once: set_up chooses
 * options from the version, resolves the endpoint, builds a SentryClient, stores it in the shared
 * State, installs it as crash-report client, starts a session and registers an exit hook. Later
 * init calls only resume that client. The public calls and the breadcrumb log sink reach the
 * client through active_client, which copies the shared pointer under the lock so it stays usable
 * after the lock is released; stop pauses the client instead of dropping it.
 */
#include "lanternox/core/reports/sentry.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/reports/sentry_client.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/settings/version.h"

namespace lanternox::sentry {

const char* const SENTRY_ENDPOINT = "https://7f3c9a1e5b2d4c8e9a0f6b1d2c3e4f5a@reports.lanternox.example.org/1";

namespace {

// A version that contains this marker is a prerelease, and the text after the marker becomes the
// release name.
constexpr const char* DEV_SUFFIX = ".dev0+";
constexpr auto GIT_TIME_LIMIT = std::chrono::seconds(5);

// Both fields are read and written only under lock; client stays null while reports are off or
// after set-up failed.
struct State {
    std::mutex lock;
    bool setup_ran = false;
    std::shared_ptr<SentryClient> client;
};

State& state() {
    static State instance;
    return instance;
}

std::shared_ptr<SentryClient> active_client() {
    std::lock_guard guard(state().lock);
    return state().client;
}

std::shared_ptr<spdlog::logger> sentry_logger() {
    return get_logger("lanternox.core.sentry");
}

// `git rev-parse HEAD` in the source folder, without a shell and with a time limit.
std::optional<std::string> read_git_commit() {
    gchar* git = g_find_program_in_path("git");
    // A missing git program counts as no commit rather than as a failure.
    if (git == nullptr) return std::nullopt;
    std::string program(git);
    g_free(git);

    std::string folder = application_dir().string();
    std::vector<char*> argv{program.data(), const_cast<char*>("rev-parse"), const_cast<char*>("HEAD"), nullptr};
    GPid pid = 0;
    int output = -1;
    GError* failure = nullptr;
    // DO_NOT_REAP_CHILD leaves the exit status for the waitpid below; git runs in the application
    // folder with its stderr discarded and no shell involved.
    if (!g_spawn_async_with_pipes(folder.c_str(), argv.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, nullptr, &output, nullptr, &failure)) {
        g_clear_error(&failure);
        throw std::runtime_error("Was unable to determine dev version");
    }
    // The id is a line of 41 bytes: it fits the pipe, so reading after the exit cannot block git.
    int status = 0;
    auto end = std::chrono::steady_clock::now() + GIT_TIME_LIMIT;
    bool exited = false;
    // Polls every 5 ms until GIT_TIME_LIMIT; each test sets exited, so after the loop it tells
    // whether git ended in time.
    while (!(exited = ::waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A git still running at the limit is killed and then reaped so no zombie is left, and its
    // output is never read.
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::string text;
    char buffer[256];
    ssize_t count = 0;
    while (exited && (count = ::read(output, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    ::close(output);
    g_spawn_close_pid(pid);
    // A timeout, a death by signal or a nonzero status all throw. The returned text still ends
    // with git's newline, which release_version_of cuts off by keeping only 8 characters.
    if (!exited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("Was unable to determine dev version");
    }
    return text;
}

spdlog::level::level_enum current_log_level() {
    return spdlog::default_logger()->level();
}

const char* breadcrumb_level(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::critical:
            return "fatal";
        case spdlog::level::err:
            return "error";
        case spdlog::level::warn:
            return "warning";
        case spdlog::level::info:
            return "info";
        default:
            return "debug";
    }
}

class BreadcrumbSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        // Messages below the default logger's current level are skipped, so breadcrumbs follow the
        // level chosen at run time rather than this sink's own level.
        if (message.level < current_log_level()) return;
        auto client = active_client();
        // Nothing is stored while no client exists or while it is paused.
        if (!client || !client->is_running()) return;
        client->add_breadcrumb({message.time, breadcrumb_level(message.level),
                                std::string(message.logger_name.begin(), message.logger_name.end()),
                                std::string(message.payload.begin(), message.payload.end())});
    }
    void flush_() override {}
};

void end_session_at_exit() {
    auto client = active_client();
    // Runs from atexit; a paused or missing client sends no session end.
    if (!client || !client->is_running()) return;
    client->end_session();
    // A short wait only: closing the program must not hang on the network.
    client->transport().flush(std::chrono::seconds(2));
}

void set_up(LanternoxSettingsStore& settings) {
    std::string current = version();
    bool dev = current == "dev";
    // A plain dev build without the variable returns here with no client, while setup_ran is
    // already true, so later init calls do not retry.
    if (dev && std::getenv(DEV_ENABLE_ENV) == nullptr) {
        sentry_logger()->warn(
            "Skipped enabling Sentry for development setup. Set env variable 'LANTERNOX_DEV_ENABLE_SENTRY' to "
            "enable.");
        return;
    }
    ClientOptions options = options_for_version(current);
    const char* chosen = std::getenv(ENDPOINT_ENV);
    // An empty override counts as unset, and the built-in endpoint is used instead.
    auto dsn = Dsn::parse(chosen != nullptr && *chosen != '\0' ? chosen : SENTRY_ENDPOINT);
    // The address itself stays out of the log: it carries the key.
    if (!dsn) throw std::runtime_error("The crash-report endpoint is not a valid address.");
    options.dsn = *dsn;
    options.release = release_version(dev);
    options.user_id = settings.getset_sentry_user_id();

    auto client = std::make_shared<SentryClient>(std::move(options));
    {
        std::lock_guard guard(state().lock);
        state().client = client;
    }
    set_crash_report_client(client);
    client->start_session();
    static std::once_flag exit_hook;
    // call_once keeps a second set_up in the same process, after reset_for_tests, from registering
    // the exit hook twice.
    std::call_once(exit_hook, [] { std::atexit(end_session_at_exit); });
    reset_impls_cache();
}

}  // namespace

// Only the exact "dev" turns on debug logging and full sampling. A prerelease like
// "1.2.0.dev0+abc" reports as development but samples at 0.2 for traces and 0.01 for profiles, the
// same as a release.
ClientOptions options_for_version(const std::string& version) {
    const bool dev = version == "dev";
    const bool prerelease = version.find(DEV_SUFFIX) != std::string::npos;
    ClientOptions options;
    options.environment = dev || prerelease ? "development" : "production";
    options.debug = dev;
    options.traces_sample_rate = dev ? 1.0 : 0.2;
    options.profiles_sample_rate = dev ? 1.0 : 0.01;
    return options;
}

void init(LanternoxSettingsStore& settings) {
    {
        std::lock_guard guard(state().lock);
        // The check and the flag are set under one lock, so two concurrent calls cannot both run
        // set_up; set_up then runs outside the lock because it takes the same non-recursive mutex
        // itself.
        if (state().setup_ran) {
            // Consent given again after it was withdrawn in this run.
            if (state().client) state().client->resume();
            return;
        }
        state().setup_ran = true;
    }
    try {
        set_up(settings);
    } catch (...) {
        sentry_logger()->error("Failed setting up Sentry\n{}", format_traceback(std::current_exception()));
        std::lock_guard guard(state().lock);
        state().client = nullptr;
    }
}

bool is_enabled() {
    auto client = active_client();
    return client && client->is_running();
}

void stop() {
    // pause keeps the client object, so a later init can resume it.
    if (auto client = active_client()) client->pause();
}

std::optional<std::string> release_version(bool is_dev_version) {
    return release_version_of(version({.ignore_dev = true}), is_dev_version, read_git_commit);
}

std::optional<std::string> release_version_of(const std::string& raw_version, bool is_dev_version,
                                              const CommitReader& read_commit) {
    // For example "1.4.0.dev0+g1a2b" yields "g1a2b".
    if (auto at = raw_version.find(DEV_SUFFIX); at != std::string::npos) {
        return raw_version.substr(at + std::char_traits<char>::length(DEV_SUFFIX));
    }
    if (is_dev_version) {
        // A read_commit that throws propagates to the caller, where init logs the failure; a
        // read_commit that returns nothing gives no release name.
        auto commit = read_commit();
        if (!commit) return std::nullopt;
        return commit->substr(0, 8);
    }
    return raw_version;
}

std::optional<std::string> capture(const LanternoxSettingsStore& settings, std::exception_ptr exc_info,
                                   const ErrorContext& context) {
    auto client = active_client();
    if (!client || !client->is_running()) return std::nullopt;
    return client->capture(settings, exc_info, context);
}

void capture_user_feedback(const UserFeedback& feedback) {
    if (auto client = active_client()) client->capture_user_feedback(feedback);
}

std::shared_ptr<spdlog::sinks::sink> make_breadcrumb_sink() {
    return std::make_shared<BreadcrumbSink>();
}

void reset_for_tests() {
    std::shared_ptr<SentryClient> old;
    {
        std::lock_guard guard(state().lock);
        state().setup_ran = false;
        // The client is moved out under the lock, so this function's reference is dropped at its
        // end, outside the lock and after the uninstall.
        old = std::move(state().client);
    }
    set_crash_report_client(nullptr);
    reset_impls_cache();
}

}  // namespace lanternox::sentry
