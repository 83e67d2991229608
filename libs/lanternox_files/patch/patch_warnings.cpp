/*
 * Keeps a per-thread chain of PatchWarningSink objects: each new sink becomes the innermost and
 * remembers the previous one, which it restores when destroyed.
 */
#include "lanternox_files/patch/patch_warnings.h"

namespace lanternox_files {

namespace {
thread_local PatchWarningSink* innermost_sink = nullptr;
}

std::string PatchWarning::report() const {
    std::string text = file.empty() ? std::string("<patch>") : file;
    if (line > 0) text += ":" + std::to_string(line);
    text += ": " + kind + ": " + message;
    if (!source_line.empty()) text += "\n  " + source_line;
    return text;
}

PatchWarningSink::PatchWarningSink() : outer(innermost_sink) {
    innermost_sink = this;
}

PatchWarningSink::~PatchWarningSink() {
    innermost_sink = outer;
}

void report_patch_warning(PatchWarning warning) {
    if (innermost_sink) innermost_sink->collected.push_back(std::move(warning));
}

}  // namespace lanternox_files
