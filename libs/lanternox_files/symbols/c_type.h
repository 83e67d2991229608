#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

// A C type as the symbol table writes it: a base type ("u16", "enum item_id", "struct
// spawn_weight", "char*") followed by array dimensions ("[2][3]", outermost first).
class CType {
public:
    // Parses a type text; a text without base type or with a dimension that is not a positive
    // decimal number throws UserValueError.
    static CType from_str(std::string_view text);
    // The type with its outermost dimension removed; std::invalid_argument for a non-array.
    static CType dim_down_array_type(const CType& type);

    // The base type followed by the dimensions ("u8[2][3]").
    std::string to_string() const;
    // The type without array dimensions.
    CType base_type() const { return CType(base, {}); }
    const std::string& base_name() const { return base; }
    const std::vector<uint32_t>& dim_sizes() const { return dims; }
    bool is_array() const { return !dims.empty(); }
    // The product of the dimension sizes; 1 for a non-array.
    uint64_t get_total_num_elements() const;

    friend bool operator==(const CType&, const CType&) = default;

private:
    CType(std::string base_name, std::vector<uint32_t> dim_sizes) : base(std::move(base_name)), dims(std::move(dim_sizes)) {}

    std::string base;
    std::vector<uint32_t> dims;
};

}  // namespace lanternox_files
