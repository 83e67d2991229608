/*
 * Builds and maintains the project tree for a ROM's script scenes and answers the editor's
 * requests to open, change or add them. At construction the script folder and the optional level
 * list are read into a file tree. load_tree_items turns that into a root, a "Scripts" page, one
 * folder per category letter plus "Others", and under each map an enter scene and acting and sub
 * folders. Lookup tables keyed by map name, and by scene path, let later calls find tree entries
 * without walking the tree. load_tree_items must run before any call that adds entries. Three
 * process-wide callbacks (script added, open script, open debugger) connect this module to other
 * parts of the editor.
 */
#include "lanternox/module/script/module.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <stdexcept>

#include <pugixml.hpp>

#include "base/read_file.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ssb_debugger/ssb_loaded_file_handler.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/script/widget/main_page.h"
#include "lanternox/module/script/widget/pos_mark_editor.h"
#include "lanternox/module/script/widget/map_page.h"
#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssb_page.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/lsd/lsd.h"
#include "lanternox_files/ssa/ssa_handler.h"
#include "lanternox_files/ssa/ssa_xml.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox::script {

using lanternox_files::_;

namespace {

constexpr const char* GROUND_ICON = "lanternox-e-ground-symbolic";
constexpr const char* SCRIPT_ICON = "lanternox-e-script-symbolic";
constexpr const char* FOLDER_ICON = "lanternox-folder-symbolic";
constexpr const char* FOLDER_OPEN_ICON = "lanternox-folder-open-symbolic";
constexpr const char* ILLUST_ICON = "lanternox-illust-scenes";
// ROM path of the background list that get_bg_level_list opens.
constexpr const char* MAP_BG_LIST = "MAP_BG/bg_list.dat";

// The first character of each untranslated label is the letter that folder_for matches against a
// map name's first character, so each label must begin with its letter; gettext_noop only marks
// the text, and _() translates it where it is shown.
constexpr std::array<const char*, 7> CATEGORY_LABELS = {
    gettext_noop("S - System"), gettext_noop("T - Town"),  gettext_noop("D - Dungeon"), gettext_noop("G - Guild"),
    gettext_noop("H - Habitat"), gettext_noop("P - Places"), gettext_noop("V - Visual"),
};

// A function-local static, so one listener is shared by every ScriptModule and is built on first
// use; it stays empty until set, and each caller checks it before calling.
ScriptModule::ScriptAddedListener& script_added_listener() {
    static ScriptModule::ScriptAddedListener listener;
    return listener;
}

ScriptModule::ScriptOpener& script_opener() {
    static ScriptModule::ScriptOpener opener;
    return opener;
}

ScriptModule::DebuggerOpener& debugger_opener() {
    static ScriptModule::DebuggerOpener opener;
    return opener;
}

// The text translated, its "{}" filled with `value`.
std::string fill(const char* text, const std::string& value) {
    return lanternox_files::vformat_named(_(text), text, fmt::make_format_args(value));
}

// Goes through unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 become where char is signed.
std::string lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// Joins the ROM's script directory and a map name with "/", with no trailing slash; callers add
// "/" before a file name.
std::string map_dir(const std::string& map) {
    return std::string(lanternox_files::SCRIPT_DIR) + "/" + map;
}

// Keeps what follows the last "/": "a/b/c.ssa" gives "c.ssa", and a path with no slash is returned
// whole.
std::string file_name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot only: "x.ssa" gives "x", "a.b.c" gives "a.b", and a name with no dot is
// unchanged.
std::string without_extension(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Recursively lists a ROM folder, joining each subfolder name to its parent path; any exception
// from get_rom_folder ends the whole listing, and the constructor catches the file-not-found case.
lanternox_files::RomFolderTree list_folder(const RomProject& project, const std::string& path) {
    nds::FolderListing listing = project.get_rom_folder(path);
    lanternox_files::RomFolderTree tree{listing.files, {}};
    for (const auto& folder : listing.folders) tree.folders.emplace_back(folder, list_folder(project, path + "/" + folder));
    return tree;
}

// Each view is a static built once, so every entry points to the same object; get_subnodes
// compares these addresses to recognise scene entries.
const ViewClass& main_page_view() {
    static const ViewClass view = ViewClass::page<LxScriptMainPage, ScriptModule>();
    return view;
}
const ViewClass& ssb_page_view() {
    static const ViewClass view = ViewClass::page<LxScriptSsbPage, ScriptModule>();
    return view;
}
const ViewClass& map_page_view() {
    static const ViewClass view = ViewClass::page<LxScriptMapPage, ScriptModule>();
    return view;
}
const ViewClass& ssa_page_view() {
    static const ViewClass view = ViewClass::page<LxScriptSsaPage, ScriptModule>();
    return view;
}

// A scene name as the user typed it: refused with the message the caller shows. The name is
// held to the acting-scene list's own rule whatever the kind of scene, so that no name is taken
// that a list cannot write; the checks before it only say why.
void check_scene_name(const std::string& name) {
    // If the list rule refuses a name, the later checks only pick the message: a dot gives the
    // extension message, then emptiness, then a bad character, and a name that passes all three is
    // taken to be too long.
    if (lanternox_files::valid_lsd_name(name)) return;
    if (name.find('.') != std::string::npos) {
        throw lanternox_files::UserValueError(_("The file name provided must not have a file extension."));
    }
    if (name.empty()) throw lanternox_files::UserValueError(_("The file name provided must not be empty."));
    if (!std::all_of(name.begin(), name.end(), lanternox_files::lsd_name_char_allowed)) {
        throw lanternox_files::UserValueError(
            _("The file name provided may only contain ASCII letters, digits and punctuation other than "
              "\"/\" and \"\\\": no blanks, accented letters or other characters."));
    }
    throw lanternox_files::UserValueError(_("The file name provided is too long (max 8 characters)."));
}

}  // namespace

// The cast assumes `other` is a SceneItemData. Two records are equal only when map, file, type and
// the full list of scripts all match.
bool SceneItemData::equals(const ItemRecord& other) const {
    const auto& o = static_cast<const SceneItemData&>(other);
    return map == o.map && file == o.file && type == o.type && scripts == o.scripts;
}

// Gives text such as {'map': 'M', 'file': 'M/x.ssa', 'type': 'ssa'}, leaving the scripts out.
std::string SceneItemData::to_string() const {
    return "{'map': '" + map + "', 'file': '" + file + "', 'type': '" + type + "'}";
}

void ScriptModule::set_script_added_listener(ScriptAddedListener listener) {
    script_added_listener() = std::move(listener);
}

void ScriptModule::set_debugger_opener(DebuggerOpener opener) {
    debugger_opener() = std::move(opener);
}

// Does nothing until an opener has been set; open_script below follows the same rule.
void ScriptModule::open_debugger() {
    if (debugger_opener()) debugger_opener()();
}

void ScriptModule::set_script_opener(ScriptOpener opener) {
    script_opener() = std::move(opener);
}

void ScriptModule::open_script(const std::string& ssb_path) {
    if (script_opener()) script_opener()(ssb_path);
}

void ScriptModule::notify_script_added(const std::string& ssb_path, const std::string& map,
                                       const std::string& scene_type, const std::string& scene_name) {
    if (script_added_listener()) script_added_listener()(ssb_path, map, scene_type, scene_name);
}

// Builds a fresh script handler for the path and registers it with the project as a new file; the
// options carry the file name, static data and project file manager along with it.
void ScriptModule::create_script_file(const std::string& ssb_path) {
    const auto data = static_data();
    const auto project_fm = project.get_project_file_manager();
    lanternox_files::HandlerOptions script_options;
    script_options.filename = ssb_path;
    script_options.static_data = data;
    script_options.project_fm = project_fm;
    auto script = SsbLoadedFileHandler::create(ssb_path, data, project_fm);
    project.create_new_file(ssb_path, *script, SsbLoadedFileHandler::instance(), script_options);
}

// The map must be in the level list, and the scene file must exist, or a UserValueError is thrown;
// the map background module must be loaded too, otherwise a logic_error is thrown.
std::unique_ptr<PositionMarkEditor> ScriptModule::get_pos_mark_editor_controller(
    Gtk::Window& parent, const std::string& map, const std::string& scene_name, const std::string& scene_type,
    std::vector<roamscript::SourceMapPositionMark>& pos_marks, std::size_t index) {
    const auto data = static_data();
    const auto levels = data->script_data.level_list_by_name();
    const auto level = levels.find(map);
    if (level == levels.end()) throw lanternox_files::UserValueError(_("Map not found."));
    // Drops the last four characters, which takes off a dot and a three-letter extension: "ab.ssa"
    // gives "ab", and names shorter than four characters are kept whole.
    const std::string stem = scene_name.size() >= 4 ? scene_name.substr(0, scene_name.size() - 4) : scene_name;
    const std::string scene_path = map_dir(map) + "/" + stem + "." + scene_type;
    // A script of the map folder that belongs to no scene names no scene file.
    if (!project.file_exists(scene_path)) throw lanternox_files::UserValueError(_("A scene for this script was not found."));
    auto ssa = get_ssa(scene_path);
    auto bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(project.get_module("map_bg"));
    if (!bg_module) throw std::logic_error("The position-mark editor needs the map background module.");
    return std::make_unique<LxPosMarkEditorDialog>(ssa, parent, get_sprite_provider(), level->second, *bg_module, *this,
                                                   pos_marks, index);
}

// The level list is read only when its file exists; otherwise load_script_files gets no levels at
// all, which is not the same as an empty list.
ScriptModule::ScriptModule(RomProject& rom_project) : AbstractModule(rom_project) {
    std::optional<std::vector<lanternox_files::Pmd2ScriptLevel>> levels;
    if (project.file_exists(lanternox_files::LEVEL_LIST)) levels = get_level_list()->list;
    lanternox_files::RomFolderTree script_folder;
    try {
        script_folder = list_folder(project, lanternox_files::SCRIPT_DIR);
    } catch (const nds::FileNotFoundError&) {
        // A ROM without scripts shows an empty branch.
    }
    script_engine_file_tree = lanternox_files::load_script_files(script_folder, levels);
}

ScriptModule::~ScriptModule() = default;

const ModuleClass& ScriptModule::module_class() const {
    return ModuleClass::of<ScriptModule>();
}

// Asks the project for the ROM data on each call rather than keeping it in a member.
std::shared_ptr<const lanternox_files::Pmd2Data> ScriptModule::static_data() {
    return project.load_rom_data();
}

// With a label the page names that category and its first character, which is taken from the
// translated label; without one it describes the "Others" folder.
std::shared_ptr<LxStatusPageData> ScriptModule::make_status_page_data_folder(const std::optional<std::string>& label) {
    if (label) {
        return std::make_shared<LxStatusPageData>(
            ILLUST_ICON, fill("Script Scenes for maps in category \"{}\"", *label),
            fill("This section contains all the script scenes of maps, that start with the letter {}.", label->substr(0, 1)));
    }
    return std::make_shared<LxStatusPageData>(
        ILLUST_ICON, _("Script Scenes for other maps"),
        _("This section contains all the script scenes of maps, that don't fit in any of the other categories."));
}

std::shared_ptr<LxStatusPageDataLsd> ScriptModule::make_status_page_data_lsd(const std::string& map) {
    return std::make_shared<LxStatusPageDataLsd>(
        ILLUST_ICON, fill("Acting Scenes for \"{}\"", map),
        fill("This section contains all acting scenes for the map {}.\n\nThese scenes are used for cutscenes.\nThe "
          "player can usually not move the character in them.", map));
}

std::shared_ptr<LxStatusPageDataSub> ScriptModule::make_status_page_data_sub(const std::string& map) {
    return std::make_shared<LxStatusPageDataSub>(
        ILLUST_ICON, fill("Sub Scenes for \"{}\"", map),
        fill("This section contains all sub scenes for the map {}.\n\nThese scenes can be loaded on top of the "
          "\"Enter\" scene,\ndepending on the current story progress.", map));
}

// Rebuilds from scratch: every lookup table is cleared first, so old entries from an earlier tree
// cannot be found. The tree pointer is kept for every later add, and maps are hung under their
// category folders in the order of the file tree.
void ScriptModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    category_nodes.clear();
    map_nodes.clear();
    lsd_nodes.clear();
    sub_nodes.clear();
    enter_nodes.clear();
    acting_nodes.clear();
    subscene_nodes.clear();
    // The root's item data is 0; mark_level_list_as_modified and save_dungeon_tilesets mark this
    // entry.
    root_node = tree.add_entry(nullptr, {.icon = GROUND_ICON,
                                         .name = _(SCRIPT_SCENES),
                                         .module = this,
                                         .view_class = &main_page_view(),
                                         .item_data = 0});
    tree.add_entry(*root_node, {.icon = SCRIPT_ICON,
                                .name = _("Scripts"),
                                .module = this,
                                .view_class = &ssb_page_view(),
                                .item_data = {}});
    // Each category node is stored with its letter, so folder_for can pick the parent of a map
    // folder.
    for (const char* label : CATEGORY_LABELS) {
        category_nodes.emplace_back(
            label[0], tree.add_entry(*root_node, {.icon = FOLDER_ICON,
                                                  .name = _(label),
                                                  .module = this,
                                                  .view_class = &LxStatusPage::view_class(),
                                                  .item_data = ItemData(make_status_page_data_folder(_(label)))}));
    }
    other_node = tree.add_entry(*root_node, {.icon = FOLDER_ICON,
                                             .name = _("Others"),
                                             .module = this,
                                             .view_class = &LxStatusPage::view_class(),
                                             .item_data = ItemData(make_status_page_data_folder(std::nullopt))});

