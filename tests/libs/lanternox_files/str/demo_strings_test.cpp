// The demo ROM's string files, read back as the editor reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/str/str_handler.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

// Builds the small demo ROM and loads its config. It reads each language's string file with the
// encoding the config names, the same way the editor reads it. Every configured block must then
// hold only non-empty strings in every language.
TEST(DemoStrings, EveryLanguageFillsEveryBlock) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    auto data = get_orvik_config_for_rom(rom);
    HandlerOptions options;
    options.string_encoding = data->string_encoding;
    uint32_t last_end = 0;
    for (const auto& block : data->string_index_data.string_blocks) last_end = std::max(last_end, block.end);

    // At least three languages are required because the checks after the loop look up the en-US,
    // fr-FR and de-DE files by locale, and at() throws if one is absent.
    ASSERT_GE(data->string_index_data.languages.size(), 3u);
    std::map<std::string, std::vector<std::string>> by_locale;
    for (const auto& language : data->string_index_data.languages) {
        SCOPED_TRACE(language.name);
        auto model = FileType::STR.deserialize(rom.get_file("MESSAGE/" + language.filename), options);
        const auto& strings = model->strings;
        ASSERT_GT(strings.size(), last_end);

        for (const auto& block : data->string_index_data.string_blocks) {
            for (uint32_t i = block.begin; i < block.end; ++i)
                ASSERT_FALSE(strings[i].empty()) << block.name << " " << i;
        }
        const auto& names = data->string_index_data.string_blocks.get("Pokemon Names");
        const auto& new_names = data->string_index_data.string_blocks.get("New Pokemon Names");
        // The three-argument std::equal reads names.end - names.begin strings from
        // new_names.begin. So the first entries of the expanded block must match the plain names
        // block one for one.
        EXPECT_TRUE(
            std::equal(strings.begin() + names.begin, strings.begin() + names.end, strings.begin() + new_names.begin))
            << "the expanded list starts with the monsters of the plain one";
        // At least one name must contain an underscore, and at least one string in the file must
        // contain a line break. This way the demo data carries both characters through the
        // decoder.
        EXPECT_TRUE(std::any_of(strings.begin() + names.begin, strings.begin() + names.end,
                                [](const std::string& s) { return s.find('_') != std::string::npos; }));
        EXPECT_TRUE(std::any_of(strings.begin(), strings.end(),
                                [](const std::string& s) { return s.find('\n') != std::string::npos; }));
        // The strings are kept per locale for the cross-language checks after the loop.
        by_locale[language.locale] = strings;
    }
    // French and German texts carry letters beyond ASCII that the encoding holds.
    const auto& dungeons = data->string_index_data.string_blocks.get("Dungeon Names (Main)");
    std::string french, german;
    // Joining the whole main-dungeon block per language lets a single find() test whether any of
    // its names carries the letter.
    for (uint32_t i = dungeons.begin; i < dungeons.end; ++i) {
        french += by_locale.at("fr-FR").at(i);
        german += by_locale.at("de-DE").at(i);
    }
    EXPECT_NE(french.find("é"), std::string::npos);
    EXPECT_NE(german.find("ö"), std::string::npos);
    // Comparing the full lists shows that the English and French files were not read as the same
    // data.
    EXPECT_NE(by_locale.at("en-US"), by_locale.at("fr-FR"));
}

}  // namespace
}  // namespace lanternox_files
