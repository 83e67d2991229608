/*
 * Connects the main window's help, settings menu, update, banner and first-run widgets from the
 * builder to handlers. These handlers open pages in the browser, run dialogs, or reach modules of
 * the current project. connect_handlers takes ownership of the about, intro and crash-report
 * dialogs and keeps them hidden instead of destroyed. Every connection it makes is collected so
 * that disconnect, which the destructor also runs, can undo them. check_for_updates hides the
 * update and banner notices and starts a fetcher whose callbacks reveal them later.
 * create_dialog_controllers builds the Tessellar and settings controllers, which the menu handlers
 * use only once they exist.
 */
#include "lanternox/app/controller/main_window_notices.h"

#include <spdlog/spdlog.h>

#include "lanternox/app/controller/browser.h"
#include "lanternox/app/controller/help_links.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/app/controller/settings_controller.h"
#include "lanternox/app/controller/tessellar_controller.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/settings/version.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_services.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/implementation.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

using lanternox_files::_;

namespace {

void show_error_message(Gtk::Window& parent, const std::string& text) {
    // The dialog is modal, and run blocks until the user presses OK.
    LanternoxMessageDialog dialog(&parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, text);
    dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    dialog.run();
}

// Hides a builder dialog instead of letting it be destroyed.
bool hide_on_delete(Gtk::Widget& widget) {
    // Returning true stops the default delete handling, so the dialog survives and can be shown
    // again.
    widget.hide();
    return true;
}

}  // namespace

MainWindowNotices::MainWindowNotices(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::ApplicationWindow& window_,
                                     LanternoxSettingsStore& settings_, ProjectViewHost& views_,
                                     DebuggerManager& debugger_)
    : builder(builder_), window(window_), settings(settings_), views(views_), debugger(debugger_) {}

MainWindowNotices::~MainWindowNotices() {
    disconnect();
}

void MainWindowNotices::disconnect() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
}

// --- Construction -------------------------------------------------------------------------------

void MainWindowNotices::connect_handlers() {
    auto button = [this](const char* id, void (MainWindowNotices::*handler)()) {
        // A widget the builder cannot supply is skipped and gets no connection.
        if (auto* widget = builder_get_assert<Gtk::Button>(builder, id)) {
            connections.push_back(widget->signal_clicked().connect(sigc::mem_fun(*this, handler)));
        }
    };
    button("help_button", &MainWindowNotices::on_help_button_clicked);
    button("settings_help", &MainWindowNotices::on_settings_help_button_clicked);
    button("debugger_button", &MainWindowNotices::on_debugger_button_clicked);
    button("settings_show_assistant", &MainWindowNotices::on_settings_show_assistant_clicked);
    button("settings_open_settings", &MainWindowNotices::on_settings_open_settings_clicked);
    button("settings_dir", &MainWindowNotices::on_settings_dir_clicked);
    button("settings_tessellar", &MainWindowNotices::on_settings_tessellar_clicked);
    button("settings_spritecollab", &MainWindowNotices::on_settings_spritecollab_clicked);
    button("settings_about", &MainWindowNotices::on_settings_about_clicked);
    button("update_button", &MainWindowNotices::on_update_button_clicked);
    button("intro_dialog_created_with", &MainWindowNotices::on_intro_dialog_created_with_clicked);

    // Both privacy labels share one handler.
    for (const char* id : {"intro_label_privacy", "sentry_label_privacy"}) {
        if (auto* label = builder_get_assert<Gtk::Label>(builder, id)) {
            // The handler is connected before the default handler, and it returns true, so GTK
            // does not open the link itself.
            connections.push_back(label->signal_activate_link().connect(
                sigc::mem_fun(*this, &MainWindowNotices::on_label_privacy_activate_link), false));
        }
    }
    if (auto* label = builder_get_assert<Gtk::Label>(builder, "intro_dialog_label_first")) {
        connections.push_back(label->signal_activate_link().connect(
            sigc::mem_fun(*this, &MainWindowNotices::on_intro_dialog_label_first_activate_link), false));
    }

    // The dialogs are top-levels of the builder file: owned here, hidden instead of destroyed.
    about_dialog.reset(builder_get_assert<Gtk::AboutDialog>(builder, "about_dialog"));
    if (about_dialog) {
        // Any response, including the close button, only hides the dialog.
        connections.push_back(about_dialog->signal_response().connect([this](int) { about_dialog->hide(); }));
        connections.push_back(about_dialog->signal_activate_link().connect(
            [this](const Glib::ustring& uri) {
                // Returning true keeps the dialog from opening the link itself.
                open_in_browser(uri, about_dialog.get());
                return true;
            },
            false));
    }
    intro_dialog.reset(builder_get_assert<Gtk::Assistant>(builder, "intro_dialog"));
    if (intro_dialog) {
        // Only the close signal records the assistant as shown. Cancelling it just hides it.
        connections.push_back(
            intro_dialog->signal_close().connect(sigc::mem_fun(*this, &MainWindowNotices::on_intro_dialog_close)));
        connections.push_back(intro_dialog->signal_cancel().connect([this] { intro_dialog->hide(); }));
        connections.push_back(intro_dialog->signal_delete_event().connect(
            [this](GdkEventAny*) { return hide_on_delete(*intro_dialog); }));
    }
    dialog_ask_for_sentry.reset(builder_get_assert<Gtk::Dialog>(builder, "dialog_ask_for_sentry"));
    if (dialog_ask_for_sentry) {
        connections.push_back(dialog_ask_for_sentry->signal_delete_event().connect(
            [this](GdkEventAny*) { return hide_on_delete(*dialog_ask_for_sentry); }));
    }
}

