#pragma once

#include <string>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/static_data/pmd2_language.h"

namespace lanternox::strings {

// The item data of a language's entry in the "Text Strings" branch: the language record.
class LanguageItem : public ItemRecord {
public:
    explicit LanguageItem(lanternox_files::Pmd2Language language_) : language(std::move(language_)) {}

    lanternox_files::Pmd2Language language;

    bool equals(const ItemRecord& other) const override {
        const auto& theirs = static_cast<const LanguageItem&>(other).language;
        return language.filename == theirs.filename && language.name == theirs.name;
    }
    std::string to_string() const override { return "Pmd2Language<" + language.name + ">"; }
};

}  // namespace lanternox::strings
