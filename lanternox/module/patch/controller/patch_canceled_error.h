#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox::patch {

// The user closed a patch's parameter dialog without applying.
class PatchCanceledError : public lanternox_files::Error {
public:
    PatchCanceledError() : Error("The patch was not configured.") {}
};

// A parameter of a kind or an option the dialog does not know.
class PatchParameterTypeError : public lanternox_files::Error {
public:
    using Error::Error;
};

}  // namespace lanternox::patch
