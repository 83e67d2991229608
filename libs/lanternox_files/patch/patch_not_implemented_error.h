#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// The patch exists but cannot be judged or applied on this ROM's edition. Callers that only ask
// whether a patch is applied count it as not applied.
class PatchNotImplementedError : public Error {
public:
    using Error::Error;
};

}  // namespace lanternox_files
