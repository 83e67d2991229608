/*
 * Implements the map background module: it opens the background list on first use, builds the item
 * tree of letter folders and entries, and resolves list indices to the ROM files of each map
 * background. load_tree_items records each entry's tree reference by list index in
 * tree_level_iter, and add_map and the marking helpers keep that vector and the tree in step. File
 * paths come from list names by lower-casing them under MAP_BG/, and every file is opened through
 * the project's cache, so marking a path modified reaches the shared model. The logo stamp edits
 * the title map's three files in place and reports the outcome in a dialog.
 */
#include "lanternox/module/map_bg/module.h"

#include <gtkmm/messagedialog.h>
#include <gtkmm/widget.h>

#include <array>
#include <cctype>
#include <exception>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/map_bg/add_created_with_logo.h"
#include "lanternox/module/map_bg/widget/bg_page.h"
#include "lanternox/module/map_bg/widget/main_page.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::map_bg {

using lanternox_files::_;
using lanternox_files::BgListEntry;

namespace {

constexpr const char* MAPBG_ICON = "lanternox-e-mapbg-symbolic";
constexpr const char* FOLDER_ICON = "lanternox-folder-symbolic";
constexpr const char* ILLUST_ICON = "lanternox-illust-map";
// The map the logo stamp draws on: the title screen's background.
constexpr const char* LOGO_MAP = "S05P01A";

// The letter folders in tree order; the first character of each label is the letter whose maps
// the folder holds. Translated where the tree is built.
constexpr std::array<const char*, 8> CATEGORY_LABELS = {
    gettext_noop("S - System"), gettext_noop("T - Town"),    gettext_noop("D - Dungeon"),
    gettext_noop("G - Guild"),  gettext_noop("H - Habitat"), gettext_noop("P - Places"),
    gettext_noop("V - Visual"), gettext_noop("W - Weather"),
};

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept.
std::string lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// List names are upper case while ROM file names are lower case: the name S05P01A becomes
// MAP_BG/s05p01a followed by the extension.
std::string file_path(const std::string& name, const char* ext) {
    return std::string(MAP_BG_PATH) + lower(name) + ext;
}

// Function-local static, built once on first use and shared by every module instance; tree entries
// store its address, which stays valid for the program's lifetime.
const ViewClass& main_page_view() {
    static const ViewClass view = ViewClass::page<LxMapBgMainPage, MapBgModule>();
    return view;
}

// Built once like the main page view; every map background entry points at this one object.
const ViewClass& bg_page_view() {
    static const ViewClass view = ViewClass::page<LxMapBgBgPage, MapBgModule>();
    return view;
}

}  // namespace

MapBgModule::MapBgModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MapBgModule::module_class() const {
    return ModuleClass::of<MapBgModule>();
}

// Opened on the first call and kept in the mutable member, so a const caller can still trigger the
// open; later calls reuse the same model.
lanternox_files::BgList& MapBgModule::bgs() const {
    if (!bg_list) bg_list = project.open_file_in_rom(MAP_BG_LIST, lanternox_files::FileType::BG_LIST_DAT);
    return *bg_list;
}

std::shared_ptr<LxStatusPageData> MapBgModule::make_status_page_data_folder(const std::optional<std::string>& name) {
    using lanternox_files::f;
    // The shown letter is the name's first character, e.g. "G - Guild" gives G; the name passed in
    // is the untranslated label.
    if (name) {
        return std::make_shared<LxStatusPageData>(
            ILLUST_ICON, f("Map Background category \"{name}\"", fmt::arg("name", *name)),
            f("This section contains all the map backgrounds, that start with the letter {letter}.",
              fmt::arg("letter", name->substr(0, 1))));
    }
    // Without a name the page describes the Others folder.
    return std::make_shared<LxStatusPageData>(
        ILLUST_ICON, _("Map Backgrounds for other maps"),
        _("This section contains all the map backgrounds, that don't fit in any of the other categories."));
}

// Storing the tree and clearing both vectors first lets a repeated call rebuild from scratch
// instead of appending to stale references.
void MapBgModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    sub_nodes.clear();
    tree_level_iter.clear();
    const ItemTreeEntryRef root = tree.add_entry(nullptr, {
                                                              .icon = MAPBG_ICON,
                                                              .name = _("Map Backgrounds"),
                                                              .module = this,
                                                              .view_class = &main_page_view(),
                                                              .item_data = 0,
                                                          });
    for (const char* label : CATEGORY_LABELS) {
        // The folder's letter is the first byte of the untranslated label, so it matches the names
        // in the list even when the shown text is translated.
        sub_nodes.emplace_back(label[0], tree.add_entry(root, {
                                                                  .icon = FOLDER_ICON,
                                                                  .name = _(label),
                                                                  .module = this,
                                                                  .view_class = &LxStatusPage::view_class(),
                                                                  .item_data = ItemData(make_status_page_data_folder(
                                                                      std::string(label))),
                                                              }));
    }
    // Added after the letter folders, so it sits last under the root; folder_for falls back to it.
    other_node = tree.add_entry(root, {
                                          .icon = FOLDER_ICON,
                                          .name = _("Others"),
                                          .module = this,
                                          .view_class = &LxStatusPage::view_class(),
                                          .item_data = ItemData(make_status_page_data_folder(std::nullopt)),
                                      });
    // One tree entry per list entry, pushed in list order, so tree_level_iter[i] is the entry of
    // list index i.
    for (size_t i = 0; i < bgs().level.size(); ++i) tree_level_iter.push_back(add_tree_entry(i));
}

