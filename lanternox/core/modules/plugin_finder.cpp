/*
 * Turns approved plugin archives into module classes. The finder lists candidate archives when
 * built; after set_approved_digests, the first module_classes() call runs load_archive for each
 * listed name, which compares the approved digest with freshly read bytes, extracts into a
 * temporary folder, reads META/plugin.json and asks LanternoxPluginLoader for each named factory.
 * Packages of earlier archives are kept in package_folders, so a later archive's module may use a
 * library shipped by an earlier one. Extracted folders are listed in one process-wide object and
 * deleted when static objects are destroyed at exit.
 */
#include "lanternox/core/modules/plugin_finder.h"

#include <glib.h>

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/read_file.h"
#include "lanternox/core/modules/plugin_abi.h"
#include "lanternox/core/modules/plugin_archive.h"
#include "lanternox/core/modules/plugin_error.h"
#include "lanternox/core/modules/plugin_loader.h"

namespace lanternox {

namespace fs = std::filesystem;

namespace {

// Extracted plugins stay until the program ends (their libraries are in use), then go.
class TemporaryFolders {
public:
    // Runs as statics are destroyed at program end; errors are ignored as nothing could report
    // them then.
    ~TemporaryFolders() {
        for (const auto& folder : folders) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
    fs::path make() {
        // glib fills in the XXXXXX with a unique suffix in the system temporary folder and creates
        // it, or returns nullptr.
        gchar* made = g_dir_make_tmp("lanternox-plugin-XXXXXX", nullptr);
        if (!made) throw PluginError("Could not create a temporary folder for the plugins.");
        fs::path folder = made;
        g_free(made);
        // Only the list is guarded, so folders may be made from several threads.
        std::lock_guard lock(mutex);
        folders.push_back(folder);
        return folder;
    }

private:
    std::mutex mutex;
    std::vector<fs::path> folders;
};

TemporaryFolders& temporary_folders() {
    static TemporaryFolders instance;
    return instance;
}

std::vector<uint8_t> read_archive(const fs::path& path) {
    try {
        // Only filesystem errors are reworded here; others reach module_classes(), which adds the
        // archive name itself.
        return lxbase::read_file(path);
    } catch (const fs::filesystem_error& error) {
        throw PluginError("The plugin archive " + path.filename().string() + " cannot be read: " +
                          error.code().message() + ".");
    }
}

// The text before the first "/", or all of it: "pkg/lib/x.so" gives "pkg", "lib.so" gives
// "lib.so".
std::string first_component(const std::string& path) {
    return path.substr(0, path.find('/'));
}

}  // namespace

bool is_plugin_archive_name(const std::string& file_name) {
    const std::string extension = PLUGIN_ARCHIVE_EXTENSION;
    // A name that is only the extension, ".lxplugin", is refused.
    if (file_name.size() <= extension.size()) return false;
    return g_ascii_strcasecmp(file_name.c_str() + file_name.size() - extension.size(), extension.c_str()) == 0;
}

LanternoxPluginFinder::LanternoxPluginFinder(fs::path plugin_dir) : folder(std::move(plugin_dir)) {
    std::error_code error;
    // The error_code overloads end the listing at the first error instead of throwing, so a
    // missing folder gives no names.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code status_error;
        // A failed status check counts as not a regular file; is_regular_file follows links, so a
        // link to a regular file is listed.
        if (is_plugin_archive_name(name) && it->is_regular_file(status_error)) names.push_back(name);
    }
}

const std::vector<ModuleClass>& LanternoxPluginFinder::module_classes() {
    // Engaged before the loop, so loading and its problem list happen once however the archives
    // fare.
    if (!classes) {
        classes.emplace();
        for (const auto& name : names) {
            try {
                LoadedArchive loaded = load_archive(name);
                classes->insert(classes->end(), loaded.classes.begin(), loaded.classes.end());
                // A later archive overwrites a package of the same name, and archives loaded after
                // it see the newer folder.
                for (auto& [package, package_folder] : loaded.packages) package_folders[package] = package_folder;
            } catch (const std::exception& error) {
                // Whatever made the archive unusable (a damaged file, a full disk) skips this one only.
                archive_problems.emplace_back(dynamic_cast<const PluginError*>(&error)
                                                  ? error.what()
                                                  : "The plugin archive " + name + " cannot be used: " + error.what());
            }
        }
    }
    return *classes;
}

LanternoxPluginFinder::LoadedArchive LanternoxPluginFinder::load_archive(const std::string& name) const {
    // The digest is taken from bytes read now, so an archive replaced after the question is
    // refused.
    const auto approval = approved.find(name);
    if (approval == approved.end()) {
        throw PluginError("The plugin archive " + name + " was not approved; restart Lanternox to be asked about it.");
    }
    const std::vector<uint8_t> bytes = read_archive(folder / name);
    if (approval->second != plugin_archive_digest(bytes)) {
        throw PluginError("The plugin archive " + name + " changed since it was approved; restart Lanternox to be " +
                          "asked about it again.");
    }
    // Each archive gets its own folder, registered before extraction so it is removed at exit even
    // when kept.
    const fs::path target = temporary_folders().make();
    // A refused archive leaves no extracted files behind, even where it failed late.
    struct RemoveUnlessKept {
        // Refers to `target`, declared earlier and so destroyed after this guard.
        const fs::path& folder;
        bool keep = false;
        ~RemoveUnlessKept() {
            if (keep) return;
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } extracted{target};
    // On failure extraction removes its own files; the guard then removes the folder, and on a
    // later metadata failure everything extracted.
    const auto written = extract_plugin_archive(bytes, target, name);
    if (std::find(written.begin(), written.end(), PLUGIN_METADATA_FILE) == written.end()) {
        throw PluginError("The plugin archive " + name + " has no " + PLUGIN_METADATA_FILE + ".");
    }

    LoadedArchive loaded;
    nlohmann::json metadata;
    try {
        // JSON errors from parsing, missing keys or wrong types in this block become a PluginError
        // below; PluginErrors thrown inside pass unchanged.
        metadata = nlohmann::json::parse(lxbase::read_text_file(target / PLUGIN_METADATA_FILE));
        const int abi = metadata.at("abi_version").get<int>();
        if (abi != LANTERNOX_PLUGIN_ABI_VERSION) {
            throw PluginError(
                "The plugin archive " + name + " was built for plugin version " + std::to_string(abi) +
                ", but this Lanternox loads plugins of version " + std::to_string(LANTERNOX_PLUGIN_ABI_VERSION) +
                " only. Remove it from the plugins folder or install a version made for this " + "Lanternox.");
        }
        for (const auto& file : metadata.at("files")) {
            const std::string package = first_component(file.get<std::string>());
            // A file's first component is its package, "META" excepted: "fooplug/lib.so" maps
            // "fooplug" to <target>/fooplug.
            if (package != PLUGIN_METADATA_DIR) loaded.packages[package] = target / package;
        }
        for (const auto& [module_name, entry_point] : metadata.at("lanternox.module").items()) {
            const std::string target_name = entry_point.get<std::string>();
            // Splits at the last colon: "pkg/lib.so:make_mod" gives library "pkg/lib.so" and
            // symbol "make_mod".
            const size_t colon = target_name.rfind(':');
            if (colon == std::string::npos) {
                throw PluginError("The plugin archive " + name + " names no factory for module " + module_name + ".");
            }
            const std::string library = target_name.substr(0, colon);
            const std::string package = first_component(library);
            // The archive's own packages first, then those of the archives loaded before it.
            const fs::path* package_folder = nullptr;
            if (auto own = loaded.packages.find(package); own != loaded.packages.end()) {
                package_folder = &own->second;
            } else if (auto earlier = package_folders.find(package); earlier != package_folders.end()) {
                package_folder = &earlier->second;
            }
            // library equal to package means the entry point had no "/", naming a folder and not a
            // library in it.
            if (!is_safe_plugin_entry_name(library) || library == package || !package_folder) {
                throw PluginError("The plugin archive " + name + " lists no package for module " + module_name + ".");
            }
            const ModuleClass* module_class = nullptr;
            try {
                // The loader gets the path below the package folder, "lib.so" for "pkg/lib.so".
                module_class =
                    &LanternoxPluginLoader(*package_folder)
                         .load_module_class(library.substr(package.size() + 1), target_name.substr(colon + 1));
            } catch (const PluginError& error) {
                throw PluginError("The plugin archive " + name + " cannot be used: " + error.what());
            }
            // The metadata key must equal the name the factory reports.
            if (module_class->name != module_name) {
                throw PluginError("The plugin archive " + name + " registers module " + module_name +
                                  ", but its factory describes " + module_class->name + ".");
            }
            loaded.classes.push_back(*module_class);
        }
    } catch (const nlohmann::json::exception& error) {
        throw PluginError("The plugin archive " + name + " has unreadable metadata: " + error.what());
    }
    // Only a fully loaded archive keeps its files; the folder goes at exit.
    extracted.keep = true;
    return loaded;
}

}  // namespace lanternox
