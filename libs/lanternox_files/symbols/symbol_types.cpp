#include "lanternox_files/symbols/symbol_types.h"

#include "lanternox_files/static_data/pmd2_symbols.h"

namespace lanternox_files {

std::vector<SymbolEnumValue> get_enum_values(const Pmd2SymbolTables& tables, std::string_view type) {
    const Pmd2SymbolEnum* found = tables.enums.find(type);
    if (!found || found->values.empty()) {
        throw UnsupportedTypeError("The symbol tables list no values of the type " + std::string(type) + ".");
    }
    std::vector<SymbolEnumValue> values;
    values.reserve(found->values.size());
    for (const auto& value : found->values) values.push_back({value.name, value.value});
    return values;
}

std::vector<std::string> get_all_enum_types(const Pmd2SymbolTables& tables) {
    std::vector<std::string> types;
    for (const auto& type : tables.enums) {
        if (!type.values.empty()) types.push_back(type.name);
    }
    return types;
}

std::vector<SymbolStructField> get_struct_fields(const Pmd2SymbolTables& tables, std::string_view type) {
    const Pmd2SymbolStruct* found = tables.structs.find(type);
    if (!found) throw UnsupportedTypeError("The symbol tables do not know the struct " + std::string(type) + ".");
    std::vector<SymbolStructField> fields;
    for (const auto& field : found->fields) fields.push_back({field.name, field.type});
    return fields;
}

std::string get_enum_equivalent_type(const Pmd2SymbolTables& tables, std::string_view type) {
    const Pmd2SymbolEquivalent* found = tables.equivalents.find(type);
    return found ? found->enum_type : std::string(type);
}

}  // namespace lanternox_files
