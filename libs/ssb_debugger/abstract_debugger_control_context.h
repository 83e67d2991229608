#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/enums.h>

namespace Gtk {
class MessageDialog;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Pmd2Data;
class ProjectFileManager;
class Ssb;
struct ScriptFiles;
}  // namespace lanternox_files

namespace roamscript {
struct SourceMapPositionMark;
}

namespace ssb_debugger {

class SsbFileManager;
class SsbLoadedFile;

// Named values a failure report carries besides the failure itself.
using DebuggerErrorContext = std::map<std::string, std::string>;

// Further texts of a message box made through message_dialog.
struct DebuggerDialogOptions {
    std::optional<std::string> title{};
    std::optional<std::string> secondary_text{};
    bool use_markup = false;
};

// Everything the debugger asks of the program that hosts it. The debugger never reaches the
// editor's project, modules or dialogs in any other way.
//
// get_ssb and save_ssb may be called from threads of the debugger's own; every other operation
// only on the main thread. Operations that read the project expect one to be open; the debugger
// calls them only after DebuggerMainController::load_rom.
class AbstractDebuggerControlContext {
public:
    virtual ~AbstractDebuggerControlContext() = default;

    // Whether the debugger may open, close and create ROMs and scripts on its own.
    virtual bool allows_interactive_file_management() = 0;
    // Asked before the debugger quits: false keeps it open.
    virtual bool before_quit() = 0;
    // The debugger quit; the host forgets it.
    virtual void on_quit() = 0;
    virtual void on_focus() = 0;
    virtual void on_blur() = 0;
    // The text the user selected in the open script.
    virtual void on_selected_string_changed(const std::string& string) = 0;
    // Whether the debugger shows its own script editor panes beside the host's.
    virtual bool show_ssb_script_editor() = 0;
    virtual void open_rom(const std::filesystem::path& filename) = 0;
    // The open ROM's project folder; it exists on return.
    virtual std::filesystem::path get_project_dir() = 0;
    // The ROM's scripts by map and scene.
    virtual lanternox_files::ScriptFiles load_script_files() = 0;
    virtual bool is_project_loaded() = 0;
    virtual std::filesystem::path get_rom_filename() = 0;
    // Writes the ROM image as it is to its file.
    virtual void save_rom() = 0;
    virtual std::shared_ptr<lanternox_files::Pmd2Data> get_static_data() = 0;
    virtual lanternox_files::ProjectFileManager get_project_filemanager() = 0;
    // The loaded script at a ROM path: one object per path and project, whose file manager
    // becomes `ssb_fm` at each call.
    virtual std::shared_ptr<SsbLoadedFile> get_ssb(const std::string& filename,
                                                   const std::shared_ptr<SsbFileManager>& ssb_fm) = 0;
    // The user opened a script.
    virtual void on_script_edit(const std::string& filename) = 0;
    // Stores `ssb_model` as the script at that path and writes the ROM file at once.
    virtual void save_ssb(const std::string& filename, std::shared_ptr<lanternox_files::Ssb> ssb_model,
                          const std::shared_ptr<SsbFileManager>& ssb_fm) = 0;
    // Opens the scene a script belongs to in the editor; `filename` is a script's ROM path
    // "SCRIPT/<map>/<file>", whose file name with the scene's extension names the scene.
    virtual void open_scene_editor(const std::string& type, const std::string& filename) = 0;
    virtual void open_scene_editor_for_map(const std::string& map_name) = 0;
    // Lets the user move the marks on the scene; they are changed in place. True when the user
    // confirmed.
    virtual bool edit_position_mark(const std::string& mapname, const std::string& scene_name,
                                    const std::string& scene_type,
                                    std::vector<roamscript::SourceMapPositionMark>& pos_marks,
                                    std::size_t pos_mark_to_edit) = 0;
    // Shows a failure (or, with a null `exc_info`, a message) to the user. A title given as
    // nothing gets the host's default error title.
    virtual void display_error(std::exception_ptr exc_info, const std::string& error_message,
                               const std::optional<std::string>& error_title, const DebuggerErrorContext& context,
                               bool should_report) = 0;
    virtual void capture_error(std::exception_ptr exc_info, const DebuggerErrorContext& context) = 0;
    // Words the script view highlights: instruction and constant names, keywords, and the game's
    // names, each split at "_".
    virtual const std::set<std::string>& get_special_words() = 0;
    // A new message box in the host's style. `parent` may be null.
    virtual std::unique_ptr<Gtk::MessageDialog> message_dialog(Gtk::Window* parent, Gtk::DialogFlags flags,
                                                               Gtk::MessageType message_type,
                                                               Gtk::ButtonsType buttons_type, const std::string& text,
                                                               const DebuggerDialogOptions& options = {}) = 0;
};

}  // namespace ssb_debugger
