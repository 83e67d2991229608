#pragma once

#include <map>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox {

// Modules whose declared dependencies go round in a circle: no order can load them.
class DependencyCycleError : public lanternox_files::Error {
public:
    using Error::Error;
};

// The layers of the dependency order: first every name that depends on nothing (names that nobody
// declared land here too), then every name whose dependencies all lie in earlier layers, and so on.
// Inside a layer the names are sorted. Throws DependencyCycleError naming the modules left over
// when a pass finds nothing to add.
std::vector<std::vector<std::string>> dep_layers(const std::map<std::string, std::vector<std::string>>& dependencies);

// The names of all layers, layer after layer.
std::vector<std::string> dep(const std::map<std::string, std::vector<std::string>>& dependencies);

}  // namespace lanternox
