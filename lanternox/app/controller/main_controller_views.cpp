// The side of the main window that presents the open project: the navigation tree with its search,
// loading and switching views, breadcrumbs, help links, the notices of the main area, the dialogs
// of the settings menu and the first-run assistant.
#include "lanternox/app/controller/main_controller.h"

#include <algorithm>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "lanternox/app/controller/browser.h"
#include "lanternox/app/controller/help_links.h"
#include "lanternox/app/controller/item_search.h"
#include "lanternox/app/controller/settings_controller.h"
#include "lanternox/app/controller/tessellar_controller.h"
#include "lanternox/app/controller/web_notices.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/errors/capture_error.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/errors/error_report.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/core/ui/item_tree_entry_ref.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_services.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/logging/version.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/ui/widget/status_page.h"
#include "lanternox/core/ui/widget/status_page_data.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/implementation.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// The logger is made on first use and shared by every later call.
std::shared_ptr<spdlog::logger> main_controller_views_logger() {
    static auto log = get_logger("lanternox.controller.main_controller");
    return log;
}

// True only on the thread that owns GLib's default main context, the one GTK runs on.
bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default());
}

// A modal error box, centred on `parent`, that blocks until it is dismissed.
void show_error_message(Gtk::Window& parent, const std::string& text) {
    LanternoxMessageDialog dialog(&parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, text);
    dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    dialog.run();
}

}  // namespace

// --- Construction -------------------------------------------------------------------------------

void MainController::_connect_view_handlers() {
    // Connects a builder button's click to a member handler and keeps the connection for later
    // disconnection; a missing widget connects nothing.
    auto button = [this](const char* id, void (MainController::*handler)()) {
        if (auto* widget = builder_get_assert<Gtk::Button>(builder, id)) {
            _connections.push_back(widget->signal_clicked().connect(sigc::mem_fun(*this, handler)));
        }
    };
    // The last argument false runs this handler before the tree's own, and since the handler
    // returns false the tree still handles the press.
    _connections.push_back(_main_item_list->signal_button_press_event().connect(
        sigc::mem_fun(*this, &MainController::on_main_item_list_button_press_event), false));
    // Changes to the selected entry's row refresh breadcrumbs and title, through
    // on_item_store_row_changed.
    _connections.push_back(
        _item_store->signal_row_changed().connect(sigc::mem_fun(*this, &MainController::on_item_store_row_changed)));
    if (auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search")) {
        _connections.push_back(search->signal_search_changed().connect(
            sigc::mem_fun(*this, &MainController::on_main_item_list_search_search_changed)));
    }
    button("button_report", &MainController::on_button_report_clicked);
    button("help_button", &MainController::on_help_button_clicked);
    button("settings_help", &MainController::on_settings_help_button_clicked);
    button("debugger_button", &MainController::on_debugger_button_clicked);
    button("settings_show_assistant", &MainController::on_settings_show_assistant_clicked);
    button("settings_open_settings", &MainController::on_settings_open_settings_clicked);
    button("settings_dir", &MainController::on_settings_dir_clicked);
    button("settings_tessellar", &MainController::on_settings_tessellar_clicked);
    button("settings_spritecollab", &MainController::on_settings_spritecollab_clicked);
    button("settings_about", &MainController::on_settings_about_clicked);
    button("update_button", &MainController::on_update_button_clicked);
    button("intro_dialog_created_with", &MainController::on_intro_dialog_created_with_clicked);

    // Both privacy labels share one handler. It returns true, which stops GTK from opening the
    // link itself.
    for (const char* id : {"intro_label_privacy", "sentry_label_privacy"}) {
        if (auto* label = builder_get_assert<Gtk::Label>(builder, id)) {
            _connections.push_back(label->signal_activate_link().connect(
                sigc::mem_fun(*this, &MainController::on_label_privacy_activate_link), false));
        }
    }
    if (auto* label = builder_get_assert<Gtk::Label>(builder, "intro_dialog_label_first")) {
        _connections.push_back(label->signal_activate_link().connect(
            sigc::mem_fun(*this, &MainController::on_intro_dialog_label_first_activate_link), false));
    }

    // The dialogs are top-levels of the builder file: owned here, hidden instead of destroyed.
    _about_dialog.reset(builder_get_assert<Gtk::AboutDialog>(builder, "about_dialog"));
    // A response only hides the dialog, so the builder-owned dialog can be run again from the
    // menu.
    if (_about_dialog) {
        _connections.push_back(_about_dialog->signal_response().connect([this](int) { _about_dialog->hide(); }));
        // Links go through open_in_browser; returning true keeps GTK from handling them itself.
        _connections.push_back(_about_dialog->signal_activate_link().connect(
            [this](const Glib::ustring& uri) {
                open_in_browser(uri, _about_dialog.get());
                return true;
            },
            false));
    }
    _intro_dialog.reset(builder_get_assert<Gtk::Assistant>(builder, "intro_dialog"));
    if (_intro_dialog) {
        _connections.push_back(
            _intro_dialog->signal_close().connect(sigc::mem_fun(*this, &MainController::on_intro_dialog_close)));
        _connections.push_back(_intro_dialog->signal_cancel().connect([this] { _intro_dialog->hide(); }));
        _connections.push_back(_intro_dialog->signal_delete_event().connect([this](GdkEventAny*) {
            // gtk_widget_hide_on_delete hides the widget and returns true, so closing the window
            // does not destroy it.
            return gtk_widget_hide_on_delete(*_intro_dialog);
        }));
    }
    _dialog_ask_for_sentry.reset(builder_get_assert<Gtk::Dialog>(builder, "dialog_ask_for_sentry"));
    if (_dialog_ask_for_sentry) {
        _connections.push_back(_dialog_ask_for_sentry->signal_delete_event().connect(
            [this](GdkEventAny*) { return gtk_widget_hide_on_delete(*_dialog_ask_for_sentry); }));
    }
}

