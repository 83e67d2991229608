/*
 * Locates the project folder of a ROM, which sits next to the ROM under its file name plus
 * PROJECT_DIR_SUFFIX, along with that folder's named subfolders and the shared configuration
 * folder. The dir methods only build paths, while create_dir and shared_config_dir also create the
 * folders. Subfolder names are checked to be a single component inside the project folder.
 */
#include "lanternox_files/core/project_file_manager.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace fs = std::filesystem;

namespace {

fs::path created(const fs::path& path) {
    fs::create_directories(path);
    // A path that already exists as something other than a folder is rejected with
    // not_a_directory.
    if (!fs::is_directory(path)) {
        throw fs::filesystem_error("Not a folder", path, std::make_error_code(std::errc::not_a_directory));
    }
    return path;
}

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

fs::path home_dir() {
    if (const char* home = non_empty_env("HOME")) return home;
    // Without HOME, the password entry gives the home folder. sysconf returns -1 when it knows no
    // limit, and then a 16384-byte buffer is used.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    throw Error("Cannot find the home folder: HOME is not set and the user has no password entry");
}

void check_component(std::string_view name) {
    // Rejects the empty name, "." and "..", either path separator and control characters. For
    // example, "maps/a" throws UserValueError.
    bool bad = name.empty() || name == "." || name == "..";
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) bad = true;
    }
    if (bad) throw UserValueError("Invalid folder name \"" + std::string(name) + "\": it must be a single plain name.");
}

}  // namespace

ProjectFileManager::ProjectFileManager(const fs::path& rom_path) : project_dir(project_dir_of(rom_path)) {}

fs::path ProjectFileManager::project_dir_of(const fs::path& rom_path) {
    // An empty path stays empty and fails the check below. "/games/rom.nds/.." normalises to a
    // folder with no file name and fails too.
    fs::path rom = rom_path.empty() ? fs::path() : fs::absolute(rom_path).lexically_normal();
    if (!rom.has_filename() || rom.filename() == "..") {
        throw UserValueError("\"" + rom_path.string() + "\" is not the path of a ROM file.");
    }
    return rom.parent_path() / (rom.filename().string() + PROJECT_DIR_SUFFIX);
}

fs::path ProjectFileManager::dir() const {
    return project_dir;
}

fs::path ProjectFileManager::dir(std::string_view name) const {
    check_component(name);
    return project_dir / fs::path(std::string(name));
}

fs::path ProjectFileManager::create_dir() const {
    return created(dir());
}

fs::path ProjectFileManager::create_dir(std::string_view name) const {
    return created(dir(name));
}

fs::path ProjectFileManager::shared_config_dir() {
    // The override variable comes first and is made absolute against the current folder. Then
    // comes XDG_CONFIG_HOME, then HOME's .config.
    if (const char* overridden = non_empty_env(CONFIG_DIR_ENV_VAR)) return created(fs::absolute(overridden));
    // Relative values of XDG_CONFIG_HOME are invalid by its definition and are ignored.
    if (const char* xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) {
        return created(fs::path(xdg) / "lanternox");
    }
    return created(home_dir() / ".config" / "lanternox");
}

}  // namespace lanternox_files
