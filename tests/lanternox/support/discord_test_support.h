/*
 * Captures and inspects log output in tests. CapturedLog hooks one shared recording sink into a
 * set of named loggers and lowers them to debug for its lifetime. Its destructor puts each
 * logger's own level back and removes the sink. Reads copy the recorded entries under the sink's
 * mutex, so a test can query while other threads log. fast_retries supplies short client delays,
 * and discord_loggers lists the logger names a test typically passes to CapturedLog.
 */
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/discord/discord_ipc_client.h"
#include "lanternox/core/logging/logger.h"

namespace lanternox::test {

// Records what the named loggers write, at every level from debug up, for one scope.
class CapturedLog {
public:
    struct Entry {
        spdlog::level::level_enum level;
        std::string text;
    };

    // Each logger's current level is stored before it is lowered, so the destructor can restore
    // it.
    explicit CapturedLog(std::vector<std::string> names) : sink(std::make_shared<Sink>()) {
        for (const auto& name : names) {
            auto logger = get_logger(name);
            watched.emplace_back(logger, logger->level());
            logger->set_level(spdlog::level::debug);
            logger->sinks().push_back(sink);
        }
    }
    ~CapturedLog() {
        for (auto& [logger, level] : watched) {
            logger->set_level(level);
            // std::erase removes every copy of this sink from the logger, leaving other sinks in
            // place.
            std::erase(logger->sinks(), sink);
        }
    }
    // Not copyable, so the restoring in the destructor happens only once per construction.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<Entry> entries() const { return sink->entries(); }
    // Strictly above debug: info, warn, error and critical pass, while debug and trace are
    // dropped.
    std::vector<Entry> above_debug() const {
        std::vector<Entry> found;
        for (auto& entry : entries()) {
            if (entry.level > spdlog::level::debug) found.push_back(entry);
        }
        return found;
    }
    // Counts entries, not occurrences: an entry that contains `part` twice adds 1. An empty `part`
    // matches every entry, because find of "" returns 0.
    size_t count_containing(const std::string& part) const {
        size_t count = 0;
        for (auto& entry : entries()) count += entry.text.find(part) != std::string::npos;
        return count;
    }

private:
    // base_sink holds mutex_ around sink_it_, and entries() takes the same mutex, so the two never
    // race.
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::vector<Entry> entries() {
            std::lock_guard lock(mutex_);
            return recorded;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& message) override {
            // Stores the raw payload with no logger name or level prefix.
            recorded.push_back({message.level, std::string(message.payload.data(), message.payload.size())});
        }
        void flush_() override {}

    private:
        std::vector<Entry> recorded;
    };

    std::shared_ptr<Sink> sink;
    std::vector<std::pair<std::shared_ptr<spdlog::logger>, spdlog::level::level_enum>> watched;
};

// Quick retries, so tests need not wait for the real delays.
inline DiscordIpcClient::Options fast_retries() {
    using std::chrono::milliseconds;
    // Fields not named here keep their default values.
    return {.first_retry = milliseconds(10), .max_retry = milliseconds(80), .reply_timeout = milliseconds(2000)};
}

inline const std::vector<std::string>& discord_loggers() {
    // Built once on first call; the returned reference stays valid for the rest of the program.
    static const std::vector<std::string> names{"lanternox.core.discord.discord_ipc_client",
                                                "lanternox.core.discord.discord_presence",
                                                "lanternox.core.discord.presence_texts",
                                                "lanternox.core.events.event_manager"};
    return names;
}

}  // namespace lanternox::test
