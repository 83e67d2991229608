/*
 * Tests the locale helpers and init_locale. language_code takes the part of a locale name before
 * its first separator. translation_languages lists the catalogue names to try, and every offered
 * language must have a compiled catalogue. InitLocaleTest writes a config.ini with a locale
 * setting into a temporary config folder, runs init_locale and checks which texts come back
 * translated. It clears LC_ALL, LANGUAGE, LANG and LC_MESSAGES for each test, then restores them
 * and the process locale.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/scoped_env.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/locale/locale_names.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::_;

using lxtest::ScopedEnv;

using lxtest::TempDir;

TEST(LocaleNames, LanguageCodeIsTheLocalesFirstPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.utf8", "de"}, {"fr-FR", "fr"}, {"pt_BR", "pt"}, {"ja", "ja"}, {"sr@latin", "sr"}, {"", ""},
    };
    // Underscore, hyphen, at sign and a codeset suffix all end the code; an empty name gives an
    // empty code.
    for (const auto& [name, code] : cases) EXPECT_EQ(language_code(name), code) << name;
}

TEST(LocaleNames, CandidatesAreTheNameItsLanguageAndARegionalCatalogue) {
    TempDir dir;
    // Only folders count: ja_file is a plain file, so ja_JP gets no regional entry.
    for (const char* folder : {"de", "fr", "pt_BR", "pt_PT", "zh_TW"}) fs::create_directories(dir.path() / folder);
    std::ofstream(dir.path() / "ja_file") << "a file is no catalogue";
    struct Case {
        const char* locale;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"fr_FR.utf8", {"fr_FR.utf8", "fr"}},
        {"pt_BR.utf8", {"pt_BR.utf8", "pt", "pt_BR"}},  // the first "pt" folder in name order
        {"de", {"de"}},
        {"zh_CN", {"zh_CN", "zh", "zh_TW"}},
        {"ja_JP.utf8", {"ja_JP.utf8", "ja"}},
    };
    // In these cases a regional folder is added only when the language has no folder of its own.
    // pt_BR.utf8 gives the locale, then pt, then pt_BR, the first pt_ folder in name order. de
    // gives just de, with no duplicate.
    for (const auto& c : cases) EXPECT_EQ(translation_languages(c.locale, dir.path()), c.expected) << c.locale;
    // A missing folder gives just the locale and its language.
    EXPECT_EQ(translation_languages("es_ES", dir.path() / "missing"), (std::vector<std::string>{"es_ES", "es"}));
}

TEST(LocaleNames, EveryOfferedLanguageHasACompiledCatalogue) {
    const fs::path dir = translations_dir();
    ASSERT_TRUE(dir.is_absolute()) << dir;
    for (const auto& language : LANGS) {
        std::string code = language.code;
        // Empty and C codes are skipped, as they need no catalogue.
        if (code.empty() || code == "C") continue;
        bool found = false;
        for (const auto& name : translation_languages(code, dir)) {
            // Any candidate with a lanternox.mo under LC_MESSAGES is enough.
            found = found || fs::exists(dir / name / "LC_MESSAGES" / "lanternox.mo");
        }
        EXPECT_TRUE(found) << code << " has no catalogue under " << dir;
    }
}

// init_locale changes the process: its locale, LC_ALL and LANGUAGE. Each test puts them back.
class InitLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_locale = std::setlocale(LC_ALL, nullptr);
        config_env.emplace("LANTERNOX_CONFIG_DIR", config.path().c_str());
        lc_all.emplace("LC_ALL", nullptr);
        language.emplace("LANGUAGE", nullptr);
        lang.emplace("LANG", nullptr);
        lc_messages.emplace("LC_MESSAGES", nullptr);
    }
    void TearDown() override {
        // The variables are restored before the locale, and the domain is reset last so gettext
        // forgets the test's translations.
        lc_all.reset();
        language.reset();
        lang.reset();
        lc_messages.reset();
        config_env.reset();
        std::setlocale(LC_ALL, previous_locale.c_str());
        // gettext caches answers until the domain is set again.
        textdomain(textdomain(nullptr));
    }
    void init_with_setting(const std::string& locale) {
        std::ofstream(config.path() / "config.ini") << "[General]\nlocale = " << locale << "\n";
        init_locale(LanternoxSettingsStore());
    }

    TempDir config;
    std::string previous_locale;
    std::optional<ScopedEnv> config_env, lc_all, language, lang, lc_messages;
};

TEST_F(InitLocaleTest, TheChosenLanguageTranslatesEvenWithoutTheSystemsLocale) {
    struct Case {
        const char* setting;
        const char* expected;
    };
    // This system may lack these locales; the interface must still speak the language.
    const Case cases[] = {
        {"fr_FR.utf8", "Ouvrez une ROM pour commencer."},
        {"de_DE.utf8", "Öffnen Sie ein ROM, um zu beginnen."},
        {"pt_BR.utf8", "Abra uma ROM para começar."},
        {"ja_JP.utf8", "ROMを開いて始めましょう。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // LC_ALL is cleared each round in case the previous round's init_locale set it, since it
        // would win over the setting.
        unsetenv("LC_ALL");
        init_with_setting(c.setting);
        EXPECT_EQ(_("Open a ROM to begin."), c.expected);
        EXPECT_STREQ(textdomain(nullptr), "lanternox");
        // The domain stays bound to the program's own translations folder.
        EXPECT_STREQ(bindtextdomain("lanternox", nullptr), translations_dir().c_str());
    }
    // A text missing from the catalogue comes back unchanged.
    EXPECT_EQ(_("A text nobody translated."), "A text nobody translated.");
}

TEST_F(InitLocaleTest, EnglishAndAForcedCLocaleStayUntranslated) {
    init_with_setting("C");
    EXPECT_EQ(_("Open a ROM to begin."), "Open a ROM to begin.");
    // The C setting is forced through LC_ALL in the environment.
    EXPECT_STREQ(std::getenv("LC_ALL"), "C");

    // LC_ALL given for the run wins over the settings.
    setenv("LC_ALL", "C", 1);
    init_with_setting("fr_FR.utf8");
    EXPECT_STREQ(std::getenv("LC_ALL"), "C");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
    EXPECT_EQ(_("Open a ROM to begin."), "Open a ROM to begin.");
}

TEST_F(InitLocaleTest, AnEmptySettingFollowsTheEnvironment) {
    // With no setting, LANG decides, and ui_locale_name reports es_ES without the codeset.
    setenv("LANG", "es_ES.UTF-8", 1);
    init_with_setting("");
    EXPECT_EQ(_("Open a ROM to begin."), "Abre una ROM para empezar.");
    EXPECT_EQ(ui_locale_name().value_or("-"), "es_ES");

    unsetenv("LC_ALL");
    unsetenv("LANG");
    init_with_setting("");
    EXPECT_EQ(_("Open a ROM to begin."), "Open a ROM to begin.");
    // With no locale variables left, nothing is translated and there is no interface locale name.
    EXPECT_EQ(ui_locale_name(), std::nullopt);
}

}  // namespace
}  // namespace lanternox
