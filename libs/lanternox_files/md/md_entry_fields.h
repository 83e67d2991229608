#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lanternox_files/md/md_entry.h"

namespace lanternox_files {

// The editable fields of a monster data entry, by name, for editors that bind widgets to fields
// by name: how the field is edited, the range its stored type holds, and a getter and setter on
// plain 64-bit numbers. md_index, the upper flag byte and the extra record bytes are not in it.
struct MdEntryField {
    enum class Kind {
        NUMBER,  // typed as a decimal number
        ENUM,    // the number of a member of the field's enumeration
        FLAG,    // on or off; 0 or 1
    };
    const char* name;
    Kind kind;
    const char* type_name;  // "u8", "i16" ... (for the range message)
    int64_t min;
    int64_t max;
    int64_t (*get)(const MdEntry& entry);
    // The value must lie within [min, max]; a flag takes any non-zero value as on.
    void (*set)(MdEntry& entry, int64_t value);
};

// Every field in record order.
std::span<const MdEntryField> md_entry_fields();
// The field of that name, or null.
const MdEntryField* md_entry_field(std::string_view name);

}  // namespace lanternox_files
