#pragma once

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lanternox/app/controller/help_links.h"

namespace Gtk {
class Builder;
class Button;
class ComboBox;
class Dialog;
class Box;
class Label;
class ListStore;
class Switch;
class Window;
}  // namespace Gtk

namespace lanternox {

class LanternoxSettingsStore;

// The settings dialog of the main builder file: Discord presence, theme, language, file-handler
// implementation, crash reports and client-side decorations. Made once by the main window; each
// run fills the controls from the settings and stores what the user accepted.
class SettingsController {
public:
    static constexpr const char* PRIVACY_URL = ::lanternox::PRIVACY_URL;
    static constexpr const char* TRANSLATE_URL = "https://translate.lanternox.example.org";

    SettingsController(Gtk::Window& parent_window, const Glib::RefPtr<Gtk::Builder>& builder,
                       LanternoxSettingsStore& settings);
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // Shows the dialog modally; only its accept response changes settings. Says when a change
    // needs a restart.
    void run();

    Gtk::Dialog& dialog() { return *dialog_settings; }

    // Where GTK themes are installed: the toolkit's theme folder, ~/.local/share/themes, ~/.themes
    // and "themes" in each system data folder.
    static std::vector<std::filesystem::path> theme_folders();
    // The names of the themes in `folders`: each folder directly inside that holds an index.theme.
    static std::set<std::string> list_gtk_themes(const std::vector<std::filesystem::path>& folders = theme_folders());

    // Opens a web page; tests replace it.
    using UriOpener = std::function<void(const std::string& uri)>;
    void set_uri_opener(UriOpener opener) { open_uri = std::move(opener); }

private:
    void fill_theme();
    void fill_language();
    void show_restart_notice();
    void on_setting_help_native_enable_clicked();
    bool on_setting_help_privacy_activate_link(const Glib::ustring& uri);
    bool on_setting_help_language_activate_link(const Glib::ustring& uri);

    Gtk::Window& parent;
    Glib::RefPtr<Gtk::Builder> builder;
    LanternoxSettingsStore& settings;
    std::unique_ptr<Gtk::Dialog> dialog_settings;
    Gtk::Switch* setting_discord_enable = nullptr;
    Gtk::Switch* setting_native_enable = nullptr;
    Gtk::Switch* setting_allow_sentry = nullptr;
    Gtk::Switch* setting_csd_enable = nullptr;
    Gtk::ComboBox* setting_gtk_theme = nullptr;
    Gtk::Box* setting_gtk_theme_box = nullptr;
    Gtk::ComboBox* setting_language = nullptr;
    Glib::RefPtr<Gtk::ListStore> lang_store;
    UriOpener open_uri;
};

}  // namespace lanternox
