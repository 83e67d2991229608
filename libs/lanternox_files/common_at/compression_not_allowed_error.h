#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// Compression with a kind the process does not allow (ATUPX before the ROM's patch provides
// support for it). Reading such containers stays possible; only writing them is refused.
class CompressionNotAllowedError : public Error {
public:
    using Error::Error;
};

}  // namespace lanternox_files
