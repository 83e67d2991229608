#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/sprconf/sprconf.h"

namespace nds {
class Rom;
struct FolderListing;
}  // namespace nds

namespace lanternox_files {
class Pmd2Data;
struct Pmd2Binary;
class Patcher;
class IconBanner;
}  // namespace lanternox_files

namespace lanternox {

class AbstractModule;
class SpriteProvider;
class StringProvider;
class OpenRequest;
class ItemTreeEntryRef;
class ProjectHost;
class TaggableContext;

// Asks open_file_in_rom and its kin for the path's ModelContext instead of the plain model.
struct Threadsafe {
    explicit Threadsafe() = default;
};
inline constexpr Threadsafe THREADSAFE{};

// The one open ROM: the container read from the file, the game files opened from it (each with
// the handler and options it was first opened with), what was modified, the modules and
// providers, and the crash-safe save.
//
// Runs on the main thread, except that the script debugger opens and saves its scripts from its
// own threads (open_file_in_rom, prepare_save_model, save_as_is). So the file cache, the
// container and the modified marks are guarded by one re-entrant lock, which is never held while
// waiting for a ModelContext: a thread may hold a context and open files through the project.
// Game files opened thread-safe are shared with other threads only through their ModelContext.
class RomProject : public std::enable_shared_from_this<RomProject> {
public:
    using OpenViewCallback = std::function<void(const ItemTreeEntryRef&)>;
    using BinaryChange = std::function<void(std::vector<uint8_t>&)>;

    // The project opened last, or null before the first open and after a failed one.
    static std::shared_ptr<RomProject> get_current();

    // Opens a ROM file: asks about a backup left by a cut-off save first, then loads the ROM as a
    // task and reports to `host` on the main loop (on_file_opened / on_file_opened_error). Answers
    // false when the user cancelled at the backup question: then nothing is opened and `host`
    // hears nothing, so the caller must not wait for a completion.
    static bool open(const std::filesystem::path& filename, ProjectHost& host);
    // The backup question and its consequence. A backup with the ROM's own bytes goes without a
    // question. Answers false when the open is cancelled; a failure to restore or delete the
    // backup after a choice throws.
    static bool handle_backup_restore(const std::filesystem::path& rom_path, const std::filesystem::path& backup_path,
                                      ProjectHost& host);

    RomProject(std::filesystem::path filename, OpenViewCallback open_view);
    ~RomProject();
    RomProject(const RomProject&) = delete;
    RomProject& operator=(const RomProject&) = delete;

    // Reads the ROM file and builds everything that belongs to it. A file that is not a ROM throws
    // UserValueError; operating-system errors come out marked as user errors.
    void load(TaggableContext* transaction = nullptr);

    // The ROM file. Save As changes it; the backup of the next save then lies beside the new file.
    const std::filesystem::path& filename() const { return rom_filename; }
    void set_filename(std::filesystem::path filename) { rom_filename = std::move(filename); }
    lanternox_files::ProjectFileManager get_project_file_manager() const;

    // --- Game files -------------------------------------------------------------------------
    // The first open of a path reads and deserialises it and fixes its handler and options; later
    // opens return the same model whatever handler and options they pass. A plain and a
    // thread-safe open of one path reach the same model.
    template <typename H>
    std::shared_ptr<typename H::ModelType> open_file_in_rom(std::string_view path, const H& handler,
                                                            const lanternox_files::HandlerOptions& options = {}) {
        return model_as<typename H::ModelType>(path, open_model(path, handler, options));
    }
    // The path's context: created on the first thread-safe open, the same object afterwards.
    template <typename H>
    std::shared_ptr<ModelContext<typename H::ModelType>> open_file_in_rom(
        std::string_view path, const H& handler, Threadsafe, const lanternox_files::HandlerOptions& options = {}) {
        using M = typename H::ModelType;
        std::lock_guard guard(cache_mutex);
        return context_as<M>(path, model_as<M>(path, open_model(path, handler, options)));
    }

    // A model stored inside a SIR0 wrapper; saved wrapped again.
    template <lanternox_files::Sir0Unwrappable T>
    std::shared_ptr<T> open_sir0_file_in_rom(std::string_view path) {
        return model_as<T>(path, open_sir0_model(path, typeid(T), [](const lanternox_files::Sir0& container) {
                               return std::shared_ptr<lanternox_files::Model>(
                                   lanternox_files::FileType::SIR0.unwrap_obj<T>(container));
                           }));
    }
    template <lanternox_files::Sir0Unwrappable T>
    std::shared_ptr<ModelContext<T>> open_sir0_file_in_rom(std::string_view path, Threadsafe) {
        std::lock_guard guard(cache_mutex);
        return context_as<T>(path, open_sir0_file_in_rom<T>(path));
    }

