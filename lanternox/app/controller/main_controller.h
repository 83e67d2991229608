#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/treemodel.h>
#include <sigc++/connection.h>

#include "lanternox/core/ui/item_data.h"
#include "lanternox/core/project/project_host.h"
#include "lanternox/core/errors/report_state.h"
#include "lanternox/core/modules/view_loader.h"
#include "lanternox/app/controller/web_notices.h"

namespace Gtk {
class AboutDialog;
class ApplicationWindow;
class Assistant;
class Builder;
class Dialog;
class HeaderBar;
class ListStore;
class Stack;
class TreeModelFilter;
class TreeStore;
class TreeView;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox {

class AbstractController;
class AbstractModule;
class DebuggerManager;
class ItemTree;
class ItemTreeEntryRef;
class LanternoxSettingsStore;
class RomProject;
class SettingsController;
class TessellarController;
class ViewClass;

// What view_info() reports: the module and item data of the entry whose view was requested last,
// and the class of the view shown (null before any view was shown).
struct ViewInfo {
    AbstractModule* module = nullptr;
    const ViewClass* view_class = nullptr;
    std::optional<ItemData> item_data{};
};

// The controller of the main window: there is one per run. It owns the project lifecycle (open,
// save, save as, reload, close, recent files, title, geometry) and presents the open project (the
// navigation tree and the view beside it).
//
// The project lifecycle lives in main_controller.cpp, the tree and view side in
// main_controller_views.cpp. The class operations (static) act on the one controller.
//
// Main thread only.
class MainController : public ProjectHost, public ViewLoaderHost {
public:
    // How long the window must stay unmoved and unresized before its geometry is stored.
    static constexpr unsigned int GEOMETRY_SAVE_DELAY_MS = 1000;

    // `builder` is the main builder (lanternox.glade) and `window` its main_window; both and the
    // store must outlive the controller.
    MainController(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window,
                   LanternoxSettingsStore& settings);
    ~MainController() override;
    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

    // --- Class operations ---------------------------------------------------------------------
    // The one controller; null before it was made and after it was destroyed.
    static MainController* instance() { return _instance; }
    // The main window of the one controller, or null without one. Dialogs use it as parent.
    static Gtk::Window* main_window();
    // Saves the open project (when it has modifications) and runs `after_save_action` once the
    // save succeeded.
    static void save(std::function<void()> after_save_action = {});
    // Opens the current project's file again through the whole open procedure.
    static void reload_project();
    static DebuggerManager* debugger_manager();
    static void reload_view();
    static ViewInfo view_info();
    static void show_tessellar_dialog(int num_pals = 16, int num_colors = 16);
    static void show_spritecollab_browser();

    // --- ProjectHost --------------------------------------------------------------------------
    Gtk::Window* window() override;
    void load_view_main_list(const ItemTreeEntryRef& entry) override;
    void on_file_opened() override;
    void on_file_opened_error(std::exception_ptr error) override;
    void on_file_saved() override;
    void on_file_saved_error(std::exception_ptr error) override;

    // --- ViewLoaderHost -----------------------------------------------------------------------
    void on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) override;
    void on_view_loaded_error(std::exception_ptr error) override;

    // --- Project lifecycle --------------------------------------------------------------------
    void _open_file(const std::string& filename);
    bool _check_open_file(const std::string& filename);
    void _save(bool force = false, std::function<void()> after_save_action = {});
    void _update_recent_files(const std::string& path);
    void _set_title(const std::string& rom_name, bool is_modified);
    const std::vector<std::string>& get_recent_files() const { return recent_files; }
    const std::string& title_text() const { return _title_text; }

    // --- Tree and views -----------------------------------------------------------------------
    void load_view(const Glib::RefPtr<Gtk::TreeModel>& model, const Gtk::TreeModel::iterator& row,
                   Gtk::TreeView& tree, bool scroll_into_view = true);
    ItemTree& item_tree() { return *_tree_repr; }

    // --- Handlers of the project lifecycle (connected in code) --------------------------------
    bool on_main_window_delete_event(GdkEventAny* event);
    bool on_key_press_event(GdkEventKey* event);
    void on_save_button_clicked();
    void on_save_as_button_clicked();
    void on_reload_button_clicked();
    void on_open_more_clicked();
    void on_open_tree_selection_changed(Gtk::TreeView& tree);
    bool on_main_window_configure_event(GdkEventConfigure* event);
    bool on_main_window_state_event(GdkEventWindowState* event);
    // The window closed for good (it is hidden, see the constructor).
    void on_destroy();
    // Hides the widget instead of letting it be destroyed (builder dialogs).
    static bool gtk_widget_hide_on_delete(Gtk::Widget& widget);

    // --- Handlers of the tree and views (connected in code) -----------------------------------
    bool on_main_item_list_button_press_event(GdkEventButton* event);
    void on_item_store_row_changed(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row);
    void on_main_item_list_search_search_changed();
    void on_button_report_clicked();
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

protected:
    // Points where the user is asked something; tests override them.

