#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// No patch of that name exists: a fault of the calling code, not of the ROM.
class UnknownPatchError : public Error {
public:
    using Error::Error;
};

}  // namespace lanternox_files
