#pragma once

#include "lanternox/core/logging/profiling.h"

namespace lanternox {

// Profiling through the crash-report client's tracing: records only while the client runs.
class CrashReportProfilingImpl final : public ProfilingImpl {
public:
    std::unique_ptr<TaggableContext> transaction(const std::string& name, const Tags& tags) override;
    std::unique_ptr<TaggableContext> span(const std::string& op, const std::string& description,
                                          const Tags& tags) override;
};

}  // namespace lanternox