void MainController::_init_main_item_list() {
    // The tree shows a filter over the item store that reads the visible column the search writes.
    // Iterators from the tree therefore belong to the filter and must be converted before they are
    // used with the store.
    _main_item_filter = Gtk::TreeModelFilter::create(_item_store);
    _main_item_filter->set_visible_column(ItemTree::columns().visible);
    _main_item_list->set_model(_main_item_filter);
    // Icon and label share one column. Gtk::manage hands the column and renderers to the tree view
    // to own.
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Title"));
    auto* icon = Gtk::manage(new Gtk::CellRendererPixbuf());
    auto* text = Gtk::manage(new Gtk::CellRendererText());
    column->pack_start(*icon, false);
    column->pack_start(*text, true);
    column->add_attribute(icon->property_icon_name(), ItemTree::columns().icon_name);
    column->add_attribute(text->property_text(), ItemTree::columns().final_label);
    _main_item_list->append_column(*column);
}

void MainController::_init_error_page() {
    if (auto* sw = builder_get_assert<Gtk::ScrolledWindow>(builder, "es_error_text_sw")) {
        // A minimum size keeps the traceback readable when the error page shows.
        sw->set_min_content_width(200);
        sw->set_min_content_height(300);
    }
}

void MainController::_check_for_updates() {
    // Both notices stay hidden until the web service answered; the window never waits for it.
    if (auto* info = builder_get_assert<Gtk::Widget>(builder, "update_info")) info->hide();
    if (auto* banner = builder_get_assert<Gtk::Widget>(builder, "banner_info")) banner->hide();
    // The fetcher calls back with a newer version string or with a banner. Both callbacks capture
    // `this`, and the controller owns the fetcher.
    _web_notices = std::make_unique<WebNoticeFetcher>(
        current_web_notice_sources(), [this](const std::string& newer) { _show_update_notice(newer); },
        [this](const lanternox_files::EventBanner& banner) { _show_event_banner(banner); });
}

