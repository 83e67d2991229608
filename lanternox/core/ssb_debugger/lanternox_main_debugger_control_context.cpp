/*
 * Adapts the debugger's control-context interface to the editor. Each request for the project goes
 * through the manager's project source. Script loads and saves go through the project under the
 * two debugger locks. Focus, selection and script-open notices become EventManager events. Scene
 * and position-mark requests are routed to the project's open requests and its script module.
 * Interactive file management, the debugger's own script editor and opening ROMs are switched off
 * here. The special words the debugger uses are built once from static data, constants, keywords
 * and Pokémon names, then cached.
 */
#include "lanternox/core/ssb_debugger/lanternox_main_debugger_control_context.h"

#include <stdexcept>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ssb_debugger/debugger_locks.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/ssb_debugger/position_mark_editor.h"
#include "lanternox/core/ssb_debugger/ssb_loaded_file_handler.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssb/script_files.h"
#include "lanternox_files/ssb/ssb.h"
#include "lanternox_files/ssb/ssb_constant.h"
#include "lanternox_files/ssb/ssb_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"
#include "roamscript/source_map_position_mark.h"
#include "ssb_debugger/rosc_keywords.h"
#include "ssb_debugger/ssb_file_manager.h"
#include "ssb_debugger/ssb_loaded_file.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// Swaps a trailing `from` for `to`, and returns a name without that suffix unchanged. For example,
// "enter.ssb" with ".ssb" to ".ssa" gives "enter.ssa", while "enter.ssx" stays as it is.
std::string replace_extension(const std::string& file_name, const std::string& from, const std::string& to) {
    if (file_name.size() >= from.size() && file_name.compare(file_name.size() - from.size(), from.size(), from) == 0) {
        return file_name.substr(0, file_name.size() - from.size()) + to;
    }
    return file_name;
}

// The ROM folder `path` with everything below it.
lanternox_files::RomFolderTree folder_tree(const RomProject& project, const std::string& path) {
    // Recurses depth-first, joining child paths with '/', so the whole tree costs one folder
    // listing per folder.
    nds::FolderListing listing = project.get_rom_folder(path);
    lanternox_files::RomFolderTree tree{.files = listing.files, .folders = {}};
    for (const auto& folder : listing.folders)
        tree.folders.emplace_back(folder, folder_tree(project, path + "/" + folder));
    return tree;
}

// Inserts every underscore-separated part of `word`, and a word without underscores inserts
// itself. "a_b_c" adds "a", "b" and "c". A leading, trailing or doubled underscore adds the empty
// string, as "_x" adds "" and "x".
void add_parts(std::set<std::string>& words, const std::string& word) {
    size_t start = 0;
    while (true) {
        size_t underscore = word.find('_', start);
        words.insert(word.substr(start, underscore == std::string::npos ? std::string::npos : underscore - start));
        if (underscore == std::string::npos) break;
        start = underscore + 1;
    }
}

}  // namespace

LanternoxMainDebuggerControlContext::LanternoxMainDebuggerControlContext(DebuggerManager& manager_)
    : manager(manager_) {}

LanternoxMainDebuggerControlContext::~LanternoxMainDebuggerControlContext() = default;

std::string LanternoxMainDebuggerControlContext::default_error_title() {
    return _("Lanternox Script Engine Debugger - Error");
}

std::shared_ptr<RomProject> LanternoxMainDebuggerControlContext::project() const {
    // Every project-dependent call goes through here, so asking while no project is open throws
    // logic_error instead of using a null pointer.
    auto current = manager.get_project();
    if (!current) throw std::logic_error("The debugger asked for the project while none is open.");
    return current;
}

bool LanternoxMainDebuggerControlContext::allows_interactive_file_management() {
    return false;
}

bool LanternoxMainDebuggerControlContext::before_quit() {
    return true;
}

