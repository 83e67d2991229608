/*
 * Keeps the user's settings in one INI file and gives typed getters and setters over its sections.
 * Every store of a file reaches the same SharedConfig through a process-wide registry of weak
 * pointers, so the file is parsed once while any store of it lives, and each read or write takes
 * the shared mutex. Setters change a copy of the document, write that copy to disk atomically, and
 * only then install it, so memory never runs ahead of the file. Getters turn stored text into
 * numbers, flags or lists through whole_number and its helpers, falling back to a default when the
 * text does not parse.
 */
#include "lanternox/core/settings/settings_store.h"

#include <charconv>
#include <climits>
#include <map>
#include <mutex>
#include <system_error>

#include <glib.h>
#include <spdlog/spdlog.h>

#include "base/atomic_file.h"
#include "base/read_file.h"
#include "lanternox/core/settings/ini_document.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

// The parsed settings and the mutex that guards every access to them; one instance per settings
// file.
struct LanternoxSettingsStore::SharedConfig {
    std::mutex lock;
    IniDocument document;
};

namespace {

// The order here is the order of the recent-files list: index 0 is file1.
const char* const RECENT_KEYS[] = {
    LanternoxSettingsStore::KEY_RECENT_1, LanternoxSettingsStore::KEY_RECENT_2, LanternoxSettingsStore::KEY_RECENT_3,
    LanternoxSettingsStore::KEY_RECENT_4, LanternoxSettingsStore::KEY_RECENT_5,
};

// A whole number as the settings file writes it: optional sign, decimal digits. Numbers beyond the
// range keep their sign (so "99999999999999999999" still counts as greater than 0).
std::optional<long long> whole_number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view digits(*text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Traces: "-12" gives 12 then -12; "+7" gives 7; "1.5", " 5" or "" give no number;
    // "-9223372036854775808" has a magnitude one above LLONG_MAX and so takes the range branch to
    // LLONG_MIN.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    (void)end;
    if (error == std::errc::result_out_of_range || magnitude > static_cast<unsigned long long>(LLONG_MAX)) {
        return negative ? LLONG_MIN : LLONG_MAX;
    }
    long long value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

// Settings of the form "1"/"0": on when the number is greater than 0; anything that is not a
// whole number gives the default.
bool positive_flag(const std::optional<std::string>& text, bool default_value) {
    auto number = whole_number(text);
    return number ? *number > 0 : default_value;
}

std::optional<std::pair<int, int>> int_pair(const std::optional<std::string>& first,
                                            const std::optional<std::string>& second) {
    auto a = whole_number(first);
    auto b = whole_number(second);
    // Both numbers must be present and fit in int, else neither is given: a width of "3000000000"
    // drops the whole pair.
    if (!a || !b || *a < INT_MIN || *a > INT_MAX || *b < INT_MIN || *b > INT_MAX) return std::nullopt;
    return std::pair{static_cast<int>(*a), static_cast<int>(*b)};
}

std::string flag(bool value) {
    return value ? "1" : "0";
}

// Only the user reads the settings file: it holds the crash-report user id and recent paths.
constexpr auto SETTINGS_FILE_PERMISSIONS = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

void write_settings_file(const std::filesystem::path& path, const std::string& content) {
    lxbase::write_file_atomically(path, content, SETTINGS_FILE_PERMISSIONS);
}

}  // namespace

std::shared_ptr<LanternoxSettingsStore::SharedConfig> LanternoxSettingsStore::shared_config_for(
    const std::filesystem::path& file) {
    // Tables live as long as a store of their file does; the next store after that reads the
    // file anew.
    static std::mutex registry_lock;
    static std::map<std::filesystem::path, std::weak_ptr<SharedConfig>> registry;

    // The registry lock stays held while the file is read, so two threads making the first stores
    // of one file at once get one shared table and one read.
    std::lock_guard guard(registry_lock);
    // operator[] adds an empty weak pointer for a new path; it is overwritten below once the table
    // is made.
    if (auto existing = registry[file].lock()) return existing;
    // Drops entries whose tables have died, so the map does not keep one entry for every path ever
    // used.
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.expired() ? registry.erase(it) : std::next(it);
    }

    auto config = std::make_shared<SharedConfig>();
    std::error_code exists_error;
    // An error while checking existence counts as a missing file, and the store starts empty.
    if (std::filesystem::exists(file, exists_error)) {
        try {
            std::string text = lxbase::read_text_file(file);
            if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
                throw lanternox_files::FormatError("INI", "the file is not UTF-8 text");
            }
            std::string_view content(text);
            if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
            config->document.read(content);
        } catch (const std::exception& error) {
            get_logger("lanternox.core.settings_store")
                ->error("Error reading config, falling back to default. {}", error.what());
        }
    }
    registry[file] = config;
    return config;
}

