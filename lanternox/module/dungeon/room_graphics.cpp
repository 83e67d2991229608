// The module's read access to the dungeon graphics the room drawers paint with.
#include "lanternox/module/dungeon/room_graphics.h"

#include <stdexcept>
#include <string>

#include "base/read_file.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dungeon_member_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;

namespace {

// Tileset ids run from 0 up to TILESET_FIRST_BG, not including it. Backgrounds are numbered from 0
// again, so their count is whatever is left of COUNT_VALID_TILESETS.
constexpr int NUMBER_OF_TILESETS = TILESET_FIRST_BG;
constexpr int NUMBER_OF_BACKGROUNDS = COUNT_VALID_TILESETS - TILESET_FIRST_BG;
constexpr const char* MINIMAP_MEMBER = "minimap.zmappat";

// Builds the pack member name as stem, index, "." and extension, so ("dungeon", 3, count, "dpci")
// gives "dungeon3.dpci". An index outside [0, count) throws std::out_of_range before the pack is
// touched.
std::string room_graphics_member(const char* stem, int i, int count, const char* ext) {
    if (i < 0 || i >= count) {
        throw std::out_of_range(std::string(stem) + " " + std::to_string(i) + " is not a dungeon graphic.");
    }
    return stem + std::to_string(i) + "." + ext;
}

}  // namespace

// Every pack getter below goes through here, so calling one before dungeon_bin is set throws
// std::logic_error instead of dereferencing null.
ModelContext<lf::DungeonBinPack>& DungeonModule::dungeon_bin_context() {
    if (!dungeon_bin) throw std::logic_error("The dungeon graphics are read once the tree is loaded.");
    return *dungeon_bin;
}

DungeonTilesetModels DungeonModule::get_dungeon_tileset(int tileset_id) {
    auto member = [tileset_id](const char* ext) {
        return room_graphics_member("dungeon", tileset_id, NUMBER_OF_TILESETS, ext);
    };
    // The entered pack lives only until the return, while the four members are fetched; the
    // returned shared pointers outlive it.
    auto pack = dungeon_bin_context().enter();
    return {pack->get_as<lf::Dma>(member("dma")), pack->get_as<lf::Dpci>(member("dpci")),
            pack->get_as<lf::Dpc>(member("dpc")), pack->get_as<lf::Dpl>(member("dpl"))};
}

// Background ids restart at 0 within their own range, so background 0 reads "dungeon_bg0.dbg"
// together with its dpci, dpc and dpl members.
DungeonBackgroundModels DungeonModule::get_dungeon_background(int background_id) {
    auto member = [background_id](const char* ext) {
        return room_graphics_member("dungeon_bg", background_id, NUMBER_OF_BACKGROUNDS, ext);
    };
    auto pack = dungeon_bin_context().enter();
    return {pack->get_as<lf::Dbg>(member("dbg")), pack->get_as<lf::Dpci>(member("dpci")),
            pack->get_as<lf::Dpc>(member("dpc")), pack->get_as<lf::Dpl>(member("dpl"))};
}

std::shared_ptr<lf::ZMappaT> DungeonModule::get_zmappa() {
    auto pack = dungeon_bin_context().enter();
    return pack->get_as<lf::ZMappaT>(MINIMAP_MEMBER);
}

// Reads from the data folder rather than the pack and never calls dungeon_bin_context, so it does
// not depend on dungeon_bin being set.
DummyTileset DungeonModule::get_dummy_tileset() {
    const auto folder = data_dir() / "fixed_floor";
    const auto dma_bytes = lxbase::read_file(folder / "dummy.dma");
    return {lf::FileType::DMA.deserialize(dma_bytes), lximage::Image::read_png_file(folder / "dummy.png")};
}

}  // namespace lanternox::dungeon