void MainController::_check_for_banner() {
    // Asked together with the release in _check_for_updates.
}

void MainController::_show_update_notice(const std::string& newer_version) {
    auto* info = builder_get_assert<Gtk::Widget>(builder, "update_info");
    auto* label = builder_get_assert<Gtk::Label>(builder, "update_new_version");
    if (!info || !label) return;
    label->set_text(newer_version);
    info->show();
}

void MainController::_show_event_banner(const lanternox_files::EventBanner& banner) {
    auto* box = builder_get_assert<Gtk::EventBox>(builder, "banner_info");
    // Without image data there is no banner, and the box stays hidden.
    if (!box || !banner.image) return;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        auto loader = Gdk::PixbufLoader::create();
        // Loading from memory raises Glib::Error on data that is not an image; that error is
        // caught below.
        loader->write(banner.image->data(), banner.image->size());
        loader->close();
        pixbuf = loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return;  // not an image: no banner, and nothing to tell the user
    }
    if (!pixbuf) return;
    // An existing image child is reused; any other child is replaced by a new image.
    auto* image = dynamic_cast<Gtk::Image*>(box->get_child());
    if (!image) {
        if (box->get_child()) box->remove();
        image = Gtk::manage(new Gtk::Image());
        box->add(*image);
    }
    image->set(pixbuf);
    image->show();
    // The link is stored in a member rather than captured, so a later banner's link reaches the
    // click handler that is already connected.
    _banner_link = banner.link;
    // Handlers are connected only for the first banner; later banners only swap the image and the
    // link.
    if (!_banner_connected) {
        _banner_connected = true;
        // An event box receives these events only once they are in its event mask.
        box->add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
        _connections.push_back(box->signal_button_release_event().connect([this](GdkEventButton*) {
            // A banner without a link does nothing, but still consumes the click.
            if (_banner_link) open_in_browser(*_banner_link, _window);
            return true;
        }));
        _connections.push_back(box->signal_enter_notify_event().connect([box](GdkEventCrossing*) {
            if (auto window = box->get_window()) {
                window->set_cursor(Gdk::Cursor::create(box->get_display(), "pointer"));
            }
            return false;
        }));
        _connections.push_back(box->signal_leave_notify_event().connect([box](GdkEventCrossing*) {
            if (auto window = box->get_window()) window->set_cursor();
            return false;
        }));
    }
    box->show();
}

void MainController::_check_for_native() {
    // With the native implementation the notice is left as the builder file has it; any other
    // implementation hides it.
    if (lanternox_files::get_implementation_type() == lanternox_files::ImplementationType::NATIVE) return;
    if (auto* label = builder_get_assert<Gtk::Widget>(builder, "native_info")) label->hide();
}

void MainController::_ask_for_sentry() {
    // The question is asked at most once: after an answer is stored, is_allow_sentry_set holds and
    // later calls return at once.
    if (!_dialog_ask_for_sentry || settings.is_allow_sentry_set()) return;
    _dialog_ask_for_sentry->set_transient_for(*_window);
    const int response = _dialog_ask_for_sentry->run();
    // run() leaves the dialog visible, so it is hidden here to be reusable.
    _dialog_ask_for_sentry->hide();
    // Only an explicit Yes enables reports and starts them right away; No or closing the dialog
    // stores false.
    if (response == Gtk::RESPONSE_YES) {
        settings.set_allow_sentry(true);
        init_crash_reports(settings);
    } else {
        settings.set_allow_sentry(false);
    }
}

void MainController::_show_intro_dialog() {
    if (!_intro_dialog) return;
    _intro_dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    _intro_dialog->commit();
    // The assistant is non-modal, but stays on top of the main window and is attached to it.
    _intro_dialog->set_transient_for(*_window);
    _intro_dialog->set_attached_to(*_window);
    _intro_dialog->show_all();
}