const ItemTreeEntryRef& MapBgModule::folder_for(const std::string& bma_name) const {
    // Exact letters: a lower-case name lands under "Others".
    for (const auto& [letter, node] : sub_nodes) {
        // An empty name matches no letter, and a name starting with any letter outside the eight,
        // such as A, matches none either; both land under Others.
        if (!bma_name.empty() && bma_name[0] == letter) return node;
    }
    // other_node is only set by load_tree_items, so this needs the tree to have been built first.
    return *other_node;
}

ItemTreeEntryRef MapBgModule::add_tree_entry(size_t index) {
    const std::string& name = bgs().level[index].bma_name;
    // Needs item_tree to be set: it is reached from load_tree_items, or from add_map only after
    // checking item_tree.
    return item_tree->add_entry(folder_for(name), {
                                                      .icon = MAPBG_ICON,
                                                      .name = name,
                                                      .module = this,
                                                      .view_class = &bg_page_view(),
                                                      .item_data = index,
                                                  });
}

std::optional<ItemTreeEntryRef> MapBgModule::handle_request(const OpenRequest& request) {
    // Only integer identifiers are taken; a string identifier or another request type yields
    // nothing.
    if (request.type != REQUEST_TYPE_MAP_BG || !request.identifier.is_int()) return std::nullopt;
    const int64_t index = request.identifier.as_int();
    // Checked against the tree entries rather than the list, so before load_tree_items every
    // request yields nothing; the negative test comes first so the unsigned cast never sees a
    // negative value.
    if (index < 0 || static_cast<uint64_t>(index) >= tree_level_iter.size()) return std::nullopt;
    return tree_level_iter[static_cast<size_t>(index)];
}

size_t MapBgModule::index_of(int64_t item_id) const {
    // With 10 entries, 9 passes while 10 and -1 throw.
    if (item_id < 0 || static_cast<uint64_t>(item_id) >= bgs().level.size()) {
        throw std::out_of_range("No map background has the index " + std::to_string(item_id) + ".");
    }
    return static_cast<size_t>(item_id);
}

BgListEntry& MapBgModule::get_level_entry(int64_t item_id) {
    // Returns a reference into the shared list model, so edits made through it change the list
    // without marking it; callers mark it themselves.
    return bgs().level[index_of(item_id)];
}

void MapBgModule::set_level_entry(int64_t item_id, const BgListEntry& entry) {
    // Only the list file is marked; the map's own files are not.
    bgs().set_level(index_of(item_id), entry);
    mark_level_list_as_modified();
}

void MapBgModule::set_level_entry_bpa(int64_t item_id, size_t slot, const std::optional<std::string>& name) {
    bgs().set_level_bpa(index_of(item_id), slot, name);
    mark_level_list_as_modified();
}

std::shared_ptr<lanternox_files::Bma> MapBgModule::get_bma(int64_t item_id) {
    // Each getter reads the entry's name afresh, so after the entry is renamed it opens the newly
    // named file.
    return project.open_file_in_rom(file_path(get_level_entry(item_id).bma_name, lanternox_files::BMA_EXT),
                                    lanternox_files::FileType::BMA);
}

std::shared_ptr<lanternox_files::Bpc> MapBgModule::get_bpc(int64_t item_id) {
    return project.open_file_in_rom(file_path(get_level_entry(item_id).bpc_name, lanternox_files::BPC_EXT),
                                    lanternox_files::FileType::BPC);
}

std::shared_ptr<lanternox_files::Bpl> MapBgModule::get_bpl(int64_t item_id) {
    return project.open_file_in_rom(file_path(get_level_entry(item_id).bpl_name, lanternox_files::BPL_EXT),
                                    lanternox_files::FileType::BPL);
}

std::vector<std::shared_ptr<lanternox_files::Bpa>> MapBgModule::get_bpas(int64_t item_id) {
    const BgListEntry& entry = get_level_entry(item_id);
    std::vector<std::shared_ptr<lanternox_files::Bpa>> bpas;
    // One result per slot of bpa_names, in order; an empty slot gives a null pointer so slot
    // positions are kept.
    for (const auto& name : entry.bpa_names) {
        bpas.push_back(name ? project.open_file_in_rom(file_path(*name, lanternox_files::BPA_EXT),
                                                       lanternox_files::FileType::BPA)
                            : nullptr);
    }
    return bpas;
}

