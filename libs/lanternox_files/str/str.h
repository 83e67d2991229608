#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// One language's string file: every text of the game's big string table, in UTF-8. Editors
// change entries in place; named blocks of the static data address ranges of it.
class Str : public Model {
public:
    Str() = default;
    explicit Str(std::vector<std::string> texts) : strings(std::move(texts)) {}

    std::vector<std::string> strings;

    std::string to_string() const override { return "Str<" + std::to_string(strings.size()) + " strings>"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Str>(*this); }

    friend bool operator==(const Str& a, const Str& b) { return a.strings == b.strings; }
};

}  // namespace lanternox_files