    for (const auto& map : script_engine_file_tree.maps) {
        const ItemTreeEntryRef map_node = add_map_folder(map.name);
        const std::string dir = map_dir(map.name) + "/";
        // Added after add_map_folder because that call erases the map's enter entry; the scripts
        // of the enter scene come from the map's enter_ssbs list.
        if (map.enter_sse) {
            enter_nodes.insert_or_assign(
                map.name, tree.add_entry(map_node, {.icon = GROUND_ICON,
                                                    .name = _("Enter (sse)"),
                                                    .module = this,
                                                    .view_class = &ssa_page_view(),
                                                    .item_data = ItemData(std::make_shared<SceneItemData>(
                                                        map.name, dir + *map.enter_sse, "sse", map.enter_ssbs))}));
        }
        // This must come before the scene loops, because they look up lsd_nodes and sub_nodes with
        // at(), which throws for a map that has none.
        add_map_subfolders(map.name, map_node);
        // An acting scene has at most one script: an empty ssb name gives an empty script list.
        for (const auto& [ssa, ssb] : map.ssas) {
            std::vector<std::string> scripts;
            if (!ssb.empty()) scripts.push_back(ssb);
            const std::string path = dir + ssa;
            // Scene tables are keyed by the scene's full ROM path, the same key that
            // mark_as_modified and import_from_xml search with.
            acting_nodes[map.name].insert_or_assign(
                path, add_scene_entry(lsd_nodes.at(map.name), without_extension(ssa),
                                      std::make_shared<SceneItemData>(map.name, path, "ssa", scripts)));
        }
        for (const auto& [sss, ssbs] : map.subscripts) {
            const std::string path = dir + sss;
            subscene_nodes[map.name].insert_or_assign(
                path, add_scene_entry(sub_nodes.at(map.name), without_extension(sss),
                                      std::make_shared<SceneItemData>(map.name, path, "sss", ssbs)));
        }
    }
}

