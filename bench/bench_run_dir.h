#pragma once

#include <glib.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "lanternox_files/core/project_file_manager.h"

namespace lxbench {

// The temporary folder of a bench program's files (its demo ROM, the editor's configuration).
inline std::filesystem::path& run_dir() {
    static std::filesystem::path dir;
    return dir;
}

// Makes the run folder from `name_template` (ending in XXXXXX), removes it when the program ends,
// and points the editor's configuration folder inside it, so a bench never touches the user's
// own settings.
inline void start_run_dir(const char* name_template) {
    gchar* made = g_dir_make_tmp(name_template, nullptr);
    if (made == nullptr) throw std::runtime_error("cannot make a temporary folder");
    run_dir() = made;
    g_free(made);
    std::atexit([] {
        std::error_code ignored;
        if (!run_dir().empty()) std::filesystem::remove_all(run_dir(), ignored);
    });
    std::filesystem::create_directory(run_dir() / "config");
    ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, (run_dir() / "config").c_str(), 1);
}

}  // namespace lxbench
