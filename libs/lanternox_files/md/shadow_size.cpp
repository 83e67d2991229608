/*
 * Converts a ShadowSize to its constant name or its display name, and converts a stored number
 * back to a ShadowSize.
 */
#include "lanternox_files/md/shadow_size.h"

namespace lanternox_files {

const char* shadow_size_name(ShadowSize size) {
    switch (size) {
        case ShadowSize::SMALL:
            return "SMALL";
        case ShadowSize::MEDIUM:
            return "MEDIUM";
        case ShadowSize::LARGE:
            return "LARGE";
    }
    // Reached only for a value outside the three enumerators, such as a raw byte 3 cast to
    // ShadowSize.
    return "?";
}

const char* shadow_size_print_name(ShadowSize size) {
    switch (size) {
        case ShadowSize::SMALL:
            return "Small";
        case ShadowSize::MEDIUM:
            return "Medium";
        case ShadowSize::LARGE:
            return "Large";
    }
    return "?";
}

std::optional<ShadowSize> shadow_size_from_value(int value) {
    // Accepts only 0 to 2. The bound follows LARGE, so LARGE must remain the highest enumerator.
    if (value < 0 || value > static_cast<int>(ShadowSize::LARGE)) return std::nullopt;
    return static_cast<ShadowSize>(value);
}

}  // namespace lanternox_files
