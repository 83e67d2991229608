/*
 * Assembles SymbolEntry trees from symbol metadata and read/write symbols. The setters only store
 * values; build checks the required ones and picks the editor kind for simple symbols. It then
 * recurses through a fresh builder for each child, which reuses the project, binary and section.
 * Arrays expand along their first dimension, and inner dimensions share the whole array object
 * plus a base index. Structs expand in the field order of the symbol tables.
 */
#include "lanternox/module/symbols/symbol_entry_builder.h"

#include <stdexcept>

#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/symbols/symbol_entry.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/rw_symbol.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox::symbols {

using lanternox_files::CType;
using lanternox_files::RWArraySymbol;
using lanternox_files::RWSimpleSymbol;
using lanternox_files::RWStructSymbol;

SymbolEntryBuilder& SymbolEntryBuilder::set_rom_project(RomProject& rom_project) {
    project = &rom_project;
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_name(std::string entry_name) {
    name = std::move(entry_name);
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_c_type(CType type) {
    c_type = std::move(type);
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_description(std::string text) {
    description = std::move(text);
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_name_type_desc_from_symbol(const lanternox_files::Pmd2Symbol& symbol) {
    // An empty type string has no CType to parse. The check comes first, so no field has changed
    // when it throws.
    if (symbol.c_type.empty()) throw std::invalid_argument("Cannot create a symbol entry from a symbol with no type");
    name = symbol.name;
    c_type = CType::from_str(symbol.c_type);
    description = symbol.description;
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_rw_data(std::shared_ptr<const lanternox_files::RWSymbol> symbol,
                                                    std::string binary, const lanternox_files::Pmd2Binary& section) {
    rw_symbol = std::move(symbol);
    binary_id = std::move(binary);
    binary_protocol = &section;
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::enable_display_type_overrides(bool enable) {
    display_type_overrides = enable;
    return *this;
}

SymbolEntryBuilder& SymbolEntryBuilder::set_array_base_index(uint64_t index) {
    array_base_index = index;
    return *this;
}

std::unique_ptr<SymbolEntry> SymbolEntryBuilder::build() const {
    if (!project || !c_type || !rw_symbol || binary_id.empty() || !binary_protocol) {
        throw std::invalid_argument("At least one required fields was not set");
    }
    const auto& tables = project->load_rom_data()->symbols;
    const auto* array = dynamic_cast<const RWArraySymbol*>(rw_symbol.get());
    const auto* structure = dynamic_cast<const RWStructSymbol*>(rw_symbol.get());
    const bool simple = dynamic_cast<const RWSimpleSymbol*>(rw_symbol.get()) != nullptr;
    if (!array && !structure && !simple) throw std::invalid_argument("Unknown RWSymbol subtype");

    // Arrays and structs have no value of their own, so they get EMPTY. For simple symbols this
    // asks ModelGetter::get, so a ModelGetter must exist before build runs.
    const SymbolEntryValueType value_type =
        simple ? symbol_entry_value_type_from_c_type(lanternox_files::get_enum_equivalent_type(tables, c_type->to_string()))
               : SymbolEntryValueType::EMPTY;
    auto entry = std::make_unique<SymbolEntry>(*project, name, *c_type, description, rw_symbol, binary_id,
                                               *binary_protocol, value_type, display_type_overrides);

    const auto child = [&](std::string child_name, CType child_type,
                           std::shared_ptr<const lanternox_files::RWSymbol> child_symbol, uint64_t base) {
        return SymbolEntryBuilder()
            .set_rom_project(*project)
            .set_name(std::move(child_name))
            .set_c_type(std::move(child_type))
            .set_rw_data(std::move(child_symbol), binary_id, *binary_protocol)
            .enable_display_type_overrides(true)
            .set_array_base_index(base)
            .build();
    };
    // Example: for int[3][4] the first dimension is 3, so three children of type int[4] are made.
    if (array && c_type->is_array()) {
        const CType child_type = CType::dim_down_array_type(*c_type);
        const uint32_t count = c_type->dim_sizes().front();
        for (uint32_t i = 0; i < count; ++i) {
            const std::string child_name = name + "[" + std::to_string(i) + "]";
            if (child_type.is_array()) {
                // The child keeps the whole array and picks its elements from its own base.
                const uint64_t base = array_base_index + child_type.get_total_num_elements() * i;
                entry->children().push_back(child(child_name, child_type, rw_symbol, base));
            } else {
                // Leaves take their element by flat index. Example: x[1][2] of int[3][4] is built
                // with base 4 and reads element 4 + 2 = 6.
                entry->children().push_back(child(child_name, child_type, array->elements.at(array_base_index + i), 0));
            }
        }
    } else if (structure && !c_type->is_array()) {
        // Fields come from the symbol tables' struct definition, so the children follow that
        // order; the map in structure->fields supplies only each field's symbol.
        for (const auto& field : lanternox_files::get_struct_fields(tables, c_type->to_string())) {
            const auto it = structure->fields.find(field.name);
            if (it == structure->fields.end()) throw std::invalid_argument("Unknown RWSymbol subtype");
            entry->children().push_back(child(name + "." + field.name, CType::from_str(field.type), it->second, 0));
        }
    } else if (!simple) {
        throw std::invalid_argument("Unknown RWSymbol subtype");
    }
    return entry;
}

}  // namespace lanternox::symbols
