#include "lanternox_files/symbols/binary_data_getter.h"

#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

BinaryDataGetter::BinaryDataGetter(std::shared_ptr<const Pmd2Data> static_data) : data(std::move(static_data)) {}

std::vector<std::string> BinaryDataGetter::get_binary_names(const std::vector<std::string>& kinds) const {
    std::vector<std::string> names;
    for (const Pmd2Binary& binary : data->bin_sections) {
        for (const std::string& kind : kinds) {
            if (binary.name.starts_with(kind)) {
                names.push_back(binary.name);
                break;
            }
        }
    }
    return names;
}

bool BinaryDataGetter::has_data_symbols(std::string_view binary_id) const {
    return !get_data_symbols(binary_id).empty();
}

const std::vector<Pmd2Symbol>& BinaryDataGetter::get_data_symbols(std::string_view binary_id) const {
    static const std::vector<Pmd2Symbol> none;
    const Pmd2SymbolBinary* binary = data->symbols.binaries.find(binary_id);
    return binary ? binary->symbols : none;
}

const Pmd2Binary& BinaryDataGetter::get_binary_section_protocol(std::string_view binary_id) const {
    return data->bin_sections.get(binary_id);
}

const Pmd2SymbolTables& BinaryDataGetter::tables() const {
    return data->symbols;
}

}  // namespace lanternox_files