// The first category whose letter equals the map's first character wins: a map "Txx" goes to "T -
// Town". An empty name, or one that matches no letter, goes to "Others", which exists only after
// load_tree_items.
const ItemTreeEntryRef& ScriptModule::folder_for(const std::string& map) const {
    for (const auto& [letter, node] : category_nodes) {
        if (!map.empty() && map[0] == letter) return node;
    }
    return *other_node;
}

// The map name is the folder's item data. Registering a map again replaces its folder in the
// table, removes its enter entry and empties its scene tables, so it starts with no scenes.
ItemTreeEntryRef ScriptModule::add_map_folder(const std::string& map) {
    ItemTreeEntryRef map_node = item_tree->add_entry(folder_for(map), {.icon = FOLDER_ICON,
                                                                       .name = map,
                                                                       .module = this,
                                                                       .view_class = &map_page_view(),
                                                                       .item_data = map});
    map_nodes.insert_or_assign(map, map_node);
    enter_nodes.erase(map);
    acting_nodes[map].clear();
    subscene_nodes[map].clear();
    return map_node;
}

// The two folders recorded here are the parents that add_scene and load_tree_items use for new
// acting and sub scenes.
void ScriptModule::add_map_subfolders(const std::string& map, const ItemTreeEntryRef& map_node) {
    lsd_nodes.insert_or_assign(map, item_tree->add_entry(map_node, {.icon = FOLDER_OPEN_ICON,
                                                                    .name = _("Acting (ssa)"),
                                                                    .module = this,
                                                                    .view_class = &LxStatusPage::view_class(),
                                                                    .item_data = ItemData(make_status_page_data_lsd(map))}));
    sub_nodes.insert_or_assign(map, item_tree->add_entry(map_node, {.icon = FOLDER_OPEN_ICON,
                                                                    .name = _("Sub (sss)"),
                                                                    .module = this,
                                                                    .view_class = &LxStatusPage::view_class(),
                                                                    .item_data = ItemData(make_status_page_data_sub(map))}));
}

