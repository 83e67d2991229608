#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_services.h"

namespace lanternox_files {
class BgList;
struct BgListEntry;
class Bma;
class Bpa;
class Bpc;
class Bpl;
struct Pmd2ScriptLevel;
}  // namespace lanternox_files

namespace lanternox {
class LxStatusPageData;
}

namespace lanternox::map_bg {

inline constexpr const char* MAP_BG_PATH = "MAP_BG/";
inline constexpr const char* MAP_BG_LIST = "MAP_BG/bg_list.dat";
// The first palette the logo stamp replaces; the logo brings eight.
inline constexpr size_t PAL_OFFSET = 6;

// Ground map backgrounds. Owns the map background list (MAP_BG/bg_list.dat) and is the one way to
// reach the models of a map background: its chunk map (BMA), tiles and chunks (BPC), palettes
// (BPL) and up to eight animated-tile sets (BPA). A map background is identified everywhere by its
// index in the list (tree item data, "map_bg" open requests, the mapid of script levels).
class MapBgModule : public AbstractModule, public CreatedWithLogoProvider {
public:
    static const char* name() { return "map_bg"; }
    static const char* class_name() { return "MapBgModule"; }
    static std::vector<std::string> depends_on() { return {"tiled_img"}; }
    static int sort_order() { return 120; }

    explicit MapBgModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;

    // "Map Backgrounds" with the eight letter folders and "Others", each map background in the
    // folder of the first letter of its name.
    void load_tree_items(ItemTree& item_tree) override;
    // "map_bg" with a list index: that map background's entry; nothing otherwise.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;

    // The project's cached list model; every reader shares it. Opened on first use, as modules may
    // be built for a project that has no ROM yet.
    lanternox_files::BgList& bgs() const;

    // Access by map background index. An index outside the list throws std::out_of_range.
    lanternox_files::BgListEntry& get_level_entry(int64_t item_id);
    void set_level_entry(int64_t item_id, const lanternox_files::BgListEntry& entry);
    void set_level_entry_bpa(int64_t item_id, size_t slot, const std::optional<std::string>& name);
    // The models of the entry's files, from the project's cache: entries naming one file share
    // its model.
    std::shared_ptr<lanternox_files::Bma> get_bma(int64_t item_id);
    std::shared_ptr<lanternox_files::Bpc> get_bpc(int64_t item_id);
    std::shared_ptr<lanternox_files::Bpl> get_bpl(int64_t item_id);
    // Eight slots in slot order; null for an empty slot.
    std::vector<std::shared_ptr<lanternox_files::Bpa>> get_bpas(int64_t item_id);

    // Appends an entry whose three files are all named `map_name` (no animated tiles) and its tree
    // entry, last in its folder; marks it and the list modified. The files must exist already.
    void add_map(const std::string& map_name);

    // Marks the entry's .bma, .bpc, .bpl and named .bpa files and its tree entry, upwards. The files
    // must have been opened through the getters (the project marks only cached files).
    void mark_as_modified(int64_t item_id);
    void mark_level_list_as_modified();
    // For a map that loses its upper layer: the animated tiles of slots 5 to 8 move to slots 1 to
    // 4, and slots 5 to 8 become empty.
    void remove_bpa_upper_layer(int64_t item_id);

    // The script levels shown on this map background, in level id order.
    std::optional<lanternox_files::Pmd2ScriptLevel> get_associated_script_map(int64_t item_id);
    std::vector<lanternox_files::Pmd2ScriptLevel> get_all_associated_script_maps(int64_t item_id);

    // Stamps the logo into the title map S05P01A; shows the outcome in a message box.
    void add_created_with_logo() override;

    // The status page data of a letter folder ("S - System" ...), or of "Others" without a name.
    static std::shared_ptr<LxStatusPageData> make_status_page_data_folder(const std::optional<std::string>& name);

    // The tree entry of each list entry, by index; empty before load_tree_items.
    const std::vector<ItemTreeEntryRef>& tree_entries() const { return tree_level_iter; }

private:
    size_t index_of(int64_t item_id) const;
    const ItemTreeEntryRef& folder_for(const std::string& bma_name) const;
    ItemTreeEntryRef add_tree_entry(size_t index);

    mutable std::shared_ptr<lanternox_files::BgList> bg_list;
    ItemTree* item_tree = nullptr;
    std::vector<std::pair<char, ItemTreeEntryRef>> sub_nodes;
    std::optional<ItemTreeEntryRef> other_node;
    std::vector<ItemTreeEntryRef> tree_level_iter;
};

}  // namespace lanternox::map_bg
