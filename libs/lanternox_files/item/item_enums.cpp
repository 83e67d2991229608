/*
 * Supplies the member tables behind UseType and ItemSPType and the strings built from them.
 * members_of returns a static array, and member_of finds a number in it. When no member matches,
 * each string function falls back to the bare number, so an unknown byte still prints.
 */
#include "lanternox_files/item/item_enums.h"

#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

namespace {

// Each entry is number, identifier and print name; numbers 7 to 15 reuse "Use" and "Equip" as
// print names while their identifiers stay distinct.
constexpr EnumMember USE_TYPES[] = {
    {0, "USE", "Use"},        {1, "HURL", "Hurl"},       {2, "THROW", "Throw"},     {3, "EQUIP", "Equip"},
    {4, "EAT", "Eat"},        {5, "INGEST", "Ingest"},   {6, "PEEL", "Peel"},       {7, "USE7", "Use"},
    {8, "USE8", "Use"},       {9, "USE9", "Use"},        {10, "USE10", "Use"},      {11, "EQUIP11", "Equip"},
    {12, "EQUIP12", "Equip"}, {13, "USE13", "Use"},      {14, "USE14", "Use"},      {15, "USE15", "Use"},
};

constexpr EnumMember ITEM_SP_TYPES[] = {
    {0, "TYPE", ""},
    {1, "POKEMON", ""},
    {2, "FAMILY", ""},
};

}  // namespace

template <>
std::span<const EnumMember> members_of<UseType>() {
    return USE_TYPES;
}

template <>
std::span<const EnumMember> members_of<ItemSPType>() {
    return ITEM_SP_TYPES;
}

std::string use_type_name_localized(UseType use_type) {
    const auto member = member_of<UseType>(static_cast<int>(use_type));
    // Only a known member's menu word goes through the translator _; an unknown number such as 20
    // comes back as "20".
    return member ? _(member->print_name) : std::to_string(static_cast<int>(use_type));
}

std::string use_type_print_name(UseType use_type) {
    return std::to_string(static_cast<int>(use_type)) + ": " + use_type_name_localized(use_type);
}

std::string to_string(UseType use_type) {
    const auto member = member_of<UseType>(static_cast<int>(use_type));
    // Uses the identifier rather than the print name, so USE7 prints as "UseType.USE7" and not as
    // "Use".
    return std::string("UseType.") + (member ? member->identifier : std::to_string(static_cast<int>(use_type)));
}

}  // namespace lanternox_files
