/*
 * Builds, once per process, a demo ROM holding only base and map background content, and loads the
 * maps named in its background list. load_demo_map reads one list entry by index and deserializes
 * the BMA, BPC and BPL files it names. It also reads one BPA per slot, each from a path made by
 * lowercasing the name and placing it under the files' directory with the format's extension.
 */
#pragma once

// The map backgrounds of the small demo ROM, for the tests of the map background formats.

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"

namespace lxtest {

inline const nds::Rom& map_bg_demo_rom() {
    // A function-local static set by an immediately invoked lambda is built on the first call
    // only, and C++ guarantees its initialization runs once; every later call returns the same
    // ROM.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_map_bg_content(context);
        return built;
    }();
    return rom;
}

inline std::string map_bg_path(const std::string& name, const char* ext) {
    std::string lower = name;
    // The cast to unsigned char keeps std::tolower away from negative char values, which it does
    // not accept; "MAP01" with BMA_EXT becomes DIR + "/map01" + BMA_EXT.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(lanternox_files::DIR) + "/" + lower + ext;
}

struct DemoMap {
    lanternox_files::BgListEntry entry;
    std::shared_ptr<lanternox_files::Bma> bma;
    std::shared_ptr<lanternox_files::Bpc> bpc;
    std::shared_ptr<lanternox_files::Bpl> bpl;
    std::vector<std::shared_ptr<lanternox_files::Bpa>> bpas;  // 8 slots
};

inline std::shared_ptr<lanternox_files::BgList> demo_bg_list() {
    // Each call deserializes the list again from the shared ROM bytes.
    return lanternox_files::FileType::BG_LIST_DAT.deserialize(map_bg_demo_rom().get_file(lanternox_files::BG_LIST_PATH));
}

inline DemoMap load_demo_map(size_t index) {
    using namespace lanternox_files;
    const nds::Rom& rom = map_bg_demo_rom();
    DemoMap map;
    // at() throws std::out_of_range for an index past the list, so a bad index fails before any
    // file is read.
    map.entry = demo_bg_list()->level.at(index);
    map.bma = FileType::BMA.deserialize(rom.get_file(map_bg_path(map.entry.bma_name, BMA_EXT)));
    map.bpc = FileType::BPC.deserialize(rom.get_file(map_bg_path(map.entry.bpc_name, BPC_EXT)));
    map.bpl = FileType::BPL.deserialize(rom.get_file(map_bg_path(map.entry.bpl_name, BPL_EXT)));
    for (const auto& name : map.entry.bpa_names) {
        // A slot without a name gets a null pointer instead of being dropped, so bpas[k] still
        // belongs to slot k.
        map.bpas.push_back(name ? FileType::BPA.deserialize(rom.get_file(map_bg_path(*name, BPA_EXT))) : nullptr);
    }
    return map;
}

}  // namespace lxtest
