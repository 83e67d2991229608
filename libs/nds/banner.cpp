/*
 * Converts the stored UTF-16 titles to and from UTF-8: surrogate pairs join into one code point,
 * and code points past U+FFFF are split into pairs.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "nds/rom.h"

namespace nds {

std::string Banner::title_utf8(Title which) const {
    const std::u16string& title = titles.at(which);
    std::string out;
    out.reserve(title.size());
    for (size_t i = 0; i < title.size(); ++i) {
        char32_t unit = title[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < title.size() && title[i + 1] >= 0xDC00 &&
            title[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one makes one code point, and the low unit is
            // skipped. A surrogate without its partner becomes U+FFFD.
            lxbase::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (title[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            lxbase::append_utf8(out, lxbase::REPLACEMENT_CHARACTER);
        } else {
            lxbase::append_utf8(out, unit);
        }
    }
    return out;
}

void Banner::set_title_utf8(Title which, std::string_view text) {
    std::u16string out;
    // Malformed input shows as U+FFFD, one per byte that does not decode.
    for (size_t i = 0; i < text.size();) {
        const lxbase::Utf8Step step = lxbase::decode_utf8_at(text, i);
        const char32_t cp = step.code_point;
        i += step.length;
        if (cp >= 0x10000) {
            // A title stops at TITLE_CHARS units, and a pair is never split. For U+1F600, 0xF600
            // >> 10 = 0x3D gives 0xD83D and 0xF600 & 0x3FF = 0x200 gives 0xDE00, so it needs two
            // free units.
            if (out.size() + 2 > TITLE_CHARS) break;
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            if (out.size() + 1 > TITLE_CHARS) break;
            out += static_cast<char16_t>(cp);
        }
    }
    titles.at(which) = std::move(out);
}

}  // namespace nds