// Every kind of scene (sse, ssa, sss) opens in the same scene view; only the record's type tells
// them apart.
ItemTreeEntryRef ScriptModule::add_scene_entry(const ItemTreeEntryRef& parent, const std::string& label,
                                               std::shared_ptr<SceneItemData> data) {
    return item_tree->add_entry(parent, {.icon = GROUND_ICON,
                                         .name = label,
                                         .module = this,
                                         .view_class = &ssa_page_view(),
                                         .item_data = ItemData(std::move(data))});
}

std::optional<ItemTreeEntryRef> ScriptModule::map_entry(const std::string& map) const {
    auto it = map_nodes.find(map);
    if (it == map_nodes.end()) return std::nullopt;
    return it->second;
}

// For SCENE and SCENE_SSE the identifier is a map name, and the enter scene is returned first.
// SCENE_SSE with no enter scene finds nothing, while SCENE falls back to the map folder. For SSA
// and SSS the identifier is (map, file name), matched against the file-name part of each stored
// path, so "x.ssa" finds "<dir>/x.ssa".
std::optional<ItemTreeEntryRef> ScriptModule::handle_request(const OpenRequest& request) {
    if (request.type == REQUEST_TYPE_SCENE || request.type == REQUEST_TYPE_SCENE_SSE) {
        if (!request.identifier.is_text()) return std::nullopt;
        const std::string& map = request.identifier.as_text();
        if (auto it = enter_nodes.find(map); it != enter_nodes.end()) return it->second;
        if (request.type == REQUEST_TYPE_SCENE_SSE) return std::nullopt;
        return map_entry(map);
    }
    if (request.type == REQUEST_TYPE_SCENE_SSA || request.type == REQUEST_TYPE_SCENE_SSS) {
        if (!request.identifier.is_pair() || !request.identifier.first().is_text() ||
            !request.identifier.second().is_text())
            return std::nullopt;
        const auto& table = request.type == REQUEST_TYPE_SCENE_SSA ? acting_nodes : subscene_nodes;
        auto scenes = table.find(request.identifier.first().as_text());
        if (scenes == table.end()) return std::nullopt;
        for (const auto& [path, entry] : scenes->second) {
            if (file_name_of(path) == request.identifier.second().as_text()) return entry;
        }
    }
    return std::nullopt;
}

