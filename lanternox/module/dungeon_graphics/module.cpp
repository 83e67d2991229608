/*
 * Registers the dungeon graphics module. It builds the item tree of tilesets, backgrounds, trap
 * and item icons and the colour map, turns open requests into tileset or background entries, and
 * hands pages their models, read from the dungeon bin pack by member name. load_tree_items must
 * run first, because it opens the pack context that container() and every getter use. It also
 * fills list_of_entries in a fixed order: tilesets, then backgrounds, then traps, items and colour
 * map. handle_request and mark_entry index into that order. Each change marks the dungeon bin in
 * the project and then the matching tree entry.
 */
#include "lanternox/module/dungeon_graphics/module.h"

#include <stdexcept>

#include <gtkmm/widget.h>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/dungeon_graphics/widget/colvec_page.h"
#include "lanternox/module/dungeon_graphics/widget/dungeon_bg_page.h"
#include "lanternox/module/dungeon_graphics/widget/main_page.h"
#include "lanternox/module/dungeon_graphics/widget/tileset_page.h"
#include "lanternox/module/dungeon_graphics/widget/trp_itm_img_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using lanternox_files::ImgType;

namespace {

constexpr const char* TILESET_ICON = "lanternox-e-dungeon-tileset-symbolic";
constexpr const char* BACKGROUND_ICON = "lanternox-e-mapbg-symbolic";
constexpr const char* GRAPHICS_ICON = "lanternox-e-graphics-symbolic";

// Each view class is a function-local static, built once on first use and kept until program end,
// so tree entries can safely hold its address.
const ViewClass& main_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonGraphicsMainPage, DungeonGraphicsModule>();
    return view;
}

const ViewClass& tileset_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonGraphicsTilesetPage, DungeonGraphicsModule>();
    return view;
}

const ViewClass& dungeon_bg_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonGraphicsDungeonBgPage, DungeonGraphicsModule>();
    return view;
}

const ViewClass& colvec_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonGraphicsColvecPage, DungeonGraphicsModule>();
    return view;
}

const ViewClass& trp_itm_img_page_view() {
    static const ViewClass view = ViewClass::page<LxDungeonGraphicsTrpItmImgPage, DungeonGraphicsModule>();
    return view;
}

// For example, i = 3 and ext "dpl" give "dungeon3.dpl". An index at or past NUMBER_OF_TILESETS
// throws out_of_range before the pack is touched.
std::string tileset_member(size_t i, const char* ext) {
    if (i >= NUMBER_OF_TILESETS) throw std::out_of_range("Tileset " + std::to_string(i) + " does not exist.");
    return "dungeon" + std::to_string(i) + "." + ext;
}

// For example, i = 1 and ext "dbg" give "dungeon_bg1.dbg". The index is checked against
// NUMBER_OF_BACKGROUNDS in the same way.
std::string background_member(size_t i, const char* ext) {
    if (i >= NUMBER_OF_BACKGROUNDS) throw std::out_of_range("Background " + std::to_string(i) + " does not exist.");
    return "dungeon_bg" + std::to_string(i) + "." + ext;
}

}  // namespace

DungeonGraphicsModule::DungeonGraphicsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

DungeonGraphicsModule::~DungeonGraphicsModule() = default;

const ModuleClass& DungeonGraphicsModule::module_class() const {
    return ModuleClass::of<DungeonGraphicsModule>();
}