void LanternoxMainDebuggerControlContext::on_quit() {
    // Closing goes through the manager, which postpones destroying the window and controller that
    // are making this call.
    manager.on_close();
}

void LanternoxMainDebuggerControlContext::on_focus() {
    EventManager::instance().debugger_window_has_focus();
}

void LanternoxMainDebuggerControlContext::on_blur() {
    EventManager::instance().debugger_window_lost_focus();
}

void LanternoxMainDebuggerControlContext::on_selected_string_changed(const std::string& string) {
    EventManager::instance().trigger(EVT_DEBUGGER_SELECTED_STRING_CHANGED, {.args = {string}});
}

bool LanternoxMainDebuggerControlContext::show_ssb_script_editor() {
    return false;
}

void LanternoxMainDebuggerControlContext::open_rom(const std::filesystem::path&) {
    throw std::logic_error("Opening a ROM from the debugger is not implemented: the editor opens ROMs.");
}

std::filesystem::path LanternoxMainDebuggerControlContext::get_project_dir() {
    // The directory comes from the project file manager's create_dir, asked afresh on each call.
    return project()->get_project_file_manager().create_dir();
}

lanternox_files::ScriptFiles LanternoxMainDebuggerControlContext::load_script_files() {
    // The whole tree below SCRIPT_DIR is listed before any script file is loaded.
    return lanternox_files::load_script_files(folder_tree(*project(), lanternox_files::SCRIPT_DIR));
}

bool LanternoxMainDebuggerControlContext::is_project_loaded() {
    // Unlike project(), this never throws; it only asks whether the source currently returns a
    // project.
    return manager.get_project() != nullptr;
}

std::filesystem::path LanternoxMainDebuggerControlContext::get_rom_filename() {
    return project()->filename();
}

void LanternoxMainDebuggerControlContext::save_rom() {
    // Unlike most methods here, saving with no project open does nothing rather than throwing.
    if (auto current = manager.get_project()) current->save_as_is();
}

std::shared_ptr<lanternox_files::Pmd2Data> LanternoxMainDebuggerControlContext::get_static_data() {
    // The ROM module keeps the very data the project built for it.
    return project()->load_rom_data();
}

lanternox_files::ProjectFileManager LanternoxMainDebuggerControlContext::get_project_filemanager() {
    return project()->get_project_file_manager();
}

std::shared_ptr<ssb_debugger::SsbLoadedFile> LanternoxMainDebuggerControlContext::get_ssb(
    const std::string& filename, const std::shared_ptr<ssb_debugger::SsbFileManager>& ssb_fm) {
    // Loads one script at a time. save_ssb calls this while holding save_lock, which is why
    // save_lock is always taken before file_load_lock.
    std::lock_guard guard(file_load_lock());
    auto current = project();
    auto loaded = current->open_file_in_rom(
        filename, SsbLoadedFileHandler::instance(),
        {.static_data = get_static_data(), .filename = filename, .project_fm = current->get_project_file_manager()});
    // The debugger's file manager is attached after loading, replacing whatever the loaded file
    // held in that field.
    loaded->file_manager = ssb_fm;
    return loaded;
}

void LanternoxMainDebuggerControlContext::on_script_edit(const std::string& filename) {
    EventManager::instance().trigger(EVT_DEBUGGER_SCRIPT_OPEN, {.args = {filename}});
}

void LanternoxMainDebuggerControlContext::save_ssb(const std::string& filename,
                                                   std::shared_ptr<lanternox_files::Ssb> ssb_model,
                                                   const std::shared_ptr<ssb_debugger::SsbFileManager>& ssb_fm) {
    // Holding save_lock across the reload, the model swap and the save keeps two saves from
    // interleaving. get_ssb then takes file_load_lock inside it.
    std::lock_guard guard(save_lock());
    auto loaded = get_ssb(filename, ssb_fm);
    // The debugger's model replaces the freshly loaded one before the project prepares and writes
    // it.
    loaded->ssb_model = std::move(ssb_model);
    auto current = project();
    current->prepare_save_model(filename, loaded.get());
    current->save_as_is();
}

