#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>

#include "lanternox/core/ssb_debugger/position_mark_editor.h"
#include "lanternox/core/ui/canvas_scale.h"
#include "lanternox/module/script/drawer.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace Gtk {
class Builder;
class Dialog;
class DrawingArea;
class EventBox;
class InfoBar;
class ToggleToolButton;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Ssa;
}

namespace lanternox {
class SpriteProvider;
}

namespace lanternox::map_bg {
class MapBgModule;
}

namespace lanternox::script {

class ScriptModule;
class SceneBackground;

// The dialog in which the user moves a script's position marks on the script's scene: the scene
// dimmed on its map background, the marks above it, each dragged on a half-tile grid. Marks move
// in the caller's list at the end of each drag; a run that does not end with OK puts them back
// as they were when it started. Lives for one run; main thread only.
class LxPosMarkEditorDialog : public PositionMarkEditor {
public:
    LxPosMarkEditorDialog(std::shared_ptr<lanternox_files::Ssa> ssa, Gtk::Window& parent,
                          std::shared_ptr<SpriteProvider> sprite_provider, lanternox_files::Pmd2ScriptLevel level,
                          map_bg::MapBgModule& map_bg_module, ScriptModule& script_module,
                          std::vector<roamscript::SourceMapPositionMark>& pos_marks, std::size_t pos_mark_to_edit);
    ~LxPosMarkEditorDialog() override;
    LxPosMarkEditorDialog(const LxPosMarkEditorDialog&) = delete;
    LxPosMarkEditorDialog& operator=(const LxPosMarkEditorDialog&) = delete;

    int run_dialog() override;

    // Canvas pointer handling, in pixels of the canvas's event box.
    void press_at(double x, double y, guint button = 1);
    void move_to(double x, double y);
    void release(guint button = 1);
    void zoom_in();
    void zoom_out();

    Gtk::Dialog& dialog() const { return *window; }
    Gtk::Widget* child(const char* id) const;
    Drawer* get_drawer() const { return drawer.get(); }
    double get_scale() const { return scale_factor; }
    // The mark a press selected for dragging, or null.
    const roamscript::SourceMapPositionMark* selected_mark() const { return selected.get(); }
    const SceneBackground* background() const { return bg.get(); }

private:
    void update_scales();
    void set_drawer_bg();
    std::pair<int, int> map_position(double x, double y) const;

    std::shared_ptr<lanternox_files::Ssa> ssa;
    std::shared_ptr<SpriteProvider> sprite_provider;
    lanternox_files::Pmd2ScriptLevel level;
    map_bg::MapBgModule& map_bg_module;
    ScriptModule& script_module;
    std::vector<roamscript::SourceMapPositionMark>& pos_marks;
    std::size_t pos_mark_to_edit;
    std::vector<PositionMarkPtr> mark_handles;

    CanvasScale scale_factor{1.0};
    std::optional<std::pair<int, int>> press_point;
    bool dragging = false;
    PositionMarkPtr selected;
    std::unique_ptr<Drawer> drawer;
    std::unique_ptr<SceneBackground> bg;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::Dialog* window = nullptr;
    Gtk::DrawingArea* ssa_draw = nullptr;
    Gtk::EventBox* ssa_draw_event = nullptr;
    Gtk::ToggleToolButton* tool_scene_grid = nullptr;
    Gtk::InfoBar* editor_rest_room_note = nullptr;
};

}  // namespace lanternox::script
