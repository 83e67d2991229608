#pragma once

#include <optional>
#include <string_view>

namespace lanternox_files {

// Which of the two interchangeable implementations of the file handlers a run uses. This build
// carries one implementation; the choice is recorded and reported (crash reports, the settings
// dialog) so that settings written by any build keep their meaning.
enum class ImplementationType { NATIVE, PORTABLE };

// The environment variable that fixes the choice for a run ("native" or "portable", without
// regard to case). When it is set, start-up leaves the settings' choice unapplied.
inline constexpr const char* IMPLEMENTATION_ENV_VAR = "LANTERNOX_FILES_IMPLEMENTATION";

void change_implementation_type(ImplementationType kind);
// NATIVE unless changed, or unless the override variable says "portable".
ImplementationType get_implementation_type();
// Whether the override variable is set (to anything non-empty) right now. An unrecognised value
// still counts as set and leaves the choice at NATIVE.
bool is_implementation_type_overridden();

// "native" / "portable" (any case) to the type; nothing for other texts.
std::optional<ImplementationType> parse_implementation_type(std::string_view text);
const char* implementation_type_name(ImplementationType kind);

}  // namespace lanternox_files
