/*
 * Builds a constant table that describes each editable MdEntry member as a name, an edit kind, the
 * name and numeric range of its C++ type, and a getter and setter that pass values as int64_t. The
 * field template takes a pointer to a member and works out the type, range and accessors from it.
 * Each table row therefore needs only the member name and its kind. md_entry_fields hands out the
 * whole table, and md_entry_field finds one row by name.
 */
#include "lanternox_files/md/md_entry_fields.h"

#include <limits>
#include <type_traits>

namespace lanternox_files {

namespace {

template <typename T>
constexpr const char* type_name_of() {
    // Only these five types have names. Any other member type reaches the static_assert, which
    // depends on T and so fails only when that branch is instantiated, which stops the build.
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, int16_t>) return "i16";
    else static_assert(sizeof(T) == 0, "a field type without a name");
}

// Reading entry.*Member through an lvalue yields a reference to the member, so remove_cvref_t is
// needed to get the plain stored type.
template <auto Member>
using member_type = std::remove_cvref_t<decltype(std::declval<MdEntry&>().*Member)>;

// The range comes from numeric_limits of the member type: 0 to 255 for u8, -32768 to 32767 for
// i16, and 0 to 1 for bool. Both lambdas capture nothing, so they convert to the plain function
// pointers that MdEntryField stores.
template <auto Member>
constexpr MdEntryField field(const char* name, MdEntryField::Kind kind) {
    using T = member_type<Member>;
    return {
        name,
        kind,
        type_name_of<T>(),
        static_cast<int64_t>(std::numeric_limits<T>::min()),
        static_cast<int64_t>(std::numeric_limits<T>::max()),
        [](const MdEntry& entry) { return static_cast<int64_t>(entry.*Member); },
        [](MdEntry& entry, int64_t value) {
            if constexpr (std::is_same_v<T, bool>) {
                entry.*Member = value != 0;
            } else {
                // This conversion is modular, so a value outside [min, max] wraps instead of being
                // refused. For example, 300 stored into a u8 becomes 44, so callers must check the
                // range first.
                entry.*Member = static_cast<T>(value);
            }
        },
    };
}

using K = MdEntryField::Kind;

// The field name is the member name turned into a string by the macro, so a table name cannot
// drift from the member it accesses.
#define LX_MD_FIELD(name, kind) field<&MdEntry::name>(#name, kind)

// Rows follow the record layout order. md_index, flags_high and extra are deliberately absent, so
// an editor cannot change them.
constexpr MdEntryField FIELDS[] = {
    LX_MD_FIELD(entid, K::NUMBER),
    LX_MD_FIELD(unk31, K::NUMBER),
    LX_MD_FIELD(national_pokedex_number, K::NUMBER),
    LX_MD_FIELD(base_movement_speed, K::NUMBER),
    LX_MD_FIELD(pre_evo_index, K::NUMBER),
    LX_MD_FIELD(evo_method, K::ENUM),
    LX_MD_FIELD(evo_param1, K::NUMBER),
    LX_MD_FIELD(evo_param2, K::ENUM),
    LX_MD_FIELD(sprite_index, K::NUMBER),
    LX_MD_FIELD(gender, K::ENUM),
    LX_MD_FIELD(body_size, K::NUMBER),
    LX_MD_FIELD(type_primary, K::ENUM),
    LX_MD_FIELD(type_secondary, K::ENUM),
    LX_MD_FIELD(movement_type, K::ENUM),
    LX_MD_FIELD(iq_group, K::ENUM),
    LX_MD_FIELD(ability_primary, K::ENUM),
    LX_MD_FIELD(ability_secondary, K::ENUM),
    LX_MD_FIELD(bitfield1_0, K::FLAG),
    LX_MD_FIELD(bitfield1_1, K::FLAG),
    LX_MD_FIELD(bitfield1_2, K::FLAG),
    LX_MD_FIELD(bitfield1_3, K::FLAG),
    LX_MD_FIELD(can_move, K::FLAG),
    LX_MD_FIELD(bitfield1_5, K::FLAG),
    LX_MD_FIELD(can_evolve, K::FLAG),
    LX_MD_FIELD(item_required_for_spawning, K::FLAG),
    LX_MD_FIELD(exp_yield, K::NUMBER),
    LX_MD_FIELD(recruit_rate1, K::NUMBER),
    LX_MD_FIELD(recruit_rate2, K::NUMBER),
    LX_MD_FIELD(base_hp, K::NUMBER),
    LX_MD_FIELD(base_atk, K::NUMBER),
    LX_MD_FIELD(base_sp_atk, K::NUMBER),
    LX_MD_FIELD(base_def, K::NUMBER),
    LX_MD_FIELD(base_sp_def, K::NUMBER),
    LX_MD_FIELD(weight, K::NUMBER),
    LX_MD_FIELD(size, K::NUMBER),
    LX_MD_FIELD(unk17, K::NUMBER),
    LX_MD_FIELD(unk18, K::NUMBER),
    LX_MD_FIELD(shadow_size, K::ENUM),
    LX_MD_FIELD(chance_spawn_asleep, K::NUMBER),
    LX_MD_FIELD(hp_regeneration, K::NUMBER),
    LX_MD_FIELD(unk21_h, K::NUMBER),
    LX_MD_FIELD(base_form_index, K::NUMBER),
    LX_MD_FIELD(exclusive_item1, K::NUMBER),
    LX_MD_FIELD(exclusive_item2, K::NUMBER),
    LX_MD_FIELD(exclusive_item3, K::NUMBER),
    LX_MD_FIELD(exclusive_item4, K::NUMBER),
    LX_MD_FIELD(unk27, K::NUMBER),
    LX_MD_FIELD(unk28, K::NUMBER),
    LX_MD_FIELD(unk29, K::NUMBER),
    LX_MD_FIELD(unk30, K::NUMBER),
};

#undef LX_MD_FIELD

}  // namespace

std::span<const MdEntryField> md_entry_fields() {
    return FIELDS;
}

// Scans the table linearly and returns the first row whose name matches exactly (case-sensitive).
// Because the name is a string_view, a prefix such as "base" matches nothing.
const MdEntryField* md_entry_field(std::string_view name) {
    for (const auto& f : FIELDS) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

}  // namespace lanternox_files
