/*
 * Translates texts through gettext and fills their named placeholders with fmt. to_positional
 * first rewrites each named field as the position of its argument, so vformat_named can give fmt
 * plain positional text. When a translation fails to format, the untranslated text is filled
 * instead. reload_locale binds the catalogue, optionally sets LANGUAGE, and makes gettext drop its
 * cache.
 */
#include "lanternox_files/core/i18n.h"

#include <libintl.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Doubles each brace so that fmt prints the literal unchanged: "{x}" becomes "{{x}}".
void append_escaped(std::string& out, std::string_view literal) {
    for (char c : literal) {
        if (c == '{' || c == '}') out += c;
        out += c;
    }
}

// An empty name counts as positional too, so "{}" and "{:x}" keep fmt's automatic numbering.
bool is_positional(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// fmt only parses identifiers as argument names, while our texts use attribute paths
// ("{entry.level}"); so named fields are turned into the positions of their arguments before
// fmt sees the text. Fields without an argument, and stray braces, become literal text.
std::string to_positional(std::string_view text, const fmt::format_args& args) {
    std::string out;
    out.reserve(text.size() + 8);
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '}') {
            out += "}}";
            // A lone or a doubled closing brace both become one escaped "}}", so "a}b" and "a}}b"
            // each print "a}b".
            i += (i + 1 < text.size() && text[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += "{{";
            i += 2;
            continue;
        }
        size_t close = i + 1;
        int depth = 1;
        // Counts nested braces, so that a format with a field of its own ("{v:{w}}") stays inside
        // this field.
        for (; close < text.size(); ++close) {
            if (text[close] == '{') ++depth;
            if (text[close] == '}' && --depth == 0) break;
        }
        // With no matching close brace, the rest of the text is kept literally.
        if (close >= text.size()) {
            append_escaped(out, text.substr(i));
            break;
        }
        std::string_view field = text.substr(i + 1, close - i - 1);
        size_t colon = field.find(':');
        std::string_view name = field.substr(0, colon);
        std::string id(name);
        if (!is_positional(name)) {
            // Gives -1 when no named argument has this name. For example, with fmt::arg("name", n)
            // as the only argument, "Loading {name}" becomes "Loading {0}".
            int found = args.get_id(fmt::string_view(name.data(), name.size()));
            if (found < 0) {
                append_escaped(out, text.substr(i, close - i + 1));
                i = close + 1;
                continue;
            }
            id = std::to_string(found);
        }
        out += '{';
        out += id;
        if (colon != std::string_view::npos) {
            out += ':';
            // The format is rewritten too, because it may hold nested fields that name other
            // arguments.
            out += to_positional(field.substr(colon + 1), args);
        }
        out += '}';
        i = close + 1;
    }
    return out;
}

}  // namespace

std::string _(const char* text) {
    // A null pointer also gives the empty text.
    if (text == nullptr || *text == '\0') return {};
    return dgettext(TEXT_DOMAIN, text);
}

std::string _(const std::string& text) {
    return _(text.c_str());
}

std::string vformat_named(const std::string& translated, const std::string& fallback, fmt::format_args args) {
    try {
        return fmt::vformat(to_positional(translated, args), args);
    } catch (const fmt::format_error& error) {
        // When the translation is the fallback itself, trying it again would fail the same way, so
        // the error is thrown here.
        if (translated == fallback) {
            throw Error("Cannot fill the placeholders of \"" + fallback + "\": " + error.what());
        }
    }
    try {
        return fmt::vformat(to_positional(fallback, args), args);
    } catch (const fmt::format_error& error) {
        throw Error("Cannot fill the placeholders of \"" + fallback + "\": " + error.what());
    }
}

void bind_translations(const std::filesystem::path& locale_dir) {
    reload_locale(TEXT_DOMAIN, locale_dir, {});
}

void reload_locale(const std::string& domain, const std::filesystem::path& locale_dir,
                   const std::vector<std::string>& main_languages) {
    if (!main_languages.empty()) {
        std::string languages;
        for (const auto& language : main_languages) {
            // Empty entries are skipped: {"de", "", "fr"} sets "de:fr", and if no entries remain,
            // LANGUAGE is left as it was.
            if (language.empty()) continue;
            if (!languages.empty()) languages += ':';
            languages += language;
        }
        if (!languages.empty()) setenv("LANGUAGE", languages.c_str(), 1);
    }
    bindtextdomain(domain.c_str(), locale_dir.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    // gettext keeps answering from its cache until told that the catalogues changed, which a new
    // LANGUAGE needs; setting the current domain (to itself) is what tells it.
    textdomain(textdomain(nullptr));
}

}  // namespace lanternox_files
