#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

struct Pmd2SymbolTables;

// A C type that the symbol tables cannot read, write or list values of.
class UnsupportedTypeError : public Error {
public:
    using Error::Error;
};

// The type of an ARM data-processing instruction whose immediate operand is edited as a value.
inline constexpr const char* DATA_PROCESSING_INSTRUCTION_TYPE = "struct data_processing_instruction";

struct SymbolEnumValue {
    std::string name;
    int64_t int_value = 0;
};

struct SymbolStructField {
    std::string name;
    std::string type;  // a C type text
};

// The values of an enum type ("enum type_id"), in the tables' order. UnsupportedTypeError for a
// type the tables do not know or know without values.
std::vector<SymbolEnumValue> get_enum_values(const Pmd2SymbolTables& tables, std::string_view type);
// Every enum type that has values, in the tables' order.
std::vector<std::string> get_all_enum_types(const Pmd2SymbolTables& tables);
// The fields of a struct type in declaration order; UnsupportedTypeError for an unknown struct.
std::vector<SymbolStructField> get_struct_fields(const Pmd2SymbolTables& tables, std::string_view type);
// The enum type an equivalent type stores ("struct item_id_16" gives "enum item_id"), or the text
// itself.
std::string get_enum_equivalent_type(const Pmd2SymbolTables& tables, std::string_view type);

}  // namespace lanternox_files