LanternoxSettingsStore::LanternoxSettingsStore()
    : dir(lanternox_files::ProjectFileManager::shared_config_dir()), file(dir / CONFIG_FILE_NAME) {
    // Throws std::filesystem::filesystem_error when the folder cannot be made.
    std::filesystem::create_directories(dir);
    // Registered under the absolute path rather than under file as spelled.
    shared = shared_config_for(std::filesystem::absolute(file));
}

std::optional<std::string> LanternoxSettingsStore::get(const char* section, const char* key) const {
    std::lock_guard guard(shared->lock);
    return shared->document.get(section, key);
}

std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
LanternoxSettingsStore::all_sections() const {
    std::lock_guard guard(shared->lock);
    return shared->document.all();
}

void LanternoxSettingsStore::set(const char* section, const std::vector<std::pair<const char*, std::string>>& values) {
    // Holding the lock across the write keeps two setters from writing the file in an order other
    // than the one their changes took in memory.
    std::lock_guard guard(shared->lock);
    // Check every value before changing any, so a refused pair leaves the table as it was.
    IniDocument changed = shared->document;
    for (const auto& [key, value] : values) changed.set(section, key, value);
    // If the write throws, the copy is dropped and the table stays as it was, matching the file on
    // disk.
    write_settings_file(file, changed.write());
    shared->document = std::move(changed);
}

std::vector<std::string> LanternoxSettingsStore::get_recent_files() const {
    std::vector<std::string> files;
    for (const char* key : RECENT_KEYS) {
        // Missing keys are skipped, so with file2 absent the value of file3 moves up to index 1.
        if (auto value = get(SECT_RECENT_FILES, key)) files.push_back(*value);
    }
    return files;
}

void LanternoxSettingsStore::set_recent_files(const std::vector<std::string>& paths) {
    std::vector<std::pair<const char*, std::string>> values;
    // Paths past the fifth are ignored; an empty list changes no value yet still rewrites the
    // file.
    for (size_t i = 0; i < paths.size() && i < std::size(RECENT_KEYS); ++i)
        values.emplace_back(RECENT_KEYS[i], paths[i]);
    set(SECT_RECENT_FILES, values);
}

std::optional<std::pair<int, int>> LanternoxSettingsStore::get_window_size() const {
    return int_pair(get(SECT_WINDOW, KEY_WINDOW_SIZE_X), get(SECT_WINDOW, KEY_WINDOW_SIZE_Y));
}

void LanternoxSettingsStore::set_window_size(std::pair<int, int> size) {
    set(SECT_WINDOW,
        {{KEY_WINDOW_SIZE_X, std::to_string(size.first)}, {KEY_WINDOW_SIZE_Y, std::to_string(size.second)}});
}

std::optional<std::pair<int, int>> LanternoxSettingsStore::get_window_position() const {
    return int_pair(get(SECT_WINDOW, KEY_WINDOW_POS_X), get(SECT_WINDOW, KEY_WINDOW_POS_Y));
}

void LanternoxSettingsStore::set_window_position(std::pair<int, int> position) {
    set(SECT_WINDOW,
        {{KEY_WINDOW_POS_X, std::to_string(position.first)}, {KEY_WINDOW_POS_Y, std::to_string(position.second)}});
}

bool LanternoxSettingsStore::get_window_maximized() const {
    // Only the exact text "True", as the setter writes it, counts; "1" or "true" read as not
    // maximized.
    return get(SECT_WINDOW, KEY_WINDOW_IS_MAX) == "True";
}

void LanternoxSettingsStore::set_window_maximized(bool value) {
    set(SECT_WINDOW, {{KEY_WINDOW_IS_MAX, value ? "True" : "False"}});
}

bool LanternoxSettingsStore::get_assistant_shown() const {
    return positive_flag(get(SECT_GENERAL, KEY_ASSISTANT_SHOWN), false);
}

void LanternoxSettingsStore::set_assistant_shown(bool value) {
    set(SECT_GENERAL, {{KEY_ASSISTANT_SHOWN, flag(value)}});
}

std::optional<std::string> LanternoxSettingsStore::get_gtk_theme(std::optional<std::string> default_value) const {
    auto value = get(SECT_GENERAL, KEY_GTK_THEME);
    // A stored value wins even when empty; the default is used only when the key is absent.
    return value ? value : default_value;
}

void LanternoxSettingsStore::set_gtk_theme(const std::string& name) {
    set(SECT_GENERAL, {{KEY_GTK_THEME, name}});
}