void MapBgModule::add_map(const std::string& map_name) {
    // The new entry's index is the list size before appending.
    const size_t index = bgs().level.size();
    // Starts from the handler's default entry, so every field other than the three names keeps the
    // handler's defaults.
    BgListEntry entry = lanternox_files::BgListHandler::get_entry_model_cls();
    entry.bma_name = entry.bpc_name = entry.bpl_name = map_name;
    bgs().add_level(entry);
    // Without a tree only the list grows; a later load_tree_items adds the entry with the rest.
    if (item_tree) tree_level_iter.push_back(add_tree_entry(index));
    // The tree entry is added before marking, so mark_as_modified finds it at
    // tree_level_iter[index].
    mark_as_modified(static_cast<int64_t>(index));
    mark_level_list_as_modified();
}

void MapBgModule::mark_as_modified(int64_t item_id) {
    const size_t index = index_of(item_id);
    const BgListEntry& entry = bgs().level[index];
    project.mark_as_modified(file_path(entry.bma_name, lanternox_files::BMA_EXT));
    project.mark_as_modified(file_path(entry.bpc_name, lanternox_files::BPC_EXT));
    project.mark_as_modified(file_path(entry.bpl_name, lanternox_files::BPL_EXT));
    for (const auto& name : entry.bpa_names) {
        if (name) project.mark_as_modified(file_path(*name, lanternox_files::BPA_EXT));
    }
    // The tree entry is marked only when the tree exists and holds a valid reference for this
    // index.
    if (item_tree && index < tree_level_iter.size() && tree_level_iter[index].valid()) {
        item_tree->mark_as_modified(tree_level_iter[index], RecursionType::UP);
    }
}

void MapBgModule::mark_level_list_as_modified() {
    project.mark_as_modified(MAP_BG_LIST);
}

void MapBgModule::remove_bpa_upper_layer(int64_t item_id) {
    BgListEntry& entry = get_level_entry(item_id);
    // Slots are 0-based here: 4 to 7 move to 0 to 3 and are then cleared, e.g. a BPA named in slot
    // 5 ends in slot 1 and slot 5 becomes empty; the moved names still point to the same files.
    for (size_t slot = 0; slot < 4; ++slot) {
        entry.bpa_names[slot] = entry.bpa_names[slot + 4];
        entry.bpa_names[slot + 4].reset();
    }
    mark_level_list_as_modified();
}

std::optional<lanternox_files::Pmd2ScriptLevel> MapBgModule::get_associated_script_map(int64_t item_id) {
    auto levels = get_all_associated_script_maps(item_id);
    // The first match in the order level_list_by_id yields.
    if (levels.empty()) return std::nullopt;
    return levels.front();
}

std::vector<lanternox_files::Pmd2ScriptLevel> MapBgModule::get_all_associated_script_maps(int64_t item_id) {
    std::vector<lanternox_files::Pmd2ScriptLevel> found;
    // Scans every script level of the ROM data on each call, comparing a level's mapid with the
    // list index, so index 3 finds every level whose mapid is 3.
    for (const auto& [id, level] : project.load_rom_data()->script_data.level_list_by_id()) {
        if (level.mapid == item_id) found.push_back(level);
    }
    return found;
}

void MapBgModule::add_created_with_logo() {
    // Any failure while opening, stamping or marking is shown to the user and ends the method
    // before the success dialog.
    try {
        auto bma = project.open_file_in_rom(file_path(LOGO_MAP, lanternox_files::BMA_EXT),
                                            lanternox_files::FileType::BMA);
        auto bpc = project.open_file_in_rom(file_path(LOGO_MAP, lanternox_files::BPC_EXT),
                                            lanternox_files::FileType::BPC);
        auto bpl = project.open_file_in_rom(file_path(LOGO_MAP, lanternox_files::BPL_EXT),
                                            lanternox_files::FileType::BPL);
        // process edits the three cached models; the marks that follow flag those same cached
        // files.
        AddCreatedWithLogo(*bma, *bpc, *bpl).process();
        project.mark_as_modified(file_path(LOGO_MAP, lanternox_files::BMA_EXT));
        project.mark_as_modified(file_path(LOGO_MAP, lanternox_files::BPC_EXT));
        project.mark_as_modified(file_path(LOGO_MAP, lanternox_files::BPL_EXT));
        // Only the first list entry whose BMA is the title map gets its tree entry marked; other
        // entries naming the same files are not marked in the tree.
        for (size_t i = 0; i < bgs().level.size(); ++i) {
            if (bgs().level[i].bma_name != LOGO_MAP) continue;
            if (item_tree && i < tree_level_iter.size() && tree_level_iter[i].valid()) {
                item_tree->mark_as_modified(tree_level_iter[i], RecursionType::UP);
            }
            break;
        }
    } catch (...) {
        display_failure(std::current_exception(), _("Error adding the logo."));
        return;
    }
    // With a null parent the dialog is centred on the screen rather than over a window.
    LanternoxMessageDialog done(nullptr, Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("Logo added successfully. Thank you!"), {.is_success = true});
    done.set_position(Gtk::WIN_POS_CENTER);
    done.run();
}

}  // namespace lanternox::map_bg
