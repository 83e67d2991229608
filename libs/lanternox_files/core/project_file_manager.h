#pragma once

#include <filesystem>
#include <string_view>

namespace lanternox_files {

// The folders the program keeps beside a ROM and for itself.
//
// A ROM's project folder lies next to the ROM file and is named after it plus ".lanternox"
// ("hacks/game.nds" -> "hacks/game.nds.lanternox"): users find their custom patches and the
// save backup where the ROM is, and copying a folder of ROMs takes their projects along.
// The shared configuration folder is $LANTERNOX_CONFIG_DIR when set, else
// $XDG_CONFIG_HOME/lanternox, else ~/.config/lanternox.
class ProjectFileManager {
public:
    explicit ProjectFileManager(const std::filesystem::path& rom_path);

    // The project folder. Not created: opening and reading a ROM never writes beside it, so a ROM
    // in a read-only folder opens too.
    std::filesystem::path dir() const;
    // A sub-folder of the project folder, not created. `name` must be one plain path component
    // (no "/", "\", "." or "..", no control characters); otherwise UserValueError.
    std::filesystem::path dir(std::string_view name) const;
    // The same folders, created when missing: for code about to write into them. Failing to
    // create one throws std::filesystem::filesystem_error.
    std::filesystem::path create_dir() const;
    std::filesystem::path create_dir(std::string_view name) const;

    // The shared configuration folder, created when missing.
    static std::filesystem::path shared_config_dir();

    // The project folder of `rom_path` without creating it.
    static std::filesystem::path project_dir_of(const std::filesystem::path& rom_path);

private:
    std::filesystem::path project_dir;
};

// The variable that moves the shared configuration folder (tests, the run script).
inline constexpr const char* CONFIG_DIR_ENV_VAR = "LANTERNOX_CONFIG_DIR";
inline constexpr const char* PROJECT_DIR_SUFFIX = ".lanternox";

}  // namespace lanternox_files
