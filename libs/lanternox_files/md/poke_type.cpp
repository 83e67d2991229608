/*
 * Lists the first 18 PokeType values, from 0 to 17, and checks raw numbers against that count.
 */
#include "lanternox_files/md/poke_type.h"

#include <array>

namespace lanternox_files {

std::span<const PokeType> poke_type_members() {
    // The list is built once, on the first call, as a function-local static. Later calls return
    // the same array.
    static const std::array<PokeType, 18> members = [] {
        std::array<PokeType, 18> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<PokeType>(i);
        return out;
    }();
    return members;
}

std::optional<PokeType> poke_type_from_value(int value) {
    // Both negative values and values of 18 or more give nullopt.
    if (value < 0 || static_cast<size_t>(value) >= poke_type_members().size()) return std::nullopt;
    return static_cast<PokeType>(value);
}

}  // namespace lanternox_files
