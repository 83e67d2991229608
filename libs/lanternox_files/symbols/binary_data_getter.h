#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

class Pmd2Data;
struct Pmd2Binary;
struct Pmd2Symbol;
struct Pmd2SymbolTables;

// The symbol table of an edition's binaries, as the symbols editor reads it.
class BinaryDataGetter {
public:
    explicit BinaryDataGetter(std::shared_ptr<const Pmd2Data> static_data);

    // The section names whose name begins with one of `kinds` ("arm", "overlay"), in the static
    // data's order.
    std::vector<std::string> get_binary_names(const std::vector<std::string>& kinds) const;
    bool has_data_symbols(std::string_view binary_id) const;
    // The binary's data symbols in the tables' order; empty for a binary without any.
    const std::vector<Pmd2Symbol>& get_data_symbols(std::string_view binary_id) const;
    // The binary's section, which the project reads and writes the binary by; lanternox_files::Error
    // for an unknown id.
    const Pmd2Binary& get_binary_section_protocol(std::string_view binary_id) const;
    const Pmd2SymbolTables& tables() const;

private:
    std::shared_ptr<const Pmd2Data> data;
};

}  // namespace lanternox_files
