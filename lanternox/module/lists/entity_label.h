#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanternox::lists {

// Labels of the list pages end in their entity's number, so a label the user typed or picked can
// be read back: items and music tracks as " (#007)", monsters as " ($0025)".

// " (#" + the number with at least three digits + ")".
std::string number_label_suffix(long long number);
// " ($" + the index with at least four digits + ")".
std::string monster_label_suffix(long long index);

// The digits of the last "(#digits)" group of a text; nothing when it has none. A number too long
// for the result gives the largest one, which every checked conversion then refuses.
std::optional<long long> number_from_label(std::string_view text);
// The same for the last "($digits)" group.
std::optional<long long> monster_from_label(std::string_view text);
// The same for the last "(digits)" group: locations and moves, " (0042)" and " (007)".
std::optional<long long> plain_number_from_label(std::string_view text);

}  // namespace lanternox::lists
