#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/core.h>

namespace lanternox_files {

// The text domain of every translated text of the program.
inline constexpr const char* TEXT_DOMAIN = "lanternox";

// The translation of `text` in the "lanternox" domain. Uses dgettext, so it works whether or not
// the domain was made the process's current one; untranslated texts come back unchanged, and the
// empty text stays empty (gettext would give the catalogue header for it).
std::string _(const char* text);
std::string _(const std::string& text);

// Fills the `{name}` placeholders of an already translated text from named arguments.
// Placeholder names may be attribute paths ("{entry.level}") and may carry a format
// ("{i:04}"). A placeholder without a matching argument is left in the text as it stands, and
// when a translation's placeholders do not format (a format that does not suit the value) the
// untranslated `fallback` is filled instead, so a faulty catalogue never breaks a message. Only
// when the fallback fails too does it throw lanternox_files::Error (a fault in the calling code).
std::string vformat_named(const std::string& translated, const std::string& fallback, fmt::format_args args);

// `_` followed by filling the placeholders: f("Loading {name}...", fmt::arg("name", n)).
template <typename... Args>
std::string f(const char* text, const Args&... args) {
    return vformat_named(_(text), text, fmt::make_format_args(args...));
}
template <typename... Args>
std::string f(const std::string& text, const Args&... args) {
    return vformat_named(_(text), text, fmt::make_format_args(args...));
}

// Binds the "lanternox" domain to the catalogues in `locale_dir` (<dir>/<lang>/LC_MESSAGES/
// lanternox.mo), delivering UTF-8 whatever the process's codeset.
void bind_translations(const std::filesystem::path& locale_dir);

// Loads the catalogue that `_` and `f` use: binds `domain` to `locale_dir` and, when
// `main_languages` is not empty, makes those languages (in order) the ones gettext tries first
// by setting LANGUAGE. gettext ignores LANGUAGE while the process locale is "C", which is how a
// locale setting of "C" keeps the program untranslated.
void reload_locale(const std::string& domain, const std::filesystem::path& locale_dir,
                   const std::vector<std::string>& main_languages);

}  // namespace lanternox_files