std::string LanternoxSettingsStore::get_locale(const std::string& default_value) const {
    return get(SECT_GENERAL, KEY_LOCALE).value_or(default_value);
}

void LanternoxSettingsStore::set_locale(const std::string& code) {
    set(SECT_GENERAL, {{KEY_LOCALE, code}});
}

lanternox_files::ImplementationType LanternoxSettingsStore::get_implementation_type() const {
    // Unset or non-numeric text counts as native; "0" or a negative number selects portable.
    bool native = positive_flag(get(SECT_GENERAL, KEY_USE_NATIVE_FILE_HANDLERS), true);
    return native ? lanternox_files::ImplementationType::NATIVE : lanternox_files::ImplementationType::PORTABLE;
}

void LanternoxSettingsStore::set_implementation_type(lanternox_files::ImplementationType type) {
    set(SECT_GENERAL, {{KEY_USE_NATIVE_FILE_HANDLERS, flag(type == lanternox_files::ImplementationType::NATIVE)}});
}

bool LanternoxSettingsStore::get_allow_sentry() const {
    return positive_flag(get(SECT_GENERAL, KEY_ALLOW_SENTRY), false);
}

void LanternoxSettingsStore::set_allow_sentry(bool value) {
    set(SECT_GENERAL, {{KEY_ALLOW_SENTRY, flag(value)}});
}

bool LanternoxSettingsStore::is_allow_sentry_set() const {
    // True for any stored value, even one that does not parse as a number.
    return get(SECT_GENERAL, KEY_ALLOW_SENTRY).has_value();
}

std::string LanternoxSettingsStore::getset_sentry_user_id() {
    // Check and create under one lock, so two stores never make two different ids.
    std::lock_guard guard(shared->lock);
    // An id already stored is returned unchanged, whatever its text.
    if (auto existing = shared->document.get(SECT_GENERAL, KEY_SENTRY_USER_ID)) return *existing;
    // GLib allocates the string; it is copied into id and then freed with g_free.
    gchar* uuid = g_uuid_string_random();
    std::string id(uuid);
    g_free(uuid);
    IniDocument changed = shared->document;
    changed.set(SECT_GENERAL, KEY_SENTRY_USER_ID, id);
    // Written before the table is replaced: if the write throws, no id is kept and the next call
    // makes a new one.
    write_settings_file(file, changed.write());
    shared->document = std::move(changed);
    return id;
}

bool LanternoxSettingsStore::csd_enabled() const {
    auto number = whole_number(get(SECT_GENERAL, KEY_ENABLE_CSD));
    // Unlike positive_flag, any nonzero number enables, so "-1" turns it on; unset or non-numeric
    // text also gives true.
    return number ? *number != 0 : true;
}

void LanternoxSettingsStore::set_csd_enabled(bool value) {
    set(SECT_GENERAL, {{KEY_ENABLE_CSD, flag(value)}});
}

std::vector<std::string> LanternoxSettingsStore::get_approved_plugins() const {
    auto value = get(SECT_GENERAL, KEY_APPROVED_PLUGINS);
    if (!value) return {};
    std::vector<std::string> names;
    size_t start = 0;
    // Splits at every comma with no trimming: "a,,b" gives "a", "", "b", and an empty stored value
    // gives one empty name.
    while (true) {
        size_t comma = value->find(',', start);
        names.push_back(value->substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

void LanternoxSettingsStore::set_approved_plugins(const std::vector<std::string>& names) {
    std::string joined;
    // Joined without spaces so get_approved_plugins splits it back into the same names, as long as
    // no name holds a comma.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) joined += ",";
        joined += names[i];
    }
    set(SECT_GENERAL, {{KEY_APPROVED_PLUGINS, joined}});
}

bool LanternoxSettingsStore::get_show_symbols_screen_warning() const {
    return positive_flag(get(SECT_GENERAL, KEY_SHOW_SYMBOLS_SCREEN_WARNING), true);
}

void LanternoxSettingsStore::set_show_symbols_screen_warning(bool value) {
    set(SECT_GENERAL, {{KEY_SHOW_SYMBOLS_SCREEN_WARNING, flag(value)}});
}

bool LanternoxSettingsStore::get_integration_discord_enabled() const {
    // Unset counts as enabled.
    return positive_flag(get(SECT_INTEGRATION_DISCORD, KEY_INTEGRATION_DISCORD_DISCORD_ENABLED), true);
}

void LanternoxSettingsStore::set_integration_discord_enabled(bool value) {
    set(SECT_INTEGRATION_DISCORD, {{KEY_INTEGRATION_DISCORD_DISCORD_ENABLED, flag(value)}});
}

}  // namespace lanternox
