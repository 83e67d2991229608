/*
 * Provides test doubles for error reporting. A TempConfigDir variant can switch the report
 * permission. RecordingCrashClient stores each captured exception with its context, and
 * InstalledCrashClient installs one as the global crash-report client for a scope. LogCapture adds
 * a single formatting sink to every registered logger and to the default logger, which later
 * loggers copy. It removes the sink from all of them in its destructor.
 */
#pragma once


#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/reports/capture_error_client.h"
#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/settings/settings_store.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

// Points the shared configuration folder at a fresh temporary folder for the life of the object.
class TempConfigDir : public lxtest::TempConfigDir {
public:
    // Builds a new store on each call, so the value goes to whichever configuration folder is
    // current at that moment.
    void allow_reports(bool allowed) { LanternoxSettingsStore().set_allow_sentry(allowed); }
};

// A crash-report client that records what it is asked to send.
class RecordingCrashClient final : public CrashReportClient, public CaptureErrorClient {
public:
    struct Capture {
        std::exception_ptr error;
        ErrorContext context;
    };

    bool is_running() const override { return running; }
    // Spans and transactions are not tracked; callers get null.
    std::unique_ptr<CrashReportSpan> start_transaction(const std::string&) override { return nullptr; }
    std::unique_ptr<CrashReportSpan> start_span(const std::string&, const std::string&) override { return nullptr; }
    // The settings argument is ignored. When `fail` is set, it throws before recording, so
    // captures stays unchanged. Otherwise the ids count from 1: the first capture returns
    // "event-1", the second "event-2".
    std::optional<std::string> capture(const LanternoxSettingsStore&, std::exception_ptr exc_info,
                                       const ErrorContext& context) override {
        if (fail) throw std::runtime_error("the service is down");
        captures.push_back({exc_info, context});
        return "event-" + std::to_string(captures.size());
    }

    bool running = true;
    bool fail = false;
    std::vector<Capture> captures;
};

// Installs a RecordingCrashClient for the life of the object.
class InstalledCrashClient {
public:
    // The global client shares ownership with this object. The destructor sets it to null rather
    // than restoring any previous client.
    InstalledCrashClient() : client(std::make_shared<RecordingCrashClient>()) { set_crash_report_client(client); }
    ~InstalledCrashClient() { set_crash_report_client(nullptr); }
    InstalledCrashClient(const InstalledCrashClient&) = delete;
    InstalledCrashClient& operator=(const InstalledCrashClient&) = delete;
    RecordingCrashClient* operator->() { return client.get(); }
    RecordingCrashClient& operator*() { return *client; }

private:
    std::shared_ptr<RecordingCrashClient> client;
};

// Collects every line logged by any logger (existing ones and those made later) while it lives.
class LogCapture {
public:
    LogCapture() : sink(std::make_shared<Sink>()) {
        // With the "%n - %l - %v" pattern, a warning from logger "core" reads "core - warning -
        // text", followed by the formatter's default line ending.
        sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%n - %l - %v"));
        // apply_all reaches only loggers registered at this moment.
        spdlog::apply_all([this](const std::shared_ptr<spdlog::logger>& logger) { logger->sinks().push_back(sink); });
        // Loggers made from now on copy the default logger's sinks.
        if (!spdlog::get(spdlog::default_logger()->name())) spdlog::default_logger()->sinks().push_back(sink);
    }
    ~LogCapture() {
        // Removal is a no-op where the sink is absent, so the default logger is handled separately
        // whether or not it is registered.
        spdlog::apply_all([this](const std::shared_ptr<spdlog::logger>& logger) { remove_from(*logger); });
        remove_from(*spdlog::default_logger());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        // Copies the lines under the lock that sink_it_ also takes, so a concurrent log call
        // cannot change the vector mid-copy.
        std::lock_guard guard(sink->lock);
        return sink->lines;
    }
    std::string text() const {
        std::string all;
        // Each line already ends with the formatter's line ending, so plain concatenation keeps
        // the lines apart.
        for (const auto& line : lines()) all += line;
        return all;
    }

private:
    // base_sink's own mutex_ guards sink_it_; the extra `lock` lets lines() copy without reaching
    // into base_sink.
    struct Sink final : spdlog::sinks::base_sink<std::mutex> {
        void sink_it_(const spdlog::details::log_msg& message) override {
            spdlog::memory_buf_t formatted;
            // formatter_ is base_sink's member, replaced through the set_formatter call in the
            // constructor.
            formatter_->format(message, formatted);
            std::lock_guard guard(lock);
            lines.emplace_back(formatted.data(), formatted.size());
        }
        void flush_() override {}
        mutable std::mutex lock;
        std::vector<std::string> lines;
    };

    void remove_from(spdlog::logger& logger) {
        auto& sinks = logger.sinks();
        // Cast to the sink base type so the comparison matches the element type of the logger's
        // sink vector.
        std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(sink));
    }

    std::shared_ptr<Sink> sink;
};

}  // namespace lanternox::test
