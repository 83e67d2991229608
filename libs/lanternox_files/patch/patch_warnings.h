#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lanternox_files {

// Something about a patch that works now but deserves the user's attention: an assembler warning,
// a package that uses a feature on its way out.
struct PatchWarning {
    static constexpr const char* DEPRECATED_TO_BE_REMOVED = "DeprecatedToBeRemovedWarning";
    static constexpr const char* ASSEMBLER = "AssemblerWarning";

    std::string kind;
    std::string message;
    std::string file;  // where it comes from: a source of the patch, a package file
    int line = 0;      // 0 when not known
    std::string source_line;
    // For DeprecatedToBeRemovedWarning: the version of the library that drops the feature.
    std::optional<std::vector<int>> expected_removal{};

    // The one-line report: "file:line: Kind: message", then the source line when known.
    std::string report() const;
};

// Collects the warnings reported on this thread while it lives. Sinks nest: a warning goes to the
// innermost one; without any sink warnings are dropped.
class PatchWarningSink {
public:
    PatchWarningSink();
    ~PatchWarningSink();
    PatchWarningSink(const PatchWarningSink&) = delete;
    PatchWarningSink& operator=(const PatchWarningSink&) = delete;

    const std::vector<PatchWarning>& warnings() const { return collected; }

private:
    std::vector<PatchWarning> collected;
    PatchWarningSink* outer = nullptr;
    friend void report_patch_warning(PatchWarning warning);
};

void report_patch_warning(PatchWarning warning);

}  // namespace lanternox_files
