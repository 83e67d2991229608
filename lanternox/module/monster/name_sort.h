#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox::monster {

// The form by which monster names are put in order: the text is decomposed (Unicode
// compatibility decomposition, so "ﬁ" becomes "fi" and "é" an "e" with a combining accent),
// every combining mark is dropped, and the rest is case-folded. "Élan", "ELAN" and "elan" thus
// have one form. Text that is not valid UTF-8 is only case-folded byte by byte for ASCII letters.
std::string normalize_string(std::string_view text);

// The two sort lists of one language made from the monster names in monster order: n2m lists the
// monster numbers in order of their normalised names (stable, so equal forms keep ascending
// monster order) and has one value per name; m2n gives, for each monster number below
// `max_possible`, its position in n2m (0 for a number past the names).
struct MonsterSortLists {
    std::vector<uint16_t> n2m;
    std::vector<uint16_t> m2n;
};
MonsterSortLists make_monster_sort_lists(const std::vector<std::string>& names, size_t max_possible);

}  // namespace lanternox::monster
