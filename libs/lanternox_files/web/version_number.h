#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lanternox_files {

// A release version number: "1.2.3", with optional pre-release ("1.2.0rc1", "a", "b", "rc"),
// post-release (".post1") and development (".dev0") parts and a local part after "+" that does
// not take part in ordering ("1.6.0.dev0+abc1234"). See docs/decisions.md for the ordering.
struct VersionNumber {
    std::vector<unsigned long> release;
    // 0 alpha, 1 beta, 2 release candidate; nothing for none.
    std::optional<int> pre_kind;
    unsigned long pre_number = 0;
    std::optional<unsigned long> post;
    std::optional<unsigned long> dev;

    // Nothing for texts that are no version number ("dev", "unknown", "").
    static std::optional<VersionNumber> parse(std::string_view text);
};

// Negative, zero or positive as `a` is older than, as new as, or newer than `b`. Trailing zero
// components do not count: 1.2 and 1.2.0 are the same release.
int compare_versions(const VersionNumber& a, const VersionNumber& b);

// Whether `running` is a version number older than the version number `newest`; false whenever
// either text is no version number.
bool is_older_version(std::string_view running, std::string_view newest);

}  // namespace lanternox_files