// The project file is marked even before a tree exists. The tree entry is looked up by map for sse
// and by full path for ssa or sss, and valid() skips an entry that has left the tree; UP also
// marks the entry's parents.
void ScriptModule::mark_as_modified(const std::string& map, const std::string& type, const std::string& path) {
    project.mark_as_modified(path);
    if (!item_tree) return;
    std::optional<ItemTreeEntryRef> entry;
    if (type == "sse") {
        if (auto it = enter_nodes.find(map); it != enter_nodes.end()) entry = it->second;
    } else {
        const auto& table = type == "ssa" ? acting_nodes : subscene_nodes;
        if (auto scenes = table.find(map); scenes != table.end()) {
            if (auto it = scenes->second.find(path); it != scenes->second.end()) entry = it->second;
        }
    }
    if (entry && entry->valid()) item_tree->mark_as_modified(*entry, RecursionType::UP);
}

// Opens through the project with static data, so repeated calls get whatever object the project
// keeps for that path.
std::shared_ptr<lanternox_files::Ssa> ScriptModule::get_ssa(const std::string& path) {
    lanternox_files::HandlerOptions options;
    options.static_data = static_data();
    return project.open_file_in_rom(path, lanternox_files::FileType::SSA, options);
}

// Gives bare file names from the file tree built at construction: the enter scene first, then
// acting scenes, then sub scenes. It is empty for an unknown map.
std::vector<std::string> ScriptModule::get_scenes_for_map(const std::string& map) {
    std::vector<std::string> out;
    const lanternox_files::ScriptMap* found = script_engine_file_tree.find_map(map);
    if (!found) return out;
    if (found->enter_sse) out.push_back(*found->enter_sse);
    for (const auto& [ssa, ssb] : found->ssas) out.push_back(ssa);
    for (const auto& [sss, ssbs] : found->subscripts) out.push_back(sss);
    return out;
}

