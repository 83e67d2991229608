#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lanternox/core/locale/string_type.h"
#include "lanternox_files/static_data/pmd2_language.h"

namespace lanternox_files {
class Str;
class Pmd2Data;
}  // namespace lanternox_files

namespace lanternox {

class RomProject;

// Which language a call means: nothing (the default language: the one of the interface's
// locale, else the ROM's first), a language record, or a text that is a language's locale or name.
using LanguageChoice = std::variant<std::monostate, lanternox_files::Pmd2Language, std::string>;

// The game's own texts (monster, item, dungeon names ...) out of the per-language string files,
// addressed by the named blocks of the big string table. Holds only its project: every answer is
// read from the project's static data and file cache at the time of the call. Main thread only,
// like the project's file cache.
class StringProvider {
public:
    static constexpr const char* MESSAGE_DIR = "MESSAGE";

    explicit StringProvider(RomProject& project);

    // The text at get_index(string_type, index) of the language's string file. An index outside
    // the file throws lanternox_files::Error.
    std::string get_value(StringType string_type, size_t index, const LanguageChoice& language = {});
    // The block's begin + index: the position in the string file, for editors that write strings.
    // Not checked against the block's end.
    size_t get_index(StringType string_type, size_t index);
    // get_index for editors that write a string of the block: an index at or past the block's end
    // throws lanternox_files::UserValueError, as writing there would change a string of another block.
    size_t get_index_in_block(StringType string_type, size_t index);
    // The block's texts, from its begin up to, not including, its end.
    std::vector<std::string> get_all(StringType string_type, const LanguageChoice& language = {});
    // The language's string file from the project's file cache; editors change its strings in place.
    std::shared_ptr<lanternox_files::Str> get_model(const LanguageChoice& language = {});
    // The languages of the ROM's edition, in the static data's order.
    std::vector<lanternox_files::Pmd2Language> get_languages();
    // A record as given; nothing: the first language whose locale's language matches the
    // interface's locale, else the first; a text: the last language whose locale or name equals
    // it. Throws lanternox_files::Error "Language '...' not found in ROM." when there is none.
    lanternox_files::Pmd2Language get_language(const LanguageChoice& language = {});
    // Marks the string file of every language that the project has open as modified.
    void mark_as_modified();

    // MESSAGE/<filename of the language>.
    static std::string file_path(const lanternox_files::Pmd2Language& language);

private:
    std::shared_ptr<lanternox_files::Pmd2Data> static_data();
    // The block's begin and end; throws "String mapping for {string_type} not found.".
    std::pair<size_t, size_t> block_range(StringType string_type);

    RomProject& project;
};

}  // namespace lanternox