// --- Tree ---------------------------------------------------------------------------------------

Gtk::TreeModel::iterator MainController::_filter_iter_to_store(const Gtk::TreeModel::iterator& row) const {
    return _main_item_filter->convert_iter_to_child_iter(row);
}

Gtk::TreeModel::iterator MainController::_store_iter_to_filter(const Gtk::TreeModel::iterator& row) const {
    // Gives an invalid iterator when the store row is filtered out, which load_view_main_list
    // checks for.
    return _main_item_filter->convert_child_iter_to_iter(row);
}

void MainController::_init_window_before_view_load(const Gtk::TreeModel::iterator& row) {
    try {
        std::vector<std::string> labels;
        // Labels are collected from the row up to the root, so they are leaf first, e.g. ["Bg",
        // "Map Backgrounds"].
        for (auto it = row; it; it = it->parent()) labels.push_back(Glib::ustring((*it)[ItemTree::columns().final_label]));
        _current_breadcrumbs = labels;
        // The subtitle is set only with client-side decorations on and the header bar as the
        // window's title bar.
        if (_header_bar && csd_enabled && _window->get_titlebar() == _header_bar) {
            std::string subtitle;
            // The labels are reversed into root-first order, giving "Map Backgrounds > Bg".
            for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
                subtitle += (subtitle.empty() ? "" : " > ") + *it;
            }
            _header_bar->set_subtitle(subtitle);
        }
        // The title is refreshed with the modified flag only while the project has unsaved
        // changes.
        if (auto project = RomProject::get_current(); project && project->has_modifications()) {
            _set_title(project->filename().filename().string(), true);
        }
    } catch (const std::exception& error) {
        // Failures here are only logged, so they never stop a view from loading.
        main_controller_views_logger()->warn("Failed updating window titles. {}", error.what());
    }
}

bool MainController::on_main_item_list_button_press_event(GdkEventButton* event) {
    if (!on_main_thread()) throw std::logic_error("The tree's double click came off the main thread.");
    // Only a double click with an open project loads a view. The first click of the pair already
    // selected the row.
    if (event->type != GDK_2BUTTON_PRESS || !RomProject::get_current()) return false;
    if (auto row = _main_item_list->get_selection()->get_selected()) {
        // The selected iterator belongs to the filter, which is the model passed along with it.
        load_view(_main_item_filter, row, *_main_item_list, false);
    }
    return false;
}

void MainController::on_item_store_row_changed(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row) {
    if (!_main_item_filter) return;
    auto selected = _main_item_list->get_selection()->get_selected();
    if (!selected) return;
    // `path` is a store path, so the selection is converted out of the filter before the two are
    // compared.
    if (_item_store->get_path(_filter_iter_to_store(selected)) == path) _init_window_before_view_load(row);
}

void MainController::on_main_item_list_search_search_changed() {
    auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search");
    if (!search) return;
    const Glib::ustring text = normalize_search_text(search->get_text());
    _search_text = text;
    // Collapsing first means only the paths to matches end up expanded.
    if (!text.empty()) _main_item_list->collapse_all();
    apply_search_filter(_item_store, text);
    expand_search_matches(*_main_item_list, _main_item_filter, text);
}

// --- Views --------------------------------------------------------------------------------------

