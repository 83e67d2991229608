#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::gfxcrunch {

class LxGfxcrunchDialog;

// Where the converter is looked for and where its runs work. The defaults: the program's data
// folder, the PATH of the process, the system's temporary folder.
struct GfxcrunchEnvironment {
    std::filesystem::path data_dir;
    std::string search_path;
    std::filesystem::path temp_root;
};

// How the converter is started: the program, the arguments before the input and output paths,
// and whether a shell runs it (never).
struct GfxcrunchCmd {
    std::string command;
    std::vector<std::string> base_args;
    bool shell = false;
};

// The external sprite converter: turns a folder of editable sprite files into a WAN sprite and
// back. It is not part of the program: the user puts the converter file into the data folder, and
// outside Windows it runs under `wine`. Each conversion shows its output in a modal console
// dialog. The module adds nothing to the tree.
class GfxcrunchModule : public AbstractModule {
public:
    static constexpr const char* GFXCRUNCH_BIN = "ppmd_gfxcrunch.exe";
    static constexpr const char* WINE_BIN = "wine";
    static constexpr bool ENABLE_GFXCRUNCH = true;

    static const char* name() { return "gfxcrunch"; }
    static const char* class_name() { return "GfxcrunchModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }

    explicit GfxcrunchModule(RomProject& rom_project);
    ~GfxcrunchModule() override;
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // Whether the converter file is in the data folder and, outside Windows, `wine` is on the
    // search path. Looked up anew on every call.
    bool is_available() const;
    // The converter's command; outside Windows `wine` as found on the search path (its bare name
    // when it is not there).
    GfxcrunchCmd get_gfxcrunch_cmd() const;

    // Converts the sprite folder `dir_fn` into WAN bytes. A run that does not succeed throws the
    // user error "The gfxcrunch process failed.".
    std::vector<uint8_t> import_sprite(const std::filesystem::path& dir_fn);
    // Converts WAN bytes into the folder `dir_fn`; fails as import_sprite does.
    void export_sprite(const std::vector<uint8_t>& wan, const std::filesystem::path& dir_fn);

    void open_gfxcrunch_page();

    const GfxcrunchEnvironment& environment() const { return env; }
    void set_environment(GfxcrunchEnvironment environment) { env = std::move(environment); }
    // Called with each conversion's dialog before it runs (tests watch and answer it there).
    void set_dialog_observer(std::function<void(LxGfxcrunchDialog&)> observer) {
        dialog_observer = std::move(observer);
    }

private:
    std::filesystem::path converter_path() const;
    // The full path of `program` in the search path's folders, or empty.
    std::filesystem::path find_in_search_path(const std::string& program) const;
    // Runs the converter from `input` to `output` in a new dialog; throws unless it succeeded.
    void run(const std::filesystem::path& input, const std::filesystem::path& output,
             const std::filesystem::path& working_dir);

    GfxcrunchEnvironment env;
    std::function<void(LxGfxcrunchDialog&)> dialog_observer;
};

}  // namespace lanternox::gfxcrunch
