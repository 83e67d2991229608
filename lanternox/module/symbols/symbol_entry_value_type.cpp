/*
 * Picks the editor kind for a type: "bool" is checked first, then the two enum lists, but the
 * lists count only for types the current ModelGetter supports. Everything else, including listed
 * enums without a supported value list, falls back to the text editor.
 */
#include "lanternox/module/symbols/symbol_entry_value_type.h"

#include <algorithm>

#include "lanternox/module/symbols/model_getter.h"

namespace lanternox::symbols {

SymbolEntryValueType symbol_entry_value_type_from_c_type(const std::string& c_type) {
    if (c_type == "bool") return SymbolEntryValueType::BOOLEAN;
    const auto in = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), c_type) != list.end();
    };
    if (ModelGetter::get()->is_type_supported(c_type)) {
        if (in(ENUM_TYPES_DROPDOWN)) return SymbolEntryValueType::DROPDOWN;
        if (in(ENUM_TYPES_COMPLETION)) return SymbolEntryValueType::COMPLETION;
    }
    return SymbolEntryValueType::TEXT;
}

}  // namespace lanternox::symbols