    // The unsaved-changes question: 0 "Don't Save", 1 "Save", Gtk::RESPONSE_CANCEL or another
    // response for everything else.
    virtual int _show_are_you_sure(RomProject& project);
    // The ROM to open, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> _choose_file_to_open();
    // The new name of the project's file, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> _choose_file_to_save_as(const std::string& current);
    // Shows a failure of an open or a save (display_error).
    virtual void _show_error(std::exception_ptr error, const std::string& message, const std::string& title);

    // Delay of the geometry timer; tests shorten it.
    unsigned int geometry_save_delay_ms = GEOMETRY_SAVE_DELAY_MS;

private:
    // Construction steps of the project lifecycle.
    void _connect_lifecycle_handlers();
    void _restore_window_geometry();
    void _configure_csd();
    void _load_recent_files_lists();
    void _save_window_geometry();
    // Runs the loading dialog modally with `label`; an open or save completion hides it.
    void _run_loading_dialog();
    void _hide_loading_dialog();
    // Removes the shown view from the stack and destroys it (unloading an older controller once).
    void _discard_current_view();
    // What a crash report tells about this window, its project, its view and the debugger.
    ReportState _report_state() const;
    // Shows the start page of the stack (no project shown).
    void _show_start_page();

    // Construction steps of the tree and view side.
    void _connect_view_handlers();
    void _init_main_item_list();
    void _init_error_page();
    void _check_for_updates();
    void _check_for_banner();
    void _check_for_native();
    void _ask_for_sentry();
    void _show_intro_dialog();
    void _init_window_before_view_load(const Gtk::TreeModel::iterator& row);
    // The row of `item_store` behind a row of the filtered tree view, and back.
    Gtk::TreeModel::iterator _filter_iter_to_store(const Gtk::TreeModel::iterator& row) const;
    Gtk::TreeModel::iterator _store_iter_to_filter(const Gtk::TreeModel::iterator& row) const;

    static inline MainController* _instance = nullptr;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow* _window = nullptr;  // owned by the application
    Gtk::HeaderBar* _header_bar = nullptr;
    LanternoxSettingsStore& settings;
    std::vector<std::string> recent_files;
    // The builder's file_opening_dialog (a top-level, so owned here); _loading_dialog points at it
    // while an open or a save runs.
    std::unique_ptr<Gtk::Dialog> _file_opening_dialog;
    Gtk::Dialog* _loading_dialog = nullptr;
    Glib::RefPtr<Gtk::TreeStore> _item_store;
    std::unique_ptr<ItemTree> _tree_repr;
    Gtk::TreeView* _main_item_list = nullptr;
    Glib::RefPtr<Gtk::TreeModelFilter> _main_item_filter;
    Glib::RefPtr<Gtk::ListStore> _recent_files_store;
    Gtk::Stack* _editor_stack = nullptr;
    std::optional<std::string> _search_text;
    // The current request.
    AbstractModule* _current_view_module = nullptr;
    const ViewClass* _current_view_controller_class = nullptr;
    std::optional<ItemData> _current_view_item_id;
    // The view shown last: its widget, or its older controller (which owns its widget).
    LoadedView _current_view;
    bool _current_view_unloaded = false;
    std::vector<std::string> _current_breadcrumbs;
    sigc::connection _resize_timeout_id;
    AbstractModule* _loaded_map_bg_module = nullptr;
    std::function<void()> _after_save_action;
    // Set by on_file_saved: lets Save As tell whether the save it ran wrote the file.
    bool _last_save_succeeded = false;
    std::optional<std::string> _view_load_sentry_event_id;
    bool csd_enabled = true;
    std::unique_ptr<DebuggerManager> _debugger_manager;
    std::unique_ptr<TessellarController> tessellar_controller;
    std::unique_ptr<SettingsController> settings_controller;

    // The project whose tree and view are on screen. Tree rows and views refer to its modules, so it
    // lives until they are gone, also when a later open replaced or dropped the current project.
    std::shared_ptr<RomProject> _shown_project;
    std::string _title_text;
    // Builder top-levels of the tree and view side, owned here.
    std::unique_ptr<Gtk::AboutDialog> _about_dialog;
    std::unique_ptr<Gtk::Assistant> _intro_dialog;
    std::unique_ptr<Gtk::Dialog> _dialog_ask_for_sentry;
    sigc::connection _sentry_idle;
    bool _window_closed = false;
    std::vector<sigc::connection> _connections;

    // --- Tree and view side: notices of the main area ---------------------------------------------
    void _show_update_notice(const std::string& newer_version);
    void _show_event_banner(const lanternox_files::EventBanner& banner);
    // Asks the web service for the newest release and the event banner without blocking the window.
    std::unique_ptr<WebNoticeFetcher> _web_notices;
    std::optional<std::string> _banner_link;
    bool _banner_connected = false;
};

}  // namespace lanternox
