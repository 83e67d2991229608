#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lanternox_files/static_data/pmd2_script_level.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

// File name extensions of the script folder: compiled scripts, acting scenes, sub scenes and
// enter scenes.
inline constexpr const char* SSB_EXT = ".ssb";
inline constexpr const char* SSA_EXT = ".ssa";
inline constexpr const char* SSS_EXT = ".sss";
inline constexpr const char* SSE_EXT = ".sse";

// The folder of the ROM that holds one folder per map, and the folder inside it with the scripts
// every map shares.
inline constexpr const char* SCRIPT_DIR = "SCRIPT";
inline constexpr const char* COMMON_DIR = "COMMON";
// The script holding the common routines (coroutines) every scene may run.
inline constexpr const char* MASTER_SCRIPT = "lanternall.ssb";
// The name of a map's enter scene, without extension.
inline constexpr const char* ENTER_SCENE = "enter";

// A ROM folder with everything below it, as read by list_rom_folder.
struct RomFolderTree {
    std::vector<std::string> files;                            // names, in table order
    std::vector<std::pair<std::string, RomFolderTree>> folders;  // names and contents, in table order
};

// The folder `path` of the ROM and everything below it (nds::FileNotFoundError when missing).
RomFolderTree list_rom_folder(const nds::Rom& rom, std::string_view path);

// The scenes and scripts of one map folder. File names carry no folder.
struct ScriptMap {
    std::string name;
    std::optional<std::string> enter_sse;  // "enter.sse", when the map has an enter scene
    std::vector<std::string> enter_ssbs;   // its scripts, "enter00.ssb" ...
    // Acting scenes and their one script each ("m01a0101.ssa", "m01a0101.ssb"); the script is
    // empty when the folder lacks it.
    std::vector<std::pair<std::string, std::string>> ssas;
    // Sub scenes and their scripts ("m01a01.sss", {"m01a0100.ssb", ...}).
    std::vector<std::pair<std::string, std::vector<std::string>>> subscripts;
    // Scripts of the folder that belong to no scene.
    std::vector<std::string> map_ssbs;

    friend bool operator==(const ScriptMap&, const ScriptMap&) = default;
};

// The scripts every map shares (SCRIPT/COMMON).
struct ScriptCommon {
    std::optional<std::string> master;  // MASTER_SCRIPT when present
    std::vector<std::string> ssbs;      // the other scripts, in name order

    friend bool operator==(const ScriptCommon&, const ScriptCommon&) = default;
};

struct ScriptFiles {
    ScriptCommon common;
    // Maps in the order of the level list for those it names, then the others by name.
    std::vector<ScriptMap> maps;

    const ScriptMap* find_map(std::string_view name) const;
};

// Sorts the files of the script folder (the listing of SCRIPT) into maps and scenes. A scene's
// scripts are found by name: an acting scene X.ssa runs X.ssb, an enter or sub scene Y runs
// Y00.ssb to Y99.ssb; an acting scene's script is never given to a sub scene as well. Without a
// level list the maps are sorted by name; files of other kinds are ignored.
ScriptFiles load_script_files(const RomFolderTree& script_folder,
                              const std::optional<std::vector<Pmd2ScriptLevel>>& level_list = std::nullopt);

}  // namespace lanternox_files
