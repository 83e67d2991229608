#pragma once

#include <string>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// A parameter of the patch is missing or has a value the patch cannot use. `config_parameter`
// names it, or is "*" when no parameter in particular is at fault.
class PatchNotConfiguredError : public UserValueError {
public:
    PatchNotConfiguredError(const std::string& message, std::string parameter, std::string fault)
        : UserValueError(message), config_parameter(std::move(parameter)), error(std::move(fault)) {}
    std::string config_parameter;
    std::string error;
};

// A patch needs another patch that cannot be found.
class PatchDependencyError : public UserValueError {
public:
    using UserValueError::UserValueError;
};

// A patch package cannot be read or is not valid.
class PatchPackageError : public UserValueError {
public:
    using UserValueError::UserValueError;
};

}  // namespace lanternox_files
