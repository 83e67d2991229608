/*
 * Keeps the process-wide choice of handler implementation in an atomic. Its first value comes from
 * the override variable when that names a known type. The file also converts between the type and
 * its text.
 */
#include "lanternox_files/core/implementation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace lanternox_files {

namespace {

ImplementationType initial_type() {
    const char* value = std::getenv(IMPLEMENTATION_ENV_VAR);
    if (value == nullptr) return ImplementationType::NATIVE;
    return parse_implementation_type(value).value_or(ImplementationType::NATIVE);
}

// The static is set up on first use, so the environment is read once, at the first get or change.
// Later edits to the variable reach only is_implementation_type_overridden.
std::atomic<ImplementationType>& current() {
    static std::atomic<ImplementationType> type{initial_type()};
    return type;
}

}  // namespace

void change_implementation_type(ImplementationType kind) {
    current().store(kind);
}

ImplementationType get_implementation_type() {
    return current().load();
}

bool is_implementation_type_overridden() {
    const char* value = std::getenv(IMPLEMENTATION_ENV_VAR);
    return value != nullptr && *value != '\0';
}

std::optional<ImplementationType> parse_implementation_type(std::string_view text) {
    std::string lower(text);
    // Only ASCII letters are lowered, so the match does not depend on the locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower == "native") return ImplementationType::NATIVE;
    if (lower == "portable") return ImplementationType::PORTABLE;
    return std::nullopt;
}

const char* implementation_type_name(ImplementationType kind) {
    return kind == ImplementationType::PORTABLE ? "portable" : "native";
}

}  // namespace lanternox_files
