#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox {

// The locale whose language the interface speaks, without codeset or modifier ("fr_CA"): the
// process's message locale; when that is the codeset-only C locale ("C.UTF-8"), the first
// language of LANGUAGE, which gettext follows there. Nothing for the plain "C"/"POSIX" locale
// (untranslated) or when neither says anything.
std::optional<std::string> ui_locale_name();

// The language part of a locale name: what comes before "_", "-", "." or "@" ("de" of "de_DE.utf8",
// "fr" of "fr-FR").
std::string language_code(std::string_view locale_name);

// The catalogue names to try for a locale, in order and each once: the name itself, its language
// ("pt" of "pt_BR.utf8") and the first folder of `locale_dir` (in name order) that begins with that
// language ("pt_BR"), so a regional catalogue serves the bare language too.
std::vector<std::string> translation_languages(const std::string& locale_name, const std::filesystem::path& locale_dir);

}  // namespace lanternox