bool LanternoxMainDebuggerControlContext::request(const OpenRequest& open_request) {
    try {
        project()->request_open(open_request, true);
    } catch (const lanternox_files::Error& error) {
        // Only an error whose text equals the translated "No handler for request." counts as not
        // found; any other error propagates. Both sides of the comparison go through the same
        // translation, so they match in any language.
        if (std::string(error.what()) != _("No handler for request.")) throw;
        return false;
    }
    // On success the editor's main window is raised, when the debugger was opened from one.
    if (auto* main_window = manager.get_main_window()) main_window->present();
    return true;
}

void LanternoxMainDebuggerControlContext::open_scene_editor(const std::string& type, const std::string& filename) {
    // The last two parts of "SCRIPT/<map>/<file>".
    auto last = filename.rfind('/');
    bool found = false;
    if (last != std::string::npos) {
        // When the only slash is at position 0, rfind from last - 1 would wrap to npos and search
        // the whole string again. For example, "SCRIPT/D01/enter.ssb" gives map "D01" and file
        // "enter.ssb", and "D01/enter.ssb" gives the same.
        auto before = last == 0 ? std::string::npos : filename.rfind('/', last - 1);
        size_t map_start = before == std::string::npos ? 0 : before + 1;
        std::string map_name = filename.substr(map_start, last - map_start);
        std::string file_name = filename.substr(last + 1);
        if (type == "ssa") {
            found = request(OpenRequest(REQUEST_TYPE_SCENE_SSA,
                                        ItemData::pair(map_name, replace_extension(file_name, ".ssb", ".ssa"))));
        } else if (type == "sss") {
            found = request(OpenRequest(REQUEST_TYPE_SCENE_SSS,
                                        ItemData::pair(map_name, replace_extension(file_name, ".ssb", ".sss"))));
        } else if (type == "sse") {
            // Unlike ssa and sss, an sse request carries only the map name.
            found = request(OpenRequest(REQUEST_TYPE_SCENE_SSE, ItemData(map_name)));
        }
    }
    // An unknown type, a name without '/', and a request no handler takes all end in the same
    // not-found note.
    if (!found) scene_not_found();
}

void LanternoxMainDebuggerControlContext::open_scene_editor_for_map(const std::string& map_name) {
    if (!request(OpenRequest(REQUEST_TYPE_SCENE, ItemData(map_name)))) scene_not_found();
}

void LanternoxMainDebuggerControlContext::scene_not_found() {
    show_info(_("A scene for this script was not found."), _("No Scenes Found"));
}

