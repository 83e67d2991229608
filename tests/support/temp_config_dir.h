#pragma once

#include <filesystem>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lxtest {

// A fresh temporary folder that is the program's shared configuration folder
// (LANTERNOX_CONFIG_DIR) for the object's life: `subfolder` of it when given, else the folder
// itself. The old value comes back and the folder is removed when the object goes.
class TempConfigDir {
public:
    explicit TempConfigDir(const std::string& subfolder = {})
        : config((subfolder.empty() ? dir.path() : dir.path() / subfolder)),
          env("LANTERNOX_CONFIG_DIR", config.c_str()) {}

    // The temporary folder.
    const std::filesystem::path& path() const { return dir.path(); }
    // The configuration folder inside it.
    const std::filesystem::path& config_dir() const { return config; }

private:
    TempDir dir;
    std::filesystem::path config;
    ScopedEnv env;
};

}  // namespace lxtest