void MainWindowNotices::check_for_updates() {
    // Both notices stay hidden until the web service answered; the window never waits for it.
    if (auto* info = builder_get_assert<Gtk::Widget>(builder, "update_info")) info->hide();
    if (auto* banner = builder_get_assert<Gtk::Widget>(builder, "banner_info")) banner->hide();
    // Both callbacks capture this. The fetcher is a member, so it is destroyed with this object,
    // and a second call replaces the first fetcher.
    web_notices = std::make_unique<WebNoticeFetcher>(
        current_web_notice_sources(), [this](const std::string& newer) { show_update_notice(newer); },
        [this](const lanternox_files::EventBanner& banner) { show_event_banner(banner); });
}

void MainWindowNotices::check_for_native() {
    // A native implementation leaves native_info as the builder file has it. Any other
    // implementation hides it.
    if (lanternox_files::get_implementation_type() == lanternox_files::ImplementationType::NATIVE) return;
    if (auto* label = builder_get_assert<Gtk::Widget>(builder, "native_info")) label->hide();
}

void MainWindowNotices::create_dialog_controllers() {
    // Until this runs, the settings and Tessellar menu handlers do nothing.
    tessellar_controller = std::make_unique<TessellarController>(window, builder);
    settings_controller = std::make_unique<SettingsController>(window, builder, settings);
}

// --- Notices of the main area -------------------------------------------------------------------

void MainWindowNotices::show_update_notice(const std::string& newer_version) {
    auto* info = builder_get_assert<Gtk::Widget>(builder, "update_info");
    auto* label = builder_get_assert<Gtk::Label>(builder, "update_new_version");
    // If either widget is missing, no update notice is shown.
    if (!info || !label) return;
    label->set_text(newer_version);
    info->show();
}

