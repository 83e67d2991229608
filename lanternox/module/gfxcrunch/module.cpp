/*
 * Runs the external sprite converter: it builds the command line (the converter itself on Windows,
 * the converter as an argument of WINE_BIN elsewhere), gives each conversion a throwaway folder
 * and hands the run to a modal console dialog. import_sprite and export_sprite each make a
 * RunFolder, put the WAN file there as output or input and call run, which throws a user error
 * unless the dialog reports success. The folder is removed on return either way. Availability and
 * the command are looked up again from env on every call, so set_environment applies from the next
 * one on.
 */
#include "lanternox/module/gfxcrunch/module.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <system_error>

#include "base/atomic_file.h"
#include "base/read_file.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/gfxcrunch/widget/gfxcrunch_dialog.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::gfxcrunch {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<spdlog::logger> logger() {
    return get_logger("lanternox.module.gfxcrunch");
}

bool is_windows() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

// A folder of its own for one conversion, removed with everything in it however the run ends.
class RunFolder {
public:
    explicit RunFolder(const fs::path& root) {
        // g_mkdtemp rewrites the trailing six X characters of this buffer in place and creates
        // that folder, so the pattern itself becomes the folder's path.
        std::string pattern = (root / "lanternox-gfxcrunch-XXXXXX").string();
        if (g_mkdtemp(pattern.data()) == nullptr) {
            // The errno left by the failed g_mkdtemp call becomes the error code.
            throw fs::filesystem_error("Cannot make a temporary folder", root,
                                       std::error_code(errno, std::generic_category()));
        }
        dir = pattern;
    }
    ~RunFolder() {
        // Errors are ignored because this destructor also runs during unwinding from a failed run
        // and must not throw.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const fs::path& path() const { return dir; }

private:
    fs::path dir;
};

[[noreturn]] void fail_run() {
    // Every failed run throws this same user error, whatever status or exit code the dialog ended
    // with.
    std::rethrow_exception(lanternox_files::make_user_err("RuntimeError", _("The gfxcrunch process failed.")));
}

}  // namespace

GfxcrunchModule::GfxcrunchModule(RomProject& rom_project) : AbstractModule(rom_project) {
    // An unset PATH becomes an empty search path, in which nothing is found, so outside Windows
    // is_available is false.
    const char* path = std::getenv("PATH");
    env = {.data_dir = data_dir(), .search_path = path ? path : "", .temp_root = g_get_tmp_dir()};
}

GfxcrunchModule::~GfxcrunchModule() = default;

const ModuleClass& GfxcrunchModule::module_class() const {
    return ModuleClass::of<GfxcrunchModule>();
}

void GfxcrunchModule::load_tree_items(ItemTree&) {}

fs::path GfxcrunchModule::converter_path() const {
    return env.data_dir / GFXCRUNCH_BIN;
}

fs::path GfxcrunchModule::find_in_search_path(const std::string& program) const {
    // The list is split on ':'. For "/usr/bin::/opt/bin" the folders are "/usr/bin", "" and
    // "/opt/bin"; the empty one is skipped and does not stand for the current folder.
    std::stringstream folders(env.search_path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const fs::path candidate = fs::path(folder) / program;
        std::error_code error;
        // The first folder holding a regular file that may be executed wins. The error_code form
        // turns an unreadable folder into a miss rather than an exception.
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool GfxcrunchModule::is_available() const {
    if (!ENABLE_GFXCRUNCH) return false;
    std::error_code error;
    // A failed check counts as absent, because exists returns false when it sets the error code.
    if (!fs::exists(converter_path(), error)) return false;
    if (!is_windows() && find_in_search_path(WINE_BIN).empty()) return false;
    return true;
}

GfxcrunchCmd GfxcrunchModule::get_gfxcrunch_cmd() const {
    if (is_windows()) return {.command = converter_path().string(), .base_args = {}, .shell = false};
    const fs::path wine = find_in_search_path(WINE_BIN);
    // With only the bare name, spawning fails because the search path is not consulted, and the
    // dialog shows that failure as an error.
    return {.command = wine.empty() ? std::string(WINE_BIN) : wine.string(),
            .base_args = {converter_path().string()},
            .shell = false};
}

void GfxcrunchModule::run(const fs::path& input, const fs::path& output, const fs::path& working_dir) {
    const GfxcrunchCmd cmd = get_gfxcrunch_cmd();
    // The order is command, base arguments, input, output. Outside Windows this is, for example,
    // the found WINE_BIN path, then the converter path in the data folder, then the input and the
    // output.
    std::vector<std::string> arg_list{cmd.command};
    arg_list.insert(arg_list.end(), cmd.base_args.begin(), cmd.base_args.end());
    arg_list.push_back(input.string());
    arg_list.push_back(output.string());
    std::string shown;
    // Builds a log string such as 'a', 'b', 'c'.
    for (const auto& arg : arg_list) shown += (shown.empty() ? "'" : ", '") + arg + "'";
    logger()->info("Running gfxcrunch: [{}]", shown);

    std::unique_ptr<LxGfxcrunchDialog> dialog(LxGfxcrunchDialog::create(*this));
    // The observer gets the dialog before the run starts, so it can connect to the dialog's
    // signals in time.
    if (dialog_observer) dialog_observer(*dialog);
    // The dialog ends a child that still runs before it returns, so the run's folder can go.
    const GfxcrunchStatus status = dialog->run_conversion(arg_list, working_dir);
    if (status != GfxcrunchStatus::SUCCESS) fail_run();
}

std::vector<uint8_t> GfxcrunchModule::import_sprite(const fs::path& dir_fn) {
    // The run folder is also the working folder of the converter.
    RunFolder tmp(env.temp_root);
    const fs::path output = tmp.path() / "tmp.wan";
    run(dir_fn, output, tmp.path());
    // read_file runs before tmp is destroyed at the return, so the folder still holds tmp.wan
    // while it is read.
    return lxbase::read_file(output);
}

void GfxcrunchModule::export_sprite(const std::vector<uint8_t>& wan, const fs::path& dir_fn) {
    RunFolder tmp(env.temp_root);
    const fs::path input = tmp.path() / "tmp.wan";
    // The WAN bytes are written into the run folder so that the converter reads them from a file.
    lxbase::write_file_atomically(input, wan);
    run(input, dir_fn, tmp.path());
}

void GfxcrunchModule::open_gfxcrunch_page() {
    GError* failure = nullptr;
    Gtk::Window* parent = main_window_or_null();
    // With no main window, the URI is shown without a parent.
    if (!gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, GFXCRUNCH_INFO_URL, GDK_CURRENT_TIME, &failure)) {
        logger()->warn("Could not open {}: {}", GFXCRUNCH_INFO_URL, failure ? failure->message : "unknown error");
        // Frees the error, if any, and sets the pointer back to null.
        g_clear_error(&failure);
    }
}

}  // namespace lanternox::gfxcrunch
