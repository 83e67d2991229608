/*
 * Derives names from locale strings: the interface locale from the process's message locale or
 * LANGUAGE, a locale's language part, and the ordered list of catalogue names to try, matched
 * against folders in a locale directory.
 */
#include "lanternox/core/locale/locale_names.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <system_error>

namespace lanternox {

namespace {

std::string strip_codeset_and_modifier(std::string_view name) {
    // With neither character present the whole name is kept; "de_DE.utf8@euro" becomes "de_DE".
    return std::string(name.substr(0, name.find_first_of(".@")));
}

}  // namespace

std::optional<std::string> ui_locale_name() {
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    std::string name = strip_codeset_and_modifier(current ? current : "");
    // A null result from setlocale is treated as empty and gives nothing.
    if (name.empty() || name == "POSIX") return std::nullopt;
    if (name != "C") return name;
    // gettext ignores LANGUAGE only under the plain C locale.
    if (current == nullptr || std::string_view(current) == "C") return std::nullopt;
    const char* languages = std::getenv("LANGUAGE");
    if (languages == nullptr) return std::nullopt;
    std::string_view list(languages);
    // "pt_BR.utf8:fr" gives "pt_BR"; a leading empty entry such as ":de" gives nothing.
    std::string first = strip_codeset_and_modifier(list.substr(0, list.find(':')));
    if (first.empty()) return std::nullopt;
    return first;
}

std::string language_code(std::string_view locale_name) {
    return std::string(locale_name.substr(0, locale_name.find_first_of("_-.@")));
}

std::vector<std::string> translation_languages(const std::string& locale_name,
                                               const std::filesystem::path& locale_dir) {
    std::string base = language_code(locale_name);
    std::string fallback = base;
    std::vector<std::string> folders;
    std::error_code error;
    // A missing or unreadable directory yields no folders, so the fallback stays the bare
    // language.
    for (std::filesystem::directory_iterator it(locale_dir, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) folders.push_back(it->path().filename().string());
    }
    // Sorting makes the pick independent of directory order. For "pt_BR.utf8" with folders pt_BR
    // and pt_PT, the result is "pt_BR.utf8", "pt", "pt_BR".
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        if (!base.empty() && folder.starts_with(base)) {
            fallback = folder;
            break;
        }
    }
    std::vector<std::string> names;
    // Empty names and repeats are dropped, so an empty locale name gives an empty list.
    for (const auto& name : {locale_name, base, fallback}) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

}  // namespace lanternox
