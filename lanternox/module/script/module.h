#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/ssb_debugger/position_mark_editor.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/map_bg/dungeon_assets.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/ssb/script_files.h"

namespace pugi {
class xml_node;
}

namespace lanternox_files {
class BgList;
class LevelListBin;
class Pmd2Data;
class Ssa;
}  // namespace lanternox_files

namespace lanternox {
class ItemTree;
class SpriteProvider;
}  // namespace lanternox

namespace lanternox::script {

inline constexpr const char* SCRIPT_SCENES = "Script Scenes";

// The item data of a scene entry: map name, ROM path of the scene file, its kind ("sse", "ssa" or
// "sss") and the file names of its scripts. Each entry owns its record; the scene page appends to
// `scripts` when it adds a script.
class SceneItemData : public ItemRecord {
public:
    SceneItemData(std::string map_, std::string file_, std::string type_, std::vector<std::string> scripts_)
        : map(std::move(map_)), file(std::move(file_)), type(std::move(type_)), scripts(std::move(scripts_)) {}

    std::string map;
    std::string file;
    std::string type;
    std::vector<std::string> scripts;

    bool equals(const ItemRecord& other) const override;
    std::string to_string() const override;
};

// Status data of a map's acting folder and of its sub folder; their type alone tells them apart.
class LxStatusPageDataLsd : public LxStatusPageData {
public:
    using LxStatusPageData::LxStatusPageData;
};
class LxStatusPageDataSub : public LxStatusPageData {
public:
    using LxStatusPageData::LxStatusPageData;
};

// The script maps and their scenes: the "Script Scenes" branch of the tree, the open requests for
// scenes, scene files for the scene pages, new levels and scenes, scene XML import, the level list
// and the display names of levels. Main thread only.
class ScriptModule : public AbstractModule, public PositionMarkEditorProvider {
public:
    static const char* name() { return "script"; }
    static const char* class_name() { return "ScriptModule"; }
    static std::vector<std::string> depends_on() { return {"map_bg"}; }
    static int sort_order() { return 50; }

    // Called with (script path, map, scene kind, scene file name) for every script this module
    // creates; the main window forwards it to the script debugger.
    using ScriptAddedListener = std::function<void(const std::string& ssb_path, const std::string& map,
                                                   const std::string& scene_type, const std::string& scene_name)>;
    static void set_script_added_listener(ScriptAddedListener listener);
    // Opens or presents the script debugger on the main window; the main window installs the
    // opener while it exists, and without one nothing opens.
    using DebuggerOpener = std::function<void()>;
    static void set_debugger_opener(DebuggerOpener opener);
    static void open_debugger();
    // Opens a script (its ROM path) in the script debugger over the main window; the main window
    // installs the opener while it exists, and without one nothing opens.
    using ScriptOpener = std::function<void(const std::string& ssb_path)>;
    static void set_script_opener(ScriptOpener opener);
    static void open_script(const std::string& ssb_path);
    // Tells the script-added listener of a script created outside this module (by a scene page).
    static void notify_script_added(const std::string& ssb_path, const std::string& map, const std::string& scene_type,
                                    const std::string& scene_name);

    explicit ScriptModule(RomProject& rom_project);
    ~ScriptModule() override;
    const ModuleClass& module_class() const override;

    void load_tree_items(ItemTree& item_tree) override;
    // "scene" (map name): the enter scene, else the map folder; "sse" (map name): the enter scene;
    // "ssa" and "sss" ((map name, file name)): the scene of that kind whose path ends in that name.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;

    // Marks the ROM path (it must be open) and, when the tree has a scene entry of that kind for
    // map and path, that entry upwards.
    void mark_as_modified(const std::string& map, const std::string& type, const std::string& path);

    // The model of a scene file, opened with the static data.
    std::shared_ptr<lanternox_files::Ssa> get_ssa(const std::string& path);
    // Scene file names of the map as the ROM held them at load: enter, acting, then sub scenes.
    std::vector<std::string> get_scenes_for_map(const std::string& map);
    // Replaces the scene at `path` by the XML (lxbase::FormatError leaves it as it was), then
    // replaces references the static data or the scene's scripts do not have by defaults, marks
    // the scene, warns once when anything was replaced and reloads the shown view. Gives whether
    // anything was replaced.
    bool import_from_xml(const std::string& map, const std::string& type, const std::string& path,
                         const pugi::xml_node& xml);
    std::shared_ptr<SpriteProvider> get_sprite_provider();

