#include "lanternox/app/controller/main_controller.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "lanternox/app/controller/settings_controller.h"
#include "lanternox/app/controller/tessellar_controller.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox {

namespace fs = std::filesystem;
using lanternox_files::_;
using lanternox_files::f;

namespace {

std::shared_ptr<spdlog::logger> main_controller_logger() {
    static auto log = get_logger("lanternox.controller.main_controller");
    return log;
}

// The lifecycle cannot work without these, whatever the builder-assert switch says.
template <typename T>
T& require(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    auto* widget = builder_get_assert<T>(builder, name);
    if (widget == nullptr) throw AssertionError("lanternox.glade lacks the widget '" + name + "'.");
    return *widget;
}

std::string base_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string exception_text(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return _("Unknown error.");
    }
    return {};
}

}  // namespace

MainController::MainController(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::ApplicationWindow& window,
                               LanternoxSettingsStore& settings_)
    : builder(builder_), _window(&window), settings(settings_) {
    _instance = this;
    recent_files = settings.get_recent_files();
    _recent_files_store = builder_get_assert<Gtk::ListStore>(builder, "recent_files_store");
    if (!_recent_files_store) throw AssertionError("lanternox.glade lacks the list store 'recent_files_store'.");
    // The item store's columns hold program types the builder file cannot name, so it is made here.
    _item_store = ItemTree::create_store();
    _tree_repr = std::make_unique<ItemTree>(_item_store);
    _editor_stack = &require<Gtk::Stack>(builder, "editor_stack");
    _main_item_list = &require<Gtk::TreeView>(builder, "main_item_list");
    _header_bar = dynamic_cast<Gtk::HeaderBar*>(window.get_titlebar());
    _file_opening_dialog.reset(&require<Gtk::Dialog>(builder, "file_opening_dialog"));
    _connect_lifecycle_handlers();
    _connect_view_handlers();
    csd_enabled = settings.csd_enabled();

#ifndef __APPLE__
    _restore_window_geometry();
#endif
    _configure_csd();
    if (!window.get_icon() && window.get_icon_name().empty()) window.set_icon_name("image-missing");
    _load_recent_files_lists();
    _init_main_item_list();
    _init_error_page();
    _show_start_page();
    _check_for_updates();
    _check_for_banner();
    _check_for_native();

    _debugger_manager = std::make_unique<DebuggerManager>();
    tessellar_controller = std::make_unique<TessellarController>(window, builder);
    settings_controller = std::make_unique<SettingsController>(window, builder, settings);

    set_report_state_provider([this] { return _report_state(); });

    _sentry_idle = Glib::signal_idle().connect([this] {
        _ask_for_sentry();
        return false;
    });
}

MainController::~MainController() {
    _sentry_idle.disconnect();
    _resize_timeout_id.disconnect();
    for (auto& connection : _connections) connection.disconnect();
    set_report_state_provider(nullptr);
    _discard_current_view();
    if (_instance == this) _instance = nullptr;
}