void MainWindowNotices::show_event_banner(const lanternox_files::EventBanner& banner) {
    auto* box = builder_get_assert<Gtk::EventBox>(builder, "banner_info");
    // A banner without image bytes is ignored.
    if (!box || !banner.image) return;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(banner.image->data(), banner.image->size());
        // close finishes decoding and throws if the data is incomplete or not an image.
        loader->close();
        pixbuf = loader->get_pixbuf();
    } catch (const Glib::Error&) {
        return;  // not an image: no banner, and nothing to tell the user
    }
    if (!pixbuf) return;
    // An existing Image child is reused. Any other child is removed and replaced by a managed
    // Image, which the box owns.
    auto* image = dynamic_cast<Gtk::Image*>(box->get_child());
    if (!image) {
        if (box->get_child()) box->remove();
        image = Gtk::manage(new Gtk::Image());
        box->add(*image);
    }
    image->set(pixbuf);
    image->show();
    // The link is replaced on every banner, so a click follows the latest one. An empty link makes
    // the click do nothing.
    banner_link = banner.link;
    // The handlers are connected only once; without this flag, every banner would add another
    // click handler.
    if (!banner_connected) {
        banner_connected = true;
        // The event box receives release and crossing events only with these masks.
        box->add_events(Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
        connections.push_back(box->signal_button_release_event().connect([this](GdkEventButton*) {
            if (banner_link) open_in_browser(*banner_link, &window);
            return true;
        }));
        connections.push_back(box->signal_enter_notify_event().connect([box](GdkEventCrossing*) {
            // While the pointer is over the banner it shows the pointer cursor. Leaving the banner
            // restores the default cursor.
            if (auto gdk_window = box->get_window()) {
                gdk_window->set_cursor(Gdk::Cursor::create(box->get_display(), "pointer"));
            }
            return false;
        }));
        connections.push_back(box->signal_leave_notify_event().connect([box](GdkEventCrossing*) {
            if (auto gdk_window = box->get_window()) gdk_window->set_cursor();
            return false;
        }));
    }
    box->show();
}

// --- First run ----------------------------------------------------------------------------------

void MainWindowNotices::ask_for_sentry() {
    // The question is asked only while no answer has been stored, whether that answer was yes or
    // no.
    if (!dialog_ask_for_sentry || settings.is_allow_sentry_set()) return;
    dialog_ask_for_sentry->set_transient_for(window);
    // run blocks until the user answers. Only YES enables crash reports and starts them at once;
    // any other response, including closing the dialog, stores false.
    const int response = dialog_ask_for_sentry->run();
    dialog_ask_for_sentry->hide();
    if (response == Gtk::RESPONSE_YES) {
        settings.set_allow_sentry(true);
        init_crash_reports(settings);
    } else {
        settings.set_allow_sentry(false);
    }
}

void MainWindowNotices::show_intro_dialog() {
    if (!intro_dialog) return;
    intro_dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    // commit clears the assistant's page history, so its Back button cannot return to pages before
    // the current one.
    intro_dialog->commit();
    intro_dialog->set_transient_for(window);
    intro_dialog->set_attached_to(window);
    intro_dialog->show_all();
}

void MainWindowNotices::on_settings_show_assistant_clicked() {
    show_intro_dialog();
}

void MainWindowNotices::on_intro_dialog_close() {
    settings.set_assistant_shown(true);
    if (intro_dialog) intro_dialog->hide();
}

void MainWindowNotices::on_intro_dialog_created_with_clicked() {
    // While the assistant is visible, error dialogs are parented to it so they appear above it.
    Gtk::Window& parent = intro_dialog && intro_dialog->get_visible() ? static_cast<Gtk::Window&>(*intro_dialog)
                                                                      : static_cast<Gtk::Window&>(window);
    // The logo can only be added with an open project and a map background module that implements
    // CreatedWithLogoProvider.
    if (!RomProject::get_current() || views.map_bg_module() == nullptr) {
        show_error_message(parent, _("A project must be opened to use this."));
        return;
    }
    auto* stamper = dynamic_cast<CreatedWithLogoProvider*>(views.map_bg_module());
    if (!stamper) {
        show_error_message(parent, _("The map background editor of this build cannot add the logo."));
        return;
    }
    stamper->add_created_with_logo();
}

// --- Help ---------------------------------------------------------------------------------------

