/*
 * Sorts the file names of a ROM script folder into common scripts and per-map groups of scenes and
 * their scripts. `list_rom_folder` first walks the ROM's folders recursively into a
 * `RomFolderTree`. `load_script_files` splits the common folder's scripts into the master script
 * and the others, then calls `read_map` for every other subfolder. `read_map` pairs each scene
 * with scripts by name through a shared claimed set, so each script goes to at most one scene.
 * Scripts that no scene claims are listed as the map's own.
 */
#include "lanternox_files/ssb/script_files.h"

#include <algorithm>
#include <map>
#include <set>

#include "nds/rom.h"

namespace lanternox_files {

namespace {

bool ends_with(std::string_view name, std::string_view suffix) {
    // A name equal to the suffix does not count, so a matched name always has a non-empty stem.
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

std::string stem(std::string_view name, std::string_view extension) {
    // Callers pass only names that end with `extension`, so the cut never goes below zero.
    return std::string(name.substr(0, name.size() - extension.size()));
}

bool is_two_digits(std::string_view text) {
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// Scripts named <scene stem><two digits>.ssb among `scripts` that nobody claimed yet, in name
// order; they are claimed by the call.
std::vector<std::string> claim_numbered(const std::string& scene_stem, const std::set<std::string>& scripts,
                                        std::set<std::string>& claimed) {
    std::vector<std::string> out;
    for (const std::string& script : scripts) {
        if (claimed.contains(script)) continue;
        std::string script_stem = stem(script, SSB_EXT);
        // The length test ties each script to one stem length. For stem "town", "town00" and
        // "town12" match, but "town1", "town123" and "townab" do not.
        if (script_stem.size() == scene_stem.size() + 2 && script_stem.starts_with(scene_stem) &&
            is_two_digits(std::string_view(script_stem).substr(scene_stem.size()))) {
            out.push_back(script);
        }
    }
    // Names are claimed after the scan, and `scripts` is a sorted set, so `out` is in name order.
    for (const std::string& script : out) claimed.insert(script);
    return out;
}

ScriptMap read_map(const std::string& name, const RomFolderTree& folder) {
    ScriptMap map;
    map.name = name;
    std::vector<std::string> files = folder.files;
    // Sorting makes the scene lists, and so the map's order of scenes, independent of the ROM's
    // listing order.
    std::sort(files.begin(), files.end());
    std::set<std::string> scripts;
    std::vector<std::string> acting, sub, enter;
    for (const std::string& file : files) {
        // The `else if` chain puts each file in at most one list. Files with any other extension
        // are ignored.
        if (ends_with(file, SSB_EXT)) scripts.insert(file);
        else if (ends_with(file, SSA_EXT)) acting.push_back(file);
        else if (ends_with(file, SSS_EXT)) sub.push_back(file);
        else if (ends_with(file, SSE_EXT)) enter.push_back(file);
    }

    // An acting scene's script carries the scene's own name, which a sub scene's numbered
    // scripts could also match; the acting scene has it first.
    std::set<std::string> claimed;
    for (const std::string& scene : acting) {
        std::string script = stem(scene, SSA_EXT) + SSB_EXT;
        if (scripts.contains(script)) {
            claimed.insert(script);
        } else {
            // An acting scene without a matching script is kept, paired with an empty name.
            script.clear();
        }
        map.ssas.emplace_back(scene, script);
    }
    // A map has one enter scene; the game names it "enter.sse", so that one wins over strays.
    if (!enter.empty()) {
        auto it = std::find(enter.begin(), enter.end(), std::string(ENTER_SCENE) + SSE_EXT);
        // Without "enter.sse", the first enter scene in name order is used. Other enter scenes get
        // no entry, and their scripts stay unclaimed.
        map.enter_sse = it != enter.end() ? *it : enter.front();
        // The enter scene claims its numbered scripts before any sub scene does.
        map.enter_ssbs = claim_numbered(stem(*map.enter_sse, SSE_EXT), scripts, claimed);
    }
    // Each sub scene, in name order, takes the numbered scripts of its own stem that are still
    // unclaimed.
    for (const std::string& scene : sub) map.subscripts.emplace_back(scene, claim_numbered(stem(scene, SSS_EXT), scripts, claimed));
    for (const std::string& script : scripts) {
        // Whatever no scene claimed becomes a script of the map itself, in name order.
        if (!claimed.contains(script)) map.map_ssbs.push_back(script);
    }
    return map;
}

}  // namespace

RomFolderTree list_rom_folder(const nds::Rom& rom, std::string_view path) {
    nds::FolderListing listing = rom.folder(path);
    RomFolderTree tree;
    tree.files = std::move(listing.files);
    for (const std::string& name : listing.folders) {
        // At the root an empty path gives bare names. Deeper levels are joined with "/", for
        // example "SCRIPT/D01P11A".
        std::string child = path.empty() ? name : std::string(path) + "/" + name;
        tree.folders.emplace_back(name, list_rom_folder(rom, child));
    }
    return tree;
}

// Linear search that returns the first map with that name. The pointer refers into `maps` and is
// valid only while `maps` is not changed.
const ScriptMap* ScriptFiles::find_map(std::string_view name) const {
    auto it = std::find_if(maps.begin(), maps.end(), [&](const ScriptMap& map) { return map.name == name; });
    return it == maps.end() ? nullptr : &*it;
}

ScriptFiles load_script_files(const RomFolderTree& script_folder,
                              const std::optional<std::vector<Pmd2ScriptLevel>>& level_list) {
    ScriptFiles out;
    std::map<std::string, const RomFolderTree*> folders;
    for (const auto& [name, folder] : script_folder.folders) {
        if (name == COMMON_DIR) {
            std::vector<std::string> files = folder.files;
            std::sort(files.begin(), files.end());
            // The common folder's files are sorted so that `ssbs` is in name order. Files that are
            // not scripts are skipped.
            for (const std::string& file : files) {
                if (!ends_with(file, SSB_EXT)) continue;
                if (file == MASTER_SCRIPT) out.common.master = file;
                else out.common.ssbs.push_back(file);
            }
        } else {
            // A repeated folder name cannot occur in a valid file system; keep the first.
            folders.emplace(name, &folder);
        }
    }
    if (level_list) {
        // Maps named in the level list come first, in that list's order. Levels without a folder
        // are skipped.
        for (const Pmd2ScriptLevel& level : *level_list) {
            auto it = folders.find(level.name);
            if (it == folders.end()) continue;
            out.maps.push_back(read_map(it->first, *it->second));
            // Erasing the folder means a level listed twice still yields one map, and the folder
            // is not read again below.
            folders.erase(it);
        }
    }
    // Folders not named by any level follow, in name order, since `folders` is a `std::map`.
    for (const auto& [name, folder] : folders) out.maps.push_back(read_map(name, *folder));
    return out;
}

}  // namespace lanternox_files
