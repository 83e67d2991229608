#pragma once

#include "lanternox/core/logging/profiling.h"

namespace lanternox {

// Writes a debug log line for the start, each tag and the end of every transaction and span. Not
// in the default list; install it through set_impls_factory when tracing timings by log.
class DebugLogProfilingImpl final : public ProfilingImpl {
public:
    std::unique_ptr<TaggableContext> transaction(const std::string& name, const Tags& tags) override;
    std::unique_ptr<TaggableContext> span(const std::string& op, const std::string& description,
                                          const Tags& tags) override;
};

}  // namespace lanternox
