#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <sigc++/connection.h>

#include "lanternox/app/controller/web_notices.h"

namespace Gtk {
class AboutDialog;
class ApplicationWindow;
class Assistant;
class Builder;
class Dialog;
}  // namespace Gtk

namespace lanternox {

class DebuggerManager;
class LanternoxSettingsStore;
class ProjectViewHost;
class SettingsController;
class TessellarController;

// What the main window tells and offers around the project: the release notice and the event
// banner, the note on the file-handler implementation, the first-run assistant and the question
// about crash reports, the help links, and the entries of the settings menu with the dialogs they
// open (settings, tile quantizer, sprite repository, about) and the debugger button.
//
// Main thread only.
class MainWindowNotices {
public:
    // `builder` is the main builder and `window` its main_window; they, the store, `views` and
    // `debugger` must outlive the notices.
    MainWindowNotices(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window,
                      LanternoxSettingsStore& settings, ProjectViewHost& views, DebuggerManager& debugger);
    ~MainWindowNotices();
    MainWindowNotices(const MainWindowNotices&) = delete;
    MainWindowNotices& operator=(const MainWindowNotices&) = delete;

    // Construction steps, in the order the main window runs them.
    void connect_handlers();
    // Asks the web service for the newest release and the event banner without blocking the window.
    void check_for_updates();
    void check_for_native();
    void create_dialog_controllers();
    // Asks whether crash reports may be sent, unless the settings already know.
    void ask_for_sentry();
    void disconnect();

    void show_intro_dialog();
    void show_tessellar_dialog(int num_pals = 16, int num_colors = 16);
    void show_spritecollab_browser();

    // --- Handlers (connected in code) ---------------------------------------------------------
    void on_help_button_clicked();
    void on_settings_help_button_clicked();
    void on_debugger_button_clicked();
    void on_settings_show_assistant_clicked();
    void on_settings_open_settings_clicked();
    void on_settings_dir_clicked();
    void on_settings_tessellar_clicked();
    void on_settings_spritecollab_clicked();
    void on_settings_about_clicked();
    void on_update_button_clicked();
    void on_intro_dialog_close();
    void on_intro_dialog_created_with_clicked();
    bool on_intro_dialog_label_first_activate_link(const Glib::ustring& uri);
    bool on_label_privacy_activate_link(const Glib::ustring& uri);

private:
    void show_update_notice(const std::string& newer_version);
    void show_event_banner(const lanternox_files::EventBanner& banner);

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow& window;
    LanternoxSettingsStore& settings;
    ProjectViewHost& views;
    DebuggerManager& debugger;
    std::unique_ptr<TessellarController> tessellar_controller;
    std::unique_ptr<SettingsController> settings_controller;
    // Builder top-levels, owned here.
    std::unique_ptr<Gtk::AboutDialog> about_dialog;
    std::unique_ptr<Gtk::Assistant> intro_dialog;
    std::unique_ptr<Gtk::Dialog> dialog_ask_for_sentry;
    std::vector<sigc::connection> connections;
    std::unique_ptr<WebNoticeFetcher> web_notices;
    std::optional<std::string> banner_link;
    bool banner_connected = false;
};

}  // namespace lanternox
