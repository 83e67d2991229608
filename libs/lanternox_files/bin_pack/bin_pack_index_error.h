#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// An item index outside a bin pack (for example a monster whose sprite index points past the
// sprite pack). Distinct from FormatError: the pack itself is fine.
class BinPackIndexError : public Error {
public:
    using Error::Error;
};

}  // namespace lanternox_files
