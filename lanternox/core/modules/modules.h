#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/plugin_finder.h"

namespace lanternox {

class LanternoxSettingsStore;

// The process-wide registry of editor module classes, filled once at start-up.
class Modules {
public:
    // The plugin question itself: answers whether the user accepted the archives `sorted_names`
    // found in `plugin_dir`. The default shows the warning dialog.
    using AskFunction =
        std::function<bool(const std::vector<std::string>& sorted_names, const std::filesystem::path& plugin_dir)>;
    using Confirmation = std::function<bool(const std::vector<std::string>& names, LanternoxSettingsStore& settings,
                                            const std::filesystem::path& plugin_dir)>;
    // Tells the user about approved plugin archives that were skipped, one text for each. The
    // default shows a warning dialog.
    using ReportFunction = std::function<void(const std::vector<std::string>& problems)>;

    // Offers the plugins of <shared config dir>/plugins, collects `builtin` and then the classes of
    // approved plugins (a later class of a known name replaces the earlier one), orders them by
    // their dependencies and calls each class's load(). A plugin archive that cannot be used is
    // logged, reported through `report` and skipped; start-up goes on without it. Other failures
    // are logged and passed on; a dependency cycle is a DependencyCycleError.
    static void load(LanternoxSettingsStore& settings, const std::vector<ModuleClass>& builtin,
                     const AskFunction& ask = {}, const ReportFunction& report = {});

    // True to load the plugins. Without a question when the sorted names and the SHA-256 of each
    // archive's bytes match the approved list ("name:sha256" entries), so that an approved name
    // whose content was replaced is asked about again. Yes stores the list; anything else stores
    // nothing.
    static bool confirm_plugin_load(const std::vector<std::string>& names, LanternoxSettingsStore& settings,
                                    const std::filesystem::path& plugin_dir, const AskFunction& ask = {});
    // The warning dialog: modal, without parent window.
    static bool ask_with_dialog(const std::vector<std::string>& sorted_names, const std::filesystem::path& plugin_dir);
    // The report of skipped plugins: a modal warning without parent window.
    static void report_with_dialog(const std::vector<std::string>& problems);

    // The registry in registry order; empty before load().
    static const std::vector<ModuleClass>& all();
    // The class registered as "rom"; std::logic_error when there is none.
    static const ModuleClass& get_rom_module();

    // Empties the registry and forgets the plugins' finders (their libraries stay loaded); for tests.
    static void reset();
};

// Lists the archives in `plugin_dir`; with none, nothing is asked. Otherwise the finder is returned
// when `confirmation` approved the archives, and nothing when not. The finder is bound to the
// contents the archives had when the question was put, so that it extracts none whose bytes
// changed since, nor any archive that was not part of the question.
std::optional<LanternoxPluginFinder> load_plugins(const Modules::Confirmation& confirmation,
                                                  LanternoxSettingsStore& settings,
                                                  const std::filesystem::path& plugin_dir);

// The approved-list entries for these archives: their sorted names, each with ":" and its SHA-256.
std::vector<std::string> plugin_approval_entries(const std::vector<std::string>& names,
                                                 const std::filesystem::path& plugin_dir);

}  // namespace lanternox
