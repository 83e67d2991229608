#pragma once

#include <string>

namespace lanternox {

enum class AsyncEventLoopType { GLIB_ONLY, MERGED_LOOP };
enum class AsyncTaskRunnerType { THREAD_BASED, EVENT_LOOP_BLOCKING, EVENT_LOOP_BLOCKING_SOON, EVENT_LOOP_CONCURRENT };

// How background jobs run. Only blocking_soon is in effect; the others exist for the settings.
class AsyncConfiguration {
public:
    enum Value { THREAD_BASED, BLOCKING, BLOCKING_SOON, CONCURRENT };
    constexpr AsyncConfiguration(Value v) : value(v) {}
    static AsyncConfiguration default_config() { return BLOCKING_SOON; }
    std::string key() const;
    std::string display_name() const;  // translated where the program translates it
    AsyncEventLoopType loop_type() const;
    AsyncTaskRunnerType runner_type() const;
    bool available() const { return value != CONCURRENT; }
    friend bool operator==(AsyncConfiguration, AsyncConfiguration) = default;
    Value value;
};

}  // namespace lanternox