void LanternoxMainDebuggerControlContext::show_info(const std::string& text, const std::optional<std::string>& title) {
    // Modal over the debugger window, which is null while closed; run blocks until the user
    // dismisses it.
    LanternoxMessageDialog dialog(manager.get_window(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                  Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text, {.title = title});
    dialog.run();
}

bool LanternoxMainDebuggerControlContext::edit_position_mark(const std::string& mapname, const std::string& scene_name,
                                                             const std::string& scene_type,
                                                             std::vector<roamscript::SourceMapPositionMark>& pos_marks,
                                                             std::size_t pos_mark_to_edit) {
    // The index is checked before anything else, so a bad index throws even when no debugger is
    // open.
    if (pos_mark_to_edit >= pos_marks.size()) {
        throw std::out_of_range("The position mark to edit is not among the marks.");
    }
    Gtk::Window* window = manager.get_window();
    auto current = manager.get_project();
    // An open debugger window is needed to parent the editor, and an open project to find the
    // module.
    if (window == nullptr || !current) throw std::logic_error("Position marks are edited in the open debugger.");

    PositionMarkEditorProvider* provider = nullptr;
    try {
        // A module lookup that throws out_of_range and a module that is not a
        // PositionMarkEditorProvider are both treated as a missing module.
        provider = dynamic_cast<PositionMarkEditorProvider*>(current->get_module("script").get());
    } catch (const std::out_of_range&) {
        provider = nullptr;
    }
    if (provider == nullptr) {
        show_info("Lanternox is missing the 'script' module to handle this request.");
        return false;
    }
    auto slash = scene_name.rfind('/');
    // Only the last path part of scene_name goes to the editor: "D01/enter.ssa" gives "enter.ssa".
    std::string scene_file = slash == std::string::npos ? scene_name : scene_name.substr(slash + 1);
    std::unique_ptr<PositionMarkEditor> editor;
    try {
        editor = provider->get_pos_mark_editor_controller(*window, mapname, scene_file, scene_type, pos_marks,
                                                          pos_mark_to_edit);
    } catch (const lanternox_files::UserValueError& error) {
        show_info(error.what());
        return false;
    }
    // True only for OK; any other response, including closing the dialog, gives false.
    return editor->run_dialog() == Gtk::RESPONSE_OK;
}

void LanternoxMainDebuggerControlContext::display_error(std::exception_ptr exc_info, const std::string& error_message,
                                                        const std::optional<std::string>& error_title,
                                                        const ssb_debugger::DebuggerErrorContext& context,
                                                        bool should_report) {
    ErrorContext values;
    // The debugger's context entries are copied one by one into the editor's ErrorContext type.
    for (const auto& [key, value] : context) values[key] = value;
    // The dialog is parented to the debugger window, which is null while it is closed.
    lanternox::display_error(exc_info, error_message,
                             {.error_title = error_title.value_or(_("Lanternox Script Engine Debugger - Error!")),
                              .window = manager.get_window(),
                              .context = values,
                              .should_report = should_report});
}

void LanternoxMainDebuggerControlContext::capture_error(std::exception_ptr exc_info,
                                                        const ssb_debugger::DebuggerErrorContext& context) {
    ErrorContext values;
    for (const auto& [key, value] : context) values[key] = value;
    lanternox::capture_error(exc_info, values);
}

const std::set<std::string>& LanternoxMainDebuggerControlContext::get_special_words() {
    // Built on the first call and cached for the life of this context, which is made anew on each
    // open. Later changes to the project's strings are not picked up until the next open.
    if (!special_words) {
        std::set<std::string> words;
        auto static_data = get_static_data();
        for (const auto& [name, op_code] : static_data->script_data.op_codes_by_name()) add_parts(words, name);
        for (const auto& constant : lanternox_files::SsbConstant::collect_all(static_data->script_data)) {
            std::string name = constant.name;
            // '$' is removed before splitting, so "$GAME_MODE" adds "GAME" and "MODE".
            std::erase(name, '$');
            add_parts(words, name);
        }
        for (const auto& keyword : ssb_debugger::ROSC_KEYWORDS) add_parts(words, std::string(keyword));
        // Pokémon names are added only when the project has a string provider.
        if (auto strings = project()->get_string_provider()) {
            for (const auto& name : strings->get_all(StringType::POKEMON_NAMES)) add_parts(words, name);
        }
        special_words = std::move(words);
    }
    return *special_words;
}

std::unique_ptr<Gtk::MessageDialog> LanternoxMainDebuggerControlContext::message_dialog(
    Gtk::Window* parent, Gtk::DialogFlags flags, Gtk::MessageType message_type, Gtk::ButtonsType buttons_type,
    const std::string& text, const ssb_debugger::DebuggerDialogOptions& options) {
    // Debugger dialogs are made as the editor's own dialog type, with each option copied to the
    // field of the same name.
    return std::make_unique<LanternoxMessageDialog>(
        parent, flags, message_type, buttons_type, text,
        MessageDialogOptions{
            .title = options.title, .secondary_text = options.secondary_text, .use_markup = options.use_markup});
}

}  // namespace lanternox
