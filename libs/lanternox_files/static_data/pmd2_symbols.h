#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/static_data/named_list.h"

namespace lanternox_files {

// A data symbol of a game binary: a global value or table the symbols editor shows. `c_type` is
// empty when the symbol table does not know the type; `offset` counts from the binary's start.
struct Pmd2Symbol {
    std::string name;
    uint32_t offset = 0;
    std::string c_type;
    std::string description;
};

// The data symbols of one binary, in the data file's order.
struct Pmd2SymbolBinary {
    std::string name;  // the binary's section name
    std::vector<Pmd2Symbol> symbols;
};

struct Pmd2SymbolEnumValue {
    std::string name;
    int64_t value = 0;
};

// An enumeration type ("enum type_id"): its width in bytes and its named values. An enumeration
// without values can be stored, but offers no list of values.
struct Pmd2SymbolEnum {
    std::string name;
    uint32_t size = 4;
    std::vector<Pmd2SymbolEnumValue> values;
};

struct Pmd2SymbolStructField {
    std::string name;
    uint32_t offset = 0;  // from the struct's start
    std::string type;
};

// A struct type ("struct spawn_weight"): its size and its fields in declaration order.
struct Pmd2SymbolStruct {
    std::string name;
    uint32_t size = 0;
    std::vector<Pmd2SymbolStructField> fields;
};

// A type that stores an enumeration's value in its own width ("struct item_id_16" holds an
// "enum item_id" in two bytes).
struct Pmd2SymbolEquivalent {
    std::string name;
    std::string enum_type;
    uint32_t size = 0;
};

// The symbol table of the game binaries and the C types it names.
struct Pmd2SymbolTables {
    NamedList<Pmd2SymbolBinary> binaries;
    NamedList<Pmd2SymbolEnum> enums;
    NamedList<Pmd2SymbolStruct> structs;
    NamedList<Pmd2SymbolEquivalent> equivalents;
};

}  // namespace lanternox_files
