#pragma once

#include <cstdint>
#include <optional>

namespace lanternox_files {

// The gender of one monster data entry. Entries store the number.
enum class Gender : uint8_t {
    INVALID = 0,
    MALE = 1,
    FEMALE = 2,
    GENDERLESS = 3,
};

const char* gender_name(Gender gender);        // "MALE"
const char* gender_print_name(Gender gender);  // "Male"
std::optional<Gender> gender_from_value(int value);

}  // namespace lanternox_files