    // The sprite configuration; created in the ROM when it has none.
    std::shared_ptr<lanternox_files::Sprconf> open_sprconf();
    std::shared_ptr<ModelContext<lanternox_files::Sprconf>> open_sprconf(Threadsafe);

    bool is_opened(std::string_view path) const;

    // Marks a cached path, or the path whose cached model is this very object (models are told
    // apart by identity: two equal models of different paths stay different). A path or model that
    // is not cached is a programming error (std::logic_error), and so is a ModelContext: users of
    // a context mark by path.
    void mark_as_modified(std::string_view path);
    void mark_as_modified(const lanternox_files::Model& model);
    [[noreturn]] void mark_as_modified(const ModelContextBase& context);
    // For changes without a cached model: binaries, raw files, the header, the banner.
    void force_mark_as_modified();
    bool has_modifications() const;
    // Whether this path is marked modified (changes of binaries mark no path).
    bool is_modified(std::string_view path) const;
    // The paths marked since the last save, in the order first marked.
    std::vector<std::string> get_modified_paths() const;

    // Raw files. save_file_manually drops the path's cached model and context (a context handed
    // out before keeps the old model) but keeps its handler and options; the next open reads the
    // new bytes.
    std::vector<uint8_t> open_file_manually(std::string_view path) const;
    void save_file_manually(std::string_view path, std::vector<uint8_t> bytes);
    void create_file_manually(std::string_view path, std::vector<uint8_t> bytes);
    // Serialises `model` into a new ROM file (nds::FileExistsError when the path is taken) and
    // caches a fresh model read back from those bytes, not `model` itself. Marks nothing.
    template <typename H>
    std::vector<uint8_t> create_new_file(std::string_view path, const typename H::ModelType& model, const H& handler,
                                         const lanternox_files::HandlerOptions& options = {}) {
        return create_new_file_from(path, model, handler, options);
    }
    void ensure_dir(std::string_view path);
    bool file_exists(std::string_view path) const;
    // Without folder: full paths of every file with that extension. With one: the file names in
    // it, or nothing when the folder does not exist.
    std::vector<std::string> get_files_with_ext(std::string_view extension,
                                                std::optional<std::string_view> folder = std::nullopt) const;
    nds::FolderListing get_rom_folder(std::string_view path) const;

    // --- ROM and modules --------------------------------------------------------------------
    std::shared_ptr<AbstractModule> get_rom_module() const { return rom_module; }
    // std::out_of_range when no module of that name is loaded (the ROM module is not among them).
    std::shared_ptr<AbstractModule> get_module(std::string_view name) const;
    // Registry order, then the ROM module unless left out.
    std::vector<std::shared_ptr<AbstractModule>> get_modules(bool include_rom_module = true) const;
    std::shared_ptr<SpriteProvider> get_sprite_provider() const { return sprite_provider; }
    std::shared_ptr<StringProvider> get_string_provider() const { return string_provider; }
    lanternox_files::IconBanner& get_icon_banner();

    // The header title and game code. Text the container cannot store (not ASCII, or longer than
    // its field) throws UserValueError and changes nothing.
    std::string get_rom_name() const;
    void set_rom_name(std::string_view name);
    std::string get_id_code() const;
    void set_id_code(std::string_view id_code);

    // The static game data of the ROM's edition; built on the first call, the same afterwards.
    std::shared_ptr<lanternox_files::Pmd2Data> load_rom_data();

    // Asks the modules in registry order; the first answer is opened. Without answer nothing
    // happens, or with `raise_exception` it throws "No handler for request.".
    void request_open(const OpenRequest& request, bool raise_exception = false);

    // --- Patches ----------------------------------------------------------------------------
    lanternox_files::Patcher& create_patcher();
    // A patch that cannot tell for this ROM counts as not applied.
    bool is_patch_applied(std::string_view name);
    // Switches that depend on the ROM's patches; the main window calls this after every load.
    void init_patch_properties();

