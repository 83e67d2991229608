#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lanternox_files/symbols/c_type.h"

namespace lanternox_files {
class RWSymbol;
struct Pmd2Binary;
struct Pmd2Symbol;
}  // namespace lanternox_files

namespace lanternox {
class RomProject;
}

namespace lanternox::symbols {

class SymbolEntry;

// Builds a SymbolEntry with its editor kind and its children: one per index of an array's first
// dimension, or one per struct field, recursively. Every setter returns the builder.
class SymbolEntryBuilder {
public:
    SymbolEntryBuilder& set_rom_project(RomProject& project);
    SymbolEntryBuilder& set_name(std::string name);
    SymbolEntryBuilder& set_c_type(lanternox_files::CType c_type);
    SymbolEntryBuilder& set_description(std::string description);
    // std::invalid_argument for a symbol without type.
    SymbolEntryBuilder& set_name_type_desc_from_symbol(const lanternox_files::Pmd2Symbol& symbol);
    SymbolEntryBuilder& set_rw_data(std::shared_ptr<const lanternox_files::RWSymbol> rw_symbol, std::string binary_id,
                                    const lanternox_files::Pmd2Binary& binary_protocol);
    SymbolEntryBuilder& enable_display_type_overrides(bool enable);
    // The flat index of the first element an array row reaches (for rows of inner dimensions).
    SymbolEntryBuilder& set_array_base_index(uint64_t index);

    // std::invalid_argument "At least one required fields was not set" without project, type,
    // read/write symbol, binary id or section.
    std::unique_ptr<SymbolEntry> build() const;

private:
    RomProject* project = nullptr;
    std::string name;
    std::optional<lanternox_files::CType> c_type;
    std::string description;
    std::shared_ptr<const lanternox_files::RWSymbol> rw_symbol;
    std::string binary_id;
    const lanternox_files::Pmd2Binary* binary_protocol = nullptr;
    bool display_type_overrides = true;
    uint64_t array_base_index = 0;
};

}  // namespace lanternox::symbols
