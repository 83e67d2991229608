/*
 * Tests that f fills named fmt placeholders, and that _ and f look texts up in gettext catalogues.
 * The first two tests run untranslated. TranslationTest uses write_mo to write French and German
 * .mo catalogues into a fresh temporary folder, and each of its tests calls reload_locale with
 * that folder and a language list before translating. Setup and teardown put LC_MESSAGES and
 * LANGUAGE back as they were found, so the process environment is the same after each test.
 */
#include "lanternox_files/core/i18n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {
namespace {

namespace fs = std::filesystem;

TEST(FillPlaceholdersTest, FillsNamedPlaceholders) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Untranslated texts, so only the filling is under test.
    const Case cases[] = {
        {"Loading {name}...", "Loading Kecleon..."},
        {"{name} and {name}", "Kecleon and Kecleon"},
        {"Atk: {entry.attack}, Def: {entry.defense}", "Atk: 12, Def: 7"},
        {"${i:04}: {name}", "$0042: Kecleon"},
        {"[{name:>9}]", "[  Kecleon]"},
        {"[{name:>{width}}]", "[    Kecleon]"},
        {"{{literal}} {i}", "{literal} 42"},
        {"{missing} stays, {i} fills", "{missing} stays, 42 fills"},
        {"{not closed {i}", "{not closed {i}"},
        {"stray } brace {i}", "stray } brace 42"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Every case gets the same five arguments, so an argument only matters when the text names
        // it. For example, width 11 feeds the nested spec in "{name:>{width}}", which right-aligns
        // the 7-letter name in 11 columns, giving four leading spaces.
        EXPECT_EQ(f(c.text, fmt::arg("name", "Kecleon"), fmt::arg("i", 42), fmt::arg("width", 11),
                    fmt::arg("entry.attack", 12), fmt::arg("entry.defense", 7)),
                  c.expected)
            << c.text;
    }
}

TEST(FillPlaceholdersTest, TextThatCannotBeFilledIsAnError) {
    // An unknown format spec, with no translation to fall back from, throws instead of returning
    // the raw text.
    EXPECT_THROW(f("{count:q}", fmt::arg("count", 3)), Error);
}

// Writes a gettext catalogue (.mo): the header entry plus the given translations.
void write_mo(const fs::path& file, std::map<std::string, std::string> translations) {
    translations[""] = "Content-Type: text/plain; charset=UTF-8\n";  // sorted first, as gettext requires
    const auto count = static_cast<uint32_t>(translations.size());
    // With three translations plus the header entry, count is 4: the original-string table starts
    // at 28 (after the seven header words), the translated table at 28 + 32 = 60, and the string
    // pool at 60 + 32 = 92.
    const uint32_t originals_at = 28, translated_at = originals_at + 8 * count, strings_at = translated_at + 8 * count;
    lxbase::ByteWriter header, strings;
    std::string pool;
    std::vector<std::pair<uint32_t, uint32_t>> originals, translated;
    for (const auto& [id, text] : translations) {
        // Each table entry records the string's length without its terminating NUL and its
        // absolute offset in the file, which is strings_at plus the size the pool already has.
        originals.emplace_back(static_cast<uint32_t>(id.size()), static_cast<uint32_t>(strings_at + pool.size()));
        pool += id + '\0';
    }
    for (const auto& [id, text] : translations) {
        translated.emplace_back(static_cast<uint32_t>(text.size()), static_cast<uint32_t>(strings_at + pool.size()));
        pool += text + '\0';
    }
    // Seven words: the magic word, revision 0, the string count, the two table offsets, then a
    // hash table of size 0 at offset 0. Together they fill the 28 bytes before the tables.
    for (uint32_t v : {0x950412deu, 0u, count, originals_at, translated_at, 0u, 0u}) header.u32(v);
    // Originals are written first and translations second, matching originals_at and
    // translated_at.
    for (const auto& table : {originals, translated}) {
        for (auto [length, offset] : table) {
            header.u32(length);
            header.u32(offset);
        }
    }
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.buffer().data()), static_cast<std::streamsize>(header.size()));
    // The pool follows the tables directly, so it starts at strings_at as the offsets assume.
    out << pool;
}

class TranslationTest : public testing::Test {
protected:
    void SetUp() override {
        // gettext ignores LANGUAGE while the message locale is "C", so the tests need a real
        // locale and are skipped where C.UTF-8 is not available.
        if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
        const char* language = std::getenv("LANGUAGE");
        saved_language = language ? std::optional<std::string>(language) : std::nullopt;
        std::string pattern = (fs::temp_directory_path() / "lx-i18n-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place in pattern's buffer, so root gets the real name of
        // the created folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        write_mo(root / "fr" / "LC_MESSAGES" / "lanternox.mo",
                 {{"Hello", "Bonjour"},
                  {"{count} files of {rom.name}", "{rom.name} : {count} fichiers"},
                  {"{count} items", "{count:q} objets"}});
        write_mo(root / "de" / "LC_MESSAGES" / "lanternox.mo", {{"Hello", "Hallo"}});
    }
    void TearDown() override {
        if (saved_language) {
            setenv("LANGUAGE", saved_language->c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
        std::setlocale(LC_MESSAGES, "C");
        if (!root.empty()) {
            // Translations are rebound to a path under root that holds no catalogue before root is
            // deleted, so later lookups do not reach this fixture's catalogues.
            bind_translations(root / "gone");
            fs::remove_all(root);
        }
    }

    fs::path root;
    std::optional<std::string> saved_language;
};

TEST_F(TranslationTest, TranslatesThroughTheChosenLanguage) {
    reload_locale(TEXT_DOMAIN, root, {"fr"});
    EXPECT_EQ(_("Hello"), "Bonjour");
    EXPECT_EQ(_(std::string("Hello")), "Bonjour");
    // A text with no entry comes back unchanged.
    EXPECT_EQ(_("Not in the catalogue"), "Not in the catalogue");
    // gettext answers the catalogue header for the empty text; we must not.
    EXPECT_EQ(_(""), "");

    // A new choice takes effect at once, not after cached lookups run out.
    reload_locale(TEXT_DOMAIN, root, {"de"});
    EXPECT_EQ(_("Hello"), "Hallo");
    // Languages without a catalogue are passed over in order.
    reload_locale(TEXT_DOMAIN, root, {"pt_BR", "pt", "fr"});
    // pt_BR and pt have no folder under root, so the lookup goes on to fr.
    EXPECT_EQ(_("Hello"), "Bonjour");
}

TEST_F(TranslationTest, FillsAfterTranslating) {
    reload_locale(TEXT_DOMAIN, root, {"fr"});
    // The text is translated first and filled second, so the French word order, with rom.name
    // first, decides the result.
    EXPECT_EQ(f("{count} files of {rom.name}", fmt::arg("count", 3), fmt::arg("rom.name", "game.nds")),
              "game.nds : 3 fichiers");
    // A translation whose placeholders do not format falls back to the original text.
    EXPECT_EQ(f("{count} items", fmt::arg("count", 3)), "3 items");
}

TEST_F(TranslationTest, CLocaleStaysUntranslated) {
    reload_locale(TEXT_DOMAIN, root, {"fr"});
    // French is chosen, but the message locale goes back to "C" and translations are rebound, so
    // the lookup must not return the French answer.
    std::setlocale(LC_MESSAGES, "C");
    bind_translations(root);
    EXPECT_EQ(_("Hello"), "Hello");
}

}  // namespace
}  // namespace lanternox_files