    // --- Binaries ---------------------------------------------------------------------------
    std::vector<uint8_t> get_binary(BinaryName binary);
    std::vector<uint8_t> get_binary(std::string_view section_name);
    std::vector<uint8_t> get_binary(const lanternox_files::Pmd2Binary& section);
    // Hands the binary's current bytes to `read` without copying them; they are valid only during
    // the call, which must not change the project.
    void read_binary(const lanternox_files::Pmd2Binary& section,
                     const std::function<void(std::span<const uint8_t>)>& read);
    // Hands a copy of the binary to `change` and writes it back (nothing is written when `change`
    // throws); marks the project modified. Tables inside binaries are changed only this way.
    void modify_binary(BinaryName binary, const BinaryChange& change);
    void modify_binary(std::string_view section_name, const BinaryChange& change);
    void modify_binary(const lanternox_files::Pmd2Binary& section, const BinaryChange& change);

    // --- Saving -----------------------------------------------------------------------------
    // Serialises the cached model of `path` into the container with its handler and options
    // (inside its context when it has one). `assert_that`, when given, must be that model.
    void prepare_save_model(std::string_view path, const lanternox_files::Model* assert_that = nullptr);
    // Saves as a task: modified models, the banner, then the file. Reports to `host` (if any) on
    // the main loop. The modified state is cleared only once the file was written. The task keeps
    // the project alive, so the project must be owned by a std::shared_ptr.
    void save(ProjectHost* host);
    // Writes the container to the ROM file, crash-safe: the old file is first kept as the backup
    // in the project folder, the new one then replaces the old in one step, and only then is the
    // backup deleted. At no moment is either file half written under its own name. The project
    // folder is created here, when there is an old file to keep; once the new file is written, a
    // backup that cannot be deleted is logged and the save still succeeds.
    void save_as_is();

private:
    struct CachedFile {
        std::shared_ptr<lanternox_files::Model> model;  // null once save_file_manually dropped it
        std::shared_ptr<ModelContextBase> context;
        const lanternox_files::Handler* handler = nullptr;
        lanternox_files::HandlerOptions options;
    };

    nds::Rom& container() const;
    std::shared_ptr<lanternox_files::Model> open_model(std::string_view path, const lanternox_files::Handler& handler,
                                                       const lanternox_files::HandlerOptions& options);
    std::shared_ptr<lanternox_files::Model> open_sir0_model(
        std::string_view path, const std::type_info& type,
        const std::function<std::shared_ptr<lanternox_files::Model>(const lanternox_files::Sir0&)>& unwrap);
    std::vector<uint8_t> create_new_file_from(std::string_view path, const lanternox_files::Model& model,
                                              const lanternox_files::Handler& handler,
                                              const lanternox_files::HandlerOptions& options);
    std::shared_ptr<ModelContextBase>& context_slot(std::string_view path);
    [[noreturn]] static void fail_model_type(std::string_view path);
    void save_now();
    const lanternox_files::Pmd2Binary& binary_section(std::string_view section_name);

    template <typename M>
    static std::shared_ptr<M> model_as(std::string_view path, const std::shared_ptr<lanternox_files::Model>& model) {
        auto typed = std::dynamic_pointer_cast<M>(model);
        if (!typed) fail_model_type(path);
        return typed;
    }
    template <typename M>
    std::shared_ptr<ModelContext<M>> context_as(std::string_view path, const std::shared_ptr<M>& model) {
        std::lock_guard guard(cache_mutex);
        auto& slot = context_slot(path);
        if (!slot) slot = std::make_shared<ModelContext<M>>(model);
        auto typed = std::dynamic_pointer_cast<ModelContext<M>>(slot);
        if (!typed) fail_model_type(path);
        return typed;
    }

    std::filesystem::path rom_filename;
    OpenViewCallback open_view;
    std::unique_ptr<nds::Rom> rom;
    std::shared_ptr<lanternox_files::Pmd2Data> static_data;

    std::shared_ptr<AbstractModule> rom_module;
    std::vector<std::pair<std::string, std::shared_ptr<AbstractModule>>> modules;  // registry order
    std::shared_ptr<SpriteProvider> sprite_provider;
    std::shared_ptr<StringProvider> string_provider;
    std::unique_ptr<lanternox_files::IconBanner> icon_banner;
    std::unique_ptr<lanternox_files::Patcher> patcher;

    // Guards the cache, the container and the modified marks; re-entrant, as opening a file may
    // read the static data or open another file.
    mutable std::recursive_mutex cache_mutex;
    std::map<std::string, CachedFile, std::less<>> files;
    std::vector<std::string> modified_paths;  // in the order first marked, each once
    bool forced_modified = false;
    // Counts forced marks, so a save clears the flag only when nothing forced it while it ran.
    uint64_t forced_marks = 0;
};

}  // namespace lanternox