void DungeonGraphicsModule::load_tree_items(ItemTree& tree) {
    lanternox_files::HandlerOptions options;
    // The ROM's static data goes into the handler options used to open the dungeon bin.
    options.static_data = project.load_rom_data();
    dungeon_bin_context =
        project.open_file_in_rom(DUNGEON_BIN, lanternox_files::FileType::DUNGEON_BIN, THREADSAFE, options);
    // The tree is kept so that mark_entry can flag entries later. The list is cleared so that a
    // second load does not append after the references from an earlier one.
    item_tree = &tree;
    list_of_entries.clear();

    root = tree.add_entry(nullptr, {
                                       .icon = TILESET_ICON,
                                       .name = LxDungeonGraphicsMainPage::DUNGEON_GRAPHICS_NAME(),
                                       .module = this,
                                       .view_class = &main_page_view(),
                                       .item_data = 0,
                                   });
    // The status page data gives an illustration name, a title and a description shown for the
    // section node.
    const ItemTreeEntryRef tilesets =
        tree.add_entry(*root, {
                                  .icon = TILESET_ICON,
                                  .name = _("Tilesets"),
                                  .module = this,
                                  .view_class = &LxStatusPage::view_class(),
                                  .item_data = ItemData(std::make_shared<LxStatusPageData>(
                                      "lanternox-illust-dungeon_tileset", _("Tilesets"),
                                      _("This section lets you edit the tilesets that are used for dungeons."))),
                              });
    const ItemTreeEntryRef backgrounds = tree.add_entry(
        *root, {
                   .icon = BACKGROUND_ICON,
                   .name = _("Backgrounds"),
                   .module = this,
                   .view_class = &LxStatusPage::view_class(),
                   .item_data = ItemData(std::make_shared<LxStatusPageData>(
                       "lanternox-illust-map", _("Backgrounds"),
                       _("This section lets you edit the background images that are used for some special "
                         "dungeon floors."))),
               });
    // Tilesets are pushed first, so list position i is tileset i. handle_request and
    // mark_as_modified rely on this.
    for (size_t i = 0; i < NUMBER_OF_TILESETS; ++i) {
        list_of_entries.push_back(tree.add_entry(tilesets, {
                                                               .icon = TILESET_ICON,
                                                               .name = _("Tileset") + " " + std::to_string(i),
                                                               .module = this,
                                                               .view_class = &tileset_page_view(),
                                                               .item_data = i,
                                                           }));
    }
    // The item data is the background's own index i, but the shown number continues after the
    // tilesets. For example, background 0 is labelled with NUMBER_OF_TILESETS, the same position
    // it takes in list_of_entries.
    for (size_t i = 0; i < NUMBER_OF_BACKGROUNDS; ++i) {
        list_of_entries.push_back(
            tree.add_entry(backgrounds, {
                                            .icon = BACKGROUND_ICON,
                                            .name = _("Background") + " " + std::to_string(i + NUMBER_OF_TILESETS),
                                            .module = this,
                                            .view_class = &dungeon_bg_page_view(),
                                            .item_data = i,
                                        }));
    }
    // Each position is recorded before its push, so it equals the index the pushed entry receives.
    traps_position = list_of_entries.size();
    // Traps and items share one page view. The ImgType stored as an int in the item data tells
    // them apart.
    list_of_entries.push_back(tree.add_entry(*root, {
                                                        .icon = GRAPHICS_ICON,
                                                        .name = "Traps",
                                                        .module = this,
                                                        .view_class = &trp_itm_img_page_view(),
                                                        .item_data = static_cast<int>(ImgType::TRP),
                                                    }));
    items_position = list_of_entries.size();
    list_of_entries.push_back(tree.add_entry(*root, {
                                                        .icon = GRAPHICS_ICON,
                                                        .name = "Items",
                                                        .module = this,
                                                        .view_class = &trp_itm_img_page_view(),
                                                        .item_data = static_cast<int>(ImgType::ITM),
                                                    }));
    colvec_position = list_of_entries.size();
    // The colour map needs no item data; there is only one.
    list_of_entries.push_back(tree.add_entry(*root, {
                                                        .icon = TILESET_ICON,
                                                        .name = _("Color Map"),
                                                        .module = this,
                                                        .view_class = &colvec_page_view(),
                                                        .item_data = ItemData(),
                                                    }));
}

std::optional<ItemTreeEntryRef> DungeonGraphicsModule::handle_request(const OpenRequest& request) {
    // Only dungeon tileset requests with an integer identifier are handled. Anything else is left
    // to other modules.
    if (request.type != REQUEST_TYPE_DUNGEON_TILESET || !request.identifier.is_int()) return std::nullopt;
    const int64_t id = request.identifier.as_int();
    // Only tilesets and backgrounds answer; the icon and colour map entries follow them in the list.
    if (id < 0 || static_cast<size_t>(id) >= NUMBER_OF_TILESETS + NUMBER_OF_BACKGROUNDS ||
        static_cast<size_t>(id) >= list_of_entries.size()) {
        return std::nullopt;
    }
    // Because backgrounds follow tilesets, an id of NUMBER_OF_TILESETS + 2 opens background 2. The
    // size check above also makes an unloaded tree, with its empty list, return nothing.
    return list_of_entries[static_cast<size_t>(id)];
}

ModelContext<lanternox_files::DungeonBinPack>& DungeonGraphicsModule::container() {
    // Reached before load_tree_items, this throws logic_error, and so does every model getter.
    if (!dungeon_bin_context) throw std::logic_error("The dungeon graphics are read once the tree is loaded.");
    return *dungeon_bin_context;
}

// The member is looked up by name while the context is entered. The caller keeps only the returned
// shared pointer.
template <typename M>
std::shared_ptr<M> DungeonGraphicsModule::member(const std::string& member_name) {
    auto entered = container().enter();
    return entered->get_as<M>(member_name);
}

