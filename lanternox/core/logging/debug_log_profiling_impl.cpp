/*
 * A profiling back end that only writes debug lines to the "lanternox.core.profiling" logger: one
 * at the start, one for each tag, and one at the end, marked "(failed)" when the step threw.
 */
#include "lanternox/core/logging/debug_log_profiling_impl.h"

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"

namespace lanternox {

namespace {

class DebugLogContext final : public TaggableContext {
public:
    DebugLogContext(std::string kind_, std::string name_, const Tags& tags)
        : kind(std::move(kind_)), name(std::move(name_)), logger(get_logger("lanternox.core.profiling")) {
        logger->debug("{} {}: start", kind, name);
        // The initial tags go through set_tag, so they are logged in the map's key order right
        // after the start line.
        for (const auto& [key, value] : tags) set_tag(key, value);
    }
    void set_tag(const std::string& key, const std::string& value) override {
        logger->debug("{} {}: tag {} = {}", kind, name, key, value);
    }
    void leave(bool failed) override { logger->debug("{} {}: end{}", kind, name, failed ? " (failed)" : ""); }

private:
    std::string kind;
    std::string name;
    std::shared_ptr<spdlog::logger> logger;
};

}  // namespace

std::unique_ptr<TaggableContext> DebugLogProfilingImpl::transaction(const std::string& name, const Tags& tags) {
    return std::make_unique<DebugLogContext>("transaction", name, tags);
}

std::unique_ptr<TaggableContext> DebugLogProfilingImpl::span(const std::string& op, const std::string& description,
                                                             const Tags& tags) {
    // Spans are named by joining op and description, e.g. "load" and "sprite" give "load /
    // sprite".
    return std::make_unique<DebugLogContext>("span", op + " / " + description, tags);
}

}  // namespace lanternox
