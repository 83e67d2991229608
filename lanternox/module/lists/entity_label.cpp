/*
 * Builds the numbered suffixes that list labels end with, and reads a number back from a label by
 * searching for the last well-formed group, so a name that itself contains parentheses still gives
 * its entity's number.
 */
#include "lanternox/module/lists/entity_label.h"

#include <fmt/format.h>

#include <limits>

namespace lanternox::lists {

namespace {

// The last group of `marker`, one or more decimal digits and ")".
std::optional<long long> last_group(std::string_view text, std::string_view marker) {
    // Searches from the end, and a malformed group falls back to an earlier one: in "A (#12) (#x)"
    // the last marker has no digits, so the result is 12.
    size_t at = text.rfind(marker);
    while (at != std::string_view::npos) {
        size_t end = at + marker.size();
        long long value = 0;
        bool saturated = false;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            const int digit = text[end] - '0';
            // value * 10 + digit would pass the maximum here, so the value is frozen and the
            // remaining digits are only skipped.
            if (value > (std::numeric_limits<long long>::max() - digit) / 10) saturated = true;
            if (!saturated) value = value * 10 + digit;
            ++end;
        }
        if (end > at + marker.size() && end < text.size() && text[end] == ')') {
            return saturated ? std::numeric_limits<long long>::max() : value;
        }
        // Stops at the start of the text so that at - 1 cannot wrap around.
        if (at == 0) break;
        at = text.rfind(marker, at - 1);
    }
    return std::nullopt;
}

}  // namespace

std::string number_label_suffix(long long number) {
    return fmt::format(" (#{:03})", number);
}

std::string monster_label_suffix(long long index) {
    return fmt::format(" (${:04})", index);
}

std::optional<long long> number_from_label(std::string_view text) {
    return last_group(text, "(#");
}

std::optional<long long> monster_from_label(std::string_view text) {
    return last_group(text, "($");
}

std::optional<long long> plain_number_from_label(std::string_view text) {
    return last_group(text, "(");
}

}  // namespace lanternox::lists
