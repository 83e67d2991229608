#pragma once

#include <array>
#include <string_view>

namespace roamscript {

// The reserved words of the script language, as its editor highlights them and as a script may
// not use them for labels or names.
inline constexpr std::array<std::string_view, 31> ROSC_KEYWORDS = {
    "def",    "macro",   "for_actor", "for_object", "for_performer", "coro",  "jump",     "call",
    "return", "end",     "hold",      "if",         "elseif",        "else",  "switch",   "case",
    "default", "forever", "while",    "for",        "not",           "TRUE",  "FALSE",    "with",
    "import", "const",   "break",     "continue",   "break_loop",    "label", "\xc2\xa7",
};

// Whether `word` is one of ROSC_KEYWORDS.
constexpr bool is_keyword(std::string_view word) {
    for (std::string_view keyword : ROSC_KEYWORDS) {
        if (keyword == word) return true;
    }
    return false;
}

}  // namespace roamscript