    bool has_level_list();
    std::shared_ptr<lanternox_files::LevelListBin> get_level_list();
    void mark_level_list_as_modified();
    std::shared_ptr<lanternox_files::BgList> get_bg_level_list();
    // The place name of a level's name id and its index in the whole string file.
    std::pair<std::string, size_t> get_map_display_name(size_t nameid);

    // The ground-level to dungeon-tileset table of overlay 11, read afresh.
    std::vector<lanternox_files::GroundTilesetMapping> get_dungeon_tilesets();
    // Writes the table into overlay 11 at once and marks the root entry; the overlay is unchanged
    // when the table does not fit or holds a value out of range.
    void save_dungeon_tilesets(const std::vector<lanternox_files::GroundTilesetMapping>& list);
    // What drawing a ground map with the tiles of a dungeon floor needs (the same as the map
    // background editor's).
    map_bg::MappingDungeonAssets get_mapping_dungeon_assets();

    // The tree entries of a new map: its folder with empty acting and sub folders. No file is made.
    void create_new_level(const std::string& name);
    // The map's enter scene entry, acting folder and sub folder, each nothing when absent.
    std::tuple<std::optional<ItemTreeEntryRef>, std::optional<ItemTreeEntryRef>, std::optional<ItemTreeEntryRef>>
    get_subnodes(const std::string& map);
    // New scenes with their first script. A name the acting-scene list could not hold (see
    // lanternox_files::valid_lsd_name: 1 to 8 printable ASCII characters, no blank, ".", "/" or
    // backslash), whatever the kind of scene, or one whose scene or script file exists already,
    // throws UserValueError and creates nothing.
    void add_scene_enter(const std::string& map);
    void add_scene_acting(const std::string& map, const std::string& scene_name);
    void add_scene_sub(const std::string& map, const std::string& scene_name);

    // A new empty script file at `ssb_path` in the project, kept as the debugger's loaded file.
    // Nobody is told; the caller checks that the path is free.
    void create_script_file(const std::string& ssb_path);

    // The script folder as read when the module was built.
    const lanternox_files::ScriptFiles& script_files() const { return script_engine_file_tree; }
    std::optional<ItemTreeEntryRef> root_entry() const { return root_node; }
    std::optional<ItemTreeEntryRef> map_entry(const std::string& map) const;

    // The position-mark editor of the scene `scene_name` (with its extension) of map `map`; a map
    // the level list lacks throws UserValueError "Map not found.".
    std::unique_ptr<PositionMarkEditor> get_pos_mark_editor_controller(
        Gtk::Window& parent, const std::string& map, const std::string& scene_name, const std::string& scene_type,
        std::vector<roamscript::SourceMapPositionMark>& pos_marks, std::size_t index) override;

    static std::shared_ptr<LxStatusPageData> make_status_page_data_folder(const std::optional<std::string>& label);
    static std::shared_ptr<LxStatusPageDataLsd> make_status_page_data_lsd(const std::string& map);
    static std::shared_ptr<LxStatusPageDataSub> make_status_page_data_sub(const std::string& map);

private:
    const ItemTreeEntryRef& folder_for(const std::string& map) const;
    ItemTreeEntryRef add_map_folder(const std::string& map);
    void add_map_subfolders(const std::string& map, const ItemTreeEntryRef& map_node);
    ItemTreeEntryRef add_scene_entry(const ItemTreeEntryRef& parent, const std::string& label,
                                     std::shared_ptr<SceneItemData> data);
    void add_scene(const std::string& map, const std::string& scene_name, const std::string& ext,
                   const std::string& script_suffix);
    std::shared_ptr<const lanternox_files::Pmd2Data> static_data();

    lanternox_files::ScriptFiles script_engine_file_tree;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root_node;
    std::vector<std::pair<char, ItemTreeEntryRef>> category_nodes;
    std::optional<ItemTreeEntryRef> other_node;
    std::map<std::string, ItemTreeEntryRef> map_nodes;
    std::map<std::string, ItemTreeEntryRef> lsd_nodes;
    std::map<std::string, ItemTreeEntryRef> sub_nodes;
    std::map<std::string, ItemTreeEntryRef> enter_nodes;
    std::map<std::string, std::map<std::string, ItemTreeEntryRef>> acting_nodes;  // by map, then scene path
    std::map<std::string, std::map<std::string, ItemTreeEntryRef>> subscene_nodes;
};

}  // namespace lanternox::script
