#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace lanternox_files {
class Model;
}

namespace lanternox {

// What a module tells crash reports about its open view.
struct DebuggingInfo {
    // Name to model; the crash report captures each one itself.
    std::optional<std::map<std::string, std::shared_ptr<const lanternox_files::Model>>> models{};
    // Anything else, already in the text form a crash report carries.
    std::optional<std::string> additional{};
};

}  // namespace lanternox