void MainController::_connect_lifecycle_handlers() {
    Gtk::ApplicationWindow& window = *_window;
    _connections.push_back(
        window.signal_delete_event().connect(sigc::mem_fun(*this, &MainController::on_main_window_delete_event)));
    _connections.push_back(
        window.signal_key_press_event().connect(sigc::mem_fun(*this, &MainController::on_key_press_event), false));
    _connections.push_back(window.signal_configure_event().connect(
        sigc::mem_fun(*this, &MainController::on_main_window_configure_event), false));
    _connections.push_back(
        window.signal_window_state_event().connect(sigc::mem_fun(*this, &MainController::on_main_window_state_event)));
    // The window we hold is never destroyed while we live: closing it (the default of its delete
    // request, like any gtk_widget_destroy of a window owned from C++) only hides it, and the
    // application ends once its last window is hidden.
    _connections.push_back(window.signal_hide().connect(sigc::mem_fun(*this, &MainController::on_destroy)));

    _connections.push_back(require<Gtk::Button>(builder, "save_button")
                               .signal_clicked()
                               .connect(sigc::mem_fun(*this, &MainController::on_save_button_clicked)));
    _connections.push_back(require<Gtk::Button>(builder, "save_as_button")
                               .signal_clicked()
                               .connect(sigc::mem_fun(*this, &MainController::on_save_as_button_clicked)));
    _connections.push_back(require<Gtk::Button>(builder, "reload_button")
                               .signal_clicked()
                               .connect(sigc::mem_fun(*this, &MainController::on_reload_button_clicked)));
    for (const char* id : {"open_more", "open_more_main"}) {
        _connections.push_back(require<Gtk::Button>(builder, id).signal_clicked().connect(
            sigc::mem_fun(*this, &MainController::on_open_more_clicked)));
    }
    for (const char* id : {"open_tree", "open_tree_main"}) {
        auto& tree = require<Gtk::TreeView>(builder, id);
        // Activation (a click, or Enter), not any change of selection: a tree view that gets the
        // keyboard focus selects its first row by itself, and that must not open a ROM.
        _connections.push_back(tree.signal_row_activated().connect(
            [this, &tree](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { on_open_tree_selection_changed(tree); }));
    }
    // The loading dialog ends with its open or save, never by the user.
    _connections.push_back(_file_opening_dialog->signal_delete_event().connect([](GdkEventAny*) { return true; }));
}

// --- Class operations -----------------------------------------------------------------------

Gtk::Window* MainController::main_window() { return _instance ? _instance->_window : nullptr; }

void MainController::save(std::function<void()> after_save_action) {
    if (_instance) _instance->_save(false, std::move(after_save_action));
}

void MainController::reload_project() {
    if (_instance == nullptr) return;
    auto project = RomProject::get_current();
    if (!project || project->filename().empty()) return;
    _instance->_open_file(project->filename().string());
}

DebuggerManager* MainController::debugger_manager() {
    return _instance ? _instance->_debugger_manager.get() : nullptr;
}

Gtk::Window* MainController::window() { return _window; }

// --- Opening --------------------------------------------------------------------------------

void MainController::on_open_more_clicked() {
    if (auto* popover = builder_get_assert<Gtk::Popover>(builder, "open_menu")) popover->popdown();
    if (auto filename = _choose_file_to_open()) _open_file(*filename);
}

std::optional<std::string> MainController::_choose_file_to_open() {
    auto dialog = Gtk::FileChooserNative::create(_("Open ROM..."), *_window, Gtk::FILE_CHOOSER_ACTION_OPEN);
    add_dialog_file_filters(*dialog.operator->());
    if (dialog->run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string filename = dialog->get_filename();
    if (filename.empty()) return std::nullopt;
    return filename;
}

void MainController::on_open_tree_selection_changed(Gtk::TreeView& tree) {
    auto selection = tree.get_selection();
    auto row = selection->get_selected();
    if (!row) return;
    std::string path;
    row->get_value(0, path);
    // Unselected at once, so picking the same file again later still reacts.
    selection->unselect_all();
    if (auto* popover = builder_get_assert<Gtk::Popover>(builder, "open_menu")) popover->popdown();
    _open_file(path);
}

void MainController::_open_file(const std::string& filename) {
    if (!_check_open_file(filename)) return;
    _loading_dialog = _file_opening_dialog.get();
    require<Gtk::Label>(builder, "file_opening_dialog_label")
        .set_text(f("Loading ROM \"{rom_name}\"...", fmt::arg("rom_name", base_name(filename))));
    if (!RomProject::open(filename, *this)) {
        // Cancelled at the backup question: nothing opens and no completion comes.
        _loading_dialog = nullptr;
        return;
    }
    // The recent files learn of the file once it has opened (on_file_opened).
    _run_loading_dialog();
}

bool MainController::_check_open_file(const std::string& filename) {
    if (!_debugger_manager->check_save()) return false;
    auto project = RomProject::get_current();
    if (project && project->has_modifications()) {
        const int response = _show_are_you_sure(*project);
        if (response == 0) return true;
        if (response == 1) _save(false, [this, filename] { _open_file(filename); });
        return false;
    }
    return true;
}

int MainController::_show_are_you_sure(RomProject& project) {
    LanternoxMessageDialog dialog(
        _window, Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
        f("Do you want to save changes to {rom_name}?", fmt::arg("rom_name", project.filename().filename().string())),
        {.secondary_text = _("If you don't save, your changes will be lost.")});
    dialog.add_button(_("Don't Save"), 0)->get_style_context()->add_class("destructive-action");
    dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    dialog.add_button(_("Save"), 1);
    return dialog.run();
}

void MainController::_run_loading_dialog() {
    Gtk::Dialog* dialog = _loading_dialog;
    if (dialog == nullptr) return;
    dialog->set_transient_for(*_window);
    dialog->run();
}

void MainController::_hide_loading_dialog() {
    if (_loading_dialog) _loading_dialog->hide();
    _loading_dialog = nullptr;
}

void MainController::on_file_opened() {
    auto load_span = record_span("sys", "on-file-loaded");
    auto project = RomProject::get_current();
    if (!project) {
        on_file_opened_error(std::make_exception_ptr(std::logic_error("The opened project is gone.")));
        return;
    }
    {
        auto span = record_span("ui", "init-sprite-loader");
        if (auto provider = project->get_sprite_provider()) provider->init_loader(_window->get_screen());
    }
    {
        auto span = record_span("ui", "init-window-after-file-load");
        // The old view and tree belong to the previous project; neither may outlive it.
        _discard_current_view();
        _current_view_module = nullptr;
        _current_view_controller_class = nullptr;
        _current_view_item_id.reset();
        _loaded_map_bg_module = nullptr;
        _item_store->clear();
        _shown_project = project;
        for (const char* id : {"save_button", "save_as_button", "settings_tessellar", "settings_spritecollab",
                               "reload_button", "main_item_list_search", "debugger_button"}) {
            if (auto* widget = builder_get_assert<Gtk::Widget>(builder, id)) widget->set_sensitive(true);
        }
        if (auto* tree_box = builder_get_assert<Gtk::Widget>(builder, "main_tree_box")) tree_box->show();
        _set_title(project->filename().filename().string(), false);
    }
    std::shared_ptr<RomModule> rom_module = project->get_rom_module();
    try {
        if (!rom_module) throw std::logic_error("The project has no ROM module.");
        rom_module->load_rom_data();
        project->init_patch_properties();
        main_controller_logger()->info("Loaded ROM {} ({})", project->filename().string(), rom_module->get_static_data().game_edition);
        {
            auto span = record_span("load-tree-items", "RomModule");
            rom_module->load_tree_items(*_tree_repr);
        }
        _debugger_manager->handle_project_change();
        auto modules = project->get_modules(false);
        std::stable_sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) {
            return a->module_sort_order() < b->module_sort_order();
        });
        for (const auto& module : modules) {
            auto span = record_span("load-tree-items", module->module_class_name());
            module->load_tree_items(*_tree_repr);
            if (module->module_class_name() == "MapBgModule") _loaded_map_bg_module = module.get();
        }
        {
            auto span = record_span("ui", "finalize-tree");
            _tree_repr->finalize();
        }
        EventManager::instance().trigger(EVT_PROJECT_OPEN, {.project = project});
        if (auto root = rom_module->get_root_node(); root && root->valid()) {
            if (auto row = _store_iter_to_filter(root->iter())) _main_item_list->get_selection()->select(row);
        }
    } catch (...) {
        on_file_opened_error(std::current_exception());
        return;
    }
    _update_recent_files(project->filename().string());
    if (auto root = rom_module->get_root_node(); root && root->valid()) load_view_main_list(*root);
    _hide_loading_dialog();
    if (!settings.get_assistant_shown()) _show_intro_dialog();
}