// The member name is built, and the index checked, before the container is entered. An
// out-of-range tileset index therefore throws out_of_range, not a lookup failure.
std::shared_ptr<lanternox_files::Dma> DungeonGraphicsModule::get_dma(size_t i) {
    return member<lanternox_files::Dma>(tileset_member(i, "dma"));
}
std::shared_ptr<lanternox_files::Dpl> DungeonGraphicsModule::get_dpl(size_t i) {
    return member<lanternox_files::Dpl>(tileset_member(i, "dpl"));
}
std::shared_ptr<lanternox_files::Dpla> DungeonGraphicsModule::get_dpla(size_t i) {
    return member<lanternox_files::Dpla>(tileset_member(i, "dpla"));
}
std::shared_ptr<lanternox_files::Dpc> DungeonGraphicsModule::get_dpc(size_t i) {
    return member<lanternox_files::Dpc>(tileset_member(i, "dpc"));
}
std::shared_ptr<lanternox_files::Dpci> DungeonGraphicsModule::get_dpci(size_t i) {
    return member<lanternox_files::Dpci>(tileset_member(i, "dpci"));
}
// The same five kinds of file, but chosen through background_member and its own index range.
std::shared_ptr<lanternox_files::Dbg> DungeonGraphicsModule::get_bg_dbg(size_t i) {
    return member<lanternox_files::Dbg>(background_member(i, "dbg"));
}
std::shared_ptr<lanternox_files::Dpl> DungeonGraphicsModule::get_bg_dpl(size_t i) {
    return member<lanternox_files::Dpl>(background_member(i, "dpl"));
}
std::shared_ptr<lanternox_files::Dpla> DungeonGraphicsModule::get_bg_dpla(size_t i) {
    return member<lanternox_files::Dpla>(background_member(i, "dpla"));
}
std::shared_ptr<lanternox_files::Dpc> DungeonGraphicsModule::get_bg_dpc(size_t i) {
    return member<lanternox_files::Dpc>(background_member(i, "dpc"));
}
std::shared_ptr<lanternox_files::Dpci> DungeonGraphicsModule::get_bg_dpci(size_t i) {
    return member<lanternox_files::Dpci>(background_member(i, "dpci"));
}

std::shared_ptr<lanternox_files::Colvec> DungeonGraphicsModule::get_colvec() {
    return member<lanternox_files::Colvec>(COLVEC_FILE);
}

// Both icon kinds come back as the Model base, so the caller casts by the ImgType it passed. Any
// other type throws invalid_argument.
std::shared_ptr<lanternox_files::Model> DungeonGraphicsModule::get_icons(ImgType img_type) {
    if (img_type == ImgType::ITM) return member<lanternox_files::ImgItm>(ITEM_ICON_FILE);
    if (img_type == ImgType::TRP) return member<lanternox_files::ImgTrp>(TRAP_ICON_FILE);
    throw std::invalid_argument("Invalid item type");
}

// Does nothing when the tree is not loaded, the position is out of range or the entry reference is
// no longer valid. Otherwise the entry is marked with RecursionType::UP.
void DungeonGraphicsModule::mark_entry(size_t position) {
    if (item_tree && position < list_of_entries.size() && list_of_entries[position].valid()) {
        item_tree->mark_as_modified(list_of_entries[position], RecursionType::UP);
    }
}

// The project is always marked. Background ids are shifted past the tilesets, so background 2
// marks position NUMBER_OF_TILESETS + 2.
void DungeonGraphicsModule::mark_as_modified(size_t item_id, bool is_background) {
    project.mark_as_modified(DUNGEON_BIN);
    mark_entry(is_background ? item_id + NUMBER_OF_TILESETS : item_id);
}

void DungeonGraphicsModule::mark_colvec_as_modified() {
    project.mark_as_modified(DUNGEON_BIN);
    mark_entry(colvec_position);
}

void DungeonGraphicsModule::mark_icons_as_modified(ImgType img_type,
                                                   std::shared_ptr<lanternox_files::Model> img_model) {
    // The type is checked first, so an invalid type throws before the pack is changed.
    if (img_type != ImgType::ITM && img_type != ImgType::TRP) throw std::invalid_argument("Invalid item type");
    {
        auto entered = container().enter();
        // Unlike the other models, which are edited in place, icon models are written back into
        // the pack under their member name.
        entered->set(img_type == ImgType::ITM ? ITEM_ICON_FILE : TRAP_ICON_FILE, std::move(img_model));
    }
    project.mark_as_modified(DUNGEON_BIN);
    mark_entry(img_type == ImgType::ITM ? items_position : traps_position);
}

// Tileset properties come from the OVERLAY_10 binary, read with the ROM static data, not from the
// dungeon bin.
std::vector<lanternox_files::TilesetProperties> DungeonGraphicsModule::get_tileset_properties() {
    return lanternox_files::HardcodedDungeons::get_tileset_properties(project.get_binary(BinaryName::OVERLAY_10),
                                                                      *project.load_rom_data());
}

void DungeonGraphicsModule::set_tileset_properties(const std::vector<lanternox_files::TilesetProperties>& list) {
    auto static_data = project.load_rom_data();
    // The properties are written into the binary in place inside the callback. static_data is
    // loaded beforehand and captured by reference.
    project.modify_binary(BinaryName::OVERLAY_10, [&](std::vector<uint8_t>& binary) {
        lanternox_files::HardcodedDungeons::set_tileset_properties(list, binary, *static_data);
    });
    // The properties belong to no single tileset, so the root entry is marked, and only if the
    // tree is loaded and the root is still valid.
    if (item_tree && root && root->valid()) item_tree->mark_as_modified(*root, RecursionType::UP);
}

}  // namespace lanternox::dungeon_graphics
