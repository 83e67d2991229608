/*
 * Tests StringProvider on demo ROMs written to a temporary folder. Each test opens a small demo
 * ROM as a RomProject and takes the provider the project made while loading. It compares the
 * provider's answers with the string files read straight from the ROM. The tests cover block
 * mapping of string types, lookup by language record, name or locale, and the default language
 * from the message locale and LANGUAGE. They also cover the model cache, modification marking and
 * the expanded monster list. Renamed blocks get their remembered names back after each test.
 */
#include "lanternox/core/project/string_provider.h"

#include <glib.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "demo_rom.h"
#include "support/scoped_env.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str_handler.h"
#include "nds/rom.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::Pmd2Language;

using lxtest::ScopedEnv;

// Puts the process's message locale back when the test changed it.
class ScopedMessageLocale {
public:
    // Stores the current LC_MESSAGES before changing it; ok() tells whether the system accepted
    // the new locale.
    explicit ScopedMessageLocale(const char* locale) : previous(std::setlocale(LC_MESSAGES, nullptr)) {
        applied = std::setlocale(LC_MESSAGES, locale) != nullptr;
    }
    ~ScopedMessageLocale() { std::setlocale(LC_MESSAGES, previous.c_str()); }
    bool ok() const { return applied; }

private:
    std::string previous;
    bool applied = false;
};

using lxtest::TempDir;

// Joins each language's locale, name and file name, so lists of records can be compared as
// strings.
std::vector<std::string> files_of(const std::vector<Pmd2Language>& languages) {
    std::vector<std::string> files;
    for (const auto& language : languages)
        files.push_back(language.locale + " " + language.name + " " + language.filename);
    return files;
}

// The string files as the ROM holds them, read without the provider.
std::vector<std::string> strings_in_rom(const fs::path& rom_path, const Pmd2Language& language,
                                        const lanternox_files::Pmd2Data& data) {
    auto rom = nds::Rom::from_file(rom_path);
    lanternox_files::HandlerOptions options;
    options.string_encoding = data.string_encoding;
    // Reads MESSAGE/ plus the language's file name with the edition's string encoding, the same
    // file the provider opens in the project.
    return lanternox_files::FileType::STR.deserialize(rom.get_file("MESSAGE/" + language.filename), options)->strings;
}

class StringProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Glib::init();
        // Static, so the folder lives for the whole suite while the environment variable points at
        // it.
        static TempDir config;
        setenv("LANTERNOX_CONFIG_DIR", config.path().c_str(), 1);
        default_names();  // before any test moves a block
    }

    void SetUp() override { open({.small = true}); }

    void TearDown() override {
        // xml_name changes apply to the whole process, so every type gets its remembered name back
        // before the next test.
        for (auto type : all_string_types()) replace_xml_name(type, default_names().at(static_cast<size_t>(type)));
    }

    void open(lanternox_demo::DemoOptions options) {
        // Expanded and plain ROMs get different file names, so reopening within one test writes a
        // second file.
        rom_path = temp.path() / (options.expanded ? "expanded.nds" : "plain.nds");
        lanternox_demo::write_demo_rom(rom_path, options);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        provider = project->get_string_provider();
        ASSERT_NE(provider, nullptr) << "the project makes its string provider while it loads";
        data = project->load_rom_data();
    }

    const Pmd2Language& language_named(const std::string& name) const {
        for (const auto& language : data->string_index_data.languages) {
            if (language.name == name) return language;
        }
        throw std::runtime_error("no language " + name);
    }

    static const std::vector<std::string>& default_names() {
        // Computed on the first call, in SetUpTestSuite, before any test renames a block.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> list;
            for (auto type : all_string_types()) list.push_back(xml_name(type));
            return list;
        }();
        return names;
    }

    TempDir temp;
    fs::path rom_path;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<StringProvider> provider;
    std::shared_ptr<lanternox_files::Pmd2Data> data;
};

TEST_F(StringProviderTest, EveryStringTypeNamesABlockOfTheStaticData) {
    for (auto type : all_string_types()) {
        SCOPED_TRACE(std::string(member_name(type)));
        EXPECT_EQ(to_string(type), xml_name(type));
        EXPECT_TRUE(data->string_index_data.string_blocks.contains(xml_name(type)));
        EXPECT_EQ(string_type_from_member_name(member_name(type)), type);
    }
}