void MainController::load_view_main_list(const ItemTreeEntryRef& entry) {
    if (!entry.valid()) return;
    // entry.iter() points into the store; the conversion gives an invalid iterator when the
    // current search hides that row.
    auto row = _store_iter_to_filter(entry.iter());
    if (!row) {
        // The search hides the entry: show the whole tree again, so the entry can be selected.
        if (auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search")) search->set_text("");
        _search_text = Glib::ustring();
        // GTK emits search-changed only after a short delay, so the filter is cleared here
        // directly and the row can be found at once.
        apply_search_filter(_item_store, "");
        row = _store_iter_to_filter(entry.iter());
    }
    if (row) load_view(_main_item_filter, row, *_main_item_list, true);
}

void MainController::load_view(const Glib::RefPtr<Gtk::TreeModel>& model, const Gtk::TreeModel::iterator& row,
                               Gtk::TreeView& tree, bool scroll_into_view) {
    if (!row) return;
    main_controller_views_logger()->debug("View selected. Locking and showing Loader.");
    // The tree stays insensitive until on_view_loaded or on_view_loaded_error turns it back on.
    _main_item_list->set_sensitive(false);
    _init_window_before_view_load(row);
    _editor_stack->set_visible_child("es_loading");
    const auto& cols = ItemTree::columns();
    const Gtk::TreeRow tree_row = *row;
    // The requested module, class and item are kept so that on_view_loaded can drop results that
    // an older request delivers late.
    _current_view_module = tree_row[cols.module];
    _current_view_controller_class = tree_row[cols.view_class];
    _current_view_item_id = ItemData(tree_row[cols.item_data]);
    if (_current_view_module) {
        // The result comes back later through on_view_loaded or on_view_loaded_error on this
        // controller.
        start_view_load(*_current_view_module, _current_view_controller_class, *_current_view_item_id, *this);
    } else {
        // An entry without a module goes straight to the error page.
        on_view_loaded_error(std::make_exception_ptr(std::logic_error("The entry has no module.")));
    }
    const auto path = model->get_path(row);
    // Selecting the row programmatically is not a double click, so it does not start a second
    // load.
    tree.expand_to_path(path);
    tree.get_selection()->select(path);
    // The alignment 0.5 scrolls the row to the vertical middle of the tree.
    if (scroll_into_view) tree.scroll_to_row(path, 0.5);
}

void MainController::on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) {
    // Results touch widgets, so they must arrive on the main thread.
    if (!on_main_thread()) throw std::logic_error("A loaded view arrived off the main thread.");
    auto span = record_span("ui", "on-view-loaded");
    main_controller_views_logger()->debug("View loaded.");
    // A result that an newer request overtook is dropped unseen, also when it could not give its
    // widget: the loading page stays for the newer request.
    if (&module != _current_view_module || view.view_class != _current_view_controller_class ||
        !_current_view_item_id || !(item_data == *_current_view_item_id)) {
        // For example, a slow load of item A that finishes after item B was chosen fails the item
        // comparison and ends here.
        main_controller_views_logger()->warn("Loaded view not matching selection.");
        // The dropped controller is unloaded, because it is never shown.
        if (view.controller) view.controller->unload();
        return;
    }
    Gtk::Widget* widget = nullptr;
    std::exception_ptr failure;
    try {
        // get_view() may throw; that is handled below as a failed load.
        widget = view.widget ? view.widget.get() : (view.controller ? view.controller->get_view() : nullptr);
        if (!widget) throw std::logic_error("Invalid view object.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        on_view_loaded_error(failure);
        // The previous view is discarded as well, since the error page now takes its place.
        _discard_current_view();
        if (view.controller) view.controller->unload();
        return;
    }
    // The old view is discarded before the new one enters the stack.
    _discard_current_view();
    _current_view = std::move(view);
    _current_view_unloaded = false;
    // Every loaded view is added under the same child name.
    _editor_stack->add(*widget, "es__loaded_view");
    widget->show_all();
    _editor_stack->set_visible_child(*widget);
    // This turns the tree back on after load_view made it insensitive.
    _main_item_list->set_sensitive(true);

    // Listeners receive the module, the view object and the breadcrumbs captured when the load
    // began.
    EventArgs args{.module = &module, .breadcrumbs = _current_breadcrumbs};
    if (_current_view.controller) {
        args.view = _current_view.controller.get();
    } else {
        args.view = _current_view.widget.get();
    }
    EventManager::instance().trigger(EVT_VIEW_SWITCH, args);
}

void MainController::on_view_loaded_error(std::exception_ptr error) {
    if (!on_main_thread()) throw std::logic_error("A view load failure arrived off the main thread.");
    main_controller_views_logger()->debug("View load error. Unlocking.");
    if (auto buffer = builder_get_assert<Gtk::TextBuffer>(builder, "es_error_text_buffer")) {
        buffer->set_text(format_traceback(error));
    }
    // The old event id is cleared first, so the report button never offers an earlier failure.
    _view_load_sentry_event_id.reset();
    if (should_be_reported(error)) {
        // Only failures that should_be_reported accepts are captured, and the report button shows
        // only when a capture gave an id.
        const std::string controller =
            _current_view_controller_class ? _current_view_controller_class->name() : "<<unknown>>";
        _view_load_sentry_event_id =
            capture_error(error, {{"event", std::string("View load error.")}, {"controller", controller}});
    }
    _editor_stack->set_visible_child("es_error");
    if (auto* report = builder_get_assert<Gtk::Widget>(builder, "button_report")) {
        report->set_visible(_view_load_sentry_event_id.has_value());
    }
    _main_item_list->set_sensitive(true);
}

void MainController::on_button_report_clicked() {
    if (_view_load_sentry_event_id) ask_user_report(*_view_load_sentry_event_id);
}

void MainController::reload_view() {
    // This works through _instance, not this, and does nothing without an instance, a requested
    // module or an item.
    auto* self = _instance;
    if (self == nullptr || self->_current_view_module == nullptr || !self->_current_view_item_id) return;
    main_controller_views_logger()->debug("Reloading view.");
    self->_main_item_list->set_sensitive(false);
    self->_editor_stack->set_visible_child("es_loading");
    // The class comes from the view currently loaded, while the module and item come from the last
    // request.
    start_view_load(*self->_current_view_module, self->_current_view.view_class, *self->_current_view_item_id,
                    *self);
}

ViewInfo MainController::view_info() {
    // Without an instance, every field stays at its default.
    if (_instance == nullptr) return {};
    return {.module = _instance->_current_view_module,
            .view_class = _instance->_current_view.view_class,
            .item_data = _instance->_current_view_item_id};
}

// --- Help ---------------------------------------------------------------------------------------

void MainController::on_help_button_clicked() {
    // Before any view was requested, the general help page opens.
    if (!_current_view_module || !_current_view_controller_class) {
        open_in_browser(help_url(HELP_PAGE_GENERAL), _window);
        return;
    }
    std::optional<std::string> status_title;
    // Only a shown status page that carries item data has a title to name the page by.
    if (auto* page = dynamic_cast<LxStatusPage*>(_current_view.widget.get()); page && page->item_data) {
        status_title = page->item_data->title;
    }
    // Only a shown status page is named by its title; any other view by its class.
    const std::string view_class =
        status_title ? std::string(LxStatusPage::class_name())
                     : (_current_view_controller_class->name() == LxStatusPage::class_name()
                            ? std::string("LxStatus")
                            : _current_view_controller_class->name());
    // A status page class without a shown title is passed as "LxStatus", which view_slug turns
    // into "lx-status" by the class path instead of the status page names.
    open_in_browser(help_url(help_page_name(_current_view_module->module_class_name(), view_class, status_title)),
                    _window);
}

void MainController::on_settings_help_button_clicked() {
    open_in_browser(help_url(HELP_PAGE_SETTINGS), _window);
}

bool MainController::on_intro_dialog_label_first_activate_link(const Glib::ustring&) {
    // The help opens over the intro assistant when there is one, since the link sits inside it.
    open_in_browser(help_url(HELP_PAGE_GENERAL), _intro_dialog ? static_cast<Gtk::Window*>(_intro_dialog.get()) : _window);
    return true;
}

bool MainController::on_label_privacy_activate_link(const Glib::ustring&) {
    open_in_browser(PRIVACY_URL, _window);
    return true;
}

void MainController::on_update_button_clicked() {
    open_in_browser(RELEASE_DOWNLOAD_URL, _window);
}

// --- Menu entries and dialogs -------------------------------------------------------------------

void MainController::on_debugger_button_clicked() {
    if (_debugger_manager) _debugger_manager->open(*_window);
}

void MainController::on_settings_show_assistant_clicked() {
    _show_intro_dialog();
}

void MainController::on_settings_open_settings_clicked() {
    if (settings_controller) settings_controller->run();
}

void MainController::on_settings_dir_clicked() {
    try {
        // Finding or opening the folder may throw; the failure is shown without the option to
        // report it.
        open_dir(lanternox_files::ProjectFileManager::shared_config_dir(), _window);
    } catch (...) {
        display_error(std::current_exception(), _("Could not open the configuration folder."),
                      {.window = _window, .should_report = false});
    }
}

void MainController::on_settings_tessellar_clicked() {
    // The menu opens the dialog with 14 palettes of 16 colours, unlike the default of 16 palettes.
    show_tessellar_dialog(14, 16);
}

void MainController::on_settings_spritecollab_clicked() {
    show_spritecollab_browser();
}

void MainController::show_tessellar_dialog(int num_pals, int num_colors) {
    // This goes through _instance and does nothing when no instance or dialog controller exists.
    if (_instance && _instance->tessellar_controller) _instance->tessellar_controller->run(num_pals, num_colors);
}

void MainController::show_spritecollab_browser() {
    auto* self = _instance;
    if (self == nullptr) return;
    auto project = RomProject::get_current();
    if (!project) {
        show_error_message(*self->_window, _("A project must be opened to use this."));
        return;
    }
    SpritecollabBrowserProvider* browser = nullptr;
    try {
        // get_module may throw for a module that is not there; that is handled like a module
        // without the browser interface.
        browser = dynamic_cast<SpritecollabBrowserProvider*>(project->get_module("spritecollab").get());
    } catch (...) {
        browser = nullptr;
    }
    if (!browser) {
        show_error_message(*self->_window, _("'spritecollab' module must be installed to use this."));
        return;
    }
    browser->show_spritecollab_browser();
}

void MainController::on_settings_about_clicked() {
    if (!_about_dialog) return;
    // The about dialog's header bar shows only a close button.
    if (auto* header = dynamic_cast<Gtk::HeaderBar*>(_about_dialog->get_header_bar())) {
        header->set_decoration_layout("close");
    }
    _about_dialog->set_version(version());
    _about_dialog->set_transient_for(*_window);
    // run() blocks until a response, and the response handler connected earlier hides the dialog.
    _about_dialog->run();
}

void MainController::on_intro_dialog_close() {
    // Finishing the assistant marks it as shown, so opening a project no longer brings it up;
    // cancelling only hides it.
    settings.set_assistant_shown(true);
    if (_intro_dialog) _intro_dialog->hide();
}

void MainController::on_intro_dialog_created_with_clicked() {
    // Errors appear over the assistant while it is visible, and otherwise over the main window.
    Gtk::Window& parent = _intro_dialog && _intro_dialog->get_visible() ? static_cast<Gtk::Window&>(*_intro_dialog)
                                                                         : static_cast<Gtk::Window&>(*_window);
    // A project must be open and a map background module loaded.
    if (!RomProject::get_current() || _loaded_map_bg_module == nullptr) {
        show_error_message(parent, _("A project must be opened to use this."));
        return;
    }
    // The loaded module has to implement CreatedWithLogoProvider to stamp the logo.
    auto* stamper = dynamic_cast<CreatedWithLogoProvider*>(_loaded_map_bg_module);
    if (!stamper) {
        show_error_message(parent, _("The map background editor of this build cannot add the logo."));
        return;
    }
    stamper->add_created_with_logo();
}

}  // namespace lanternox
