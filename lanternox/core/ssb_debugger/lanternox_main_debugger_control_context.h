#pragma once

#include <optional>
#include <set>
#include <string>

#include "ssb_debugger/abstract_debugger_control_context.h"

namespace lanternox {

class DebuggerManager;
class RomProject;
class OpenRequest;

// The editor's side of the debugger: the debugger reads the open project's scripts, static data
// and folders through it, loads and saves scripts in the project's file cache, opens scenes in the
// editor and edits position marks through the script module. A new one is made at every opening
// of the debugger.
class LanternoxMainDebuggerControlContext : public ssb_debugger::AbstractDebuggerControlContext {
public:
    explicit LanternoxMainDebuggerControlContext(DebuggerManager& manager);
    ~LanternoxMainDebuggerControlContext() override;

    bool allows_interactive_file_management() override;
    bool before_quit() override;
    void on_quit() override;
    void on_focus() override;
    void on_blur() override;
    void on_selected_string_changed(const std::string& string) override;
    bool show_ssb_script_editor() override;
    // This editor gives the debugger no file management: throws std::logic_error.
    void open_rom(const std::filesystem::path& filename) override;
    std::filesystem::path get_project_dir() override;
    lanternox_files::ScriptFiles load_script_files() override;
    bool is_project_loaded() override;
    std::filesystem::path get_rom_filename() override;
    void save_rom() override;
    std::shared_ptr<lanternox_files::Pmd2Data> get_static_data() override;
    lanternox_files::ProjectFileManager get_project_filemanager() override;
    std::shared_ptr<ssb_debugger::SsbLoadedFile> get_ssb(
        const std::string& filename, const std::shared_ptr<ssb_debugger::SsbFileManager>& ssb_fm) override;
    void on_script_edit(const std::string& filename) override;
    // The project's cached script gets the model, is written into the ROM image, and the ROM file
    // is written as it is: no modified mark is set or cleared.
    void save_ssb(const std::string& filename, std::shared_ptr<lanternox_files::Ssb> ssb_model,
                  const std::shared_ptr<ssb_debugger::SsbFileManager>& ssb_fm) override;
    void open_scene_editor(const std::string& type, const std::string& filename) override;
    void open_scene_editor_for_map(const std::string& map_name) override;
    bool edit_position_mark(const std::string& mapname, const std::string& scene_name, const std::string& scene_type,
                            std::vector<roamscript::SourceMapPositionMark>& pos_marks,
                            std::size_t pos_mark_to_edit) override;
    void display_error(std::exception_ptr exc_info, const std::string& error_message,
                       const std::optional<std::string>& error_title, const ssb_debugger::DebuggerErrorContext& context,
                       bool should_report) override;
    void capture_error(std::exception_ptr exc_info, const ssb_debugger::DebuggerErrorContext& context) override;
    const std::set<std::string>& get_special_words() override;
    std::unique_ptr<Gtk::MessageDialog> message_dialog(
        Gtk::Window* parent, Gtk::DialogFlags flags, Gtk::MessageType message_type, Gtk::ButtonsType buttons_type,
        const std::string& text, const ssb_debugger::DebuggerDialogOptions& options = {}) override;

    // The debugger's own error title, used when a caller gives none.
    static std::string default_error_title();

private:
    std::shared_ptr<RomProject> project() const;
    // Shows an information box over the debugger window and waits for OK.
    void show_info(const std::string& text, const std::optional<std::string>& title = std::nullopt);
    void scene_not_found();
    // request_open that answers false when no module serves the request.
    bool request(const OpenRequest& request);

    DebuggerManager& manager;
    std::optional<std::set<std::string>> special_words;
};

}  // namespace lanternox