TEST_F(StringProviderTest, BlocksReadTheLanguagesStringFileAtTheBlocksPositions) {
    for (const auto& language : provider->get_languages()) {
        SCOPED_TRACE(language.name);
        const auto expected = strings_in_rom(rom_path, language, *data);
        for (auto type : all_string_types()) {
            SCOPED_TRACE(xml_name(type));
            const auto& block = data->string_index_data.string_blocks.get(xml_name(type));
            auto all = provider->get_all(type, language);
            // block.end is exclusive: a block with begin 10 and end 12 has two entries, 10 and 11.
            ASSERT_EQ(all.size(), block.end - block.begin);
            EXPECT_EQ(all, std::vector<std::string>(expected.begin() + block.begin, expected.begin() + block.end));
            const size_t last = block.end - block.begin - 1;
            // get_index adds the block's begin to an index within the block, so the last entry
            // maps to end - 1.
            EXPECT_EQ(provider->get_index(type, last), block.end - 1);
            // The same language given by record, by name and by locale.
            EXPECT_EQ(provider->get_value(type, last, language), expected[block.end - 1]);
            EXPECT_EQ(provider->get_value(type, 0, language.name), expected[block.begin]);
            EXPECT_EQ(provider->get_value(type, 0, language.locale), expected[block.begin]);
        }
    }
    // Texts beyond ASCII came through the edition's encoding.
    EXPECT_TRUE(provider->get_value(StringType::POKEMON_CATEGORIES, 0, "French").starts_with("Pokémon "));
}

TEST_F(StringProviderTest, GetAllOfANarrowBlockAndLookUpFailures) {
    auto& block = data->string_index_data.string_blocks.get("Trap Names");
    // The block is changed in the loaded static data, and the provider reads the new bounds from
    // there.
    block.begin = 10;
    block.end = 12;
    const auto expected = strings_in_rom(rom_path, language_named("German"), *data);
    EXPECT_EQ(provider->get_all(StringType::TRAP_NAMES, "German"),
              (std::vector<std::string>{expected[10], expected[11]}));

    // Indices are not held to the block, but never read past the file.
    EXPECT_EQ(provider->get_value(StringType::TRAP_NAMES, 5, "German"), expected[15]);
    // expected.size() is one past the last string in the file, so the read throws.
    EXPECT_THROW(provider->get_value(StringType::TRAP_NAMES, expected.size(), "German"), lanternox_files::Error);

    // After the rename, the static data has no block under that name.
    replace_xml_name(StringType::WEATHER_NAMES, "Weather Names (gone)");
    try {
        provider->get_all(StringType::WEATHER_NAMES);
        FAIL() << "a block the static data does not know";
    } catch (const lanternox_files::Error& error) {
        EXPECT_STREQ(error.what(), "String mapping for Weather Names (gone) not found.");
    }
}

TEST_F(StringProviderTest, LanguagesByRecordNameOrLocaleAndTheLastMatchWins) {
    auto languages = provider->get_languages();
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(files_of(languages), files_of(data->string_index_data.languages));
    EXPECT_EQ(languages[0].locale, "en-US");
    EXPECT_EQ(languages[1].locale, "fr-FR");

    // A record is taken as it is, even one the ROM does not have.
    Pmd2Language stranger{"Klingon", "tlhIngan", "tlh-QO", "text_tlh.str", {}};
    // The record comes back with its fields as given.
    EXPECT_EQ(files_of({provider->get_language(stranger)}), files_of({stranger}));

    struct Case {
        const char* text;
        const char* expected_name;
    };
    const Case cases[] = {{"fr-FR", "French"}, {"German", "German"}, {"en-US", "English"}};
    for (const auto& c : cases) EXPECT_EQ(provider->get_language(std::string(c.text)).name, c.expected_name) << c.text;

    // Two languages answering to "en": the later one.
    data->string_index_data.languages[0].locale = "en";
    data->string_index_data.languages[2].name = "en";
    // Entry 0's locale and entry 2's name both read en now; the answer is entry 2, the German
    // file.
    EXPECT_EQ(provider->get_language(std::string("en")).filename, "text_de.str");

    try {
        provider->get_language(std::string("it-IT"));
        FAIL() << "a language the ROM does not have";
    } catch (const lanternox_files::Error& error) {
        EXPECT_STREQ(error.what(), "Language 'it-IT' not found in ROM.");
    }
}