// Imports the XML into the opened scene in place, then replaces references that fall out of range
// and reports whether it replaced any. The valid script range is 0 up to the number of scripts in
// the scene's tree record, and it is 0 when no entry is found.
bool ScriptModule::import_from_xml(const std::string& map, const std::string& type, const std::string& path,
                                   const pugi::xml_node& xml) {
    auto ssa = get_ssa(path);
    auto data = static_data();
    const lanternox_files::Pmd2ScriptData& sd = data->script_data;
    lanternox_files::ssa_xml_import(xml, *ssa, &sd);

    std::optional<ItemTreeEntryRef> entry;
    if (type == "sse") {
        if (auto it = enter_nodes.find(map); it != enter_nodes.end()) entry = it->second;
    } else {
        const auto& table = type == "ssa" ? acting_nodes : subscene_nodes;
        if (auto scenes = table.find(map); scenes != table.end()) {
            if (auto it = scenes->second.find(path); it != scenes->second.end()) entry = it->second;
        }
    }
    long script_count = 0;
    if (entry) {
        // With no tree entry or no scene record the count stays 0, so every script ID of 0 or
        // above counts as out of range.
        if (auto record = entry->entry().item_data.record<SceneItemData>()) script_count = static_cast<long>(record->scripts.size());
    }

    const auto actors = sd.level_entities_by_id();
    const auto objects = sd.objects_by_id();
    const auto routines = sd.common_routine_info_by_id();
    bool replaced = false;
    // With a scene of two scripts, IDs -1, 0 and 1 pass, while 2 or -2 fail.
    auto bad_script = [&](long id, long lowest) { return id < lowest || id >= script_count; };
    for (const auto& layer : ssa->layer_list) {
        for (const auto& actor : layer->actors) {
            // An ID is checked only against the lowest and highest keys of the table. One outside
            // them is set to the entry with the lowest key, and an empty table skips the check.
            // Objects and trigger routines below are handled the same way.
            if (!actors.empty() && (actor->actor.id < actors.begin()->first || actor->actor.id > actors.rbegin()->first)) {
                actor->actor = actors.begin()->second;
                replaced = true;
            }
            // Actors and objects with a bad script ID become -1.
            if (bad_script(actor->script_id, -1)) {
                actor->script_id = -1;
                replaced = true;
            }
        }
        for (const auto& object : layer->objects) {
            if (!objects.empty() &&
                (object->object.id < objects.begin()->first || object->object.id > objects.rbegin()->first)) {
                object->object = objects.begin()->second;
                replaced = true;
            }
            if (bad_script(object->script_id, -1)) {
                object->script_id = -1;
                replaced = true;
            }
        }
    }
    for (const auto& trigger : ssa->triggers) {
        if (!routines.empty() &&
            (trigger->coroutine.id < routines.begin()->first || trigger->coroutine.id > routines.rbegin()->first)) {
            trigger->coroutine = routines.begin()->second;
            replaced = true;
        }
        // -1 is an event without a script ("None"), as the event dialog offers it.
        if (bad_script(trigger->script_id, -1)) {
            trigger->script_id = 0;
            replaced = true;
        }
    }
    // The scene is marked modified whether or not anything was replaced, and this happens before
    // the warning, which blocks until dismissed, and before the shown view reloads.
    mark_as_modified(map, type, path);
    if (replaced) {
        LanternoxMessageDialog warning(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
                                       _("The XML file contained some invalid references (eg. actor, object or script "
                                         "IDs). These have been replaced with default values."));
        warning.set_position(Gtk::WIN_POS_CENTER);
        warning.run();
    }
    reload_shown_view();
    return replaced;
}

