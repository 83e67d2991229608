#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace roamscript {
struct SourceMapPositionMark;
}

namespace lanternox {

// A dialog in which the user moves a script's position marks on its scene. It changes the marks
// it was given in place, while it runs.
class PositionMarkEditor {
public:
    virtual ~PositionMarkEditor() = default;
    // Runs the dialog modally and hides it; gives its response (Gtk::RESPONSE_OK confirms).
    virtual int run_dialog() = 0;
};

// What the debugger needs of the script module: the module named "script" implements this, and
// the debugger's edits of position marks find it through RomProject::get_module("script").
class PositionMarkEditorProvider {
public:
    virtual ~PositionMarkEditorProvider() = default;
    // The dialog for the marks of the scene `scene_name` ("m01a0101.ssa") of type `scene_type` on
    // map `map`, with the mark at `index` selected; returned unshown. A map or scene the ROM does
    // not know throws lanternox_files::UserValueError with the text to show (such as
    // "Map not found.").
    virtual std::unique_ptr<PositionMarkEditor> get_pos_mark_editor_controller(
        Gtk::Window& parent, const std::string& map, const std::string& scene_name, const std::string& scene_type,
        std::vector<roamscript::SourceMapPositionMark>& pos_marks, std::size_t index) = 0;
};

}  // namespace lanternox
