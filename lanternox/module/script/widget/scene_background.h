#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>

#include "lanternox/module/map_bg/preparation.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace Gtk {
class Button;
class ComboBox;
class InfoBar;
class ListStore;
}  // namespace Gtk

namespace lanternox {
class MapTilesetOverlay;
class RomProject;
}  // namespace lanternox

namespace lanternox::map_bg {
class MapBgModule;
}

namespace lanternox::script {

// The map background under a scene, shared by the scene page and the position-mark editor: the
// choice among the map backgrounds (with "None"), its rendering, and, for levels the game draws
// with the tiles of a dungeon tileset, the note bar whose button switches between that rendering
// and the map background's own. The widgets belong to the caller's template. Main thread only.
class SceneBackground {
public:
    // Width and height in map pixels of a canvas without a background.
    static constexpr int SIZE_REQUEST_NONE = 500;

    // How a level drawn with a dungeon tileset is drawn; without one (the start), the map
    // background editor's resolver draws it.
    static void set_tileset_resolver(map_bg::MapTilesetResolver resolver);
    // How many times a background was rendered from its files (not from the cache or the
    // overlay), counted over the whole run.
    static int renderings();

    // Makes the overlay when the level's map type is drawn with dungeon tiles and its tileset
    // resolves; otherwise destroys `note` and sets it to null. `use_cache`: a plain rendering is
    // taken from and kept in the scene pages' shared cache. `changed` runs after every change of
    // the background. Nothing is rendered before fill().
    SceneBackground(RomProject& project, map_bg::MapBgModule& map_bg_module,
                    std::optional<lanternox_files::Pmd2ScriptLevel> level, Gtk::ComboBox& choice, Gtk::InfoBar*& note,
                    Gtk::Button& toggle, bool use_cache, std::function<void()> changed);
    ~SceneBackground();
    SceneBackground(const SceneBackground&) = delete;
    SceneBackground& operator=(const SceneBackground&) = delete;

    // Fills the choice and makes the row of `mapbg_id` active ("None" when no row has it), which
    // renders it.
    void fill(int mapbg_id);
    // The handler of the choice: renders the background of the active row. A background that
    // cannot be drawn is shown as a failure, and the choice goes back to the one still drawn.
    void on_changed();
    // The note bar's button: switches the overlay on or off and renders again.
    void toggle_overlay();

    int mapbg_id() const { return bg_id; }
    int width() const { return bg_width; }
    int height() const { return bg_height; }
    const Cairo::RefPtr<Cairo::Surface>& surface() const { return bg_surface; }
    std::shared_ptr<MapTilesetOverlay> overlay() const { return tileset_overlay; }

private:
    // Draws background `wanted` and runs `changed`; on failure shows it and keeps what was drawn.
    bool show(int wanted);
    // Draws background `wanted` (-1: none); sets the id, surface and size only once it drew.
    void render(int wanted);
    // Makes the row of `id` active without drawing it again.
    void select_row_of(int id);

    map_bg::MapBgModule& map_bg_module;
    Gtk::ComboBox& choice;
    bool use_cache;
    std::function<void()> changed;
    Glib::RefPtr<Gtk::ListStore> store;
    std::shared_ptr<MapTilesetOverlay> tileset_overlay;
    int bg_id = -1;
    int bg_width = SIZE_REQUEST_NONE;
    int bg_height = SIZE_REQUEST_NONE;
    Cairo::RefPtr<Cairo::Surface> bg_surface;
    bool reverting = false;
};

}  // namespace lanternox::script
