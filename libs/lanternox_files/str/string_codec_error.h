#pragma once

#include <cstddef>
#include <string>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// A text that cannot be converted: bytes the encoding does not decode, or a character it cannot
// hold. `position` is the byte offset in the input of the conversion.
class StringCodecError : public Error {
public:
    StringCodecError(const std::string& message, size_t at) : Error(message), position(at) {}
    size_t position;
};

}  // namespace lanternox_files