void MainController::on_file_opened_error(std::exception_ptr error) {
    main_controller_logger()->error("Error on file open.\n{}", exception_text(error));
    _hide_loading_dialog();
    if (RomProject::get_current() != _shown_project) {
        // The load failed and no project is current: the tree and view on screen belong to a project
        // that is no longer the one edits would be saved to. Leave nothing editable behind.
        _discard_current_view();
        _current_view_module = nullptr;
        _current_view_controller_class = nullptr;
        _current_view_item_id.reset();
        _loaded_map_bg_module = nullptr;
        _item_store->clear();
        _shown_project.reset();
        _show_start_page();
        if (_header_bar) _header_bar->set_subtitle("");
        _title_text.clear();
        if (_header_bar && csd_enabled) _header_bar->set_title("Lanternox");
        _window->set_title("Lanternox");
    }
    _show_error(error, exception_text(error), _("Error opening the ROM"));
}

void MainController::_show_error(std::exception_ptr error, const std::string& message, const std::string& title) {
    display_error(error, message, {.error_title = title, .window = _window});
}

// --- Saving ---------------------------------------------------------------------------------

void MainController::on_save_button_clicked() { _save(); }

void MainController::_save(bool force, std::function<void()> after_save_action) {
    auto project = RomProject::get_current();
    if (!project || (!force && !project->has_modifications())) return;
    _after_save_action = std::move(after_save_action);
    _loading_dialog = _file_opening_dialog.get();
    const std::string rom_name = project->filename().filename().string();
    require<Gtk::Label>(builder, "file_opening_dialog_label")
        .set_text(f("Saving ROM \"{rom_name}\"...", fmt::arg("rom_name", rom_name)));
    main_controller_logger()->debug("Saving ROM {}.", project->filename().string());
    project->save(this);
    _run_loading_dialog();
}

