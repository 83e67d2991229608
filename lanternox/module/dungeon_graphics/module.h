#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox_files/dungeon_bin/img_type.h"

namespace lanternox_files {
class DungeonBinPack;
class Model;
class Dma;
class Dpc;
class Dpci;
class Dpl;
class Dpla;
class Dbg;
class Colvec;
struct TilesetProperties;
}  // namespace lanternox_files

namespace lanternox {
template <typename M>
class ModelContext;
}

namespace lanternox::dungeon_graphics {

inline constexpr size_t NUMBER_OF_TILESETS = 170;
inline constexpr size_t NUMBER_OF_BACKGROUNDS = 29;
inline constexpr const char* DUNGEON_BIN = "DUNGEON/dungeon.bin";
inline constexpr const char* ITEM_ICON_FILE = "items.itm.img";
inline constexpr const char* TRAP_ICON_FILE = "traps.trp.img";
inline constexpr const char* COLVEC_FILE = "colormap.colvec";

// Dungeon tilesets and backgrounds, the trap and item icons, the weather colour map and the
// tileset properties. Owns the thread-safe handle on DUNGEON/dungeon.bin: pages get their models
// through the accessors (each holds the container's lock for its one call only) and report their
// edits through the marking operations.
class DungeonGraphicsModule : public AbstractModule {
public:
    static const char* name() { return "dungeon_graphics"; }
    static const char* class_name() { return "DungeonGraphicsModule"; }
    static std::vector<std::string> depends_on() { return {"tiled_img"}; }
    static int sort_order() { return 220; }

    explicit DungeonGraphicsModule(RomProject& rom_project);
    ~DungeonGraphicsModule() override;
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
    // "dungeon_tileset" with a tileset number 0..169, or 170..198 for background number - 170.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;

    // The members of tileset i (0..169) and background i (0..28). Error for a missing member,
    // FormatError for one that does not decode.
    std::shared_ptr<lanternox_files::Dma> get_dma(size_t i);
    std::shared_ptr<lanternox_files::Dpl> get_dpl(size_t i);
    std::shared_ptr<lanternox_files::Dpla> get_dpla(size_t i);
    std::shared_ptr<lanternox_files::Dpc> get_dpc(size_t i);
    std::shared_ptr<lanternox_files::Dpci> get_dpci(size_t i);
    std::shared_ptr<lanternox_files::Dbg> get_bg_dbg(size_t i);
    std::shared_ptr<lanternox_files::Dpl> get_bg_dpl(size_t i);
    std::shared_ptr<lanternox_files::Dpla> get_bg_dpla(size_t i);
    std::shared_ptr<lanternox_files::Dpc> get_bg_dpc(size_t i);
    std::shared_ptr<lanternox_files::Dpci> get_bg_dpci(size_t i);
    // The trap or item icons; std::invalid_argument("Invalid item type") for another type.
    std::shared_ptr<lanternox_files::Model> get_icons(lanternox_files::ImgType img_type);
    size_t nb_tilesets() const { return NUMBER_OF_TILESETS; }
    // The weather colour maps; Error while dungeon.bin has none.
    std::shared_ptr<lanternox_files::Colvec> get_colvec();

    // Marks dungeon.bin and the entry of tileset item_id (or of background item_id), upwards.
    void mark_as_modified(size_t item_id, bool is_background);
    void mark_colvec_as_modified();
    // Stores the icons as their member, then marks dungeon.bin and the "Traps" or "Items" entry;
    // std::invalid_argument("Invalid item type") before anything is stored for another type.
    void mark_icons_as_modified(lanternox_files::ImgType img_type, std::shared_ptr<lanternox_files::Model> img_model);

    // The table of OVERLAY_10 as it is now.
    std::vector<lanternox_files::TilesetProperties> get_tileset_properties();
    // Rewrites the table in OVERLAY_10 and marks the root entry; dungeon.bin is not touched.
    void set_tileset_properties(const std::vector<lanternox_files::TilesetProperties>& list);

    // The flat entry list: tilesets, backgrounds, then "Traps", "Items" and "Color Map".
    const std::vector<ItemTreeEntryRef>& entries() const { return list_of_entries; }

private:
    template <typename M>
    std::shared_ptr<M> member(const std::string& name);
    ModelContext<lanternox_files::DungeonBinPack>& container();
    void mark_entry(size_t position);

    std::shared_ptr<ModelContext<lanternox_files::DungeonBinPack>> dungeon_bin_context;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root;
    std::vector<ItemTreeEntryRef> list_of_entries;
    size_t traps_position = 0;
    size_t items_position = 0;
    size_t colvec_position = 0;
};

}  // namespace lanternox::dungeon_graphics