void MainWindowNotices::on_help_button_clicked() {
    AbstractModule* module = views.requested_module();
    const ViewClass* requested_class = views.requested_view_class();
    // Without a requested module and view class, the general help page opens.
    if (!module || !requested_class) {
        open_in_browser(help_url(HELP_PAGE_GENERAL), &window);
        return;
    }
    std::optional<std::string> status_title;
    // A status page names its title only when it carries item data.
    if (auto* page = dynamic_cast<LxStatusPage*>(views.current_view().widget.get()); page && page->item_data) {
        status_title = page->item_data->title;
    }
    // Only a shown status page is named by its title; any other view by its class.
    const std::string view_class =
        status_title ? std::string(LxStatusPage::class_name())
                     : (requested_class->name() == LxStatusPage::class_name() ? std::string("LxStatus")
                                                                              : requested_class->name());
    open_in_browser(help_url(help_page_name(module->module_class_name(), view_class, status_title)), &window);
}

void MainWindowNotices::on_settings_help_button_clicked() {
    open_in_browser(help_url(HELP_PAGE_SETTINGS), &window);
}

bool MainWindowNotices::on_intro_dialog_label_first_activate_link(const Glib::ustring&) {
    open_in_browser(help_url(HELP_PAGE_GENERAL),
                    intro_dialog ? static_cast<Gtk::Window*>(intro_dialog.get()) : &window);
    return true;
}

bool MainWindowNotices::on_label_privacy_activate_link(const Glib::ustring&) {
    open_in_browser(PRIVACY_URL, &window);
    return true;
}

void MainWindowNotices::on_update_button_clicked() {
    open_in_browser(RELEASE_DOWNLOAD_URL, &window);
}

// --- Menu entries and dialogs -------------------------------------------------------------------

void MainWindowNotices::on_debugger_button_clicked() {
    debugger.open(window);
}

void MainWindowNotices::on_settings_open_settings_clicked() {
    if (settings_controller) settings_controller->run();
}

void MainWindowNotices::on_settings_dir_clicked() {
    try {
        open_dir(lanternox_files::ProjectFileManager::shared_config_dir(), &window);
    } catch (...) {
        // The error is shown to the user but not reported.
        display_error(std::current_exception(), _("Could not open the configuration folder."),
                      {.window = &window, .should_report = false});
    }
}

void MainWindowNotices::on_settings_tessellar_clicked() {
    show_tessellar_dialog(14, 16);
}

void MainWindowNotices::on_settings_spritecollab_clicked() {
    show_spritecollab_browser();
}

void MainWindowNotices::show_tessellar_dialog(int num_pals, int num_colors) {
    if (tessellar_controller) tessellar_controller->run(num_pals, num_colors);
}

void MainWindowNotices::show_spritecollab_browser() {
    auto project = RomProject::get_current();
    if (!project) {
        show_error_message(window, _("A project must be opened to use this."));
        return;
    }
    SpritecollabBrowserProvider* browser = nullptr;
    try {
        // If get_module throws, or the module does not implement SpritecollabBrowserProvider, this
        // is treated as the module not being installed.
        browser = dynamic_cast<SpritecollabBrowserProvider*>(project->get_module("spritecollab").get());
    } catch (...) {
        browser = nullptr;
    }
    if (!browser) {
        show_error_message(window, _("'spritecollab' module must be installed to use this."));
        return;
    }
    browser->show_spritecollab_browser();
}

void MainWindowNotices::on_settings_about_clicked() {
    if (!about_dialog) return;
    if (auto* header = dynamic_cast<Gtk::HeaderBar*>(about_dialog->get_header_bar())) {
        // The about dialog's header bar shows only a close button.
        header->set_decoration_layout("close");
    }
    about_dialog->set_version(version());
    about_dialog->set_transient_for(window);
    // run blocks until a response arrives; the response handler connected in connect_handlers then
    // hides the dialog.
    about_dialog->run();
}

}  // namespace lanternox
