#pragma once

#include <string>

namespace lanternox_files {

// One language of the game: its string file under MESSAGE/ and the value lists under BALANCE/
// that sort monsters and items by their names in that language.
struct Pmd2Language {
    struct SortLists {
        std::string m2n;  // monster index -> position in name order
        std::string n2m;  // position in name order -> monster index
        std::string i2n;  // item id -> sort key
    };

    std::string name;            // "English"
    std::string name_localized;  // the language's name shown to the user
    std::string locale;          // "en-US"
    std::string filename;        // the string file's name inside MESSAGE/
    SortLists sort_lists;

    friend bool operator==(const Pmd2Language&, const Pmd2Language&) = default;
};

}  // namespace lanternox_files
