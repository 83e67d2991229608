#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox {

// A check of the program's own assumptions failed: a builder object that must exist, a value that
// must be present, a row that must be there. A fault of the program, never of the user.
class AssertionError : public lanternox_files::Error {
public:
    using lanternox_files::Error::Error;
};

}  // namespace lanternox
