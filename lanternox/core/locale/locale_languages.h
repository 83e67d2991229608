#pragma once

#include <array>

namespace lanternox {

// Marks a text for the translation template without translating it here: the list is built
// before any language is chosen, and translated where it is shown.
constexpr const char* gettext_noop(const char* text) {
    return text;
}

// A language the interface can be set to: the locale stored in the settings and its name (to be
// translated where it is shown).
struct LocaleLanguage {
    const char* code;
    const char* name;
};

// In the order the settings offer them. The empty code follows the environment; "C" is the
// untranslated interface.
inline constexpr std::array<LocaleLanguage, 7> LANGS{{
    {"", gettext_noop("Detect automatically")},
    {"C", gettext_noop("English")},
    {"fr_FR.utf8", gettext_noop("French")},
    {"de_DE.utf8", gettext_noop("German")},
    {"pt_BR.utf8", gettext_noop("Portuguese, Brazilian")},
    {"es_ES.utf8", gettext_noop("Spanish")},
    {"ja_JP.utf8", gettext_noop("Japanese")},
}};

}  // namespace lanternox
