#pragma once

#include "lanternox_files/core/errors.h"

namespace lanternox {

// A plugin archive that cannot be used: unreadable, unsafe, changed since approval, built for
// another plugin ABI, or a module it names that cannot be loaded. The text names the archive.
class PluginError : public lanternox_files::Error {
public:
    using Error::Error;
};

}  // namespace lanternox
