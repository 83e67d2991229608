/*
 * Resolves the game's texts by looking up a string type's named block in the static data's string
 * index, turning a block-relative index into a position in the chosen language's string file, and
 * reading that file through the project's file cache. The language is resolved from a
 * LanguageChoice on every call, so each read opens or reuses the cached file for that language.
 * Writing editors use get_model and get_index_in_block, then mark_as_modified to flag the opened
 * files.
 */
#include "lanternox/core/project/string_provider.h"

#include <algorithm>

#include "lanternox/core/locale/locale_names.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox {

using lanternox_files::f;
using lanternox_files::Pmd2Language;

StringProvider::StringProvider(RomProject& project_) : project(project_) {}

std::shared_ptr<lanternox_files::Pmd2Data> StringProvider::static_data() {
    return project.load_rom_data();
}

std::string StringProvider::file_path(const Pmd2Language& language) {
    return std::string(MESSAGE_DIR) + "/" + language.filename;
}

std::pair<size_t, size_t> StringProvider::block_range(StringType string_type) {
    std::string name = xml_name(string_type);
    const auto* block = static_data()->string_index_data.string_blocks.find(name);
    if (block == nullptr) {
        throw lanternox_files::Error(f("String mapping for {string_type} not found.", fmt::arg("string_type", name)));
    }
    return {block->begin, block->end};
}

std::string StringProvider::get_value(StringType string_type, size_t index, const LanguageChoice& language) {
    // The position is checked only against the file's size, not against the block's end, so an
    // index past the block reads a string of the next block.
    size_t position = get_index(string_type, index);
    auto model = get_model(language);
    // Callers do not check indices against the block, so a wrong one must not read past the file.
    if (position >= model->strings.size()) {
        throw lanternox_files::Error("String " + std::to_string(position) + " (" + xml_name(string_type) + " " +
                                     std::to_string(index) + ") is outside the string file, which has " +
                                     std::to_string(model->strings.size()) + " strings.");
    }
    return model->strings[position];
}

size_t StringProvider::get_index(StringType string_type, size_t index) {
    return block_range(string_type).first + index;
}

size_t StringProvider::get_index_in_block(StringType string_type, size_t index) {
    const auto [begin, end] = block_range(string_type);
    // A block whose end is not after its begin holds no strings, so every index throws instead of
    // the subtraction wrapping around.
    const size_t size = end > begin ? end - begin : 0;
    if (index >= size) {
        throw lanternox_files::UserValueError(
            f("There is no string {index} in the block '{block}', which holds {size} strings: it cannot be written.",
              fmt::arg("index", index), fmt::arg("block", xml_name(string_type)), fmt::arg("size", size)));
    }
    return begin + index;
}

std::vector<std::string> StringProvider::get_all(StringType string_type, const LanguageChoice& language) {
    auto [begin, end] = block_range(string_type);
    auto model = get_model(language);
    const auto& strings = model->strings;
    // A file shorter than the block gives what it has, as slicing does.
    begin = std::min(begin, strings.size());
    end = std::clamp(end, begin, strings.size());
    return {strings.begin() + static_cast<ptrdiff_t>(begin), strings.begin() + static_cast<ptrdiff_t>(end)};
}

std::shared_ptr<lanternox_files::Str> StringProvider::get_model(const LanguageChoice& language) {
    auto data = static_data();
    lanternox_files::HandlerOptions options;
    // The file is decoded with the edition's string encoding taken from the static data.
    options.string_encoding = data->string_encoding;
    return project.open_file_in_rom(file_path(get_language(language)), lanternox_files::FileType::STR, options);
}

std::vector<Pmd2Language> StringProvider::get_languages() {
    return static_data()->string_index_data.languages;
}

Pmd2Language StringProvider::get_language(const LanguageChoice& language) {
    if (const auto* record = std::get_if<Pmd2Language>(&language)) return *record;
    auto languages = get_languages();
    if (std::holds_alternative<std::monostate>(language)) {
        if (!languages.empty()) {
            if (auto locale = ui_locale_name()) {
                std::string code = language_code(*locale);
                for (const auto& candidate : languages) {
                    // Only the part of each candidate's locale before the first '-' is compared,
                    // so "fr-FR" matches a code "fr"; a locale without '-' is compared whole.
                    if (candidate.locale.substr(0, candidate.locale.find('-')) == code) return candidate;
                }
            }
            // Reached when no candidate matched or no interface locale is known: the ROM's first
            // language is the default.
            return languages.front();
        }
        throw lanternox_files::Error(
            f("Language '{language_locale}' not found in ROM.", fmt::arg("language_locale", std::string())));
    }
    const auto& text = std::get<std::string>(language);
    const Pmd2Language* found = nullptr;
    for (const auto& candidate : languages) {
        // The loop does not stop at a match, so when several languages share the text the last one
        // wins.
        if (candidate.locale == text || candidate.name == text) found = &candidate;
    }
    if (found == nullptr) {
        throw lanternox_files::Error(
            f("Language '{language_locale}' not found in ROM.", fmt::arg("language_locale", text)));
    }
    return *found;
}

void StringProvider::mark_as_modified() {
    for (const auto& language : get_languages()) {
        auto path = file_path(language);
        // Only files the project already has open are marked; the others are skipped.
        if (project.is_opened(path)) project.mark_as_modified(path);
    }
}

}  // namespace lanternox