std::shared_ptr<SpriteProvider> ScriptModule::get_sprite_provider() {
    return project.get_sprite_provider();
}

bool ScriptModule::has_level_list() {
    return project.file_exists(lanternox_files::LEVEL_LIST);
}

std::shared_ptr<lanternox_files::LevelListBin> ScriptModule::get_level_list() {
    return project.open_sir0_file_in_rom<lanternox_files::LevelListBin>(lanternox_files::LEVEL_LIST);
}

// The root entry is marked because the level list belongs to no single scene.
void ScriptModule::mark_level_list_as_modified() {
    project.mark_as_modified(lanternox_files::LEVEL_LIST);
    if (item_tree && root_node) item_tree->mark_as_modified(*root_node, RecursionType::UP);
}

std::shared_ptr<lanternox_files::BgList> ScriptModule::get_bg_level_list() {
    return project.open_file_in_rom(MAP_BG_LIST, lanternox_files::FileType::BG_LIST_DAT);
}

// 0 gives ground map name 0; 1 to 180 gives dungeon selection names at nameid + 1, so 5 gives
// index 6; anything above gives ground map names at nameid - 180, so 200 gives index 20. It
// returns the text and the string index together.
std::pair<std::string, size_t> ScriptModule::get_map_display_name(size_t nameid) {
    StringProvider& strings = *project.get_string_provider();
    StringType type = StringType::GROUND_MAP_NAMES;
    size_t index = 0;
    if (nameid == 0) {
        index = 0;
    } else if (nameid <= 180) {
        type = StringType::DUNGEON_NAMES_SELECTION;
        index = nameid + 1;
    } else {
        index = nameid - 180;
    }
    return {strings.get_value(type, index), strings.get_index(type, index)};
}

// Reads the mapping from the OVERLAY_11 binary, and the static data tells where it lies.
std::vector<lanternox_files::GroundTilesetMapping> ScriptModule::get_dungeon_tilesets() {
    return lanternox_files::HardcodedGroundDungeonTilesets::get_ground_dungeon_tilesets(
        project.get_binary(BinaryName::OVERLAY_11), *static_data());
}

// The overlay is changed in place inside the callback; `data` is captured by reference and stays
// alive until modify_binary returns.
void ScriptModule::save_dungeon_tilesets(const std::vector<lanternox_files::GroundTilesetMapping>& list) {
    const auto data = static_data();
    project.modify_binary(BinaryName::OVERLAY_11, [&](std::vector<uint8_t>& overlay) {
        lanternox_files::HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(list, overlay, *data);
    });
    if (item_tree && root_node) item_tree->mark_as_modified(*root_node, RecursionType::UP);
}

map_bg::MappingDungeonAssets ScriptModule::get_mapping_dungeon_assets() {
    return map_bg::get_mapping_dungeon_assets(project);
}

// Adds only the tree folders for a new map, with no files. A logic_error is thrown if
// load_tree_items has not run, since both adds write to the tree.
void ScriptModule::create_new_level(const std::string& name) {
    if (!item_tree) throw std::logic_error("The script tree is not built yet.");
    add_map_subfolders(name, add_map_folder(name));
}

// Works from the tree, not the tables: among the map folder's children the enter scene is the one
// with the scene view and type "sse", and the acting and sub folders are found by their
// status-page record types. Any that is absent, or an unknown map, gives nullopt.
std::tuple<std::optional<ItemTreeEntryRef>, std::optional<ItemTreeEntryRef>, std::optional<ItemTreeEntryRef>>
ScriptModule::get_subnodes(const std::string& map) {
    std::optional<ItemTreeEntryRef> enter, acting, sub;
    auto node = map_entry(map);
    if (!node) return {enter, acting, sub};
    for (const auto& child : node->children()) {
        const ItemTreeEntry e = child.entry();
        if (e.view_class == &ssa_page_view()) {
            if (auto record = e.item_data.record<SceneItemData>(); record && record->type == "sse") enter = child;
        } else if (e.item_data.record<LxStatusPageDataLsd>()) {
            acting = child;
        } else if (e.item_data.record<LxStatusPageDataSub>()) {
            sub = child;
        }
    }
    return {enter, acting, sub};
}

