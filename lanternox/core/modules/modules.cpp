/*
 * Builds the module registry for a run. It finds plugin archives and asks whether to run them
 * unless the same archives with the same contents were approved before. It then merges the plugin
 * module classes over the built-in ones by name, orders the result by dependencies and calls each
 * class's load hook in that order. The registry and the plugin finders are function-local statics
 * shared by load(), all(), get_rom_module() and reset(). A failure while merging, or a dependency
 * cycle, leaves the registry empty and rethrows.
 */
#include "lanternox/core/modules/modules.h"

#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "base/read_file.h"
#include "lanternox/core/modules/dep.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/plugin_archive.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

namespace fs = std::filesystem;
using lanternox_files::_;
using lanternox_files::f;

namespace {

std::shared_ptr<spdlog::logger> modules_logger() {
    static auto log = get_logger("lanternox.core.modules");
    return log;
}

// Filled by Modules::load and emptied by reset(); all() hands it out by reference.
std::vector<ModuleClass>& registry() {
    static std::vector<ModuleClass> classes;
    return classes;
}

// The plugins' finders, after every built-in module in the search order. They live for the run.
std::vector<LanternoxPluginFinder>& finders() {
    static std::vector<LanternoxPluginFinder> list;
    return list;
}

// Example: {"a", "b"} with ", " gives "a, b". The separator goes only between names, and an empty
// list gives an empty string.
std::string join(const std::vector<std::string>& names, const char* separator) {
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : separator) + name;
    return joined;
}

std::string archive_digest(const fs::path& path) {
    try {
        return plugin_archive_digest(lxbase::read_file(path));
    } catch (const fs::filesystem_error&) {
        // An unreadable archive gets a digest that no approval holds; the finder then reports it.
        return "unreadable";
    }
}

}  // namespace

// Sorted by name before the digests are appended, so {b.zip, a.zip} becomes a.zip:<its digest>,
// b.zip:<its digest>, whatever order the names came in.
std::vector<std::string> plugin_approval_entries(const std::vector<std::string>& names, const fs::path& plugin_dir) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (auto& name : sorted) name += ":" + archive_digest(plugin_dir / name);
    return sorted;
}

std::optional<LanternoxPluginFinder> load_plugins(const Modules::Confirmation& confirmation,
                                                  LanternoxSettingsStore& settings, const fs::path& plugin_dir) {
    LanternoxPluginFinder finder(plugin_dir);
    if (finder.archive_names().empty()) return std::nullopt;
    modules_logger()->info("Found potential plugins to load: {}", join(finder.archive_names(), ", "));
    // The contents the answer is about. Read back from the settings instead, an archive whose name
    // the stored list cannot hold (one with a ",") would have no digest and go unchecked.
    std::map<std::string, std::string> asked_about;
    for (const auto& name : finder.archive_names()) asked_about[name] = archive_digest(plugin_dir / name);
    // A refusal drops every plugin, not only the new ones.
    if (!confirmation(finder.archive_names(), settings, plugin_dir)) return std::nullopt;
    finder.set_approved_digests(std::move(asked_about));
    return finder;
}

// Asks only when the sorted name:digest list differs from the stored one as a whole, so adding,
// removing or changing any archive asks about all of them again.
bool Modules::confirm_plugin_load(const std::vector<std::string>& names, LanternoxSettingsStore& settings,
                                  const fs::path& plugin_dir, const AskFunction& ask) {
    const std::vector<std::string> entries = plugin_approval_entries(names, plugin_dir);
    if (entries == settings.get_approved_plugins()) return true;

    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // A given ask function takes the place of the dialog.
    const bool accepted = ask ? ask(sorted, plugin_dir) : ask_with_dialog(sorted, plugin_dir);
    if (!accepted) return false;
    // Stored only on yes. A refusal leaves the stored list as it was, so the same archives are
    // asked about again the next time.
    settings.set_approved_plugins(entries);
    return true;
}

bool Modules::ask_with_dialog(const std::vector<std::string>& sorted_names, const fs::path& plugin_dir) {
    const std::string text =
        f(_("Lanternox found the following plugins in your plugins directory ({plugin_dir}).\n\n"
            "Do you want to continue with these plugins? These plugins contain code which will run on your "
            "computer once you accept this dialog with 'Yes'.\n"
            "Only continue if you trust the authors of the patches. Malicious people could otherwise hijack your "
            "computer and/or steal information.\n\n"
            "Clicking 'Yes' will remember this plugin configuration and not ask you again next time."),
          fmt::arg("plugin_dir", plugin_dir.string()));
    // Modal, with Yes and No buttons; below the message the names go in a read-only text view, so
    // a long list scrolls.
    Gtk::MessageDialog dialog(text, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO, true);
    dialog.set_title("Lanternox");

    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->get_buffer()->set_text(join(sorted_names, ","));
    view->set_editable(false);
    scrolled->set_size_request(100, 80);
    scrolled->add(*view);
    dialog.get_content_area()->pack_start(*scrolled, true, true);
    scrolled->show_all();

    // run() blocks until a button is pressed or the dialog is closed. Closing gives a response
    // other than yes, which counts as a refusal.
    const int response = dialog.run();
    dialog.hide();
    return response == Gtk::RESPONSE_YES;
}