void MainController::on_file_saved() {
    _last_save_succeeded = true;
    _hide_loading_dialog();
    if (auto project = RomProject::get_current()) _set_title(project->filename().filename().string(), false);
    _tree_repr->mark_all_as_unmodified();
    if (_after_save_action) {
        // Taken before it runs: the action may start a save of its own with a new action.
        auto action = std::move(_after_save_action);
        _after_save_action = nullptr;
        action();
    }
}

void MainController::on_file_saved_error(std::exception_ptr error) {
    main_controller_logger()->error("Error on save open.\n{}", exception_text(error));
    _hide_loading_dialog();
    _show_error(error, exception_text(error), _("Error saving the ROM"));
}

void MainController::on_save_as_button_clicked() {
    auto project = RomProject::get_current();
    if (!project) return;
    auto chosen = _choose_file_to_save_as(project->filename().string());
    if (!chosen) return;
    const std::string filename = lanternox_files::add_extension_if_missing(*chosen, "nds");
    // The save writes to the project's file name, so the project takes the new one for the save;
    // everything else follows only once the file was written.
    const fs::path previous = project->filename();
    project->set_filename(filename);
    _last_save_succeeded = false;
    _save(true);
    if (!_last_save_succeeded) {
        // Nothing was written under the new name: the project stays with the file it came from.
        project->set_filename(previous);
        return;
    }
    if (auto rom_module = project->get_rom_module()) rom_module->update_filename();
    _update_recent_files(filename);
}