// The enter scene uses the fixed ENTER_SCENE name and a "00" script suffix, a sub scene also uses
// "00", and an acting scene uses no suffix: sub scene "ab" makes "ab.sss" and "ab00" plus the
// script extension.
void ScriptModule::add_scene_enter(const std::string& map) {
    add_scene(map, lanternox_files::ENTER_SCENE, "sse", "00");
}

void ScriptModule::add_scene_acting(const std::string& map, const std::string& scene_name) {
    add_scene(map, scene_name, "ssa", "");
}

void ScriptModule::add_scene_sub(const std::string& map, const std::string& scene_name) {
    add_scene(map, scene_name, "sss", "00");
}

// Every check comes before any write: the name, both target files, the map's tree entry and the
// acting list. Then the directory, the empty scene, the script, the listener call, the list entry
// and the tree entry follow, and the scene is marked modified last.
void ScriptModule::add_scene(const std::string& map, const std::string& scene_name, const std::string& ext,
                             const std::string& script_suffix) {
    check_scene_name(scene_name);
    const std::string dir = map_dir(map);
    const std::string scene_file = scene_name + "." + ext;
    const std::string scene_path = dir + "/" + scene_file;
    const std::string script_file = scene_name + script_suffix + lanternox_files::SSB_EXT;
    const std::string script_path = dir + "/" + script_file;
    // Both files are checked before anything is created, so a refusal leaves the ROM as it was.
    for (const std::string& path : {scene_path, script_path}) {
        if (project.file_exists(path)) {
            throw lanternox_files::UserValueError(fill("The file {} already exists.", path));
        }
    }
    auto node = map_entry(map);
    if (!node) throw lanternox_files::UserValueError(fill("The map {} has no entry in the tree.", map));
    // An acting scene's list is read before anything is made: a list that cannot be read refuses
    // the scene, not half of it.
    const std::string list_path = dir + "/" + lower(map) + lanternox_files::LSD_EXT;
    std::shared_ptr<lanternox_files::Lsd> list;
    if (ext == "ssa" && project.file_exists(list_path)) {
        list = project.open_file_in_rom(list_path, lanternox_files::FileType::LSD);
    }

    project.ensure_dir(dir);
    // The new scene is a copy of the empty.ssx template from the application data directory, so a
    // failure to read it stops the call before any file is created.
    auto empty = lanternox_files::FileType::SSA.deserialize(lxbase::read_file(data_dir() / "empty.ssx"));
    project.create_new_file(scene_path, *empty, lanternox_files::FileType::SSA);

    create_script_file(script_path);
    notify_script_added(script_path, map, ext, scene_file);

    ItemTreeEntryRef entry = *node;
    std::string label = scene_name;
    if (ext == "ssa") {
        // A missing list is created empty and then opened again, so the entry below goes into the
        // object the project holds.
        if (!list) {
            project.create_new_file(list_path, *lanternox_files::FileType::LSD.create(), lanternox_files::FileType::LSD);
            list = project.open_file_in_rom(list_path, lanternox_files::FileType::LSD);
        }
        // The scene is added to the end of the list, and the list is marked modified on its own
        // because it is a separate file.
        list->entries.push_back(scene_name);
        project.mark_as_modified(list_path);
        entry = lsd_nodes.at(map);
    } else if (ext == "sss") {
        entry = sub_nodes.at(map);
    } else {
        // An enter scene hangs directly under the map folder with a fixed label and not the scene
        // name.
        label = _("Enter (sse)");
    }
    // The record lists the new script by file name only, which is what import_from_xml counts as
    // the scene's valid script range.
    auto record = std::make_shared<SceneItemData>(map, scene_path, ext, std::vector<std::string>{script_file});
    if (item_tree) {
        ItemTreeEntryRef scene_entry = add_scene_entry(entry, label, record);
        if (ext == "ssa") {
            acting_nodes[map].insert_or_assign(scene_path, scene_entry);
        } else if (ext == "sss") {
            subscene_nodes[map].insert_or_assign(scene_path, scene_entry);
        } else {
            enter_nodes.insert_or_assign(map, scene_entry);
        }
    }
    mark_as_modified(map, ext, scene_path);
}

}  // namespace lanternox::script