TEST_F(StringProviderTest, TheDefaultLanguageFollowsTheInterfacesLanguage) {
    struct Case {
        const char* message_locale;
        const char* language_variable;  // what gettext follows under the codeset-only C locale
        const char* expected_name;
    };
    const Case cases[] = {
        {"C.UTF-8", "fr_CA", "French"},  {"C.UTF-8", "de_AT.UTF-8:de", "German"},
        {"C.UTF-8", "it_IT", "English"},  // no Italian in the ROM: its first language
        {"C", "fr_CA", "English"},        // the plain C locale is untranslated
        {"C.UTF-8", nullptr, "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message_locale) + " / " + (c.language_variable ? c.language_variable : "-"));
        // The message locale is set before LANGUAGE, and both go back at the end of each round.
        ScopedMessageLocale locale(c.message_locale);
        ASSERT_TRUE(locale.ok());
        ScopedEnv language("LANGUAGE", c.language_variable);
        EXPECT_EQ(provider->get_language().name, c.expected_name);
    }
}

TEST_F(StringProviderTest, AProcessLocaleOfCanadianFrenchPicksFrench) {
    // The system may have no locales besides C; build the one this test needs in a folder of its own.
    TempDir locales;
    const auto compiled = locales.path() / "fr_CA.UTF-8";
    // g_spawn_sync takes a non-const argv, hence the casts; the last argument is the output path
    // of the compiled locale.
    gchar* argv[] = {const_cast<gchar*>("localedef"),
                     const_cast<gchar*>("-i"),
                     const_cast<gchar*>("fr_CA"),
                     const_cast<gchar*>("-f"),
                     const_cast<gchar*>("UTF-8"),
                     const_cast<gchar*>(compiled.c_str()),
                     nullptr};
    gint status = -1;
    const bool ran =
        g_spawn_sync(nullptr, argv, nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    if (!ran || status != 0 || !fs::exists(compiled)) GTEST_SKIP() << "localedef cannot build fr_CA here";
    // LOCPATH must be set before the locale below is applied, so the C library finds fr_CA.UTF-8
    // in this folder.
    ScopedEnv locpath("LOCPATH", locales.path().c_str());
    ScopedMessageLocale locale("fr_CA.UTF-8");
    ASSERT_TRUE(locale.ok());
    EXPECT_EQ(provider->get_language().name, "French");
    // With no language given, the value comes from the default language, French here, at the
    // block's first entry.
    EXPECT_EQ(provider->get_value(StringType::ITEM_NAMES, 0),
              strings_in_rom(rom_path, language_named("French"),
                             *data)[data->string_index_data.string_blocks.get("Item Names").begin]);
}

TEST_F(StringProviderTest, ModelsComeFromTheProjectsCacheAndOnlyOpenedFilesAreMarked) {
    EXPECT_FALSE(project->has_modifications());
    provider->mark_as_modified();
    EXPECT_FALSE(project->has_modifications()) << "no string file was open";
    EXPECT_FALSE(project->is_opened("MESSAGE/text_fr.str"));

    // Asking for a model opens the language's string file in the project.
    auto french = provider->get_model("French");
    EXPECT_TRUE(project->is_opened("MESSAGE/text_fr.str"));
    EXPECT_EQ(provider->get_model("fr-FR"), french);
    // The name, the locale and the project's own open_file_in_rom all give the same object, so
    // there is one cache.
    EXPECT_EQ(project->open_file_in_rom("MESSAGE/text_fr.str", lanternox_files::FileType::STR), french);

    // Editors change the model in place; the provider answers from it.
    const size_t at = provider->get_index(StringType::MOVE_NAMES, 3);
    french->strings[at] = "Lance-Flammes";
    EXPECT_EQ(provider->get_value(StringType::MOVE_NAMES, 3, "French"), "Lance-Flammes");

    provider->mark_as_modified();
    // With the French file open, marking now counts as a project change.
    EXPECT_TRUE(project->has_modifications());
    EXPECT_FALSE(project->is_opened("MESSAGE/text_de.str")) << "marking opens nothing";
    EXPECT_FALSE(project->is_opened("MESSAGE/text_en.str"));
}

TEST_F(StringProviderTest, WithTheExpandedMonsterListNamesComeFromTheNewBlocks) {
    open({.small = true, .expanded = true});
    // init_patch_properties moves the monster name types to the new blocks, as xml_name shows
    // right after.
    project->init_patch_properties();
    EXPECT_EQ(xml_name(StringType::POKEMON_NAMES), "New Pokemon Names");

    // Copies: the static data is replaced when the next ROM is opened below.
    const auto english = language_named("English");
    const auto expected = strings_in_rom(rom_path, english, *data);
    const auto names = data->string_index_data.string_blocks.get("New Pokemon Names");
    const auto old_names = data->string_index_data.string_blocks.get("Pokemon Names");
    EXPECT_EQ(provider->get_index(StringType::POKEMON_NAMES, 0), names.begin);
    EXPECT_EQ(provider->get_value(StringType::POKEMON_NAMES, 0, english), expected[names.begin]);
    // Past the old block's 600 entries the old positions hold other texts.
    EXPECT_EQ(provider->get_value(StringType::POKEMON_NAMES, 1000, english), expected[names.begin + 1000]);
    EXPECT_NE(expected[names.begin + 1000], expected[old_names.begin + 1000]);
    // get_all returns the whole new block, 2048 entries.
    EXPECT_EQ(provider->get_all(StringType::POKEMON_NAMES, english).size(), 2048u);
    EXPECT_EQ(provider->get_all(StringType::POKEMON_CATEGORIES, english).front(),
              expected[data->string_index_data.string_blocks.get("New Pokemon Categories").begin]);

    // Loading a ROM without the patch moves the names back.
    open({.small = true});
    project->init_patch_properties();
    // After reopening, entry 0 maps to the old block's begin again, and the categories use their
    // old block name.
    EXPECT_EQ(provider->get_index(StringType::POKEMON_NAMES, 0), old_names.begin);
    EXPECT_EQ(xml_name(StringType::POKEMON_CATEGORIES), "Pokemon Categories");
}

}  // namespace
}  // namespace lanternox
