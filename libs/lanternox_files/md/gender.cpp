/*
 * Maps each Gender to an upper-case name and a display name, and turns a stored number back into a
 * Gender. Both name functions return "?" for a number outside the four enumerators, while
 * gender_from_value gives none for one.
 */
#include "lanternox_files/md/gender.h"

namespace lanternox_files {

const char* gender_name(Gender gender) {
    switch (gender) {
        case Gender::INVALID:
            return "INVALID";
        case Gender::MALE:
            return "MALE";
        case Gender::FEMALE:
            return "FEMALE";
        case Gender::GENDERLESS:
            return "GENDERLESS";
    }
    // Reached only for a value with no enumerator, such as static_cast<Gender>(7), since every
    // enumerator returns inside the switch.
    return "?";
}

const char* gender_print_name(Gender gender) {
    switch (gender) {
        case Gender::INVALID:
            return "Invalid";
        case Gender::MALE:
            return "Male";
        case Gender::FEMALE:
            return "Female";
        case Gender::GENDERLESS:
            return "Genderless";
    }
    return "?";
}

std::optional<Gender> gender_from_value(int value) {
    // The range test relies on the enumerators running without gaps from 0 to GENDERLESS (3): -1
    // or 4 gives none, and 0 to 3 become their enumerator.
    if (value < 0 || value > static_cast<int>(Gender::GENDERLESS)) return std::nullopt;
    return static_cast<Gender>(value);
}

}  // namespace lanternox_files