void Modules::report_with_dialog(const std::vector<std::string>& problems) {
    Gtk::MessageDialog dialog(_("Some plugins could not be loaded. Lanternox starts without them."), false,
                              Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
    dialog.set_title("Lanternox");
    dialog.set_secondary_text(join(problems, "\n\n"));
    dialog.run();
    dialog.hide();
}

// Runs in four timed phases: plugin approval, merging the classes, resolving dependencies, then
// calling each class's load hook.
void Modules::load(LanternoxSettingsStore& settings, const std::vector<ModuleClass>& builtin, const AskFunction& ask,
                   const ReportFunction& report) {
    auto load_span = record_span("sys", "mod-load");
    {
        auto span = record_span("sys", "mod-load/load-plugins");
        const fs::path plugin_dir = lanternox_files::ProjectFileManager::shared_config_dir() / "plugins";
        // Created if missing before the finder looks into it.
        fs::create_directories(plugin_dir);
        auto confirmation = [&ask](const std::vector<std::string>& names, LanternoxSettingsStore& store,
                                   const fs::path& folder) { return confirm_plugin_load(names, store, folder, ask); };
        if (auto finder = load_plugins(confirmation, settings, plugin_dir)) finders().push_back(std::move(*finder));
    }

    std::vector<ModuleClass>& classes = registry();
    {
        auto span = record_span("sys", "mod-load/construct-modules");
        // Starts from an empty registry; built-in classes go in first, then each finder's classes
        // in order.
        classes.clear();
        auto collect = [&classes](const ModuleClass& module_class) {
            auto same = std::find_if(classes.begin(), classes.end(),
                                     [&](const ModuleClass& known) { return known.name == module_class.name; });
            // A class whose name was already collected takes the earlier class's place and
            // position. So a plugin module named like a built-in one replaces it, and a later
            // plugin wins over an earlier one.
            if (same != classes.end()) {
                *same = module_class;
            } else {
                classes.push_back(module_class);
            }
        };
        std::vector<std::string> problems;
        try {
            for (const auto& module_class : builtin) collect(module_class);
            for (auto& finder : finders()) {
                for (const auto& module_class : finder.module_classes()) collect(module_class);
                problems.insert(problems.end(), finder.problems().begin(), finder.problems().end());
            }
        } catch (const std::exception& error) {
            modules_logger()->error("Failed loading modules. {}", error.what());
            // Leaves no half-filled registry for all() to hand out.
            classes.clear();
            throw;
        }
        // A plugin that cannot be used costs the user that plugin, not the program.
        if (!problems.empty()) {
            for (const auto& problem : problems) modules_logger()->error("Skipped a plugin. {}", problem);
            if (report) {
                report(problems);
            } else {
                report_with_dialog(problems);
            }
        }
    }
    if (classes.empty()) {
        modules_logger()->error("No modules found.");
        throw lanternox_files::Error("No modules found.");
    }

    std::vector<std::string> order;
    {
        auto span = record_span("sys", "mod-load/resolve-dependencies");
        std::map<std::string, std::vector<std::string>> dependencies;
        // Names are unique here because collect replaced duplicates; dependencies naming no
        // registered class still take part in the ordering.
        for (const auto& module_class : classes) dependencies[module_class.name] = module_class.depends_on;
        try {
            order = dep(dependencies);
        } catch (const DependencyCycleError& error) {
            modules_logger()->error("Failed loading modules. {}", error.what());
            classes.clear();
            throw;
        }
    }

    {
        auto span = record_span("sys", "mod-load/load-modules");
        auto position = [&order](const ModuleClass& module_class) {
            // Each class name is a key of the dependency map, so it is always found, and its index
            // is its place in the flattened layers.
            return std::find(order.begin(), order.end(), module_class.name) - order.begin();
        };
        // Puts the registry in dependency order, with names alphabetical inside a layer. For
        // example, if rom depends on nothing and map_bg depends on rom, rom's load runs first.
        std::stable_sort(classes.begin(), classes.end(),
                         [&](const ModuleClass& a, const ModuleClass& b) { return position(a) < position(b); });
        try {
            for (const auto& module_class : classes) {
                auto module_span = record_span("module-load", module_class.class_name);
                // A class without a load hook is skipped; an exception here leaves the registry
                // filled and ordered.
                if (module_class.load) module_class.load();
            }
        } catch (const std::exception& error) {
            modules_logger()->error("Failed loading modules. {}", error.what());
            throw;
        }
    }
}

const std::vector<ModuleClass>& Modules::all() {
    return registry();
}

const ModuleClass& Modules::get_rom_module() {
    for (const auto& module_class : registry()) {
        // Found by its registered name, which may belong to a plugin's replacement for the
        // built-in class.
        if (module_class.name == "rom") return module_class;
    }
    throw std::logic_error("No module is registered as rom.");
}

// Empties both statics, so a later load() starts with no finders and no classes.
void Modules::reset() {
    registry().clear();
    finders().clear();
}

}  // namespace lanternox
