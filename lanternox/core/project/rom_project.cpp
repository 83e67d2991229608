/*
 * Opens, caches, marks and saves the single current ROM project. open deals with a backup left by
 * a cut-off save on the calling thread, then builds and loads a RomProject on a task and reports
 * to the host through the main loop. Game files are deserialised once into the files cache;
 * cache_mutex guards that cache, the container and the modified marks, and thread-safe users get
 * one ModelContext per path. save_now serialises the marked paths and the banner into the
 * container, then save_as_is writes the file beside a temporary backup, and only after that are
 * the marks cleared.
 */
#include "lanternox/core/project/rom_project.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <spdlog/spdlog.h>

#include "base/atomic_file.h"
#include "base/demangle.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox/core/project/backup_restore.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/project_host.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox_files/banner/icon_banner.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/sprconf/sprconf_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "nds/rom.h"

namespace lanternox {

namespace fs = std::filesystem;
using lanternox_files::_;
using lanternox_files::Model;

namespace {

// A function-local static, so the slot exists before any open and every caller shares it. open
// sets it before the load and clears it when the load fails.
std::shared_ptr<RomProject>& current_project() {
    static std::shared_ptr<RomProject> current;
    return current;
}

// Created on first use and reused after that.
std::shared_ptr<spdlog::logger> rom_project_logger() {
    static auto log = get_logger("lanternox.core.rom_project");
    return log;
}

// Keeps only the part after the last "::" for span labels: "a::b::C" gives "C", and a name without
// "::" is returned whole.
std::string readable_type_name(const std::type_info& type) {
    std::string name = lxbase::type_name(type);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

// --- Opening ------------------------------------------------------------------------------------

std::shared_ptr<RomProject> RomProject::get_current() {
    return current_project();
}

// Only the backup step runs on the calling thread, as it may show a modal dialog. A failure there
// still answers true, because the host hears of it as an open error.
bool RomProject::open(const fs::path& filename, ProjectHost& host) {
    try {
        const fs::path backup_path = backup_path_for(filename);
        // The error_code overload does not throw; a location that cannot be checked counts as
        // having no backup.
        std::error_code missing;
        if (fs::exists(backup_path, missing) && !handle_backup_restore(filename, backup_path, host)) return false;
    } catch (...) {
        // The completion still comes, so a caller waiting for it (a loading dialog) ends.
        post_to_main_loop([&host, error = std::current_exception()] { host.on_file_opened_error(error); });
        return true;
    }

    // The task keeps a raw pointer, so the host must outlive the open; nothing in the task keeps
    // it alive.
    ProjectHost* receiver = &host;
    AsyncTaskDelegator::run_task([filename, receiver] {
        try {
            auto transaction = record_transaction("__open-rom");
            // The new project's open-view callback forwards tree entries to the host's
            // load_view_main_list.
            auto project = std::make_shared<RomProject>(
                filename, [receiver](const ItemTreeEntryRef& entry) { receiver->load_view_main_list(entry); });
            // The project is made current before load runs, so get_current already returns it
            // while modules and providers are being built.
            current_project() = project;
            project->load(&transaction);
            post_to_main_loop([receiver] { receiver->on_file_opened(); });
        } catch (...) {
            // After a failed load there is no current project, not even the one that was current
            // before: get_current then returns null.
            current_project().reset();
            post_to_main_loop([receiver, error = std::current_exception()] { receiver->on_file_opened_error(error); });
        }
    });
    return true;
}

bool RomProject::handle_backup_restore(const fs::path& rom_path, const fs::path& backup_path, ProjectHost& host) {
    // A byte-identical backup holds nothing the ROM lacks, so it is removed without asking.
    if (files_have_same_bytes(rom_path, backup_path)) {
        // Left by a save cut off before its rename, or one that failed: the ROM is that very state.
        rom_project_logger()->info("The backup of {} holds the ROM's own bytes; removed without asking.", rom_path.string());
        try {
            lxbase::remove_file_durably(backup_path);
        } catch (const std::exception& e) {
            // Harmless where it is: the next save replaces it.
            rom_project_logger()->warn("Could not remove the backup {}: {}", backup_path.string(), e.what());
        }
        return true;
    }
    // The question tells the user whether the ROM file still reads as an image, and the dialog's
    // response is turned into an action.
    const BackupAction action = backup_action_for_response(
        host.ask_backup_restore(make_backup_question(rom_path, backup_path, reads_as_rom_image(rom_path))));
    // The backup is kept, so the next open of this ROM asks again.
    if (action == BackupAction::CANCEL_OPEN) {
        rom_project_logger()->info("Opening {} cancelled at the backup question; the backup stays.", rom_path.string());
        return false;
    }
    // Restores or deletes according to the answer. A failure here throws out of open's try block
    // and reaches the host as an open error.
    apply_backup_action(action, rom_path, backup_path);
    return true;
}

RomProject::RomProject(fs::path filename, OpenViewCallback open_view_callback)
    : rom_filename(std::move(filename)), open_view(std::move(open_view_callback)) {}

RomProject::~RomProject() = default;

void RomProject::load(TaggableContext* transaction) {
    auto load_span = record_span("rom", "load");
    {
        auto span = record_span("rom", "open-file");
        try {
            // rom is assigned only once from_file succeeds, so a failed read leaves the earlier
            // container in place and nothing below runs.
            rom = std::make_unique<nds::Rom>(nds::Rom::from_file(rom_filename));
        } catch (const nds::UnsupportedImageError& error) {
            // A kind of image the editor knowingly refuses: the reason is the message.
            std::throw_with_nested(lanternox_files::UserValueError(error.what()));
        } catch (const nds::StructureError&) {
            // Any other structural failure gets the generic not-a-ROM message, with the original
            // error nested inside it.
            std::throw_with_nested(lanternox_files::UserValueError(
                _("There was an error trying to read the ROM file.") + " " +
                _("Are you sure you provided a ROM? A ROM usually has the file extension \".nds\".")));
        } catch (const std::system_error&) {
            // std::filesystem::filesystem_error is a system_error too.
            std::rethrow_exception(lanternox_files::mark_as_user_err(std::current_exception()));
        }
    }

    // Emptied so that a repeated load builds its modules from nothing instead of adding them
    // beside the old ones.
    modules.clear();
    const ProjectComponents& components = project_components();
    {
        auto span = record_span("rom", "load-static-data");
        // construct_rom_module is optional: when it is empty, rom_module stays null and
        // get_modules leaves it out.
        if (components.construct_rom_module) {
            rom_module = components.construct_rom_module(*this);
        }
        // Loads and caches the edition's static data; when a transaction is given, the edition is
        // added to it as a tag.
        auto data = load_rom_data();
        if (transaction) transaction->set_tag("rom-edition", data->game_edition);
    }

    {
        auto span = record_span("sys", "init-modules");
        // Each factory gets the project after the container and static data are in place. Registry
        // order is kept, and the "rom" entry is skipped only after its debug line is logged.
        for (const auto& module_class : components.modules) {
            rom_project_logger()->debug("Loading module {} for ROM...", module_class.name);
            if (module_class.name == "rom") continue;
            auto module_span = record_span("init-module", module_class.class_name);
            modules.emplace_back(module_class.name, module_class.factory(*this));
        }
    }

    {
        auto span = record_span("ui", "load-sprite-provider");
        // An empty constructor leaves sprite_provider null.
        if (components.construct_sprite_provider) sprite_provider = components.construct_sprite_provider(*this);
    }
    {
        auto span = record_span("ui", "load-string-provider");
        // Unlike the sprite provider, this falls back to the default StringProvider when none is
        // registered.
        string_provider = components.construct_string_provider ? components.construct_string_provider(*this)
                                                               : std::make_shared<StringProvider>(*this);
    }

    // Built last, from the loaded ROM; get_icon_banner throws until this line has run.
    icon_banner = std::make_unique<lanternox_files::IconBanner>(*rom);
}

lanternox_files::ProjectFileManager RomProject::get_project_file_manager() const {
    return lanternox_files::ProjectFileManager(rom_filename);
}

// Every access to the container goes through here, so using the ROM before a load throws
// logic_error instead of dereferencing null.
nds::Rom& RomProject::container() const {
    if (!rom) throw std::logic_error("The project has no ROM loaded.");
    return *rom;
}

// --- Game files ---------------------------------------------------------------------------------

std::shared_ptr<Model> RomProject::open_model(std::string_view path, const lanternox_files::Handler& handler,
                                              const lanternox_files::HandlerOptions& options) {
    // A cache hit returns the first model whatever handler and options are passed now. An entry
    // whose model save_file_manually dropped is read again.
    std::lock_guard guard(cache_mutex);
    auto found = files.find(path);
    if (found != files.end() && found->second.model) return found->second.model;

    std::shared_ptr<Model> model;
    {
        auto span = record_span("open-rom-file", handler.name());
        // Deserialised while the lock is held, so two threads opening the same path read it only
        // once: the second one finds the cached model.
        model = handler.deserialize_model(container().get_file(path), options);
    }
    if (!model) throw std::logic_error("Handler " + std::string(handler.name()) + " returned no model.");
    // The entry is written only after the handler produced a model, so a throwing handler leaves
    // no entry. An entry left by save_file_manually is reused.
    CachedFile& entry = files[std::string(path)];
    entry.model = model;
    entry.handler = &handler;
    entry.options = options;
    return model;
}

std::shared_ptr<Model> RomProject::open_sir0_model(
    std::string_view path, const std::type_info& type,
    const std::function<std::shared_ptr<Model>(const lanternox_files::Sir0&)>& unwrap) {
    std::lock_guard guard(cache_mutex);
    auto found = files.find(path);
    if (found != files.end() && found->second.model) return found->second.model;

    std::shared_ptr<Model> model;
    {
        // Caches the same way as open_model, but the bytes are parsed as SIR0 and `unwrap` picks
        // out the typed model.
        auto span = record_span("open-sir0-rom-file", readable_type_name(type));
        auto container_model = lanternox_files::FileType::SIR0.deserialize(container().get_file(path));
        model = unwrap(*container_model);
    }
    if (!model) throw std::logic_error("Unwrapping " + std::string(path) + " gave no model.");
    CachedFile& entry = files[std::string(path)];
    entry.model = model;
    // The SIR0 handler is recorded so that prepare_save_model wraps the model again when it saves.
    entry.handler = &lanternox_files::FileType::SIR0;
    entry.options = {};
    return model;
}

std::shared_ptr<lanternox_files::Sprconf> RomProject::open_sprconf() {
    std::lock_guard guard(cache_mutex);
    const std::string_view path = lanternox_files::SPRCONF_FILENAME;
    auto found = files.find(path);
    // The model is loaded from the whole container through the SPRCONF type, not from a path's
    // bytes. It is cached but not written into the ROM.
    if (found == files.end() || !found->second.model) {
        auto model = lanternox_files::FileType::SPRCONF.load(container());
        CachedFile& entry = files[std::string(path)];
        entry.model = model;
        entry.handler = &lanternox_files::FileType::SPRCONF;
        entry.options = {};
        return model;
    }
    // A cached model that is not a Sprconf throws logic_error.
    return model_as<lanternox_files::Sprconf>(path, found->second.model);
}

std::shared_ptr<ModelContext<lanternox_files::Sprconf>> RomProject::open_sprconf(Threadsafe) {
    std::lock_guard guard(cache_mutex);
    // open_sprconf runs first, so the entry exists by the time context_slot looks it up.
    return context_as<lanternox_files::Sprconf>(lanternox_files::SPRCONF_FILENAME, open_sprconf());
}

// Callers open the model first, so the entry exists. The slot is returned by reference so that
// context_as can fill it in place.
std::shared_ptr<ModelContextBase>& RomProject::context_slot(std::string_view path) {
    auto found = files.find(path);
    if (found == files.end()) throw std::logic_error("No cached file " + std::string(path));
    return found->second.context;
}

void RomProject::fail_model_type(std::string_view path) {
    throw std::logic_error("The cached model of " + std::string(path) + " is not of the requested type.");
}

// Only an entry with a live model counts; an entry whose model save_file_manually dropped is not
// opened.
bool RomProject::is_opened(std::string_view path) const {
    std::lock_guard guard(cache_mutex);
    auto found = files.find(path);
    return found != files.end() && found->second.model;
}

// --- Modified state -----------------------------------------------------------------------------

void RomProject::mark_as_modified(std::string_view path) {
    std::lock_guard guard(cache_mutex);
    // is_opened locks the recursive mutex a second time, which the same thread is allowed to do.
    if (!is_opened(path)) throw std::logic_error("Cannot mark " + std::string(path) + " modified: it is not open.");
    // A linear search keeps each path once, in the order first marked: marking "a", then "b", then
    // "a" again leaves [a, b].
    if (std::find(modified_paths.begin(), modified_paths.end(), path) == modified_paths.end()) {
        modified_paths.emplace_back(path);
    }
}

void RomProject::mark_as_modified(const Model& model) {
    std::lock_guard guard(cache_mutex);
    // Compares addresses, not contents, so only the exact cached object matches.
    for (const auto& [path, entry] : files) {
        if (entry.model.get() == &model) {
            mark_as_modified(path);
            return;
        }
    }
    throw std::logic_error("Cannot mark a model modified that the project has not opened: " + model.to_string());
}

void RomProject::mark_as_modified(const ModelContextBase&) {
    throw std::logic_error("A ModelContext cannot be marked modified; mark its path instead.");
}

// The counter rises on every call, which lets save_now tell whether a forced mark arrived while it
// was saving.
void RomProject::force_mark_as_modified() {
    std::lock_guard guard(cache_mutex);
    forced_modified = true;
    ++forced_marks;
}

bool RomProject::has_modifications() const {
    std::lock_guard guard(cache_mutex);
    return !modified_paths.empty() || forced_modified;
}

bool RomProject::is_modified(std::string_view path) const {
    std::lock_guard guard(cache_mutex);
    return std::find(modified_paths.begin(), modified_paths.end(), path) != modified_paths.end();
}

std::vector<std::string> RomProject::get_modified_paths() const {
    std::lock_guard guard(cache_mutex);
    return modified_paths;
}

// --- Raw files ----------------------------------------------------------------------------------

std::vector<uint8_t> RomProject::open_file_manually(std::string_view path) const {
    // Reads the container's bytes directly, bypassing the cache, so unsaved changes to an opened
    // model are not included.
    std::lock_guard guard(cache_mutex);
    return container().get_file(path);
}

void RomProject::save_file_manually(std::string_view path, std::vector<uint8_t> bytes) {
    std::lock_guard guard(cache_mutex);
    container().set_file(path, std::move(bytes));
    if (auto found = files.find(path); found != files.end()) {
        found->second.model.reset();
        found->second.context.reset();
    }
    // A marked model of this path no longer exists; the save would fail on it for good.
    std::erase(modified_paths, path);
    // The change now exists only in the container, so the forced mark is what keeps the project
    // reporting it as unsaved.
    force_mark_as_modified();
}

void RomProject::create_file_manually(std::string_view path, std::vector<uint8_t> bytes) {
    std::lock_guard guard(cache_mutex);
    // No cache entry is made; the project is marked only through the forced flag.
    container().create_file(path, std::move(bytes));
    force_mark_as_modified();
}

std::vector<uint8_t> RomProject::create_new_file_from(std::string_view path, const Model& model,
                                                      const lanternox_files::Handler& handler,
                                                      const lanternox_files::HandlerOptions& options) {
    std::lock_guard guard(cache_mutex);
    std::vector<uint8_t> bytes = handler.serialize_model(model, options);
    // Read back before the file is added, so a handler that cannot read its own output adds nothing.
    std::shared_ptr<Model> fresh = handler.deserialize_model(bytes, options);
    // create_file throws when the path is taken, and then nothing is cached.
    container().create_file(path, bytes);
    CachedFile& entry = files[std::string(path)];
    // The cached model is the one read back, not the caller's, so later edits to `model` do not
    // reach the ROM. Any older context of the path is dropped.
    entry.model = std::move(fresh);
    entry.context.reset();
    entry.handler = &handler;
    entry.options = options;
    return bytes;
}

void RomProject::ensure_dir(std::string_view path) {
    std::lock_guard guard(cache_mutex);
    // Checked first, so an existing folder is left as it is.
    if (!container().folder_exists(path)) container().create_folder(path);
}

bool RomProject::file_exists(std::string_view path) const {
    std::lock_guard guard(cache_mutex);
    return container().file_exists(path);
}

std::vector<std::string> RomProject::get_files_with_ext(std::string_view extension,
                                                        std::optional<std::string_view> folder) const {
    std::lock_guard guard(cache_mutex);
    // Without a folder the search covers the whole ROM. With one, a missing folder gives an empty
    // list instead of an error.
    if (!folder) return container().files_with_extension(extension);
    if (!container().folder_exists(*folder)) return {};
    return container().files_in_folder_with_extension(*folder, extension);
}

nds::FolderListing RomProject::get_rom_folder(std::string_view path) const {
    std::lock_guard guard(cache_mutex);
    return container().folder(path);
}

// --- ROM and modules ----------------------------------------------------------------------------

std::shared_ptr<AbstractModule> RomProject::get_module(std::string_view name) const {
    // A linear scan in registry order; the first module with a matching name wins.
    for (const auto& [module_name, module] : modules) {
        if (module_name == name) return module;
    }
    throw std::out_of_range("No module named " + std::string(name) + " is loaded.");
}

std::vector<std::shared_ptr<AbstractModule>> RomProject::get_modules(bool include_rom_module) const {
    std::vector<std::shared_ptr<AbstractModule>> result;
    for (const auto& entry : modules) result.push_back(entry.second);
    // The ROM module comes last, and only when construct_rom_module built one.
    if (include_rom_module && rom_module) result.push_back(rom_module);
    return result;
}

lanternox_files::IconBanner& RomProject::get_icon_banner() {
    if (!icon_banner) throw std::logic_error("The project has no ROM loaded.");
    return *icon_banner;
}

std::string RomProject::get_rom_name() const {
    std::lock_guard guard(cache_mutex);
    return container().name();
}

void RomProject::set_rom_name(std::string_view name) {
    std::lock_guard guard(cache_mutex);
    try {
        // The header error is rethrown nested inside a translated UserValueError, so the UI can
        // show it to the user.
        container().set_name(name);
    } catch (const nds::HeaderFieldError& error) {
        std::throw_with_nested(lanternox_files::UserValueError(_("The game title cannot be stored in the ROM header:") +
                                                               " " + error.what()));
    }
}

std::string RomProject::get_id_code() const {
    std::lock_guard guard(cache_mutex);
    return container().id_code();
}

void RomProject::set_id_code(std::string_view id_code) {
    std::lock_guard guard(cache_mutex);
    try {
        container().set_id_code(id_code);
    } catch (const nds::HeaderFieldError& error) {
        std::throw_with_nested(lanternox_files::UserValueError(_("The game code cannot be stored in the ROM header:") +
                                                               " " + error.what()));
    }
}

std::shared_ptr<lanternox_files::Pmd2Data> RomProject::load_rom_data() {
    std::lock_guard guard(cache_mutex);
    // Built once under the lock. Later calls, including the one from load, get the same object.
    if (!static_data) {
        auto span = record_span("rom", "load-static-data");
        static_data = lanternox_files::get_orvik_config_for_rom(container());
    }
    return static_data;
}

void RomProject::request_open(const OpenRequest& request, bool raise_exception) {
    // Asked in registry order; the ROM module is not asked. The first non-empty answer ends the
    // search.
    for (const auto& [name, module] : modules) {
        if (auto entry = module->handle_request(request)) {
            // Without an open-view callback the request is still treated as handled and nothing is
            // opened.
            if (open_view) open_view(*entry);
            return;
        }
    }
    if (raise_exception) throw lanternox_files::Error(_("No handler for request."));
}

// --- Saving -------------------------------------------------------------------------------------

void RomProject::prepare_save_model(std::string_view path, const Model* assert_that) {
    // A copy of the entry, so the model is serialised without the cache lock: a thread that holds
    // the context and then opens a file must not wait for us while we wait for it.
    CachedFile entry;
    {
        std::lock_guard guard(cache_mutex);
        auto found = files.find(path);
        if (found == files.end() || !found->second.model) {
            throw std::logic_error("Cannot save " + std::string(path) + ": it has no open model.");
        }
        // The copy shares the model and context pointers, so both stay alive even if
        // save_file_manually drops the entry in the meantime.
        entry = found->second;
    }
    // Thread-safe users hold the context while they change the model; serialising waits for them.
    std::optional<ModelContextBase::Entered<Model>> entered;
    const Model* model = entry.model.get();
    if (entry.context) {
        // Waits for any thread that holds the context, then serialises the context's model while
        // its lock is held.
        entered.emplace(entry.context->enter_model());
        model = &entered->get();
    }

    auto span = record_span("prepare-save-model", entry.handler->name());
    rom_project_logger()->debug("Saving {} in ROM. Model: {}, Handler: {}", path, model->to_string(), entry.handler->name());
    // Compared by address: passing a copy of the cached model throws.
    if (assert_that != nullptr && assert_that != model) {
        throw lanternox_files::Error("The model that is being saved must match!");
    }
    std::vector<uint8_t> bytes;
    const auto* sir0_model = dynamic_cast<const lanternox_files::Sir0Serializable*>(model);
    // SIR0 entries are wrapped again from the model. A model without the Sir0Serializable
    // interface goes through the handler's own serialisation.
    if (entry.handler == &lanternox_files::FileType::SIR0 && sir0_model != nullptr) {
        rom_project_logger()->debug("> Saving as Sir0 wrapped data.");
        auto wrapped = lanternox_files::FileType::SIR0.wrap_obj(*sir0_model);
        bytes = lanternox_files::FileType::SIR0.serialize(*wrapped);
    } else {
        bytes = entry.handler->serialize_model(*model, entry.options);
    }
    // Locked again only for the check and the write, so the two happen together.
    std::lock_guard guard(cache_mutex);
    // The file written anew meanwhile (save_file_manually) wins over the model it replaced.
    auto found = files.find(path);
    // Compares the cached pointer with the copy taken earlier. If the model was dropped or
    // replaced in between, these bytes are stale and nothing is written.
    if (found == files.end() || found->second.model != entry.model) {
        throw std::logic_error("Cannot save " + std::string(path) + ": its file was replaced while it was saved.");
    }
    if (entry.handler == &lanternox_files::FileType::SPRCONF) {
        // Opening the sprite configuration does not add it to the ROM; its first save does.
        lanternox_files::FileType::SPRCONF.store(container(), std::move(bytes));
    } else {
        container().set_file(path, std::move(bytes));
    }
}

void RomProject::save(ProjectHost* host) {
    auto self = shared_from_this();
    // The task holds `self`, so the project lives until the save ends even if it stops being
    // current. host is a raw pointer and must outlive the task.
    AsyncTaskDelegator::run_task([self, host] {
        try {
            auto transaction = record_transaction("__save-rom");
            self->save_now();
            // A null host saves without reporting, failures included.
            if (host) {
                post_to_main_loop([host] {
                    auto span = record_span("ui", "on-saved");
                    host->on_file_saved();
                });
            }
        } catch (...) {
            if (host) post_to_main_loop([host, error = std::current_exception()] { host->on_file_saved_error(error); });
        }
    });
}

void RomProject::save_now() {
    // The marks are cleared only once the file is written: a save that fails anywhere leaves the
    // project reporting its unsaved changes. The serialised bytes stay in the container either way.
    std::vector<std::string> saved_paths;
    uint64_t forced_marks_before = 0;
    {
        std::lock_guard guard(cache_mutex);
        // The marks and the forced counter are captured together under the lock, so marks added
        // while the save runs can be told apart afterwards.
        saved_paths = modified_paths;
        forced_marks_before = forced_marks;
    }
    {
        auto span = record_span("rom", "serialize-open");
        // The lock is not held from one path to the next. If any path fails, every mark stays.
        for (const auto& path : saved_paths) prepare_save_model(path);
    }
    {
        auto span = record_span("rom", "save-banner");
        std::lock_guard guard(cache_mutex);
        // The banner writes into the container, so it runs under the lock.
        get_icon_banner().save_to_rom();
    }
    rom_project_logger()->debug("Saving ROM to {}", rom_filename.string());
    {
        auto span = record_span("rom", "save");
        save_as_is();
    }
    std::lock_guard guard(cache_mutex);
    // Only the paths captured before are cleared; a path first marked while the save ran stays
    // marked.
    std::erase_if(modified_paths, [&](const std::string& path) {
        return std::find(saved_paths.begin(), saved_paths.end(), path) != saved_paths.end();
    });
    // With the counter at 3 before and 3 now, the flag is cleared; 4 means a forced change arrived
    // during the save, so the flag stays set.
    if (forced_marks == forced_marks_before) forced_modified = false;
}

void RomProject::save_as_is() {
    std::lock_guard guard(cache_mutex);
    // The backup path follows rom_filename, so after set_filename it lies beside the new file.
    const fs::path backup_path = backup_path_for(rom_filename);
    // The backup is made once the image is laid out: content the ROM format cannot hold fails
    // before anything beside the ROM changes.
    container().save_to_file(rom_filename, [&] {
        std::error_code missing;
        // A first save to a new path has no old file, so no backup and no project folder are made.
        if (fs::exists(rom_filename, missing)) {
            get_project_file_manager().create_dir();
            lxbase::preserve_file_as(rom_filename, backup_path);
        }
    });
    // The save is complete here. Flushed, so that a power loss cannot bring the backup back to be
    // offered at the next open.
    try {
        // Removing the backup is what marks the save as complete. If removal fails, the error is
        // only logged and the save still counts as done.
        lxbase::remove_file_durably(backup_path);
    } catch (const std::exception& e) {
        rom_project_logger()->warn("The ROM was saved, but its backup {} could not be removed: {}", backup_path.string(), e.what());
    }
}

}  // namespace lanternox