std::optional<std::string> MainController::_choose_file_to_save_as(const std::string& current) {
    auto dialog = Gtk::FileChooserNative::create(_("Save As..."), *_window, Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (!current.empty()) dialog->set_filename(current);
    add_dialog_file_filters(*dialog.operator->());
    if (dialog->run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string filename = dialog->get_filename();
    if (filename.empty()) return std::nullopt;
    return filename;
}

void MainController::on_reload_button_clicked() { reload_project(); }

// --- Recent files, title, decorations ----------------------------------------------------------

void MainController::_update_recent_files(const std::string& path) {
    std::vector<std::string> updated{path};
    for (const auto& entry : recent_files) {
        if (std::find(updated.begin(), updated.end(), entry) == updated.end()) updated.push_back(entry);
    }
    recent_files = std::move(updated);
    try {
        settings.set_recent_files(recent_files);
    } catch (const std::exception& error) {
        main_controller_logger()->warn("Could not store the recent files: {}", error.what());
    }
}

void MainController::_load_recent_files_lists() {
    auto& open_tree_sw = require<Gtk::ScrolledWindow>(builder, "open_tree_sw");
    auto& open_tree_main_sw = require<Gtk::ScrolledWindow>(builder, "open_tree_main_sw");
    for (auto* sw : {&open_tree_sw, &open_tree_main_sw}) {
        sw->set_min_content_width(285);
        sw->set_min_content_height(130);
    }
    if (recent_files.empty()) {
        require<Gtk::Widget>(builder, "recent_files_main_label").hide();
        open_tree_main_sw.hide();
        open_tree_sw.hide();
        require<Gtk::Button>(builder, "open_more").set_label(_("Open a ROM"));
        require<Gtk::Button>(builder, "open_more_main").set_label(_("Open a ROM"));
        return;
    }
    for (const auto& path : recent_files) {
        fs::path file(path);
        Gtk::TreeModel::Row row = *_recent_files_store->append();
        row.set_value(0, Glib::ustring(path));
        row.set_value(1, Glib::ustring(file.filename().string() + " (" + file.parent_path().string() + ")"));
    }
    for (const char* id : {"open_tree", "open_tree_main"}) {
        auto& tree = require<Gtk::TreeView>(builder, id);
        auto* column = Gtk::manage(new Gtk::TreeViewColumn("Filename"));
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        renderer->property_ellipsize() = Pango::ELLIPSIZE_MIDDLE;
        column->pack_start(*renderer, true);
        column->add_attribute(*renderer, "text", 1);
        tree.append_column(*column);
        tree.set_model(_recent_files_store);
    }
}

void MainController::_set_title(const std::string& rom_name, bool is_modified) {
    _title_text = (is_modified ? "*" : "") + rom_name + " (Lanternox)";
    if (csd_enabled && _header_bar && _window->get_titlebar() == _header_bar) {
        _header_bar->set_title(_title_text);
    }
    // Window lists and task bars show the window's own title.
    _window->set_title(_title_text);
}

void MainController::_configure_csd() {
    if (_header_bar == nullptr) return;
#ifdef __APPLE__
    if (csd_enabled) _header_bar->set_decoration_layout("close,minimize,maximize,menu:");
#endif
    if (csd_enabled) return;
    // The header bar becomes the first row of the window's box; the window manager draws the frame.
    _header_bar->reference();
    gtk_window_set_titlebar(GTK_WINDOW(_window->gobj()), nullptr);
    auto& box = require<Gtk::Box>(builder, "main_box");
    box.pack_start(*_header_bar, false, false);
    box.reorder_child(*_header_bar, 0);
    _header_bar->unreference();
    _header_bar->set_show_close_button(false);
    _header_bar->set_title("");
}

// --- Closing ------------------------------------------------------------------------------------

bool MainController::on_main_window_delete_event(GdkEventAny*) {
    if (!_debugger_manager->close()) return true;
    auto project = RomProject::get_current();
    if (project && project->has_modifications()) {
        const int response = _show_are_you_sure(*project);
        if (response == 0) return false;
        if (response == 1) {
            _save(false, [this] { _window->hide(); });
        }
        return true;
    }
    return false;
}

void MainController::on_destroy() {
    if (_window_closed) return;
    _window_closed = true;
    main_controller_logger()->debug("Window destroyed. Ending task runner.");
    _resize_timeout_id.disconnect();
    if (auto application = Gio::Application::get_default()) application->quit();
    _debugger_manager->destroy();
}

bool MainController::gtk_widget_hide_on_delete(Gtk::Widget& widget) {
    widget.hide();
    return true;
}

// --- Keys, geometry, focus ---------------------------------------------------------------------

bool MainController::on_key_press_event(GdkEventKey* event) {
    const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (modifiers == GDK_CONTROL_MASK && event->keyval == GDK_KEY_s) {
        if (RomProject::get_current()) {
            _save();
            return true;
        }
    } else if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && event->keyval == GDK_KEY_S) {
        if (RomProject::get_current()) {
            on_save_as_button_clicked();
            return true;
        }
    } else if (modifiers == GDK_CONTROL_MASK && event->keyval == GDK_KEY_o) {
        on_open_more_clicked();
        return true;
    }
    return false;
}

void MainController::_restore_window_geometry() {
    if (auto size = settings.get_window_size()) _window->resize(size->first, size->second);
    if (auto position = settings.get_window_position()) _window->move(position->first, position->second);
    if (settings.get_window_maximized()) _window->maximize();
}

bool MainController::on_main_window_configure_event(GdkEventConfigure*) {
    _resize_timeout_id.disconnect();
    _resize_timeout_id = Glib::signal_timeout().connect(
        [this] {
            _resize_timeout_id = {};
            _save_window_geometry();
            return false;
        },
        geometry_save_delay_ms);
    return false;
}

void MainController::_save_window_geometry() {
    try {
        int x = 0, y = 0;
        _window->get_position(x, y);
        settings.set_window_position({x, y});
        const bool maximized = _window->is_maximized();
        settings.set_window_maximized(maximized);
        if (!maximized) {
            int width = 0, height = 0;
            _window->get_size(width, height);
            settings.set_window_size({width, height});
        }
    } catch (const std::exception& error) {
        main_controller_logger()->warn("Could not store the window geometry: {}", error.what());
    }
}

bool MainController::on_main_window_state_event(GdkEventWindowState* event) {
    if (event->changed_mask & GDK_WINDOW_STATE_FOCUSED) {
        if (event->new_window_state & GDK_WINDOW_STATE_FOCUSED) {
            EventManager::instance().main_window_has_focus();
        } else {
            EventManager::instance().main_window_lost_focus();
        }
    }
    return false;
}

// --- Shown view ---------------------------------------------------------------------------------

void MainController::_discard_current_view() {
    if (_editor_stack) {
        if (auto* child = _editor_stack->get_child_by_name("es__loaded_view")) _editor_stack->remove(*child);
    }
    if (_current_view.controller && !_current_view_unloaded) _current_view.controller->unload();
    _current_view.controller.reset();
    _current_view.widget.reset();
    _current_view.view_class = nullptr;
    _current_view_unloaded = false;
}

void MainController::_show_start_page() {
    _editor_stack->set_visible_child("es_start");
    if (auto* tree_box = builder_get_assert<Gtk::Widget>(builder, "main_tree_box")) tree_box->hide();
}

}  // namespace lanternox
