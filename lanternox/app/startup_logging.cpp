#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <spdlog/details/file_helper.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

namespace {

// lanternox.log in the shared configuration folder, rolled over at 100000 bytes with 5 backups.
constexpr const char* LOG_FILE_NAME = "lanternox.log";
constexpr size_t LOG_FILE_MAX_BYTES = 100000;
constexpr size_t LOG_FILE_BACKUPS = 5;

struct LevelName {
    std::string_view name;
    spdlog::level::level_enum level;
};

// The level names users know from the log lines.
constexpr LevelName LEVELS[] = {
    {"CRITICAL", spdlog::level::critical}, {"FATAL", spdlog::level::critical}, {"ERROR", spdlog::level::err},
    {"WARN", spdlog::level::warn},         {"WARNING", spdlog::level::warn},   {"INFO", spdlog::level::info},
    {"DEBUG", spdlog::level::debug},       {"NOTSET", spdlog::level::trace},
};

std::optional<spdlog::level::level_enum> level_from_name(std::string_view name) {
    for (const auto& entry : LEVELS) {
        if (entry.name == name) return entry.level;
    }
    return std::nullopt;
}

// "%l" would print spdlog's own lower-case names ("warning", "err" in some versions).
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = "DEBUG";
        switch (message.level) {
            case spdlog::level::critical:
                name = "CRITICAL";
                break;
            case spdlog::level::err:
                name = "ERROR";
                break;
            case spdlog::level::warn:
                name = "WARNING";
                break;
            case spdlog::level::info:
                name = "INFO";
                break;
            case spdlog::level::trace:
                name = "NOTSET";
                break;
            default:
                break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

// The log file, rolled over before a line would take it past `max_bytes`: lanternox.log becomes
// lanternox.log.1, .1 becomes .2 and so on; the oldest backup is dropped. The names are the ones
// users attach to bug reports, so they keep the suffix after ".log".
class RotatingLogFile final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RotatingLogFile(std::filesystem::path log_path, size_t max_size, size_t backup_count)
        : path(std::move(log_path)), max_bytes(max_size), backups(backup_count) {
        file.open(path.string());
        written = file.size();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t line;
        formatter_->format(message, line);
        // A line longer than the whole limit still goes into a fresh file rather than nowhere.
        if (written > 0 && written + line.size() > max_bytes) roll_over();
        file.write(line);
        written += line.size();
    }

    void flush_() override { file.flush(); }

private:
    std::filesystem::path backup(size_t index) const { return path.string() + "." + std::to_string(index); }

    void roll_over() {
        file.close();
        std::error_code ignored;
        for (size_t index = backups; index > 0; --index) {
            std::filesystem::path source = index == 1 ? path : backup(index - 1);
            if (std::filesystem::exists(source, ignored)) std::filesystem::rename(source, backup(index), ignored);
        }
        // Truncating also when a rename failed keeps the file within its limit.
        file.open(path.string(), true);
        written = 0;
    }

    std::filesystem::path path;
    size_t max_bytes;
    size_t backups;
    spdlog::details::file_helper file;
    size_t written = 0;
};

std::unique_ptr<spdlog::formatter> line_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %n - %* - %v");
    return formatter;
}

// Development builds log everything; installed programs keep their logs short.
spdlog::level::level_enum default_loglevel() {
    return version() == "dev" ? spdlog::level::debug : spdlog::level::info;
}

}  // namespace

void setup_logging() {
    const char* requested = std::getenv("LANTERNOX_LOGLEVEL");
    spdlog::level::level_enum level = default_loglevel();
    bool unknown_level = false;
    if (requested != nullptr) {
        auto named = level_from_name(requested);
        unknown_level = !named;
        if (named) level = *named;
    }

    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_formatter(line_formatter());
    sinks.push_back(console);
    // Log lines go along with the next crash report, while reports are on.
    sinks.push_back(sentry::make_breadcrumb_sink());
    std::optional<std::string> file_failure;
    try {
        auto file =
            std::make_shared<RotatingLogFile>(lanternox_files::ProjectFileManager::shared_config_dir() / LOG_FILE_NAME,
                                              LOG_FILE_MAX_BYTES, LOG_FILE_BACKUPS);
        file->set_formatter(line_formatter());
        sinks.push_back(file);
    } catch (const std::exception& error) {
        // Without the file the program still logs to the console.
        file_failure = error.what();
    }

    auto root = std::make_shared<spdlog::logger>("root", sinks.begin(), sinks.end());
    spdlog::set_default_logger(root);
    // Loggers made before this point (the settings store logs before logging is set up) move over.
    spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
        logger->sinks() = sinks;
        // Every line reaches the file at once, so the log still tells what happened after a crash.
        logger->flush_on(spdlog::level::trace);
    });
    spdlog::set_level(level);

    auto startup = get_logger("lanternox.core.startup");
    if (unknown_level) {
        startup->warn("Unknown log level {} in LANTERNOX_LOGLEVEL, using {}", requested,
                      level == spdlog::level::debug ? "DEBUG" : "INFO");
    }
    if (file_failure) startup->warn("Logging to the console only; the log file could not be opened: {}", *file_failure);
}

}  // namespace lanternox
