/*
 * Builds the two name sort lists from monster names: n2m orders monster indices by an accent- and
 * case-insensitive key, and m2n gives each monster its position in that order.
 */
#include "lanternox/module/monster/name_sort.h"

#include <glib.h>

#include <algorithm>
#include <numeric>

namespace lanternox::monster {

// Invalid UTF-8 only gets its ASCII letters lowercased. Otherwise NFKD splits accented letters,
// the combining marks are dropped and the rest is case-folded, so É becomes e.
std::string normalize_string(std::string_view text) {
    const std::string input(text);
    if (!g_utf8_validate(input.data(), static_cast<gssize>(input.size()), nullptr)) {
        std::string folded = input;
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    gchar* decomposed = g_utf8_normalize(input.data(), static_cast<gssize>(input.size()), G_NORMALIZE_NFKD);
    std::string stripped;
    for (const gchar* p = decomposed; p != nullptr && *p != '\0'; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_ismark(c)) continue;
        char buffer[6];
        stripped.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
    }
    g_free(decomposed);
    gchar* folded = g_utf8_casefold(stripped.data(), static_cast<gssize>(stripped.size()));
    std::string result = folded != nullptr ? folded : stripped;
    g_free(folded);
    return result;
}

MonsterSortLists make_monster_sort_lists(const std::vector<std::string>& names, size_t max_possible) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) keys.push_back(normalize_string(name));
    MonsterSortLists lists;
    lists.n2m.resize(names.size());
    std::iota(lists.n2m.begin(), lists.n2m.end(), uint16_t{0});
    // The stable sort keeps equal keys in index order. Example: names b, A, a give keys b, a, a,
    // so n2m is 1, 2, 0 and m2n is 2, 0, 1.
    std::stable_sort(lists.n2m.begin(), lists.n2m.end(), [&keys](uint16_t a, uint16_t b) { return keys[a] < keys[b]; });
    // Slots of m2n past the names stay 0, and a monster index at or above max_possible gets no
    // slot.
    lists.m2n.assign(max_possible, 0);
    for (size_t position = 0; position < lists.n2m.size(); ++position) {
        const uint16_t monster = lists.n2m[position];
        if (monster < max_possible) lists.m2n[monster] = static_cast<uint16_t>(position);
    }
    return lists;
}

}  // namespace lanternox::monster
