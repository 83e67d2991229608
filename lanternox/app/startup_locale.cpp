#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <spdlog/spdlog.h>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/locale/locale_names.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

namespace {

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_untranslated(const std::string& locale_name) {
    std::string code = language_code(locale_name);
    return code.empty() || code == "C" || code == "POSIX";
}

// The C library has no locale of that name (systems often ship only a few). Rather than leaving
// the interface untranslated, run under the codeset-only C locale, where gettext still follows
// LANGUAGE, which the translation set-up below points at the requested language. Numbers and
// dates then read as in C, which the editor does not depend on.
bool fall_back_to_codeset_locale(const std::string& requested) {
    if (is_untranslated(requested)) return false;
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return false;
    // GTK sets the process locale again from the environment when it starts.
    setenv("LC_ALL", "C.UTF-8", 1);
    return true;
}

}  // namespace

void init_locale(const LanternoxSettingsStore& settings) {
    auto log = get_logger("lanternox.core.startup");
    const auto locale_dir = translations_dir();

    // The settings choose the language unless the user fixed one for this run with LC_ALL.
    std::string requested;
    bool fell_back = false;
    const std::string forced = env_or_empty("LC_ALL");
    if (forced.empty()) {
        requested = settings.get_locale();
        setenv("LC_ALL", requested.c_str(), 1);
        if (std::setlocale(LC_ALL, requested.c_str()) == nullptr) {
            log->warn("Failed setting locale");
            // An empty setting asked the environment for its language.
            if (requested.empty()) requested = env_or_empty("LC_MESSAGES");
            if (requested.empty()) requested = env_or_empty("LANG");
            fell_back = fall_back_to_codeset_locale(requested);
        }
    } else if (std::setlocale(LC_ALL, "") == nullptr) {
        log->warn("Failed setting locale");
        requested = forced;
        fell_back = fall_back_to_codeset_locale(requested);
    }

    lanternox_files::bind_translations(locale_dir);
    textdomain(APP);

    // The catalogue of `_` and of the builder files: the requested language, its bare language
    // and a regional catalogue of it.
    std::string locale_name;
    if (fell_back) {
        locale_name = requested;
    } else if (const std::string lc_all = env_or_empty("LC_ALL"); !lc_all.empty()) {
        locale_name = lc_all;
    } else {
        const char* current = std::setlocale(LC_MESSAGES, nullptr);
        std::string name = current ? current : "";
        locale_name = name.substr(0, name.find_first_of(".@"));
    }
    if (is_untranslated(locale_name)) return;
    try {
        lanternox_files::reload_locale(APP, locale_dir, translation_languages(locale_name, locale_dir));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Setting up the translations failed; Lanternox runs untranslated: %s\n", error.what());
    }
}

}  // namespace lanternox
