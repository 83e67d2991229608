// Cases for the monster list page: two English monster names holding characters that file
// names cannot (the bulk export writes one file per monster, named after it). Runs before the
// monster content, so the name sort lists are made from these names.
#include <algorithm>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox_demo {

namespace {

constexpr size_t SLASH_NAME_INDEX = 30;
constexpr size_t QUESTION_NAME_INDEX = 31;
constexpr const char* SLASH_NAME = "Kalo/Mira";
constexpr const char* QUESTION_NAME = "Ruto?";

}  // namespace

void add_monster_list_content(DemoContext& context) {
    using namespace lanternox_files;
    auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    HandlerOptions options;
    options.string_encoding = data->string_encoding;
    const auto& plain = data->string_index_data.string_blocks.get("Pokemon Names");
    const auto& expanded = data->string_index_data.string_blocks.get("New Pokemon Names");
    std::vector<std::string> done;
    for (const auto& language : data->string_index_data.languages) {
        if (language.name != "English") continue;
        const std::string path = "MESSAGE/" + language.filename;
        if (std::find(done.begin(), done.end(), path) != done.end()) continue;
        done.push_back(path);
        auto strings = FileType::STR.deserialize(context.rom.get_file(path), options);
        for (const auto* block : {&plain, &expanded}) {
            strings->strings.at(block->begin + SLASH_NAME_INDEX) = SLASH_NAME;
            strings->strings.at(block->begin + QUESTION_NAME_INDEX) = QUESTION_NAME;
        }
        context.rom.set_file(path, FileType::STR.serialize(*strings, options));
    }
}

}  // namespace lanternox_demo
