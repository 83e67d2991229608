#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox_files/core/implementation.h"

namespace lanternox {

// The user's settings in config.ini of the shared configuration folder. Every change is written to
// the file at once. Stores of the same file within one process share one in-memory table, so a
// store never writes back values that another store has since changed; the file is read when the
// first of them is made.
class LanternoxSettingsStore {
public:
    static constexpr const char* CONFIG_FILE_NAME = "config.ini";

    static constexpr const char* SECT_GENERAL = "General";
    static constexpr const char* SECT_WINDOW = "Window";
    static constexpr const char* SECT_RECENT_FILES = "Recent";
    static constexpr const char* SECT_INTEGRATION_DISCORD = "Discord";

    static constexpr const char* KEY_ASSISTANT_SHOWN = "assistant_shown";
    static constexpr const char* KEY_GTK_THEME = "gtk_theme";
    static constexpr const char* KEY_LOCALE = "locale";
    static constexpr const char* KEY_USE_NATIVE_FILE_HANDLERS = "use_native_file_handlers";
    // Kept in the file as read and written back with it; the program runs tasks one way only and
    // reads nothing from it (docs/decisions.md, "Background tasks").
    static constexpr const char* KEY_ASYNC_CONFIGURATION = "async_configuration";
    static constexpr const char* KEY_ALLOW_SENTRY = "send_error_reports";
    static constexpr const char* KEY_SENTRY_USER_ID = "error_reports_user_id";
    static constexpr const char* KEY_ENABLE_CSD = "enable_csd";
    static constexpr const char* KEY_APPROVED_PLUGINS = "approved_plugins";
    static constexpr const char* KEY_SHOW_SYMBOLS_SCREEN_WARNING = "symbols_warning";

    static constexpr const char* KEY_WINDOW_SIZE_X = "width";
    static constexpr const char* KEY_WINDOW_SIZE_Y = "height";
    static constexpr const char* KEY_WINDOW_POS_X = "pos_x";
    static constexpr const char* KEY_WINDOW_POS_Y = "pos_y";
    static constexpr const char* KEY_WINDOW_IS_MAX = "is_max";

    static constexpr const char* KEY_RECENT_1 = "file1";
    static constexpr const char* KEY_RECENT_2 = "file2";
    static constexpr const char* KEY_RECENT_3 = "file3";
    static constexpr const char* KEY_RECENT_4 = "file4";
    static constexpr const char* KEY_RECENT_5 = "file5";

    static constexpr const char* KEY_INTEGRATION_DISCORD_DISCORD_ENABLED = "enabled";

    // Makes the configuration folder (with missing parents). A file that cannot be read or parsed
    // is logged and the store goes on with the entries read before the fault.
    LanternoxSettingsStore();

    const std::filesystem::path& config_dir() const { return dir; }
    const std::filesystem::path& config_file() const { return file; }

    // Setters write the whole file and throw std::filesystem::filesystem_error when that fails.
    // A value with a line break throws lanternox_files::UserValueError and is not stored.

    std::vector<std::string> get_recent_files() const;
    // The first five paths go to file1 onwards; keys beyond the list keep their values.
    void set_recent_files(const std::vector<std::string>& paths);

    std::optional<std::pair<int, int>> get_window_size() const;
    void set_window_size(std::pair<int, int> size);
    std::optional<std::pair<int, int>> get_window_position() const;
    void set_window_position(std::pair<int, int> position);
    bool get_window_maximized() const;
    void set_window_maximized(bool value);

    bool get_assistant_shown() const;
    void set_assistant_shown(bool value);

    std::optional<std::string> get_gtk_theme(std::optional<std::string> default_value = std::nullopt) const;
    void set_gtk_theme(const std::string& name);

    // The empty text means: follow the environment.
    std::string get_locale(const std::string& default_value = "") const;
    void set_locale(const std::string& code);

    lanternox_files::ImplementationType get_implementation_type() const;
    void set_implementation_type(lanternox_files::ImplementationType type);

    bool get_allow_sentry() const;
    void set_allow_sentry(bool value);
    // Whether the user was asked at all.
    bool is_allow_sentry_set() const;
    // The anonymous id sent with crash reports; made (a random version-4 UUID) and saved on first use.
    std::string getset_sentry_user_id();

    bool csd_enabled() const;
    void set_csd_enabled(bool value);

    std::vector<std::string> get_approved_plugins() const;
    void set_approved_plugins(const std::vector<std::string>& names);

    bool get_show_symbols_screen_warning() const;
    void set_show_symbols_screen_warning(bool value);

    // Every section of the settings with its keys and values, in file order (crash reports carry them).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> all_sections() const;

    bool get_integration_discord_enabled() const;
    void set_integration_discord_enabled(bool value);

private:
    struct SharedConfig;
    // The table of `file`, shared with the other stores of that file that are alive.
    static std::shared_ptr<SharedConfig> shared_config_for(const std::filesystem::path& file);

    std::optional<std::string> get(const char* section, const char* key) const;
    // Sets every pair, then writes the file, all under the shared table's lock.
    void set(const char* section, const std::vector<std::pair<const char*, std::string>>& values);

    std::filesystem::path dir;
    std::filesystem::path file;
    std::shared_ptr<SharedConfig> shared;
};

}  // namespace lanternox
