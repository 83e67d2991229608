#pragma once

#include <string>

namespace lanternox {

struct VersionOptions {
    // Report the installed version even in a development checkout (crash-report release names).
    bool ignore_dev = false;
};

// "dev" when a `.git` lies two folders above the data folder (a checkout of the sources), else
// the version this program was built as when it runs installed, else "unknown".
std::string version(VersionOptions options = {});

}  // namespace lanternox
