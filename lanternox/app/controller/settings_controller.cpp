/*
 * Runs the settings dialog built from the main builder file. run fills the switches and combo
 * boxes from LanternoxSettingsStore, shows the dialog modally and, on accept, writes back only
 * values that changed. Changes to Discord, language, implementation or decorations set a restart
 * flag that ends in a notice. A theme choice applies at once outside Linux, and crash-report
 * consent starts or stops sentry immediately. The theme list comes from scanning the theme folders
 * for subfolders that hold an index.theme; on Linux the theme combo box is replaced by a label
 * once. Help links open their pages through a replaceable opener.
 */
#include "lanternox/app/controller/settings_controller.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;
using lanternox_files::ImplementationType;

namespace {

#ifdef __linux__
// Compile-time platform switch; the non-Linux branches still compile on Linux but are skipped at
// run time.
constexpr bool ON_LINUX = true;
#else
constexpr bool ON_LINUX = false;
#endif

// One text column: the theme's name.
class ThemeColumns : public Gtk::TreeModelColumnRecord {
public:
    ThemeColumns() { add(name); }
    Gtk::TreeModelColumn<Glib::ustring> name;
};

const ThemeColumns& theme_columns() {
    // One shared record, so the rows written and read by fill_theme and run use the same column
    // objects.
    static const ThemeColumns columns;
    return columns;
}

// The columns of lang_store: code and shown name.
class LangColumns : public Gtk::TreeModelColumnRecord {
public:
    // lang_store comes from the builder file and is read and written through these columns, so
    // their types and order must match the columns declared there.
    LangColumns() {
        add(code);
        add(name);
    }
    Gtk::TreeModelColumn<Glib::ustring> code;
    Gtk::TreeModelColumn<Glib::ustring> name;
};

const LangColumns& lang_columns() {
    static const LangColumns columns;
    return columns;
}

void add_themes_in(const std::filesystem::path& folder, std::set<std::string>& themes) {
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder end its own scan without
    // throwing; the other folders are still scanned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        // An entry whose status cannot be read counts as not a theme. The set drops duplicates, so
        // a theme installed in two folders is listed once.
        if (it->is_directory(ignored) && std::filesystem::is_regular_file(it->path() / "index.theme", ignored)) {
            themes.insert(it->path().filename().string());
        }
    }
}

std::string current_theme_name() {
    return Gtk::Settings::get_default()->property_gtk_theme_name().get_value();
}

}  // namespace

SettingsController::SettingsController(Gtk::Window& parent_window, const Glib::RefPtr<Gtk::Builder>& gui,
                                       LanternoxSettingsStore& store)
    : parent(parent_window), builder(gui), settings(store) {
    auto* dialog = builder_get_assert<Gtk::Dialog>(builder, "dialog_settings");
    // The unique_ptr owns the dialog and deletes it along with the controller.
    dialog_settings.reset(dialog);
    setting_discord_enable = builder_get_assert<Gtk::Switch>(builder, "setting_discord_enable");
    setting_native_enable = builder_get_assert<Gtk::Switch>(builder, "setting_native_enable");
    setting_allow_sentry = builder_get_assert<Gtk::Switch>(builder, "setting_allow_sentry");
    setting_csd_enable = builder_get_assert<Gtk::Switch>(builder, "setting_csd_enable");
    setting_gtk_theme = builder_get_assert<Gtk::ComboBox>(builder, "setting_gtk_theme");
    setting_gtk_theme_box = builder_get_assert<Gtk::Box>(builder, "setting_gtk_theme_box");
    setting_language = builder_get_assert<Gtk::ComboBox>(builder, "setting_language");
    lang_store = builder_require<Gtk::ListStore>(builder, "lang_store");

    // The dialog stays above the main window and is tied to it.
    dialog_settings->set_transient_for(parent);
    dialog_settings->set_attached_to(parent);

    Gtk::Button* help_native = nullptr;
    Gtk::Label* help_privacy = nullptr;
    Gtk::Label* help_language = nullptr;
    help_native = builder_get_assert<Gtk::Button>(builder, "setting_help_native_enable");
    help_privacy = builder_get_assert<Gtk::Label>(builder, "setting_help_privacy");
    help_language = builder_get_assert<Gtk::Label>(builder, "setting_help_language");
    help_native->signal_clicked().connect(
        sigc::mem_fun(*this, &SettingsController::on_setting_help_native_enable_clicked));
    help_privacy->signal_activate_link().connect(
        sigc::mem_fun(*this, &SettingsController::on_setting_help_privacy_activate_link), false);
    help_language->signal_activate_link().connect(
        sigc::mem_fun(*this, &SettingsController::on_setting_help_language_activate_link), false);

    // The default opener shows the page for the settings dialog's window; a failure is only
    // logged, and the GError is freed afterwards.
    open_uri = [this](const std::string& uri) {
        GError* failure = nullptr;
        if (!gtk_show_uri_on_window(GTK_WINDOW(dialog_settings->gobj()), uri.c_str(), GDK_CURRENT_TIME, &failure)) {
            get_logger("lanternox.controller.settings_controller")
                ->warn("Could not open {}: {}", uri, failure != nullptr ? failure->message : "unknown error");
            g_clear_error(&failure);
        }
    };
}

SettingsController::~SettingsController() = default;

void SettingsController::run() {
    // Initial values are kept so that, after the response, only controls the user changed are
    // written back.
    bool discord_enabled = settings.get_integration_discord_enabled();
    setting_discord_enable->set_active(discord_enabled);
    // The controls are filled on each run because the dialog is reused and must show the current
    // state.
    fill_theme();
    fill_language();
    std::string stored_locale = settings.get_locale();
    bool native = settings.get_implementation_type() == ImplementationType::NATIVE;
    bool allow_sentry = settings.get_allow_sentry();
    setting_native_enable->set_active(native);
    setting_allow_sentry->set_active(allow_sentry);
    setting_csd_enable->set_active(settings.csd_enabled());

    // Blocks until the dialog returns a response; every response other than accept leaves the
    // settings untouched.
    int response = dialog_settings->run();
    bool need_restart = false;
    if (response == Gtk::RESPONSE_ACCEPT) {
        // E.g. stored true and the switch now off: false is stored and a restart is asked for.
        if (setting_discord_enable->get_active() != discord_enabled) {
            settings.set_integration_discord_enabled(setting_discord_enable->get_active());
            need_restart = true;
        }

        // On Linux fill_theme has removed the combo box, so there is no theme to read.
        if (!ON_LINUX) {
            if (auto row = setting_gtk_theme->get_active()) {
                Glib::ustring theme = (*row)[theme_columns().name];
                // The theme is applied live and stored, with no restart needed.
                Gtk::Settings::get_default()->property_gtk_theme_name() = theme;
                settings.set_gtk_theme(theme);
            }
        }

        // No active row (a stored locale outside the list): the stored choice stays.
        if (auto row = setting_language->get_active()) {
            Glib::ustring code = (*row)[lang_columns().code];
            // The raw bytes are compared, so only a real change of code asks for a restart.
            if (code.raw() != stored_locale) {
                settings.set_locale(code);
                need_restart = true;
            }
        }

        if (setting_native_enable->get_active() != native) {
            settings.set_implementation_type(setting_native_enable->get_active() ? ImplementationType::NATIVE
                                                                                 : ImplementationType::PORTABLE);
            need_restart = true;
        }

        if (setting_allow_sentry->get_active() != allow_sentry) {
            settings.set_allow_sentry(setting_allow_sentry->get_active());
            // Both ways take effect at once: withdrawn consent must stop reports now, not at the next start.
            if (setting_allow_sentry->get_active()) {
                sentry::init(settings);
            } else {
                sentry::stop();
            }
        }

        if (setting_csd_enable->get_active() != settings.csd_enabled()) {
            settings.set_csd_enabled(setting_csd_enable->get_active());
            need_restart = true;
        }
    }
    // The dialog is hidden, not destroyed, so the next run reuses it.
    dialog_settings->hide();
    if (need_restart) show_restart_notice();
}

std::vector<std::filesystem::path> SettingsController::theme_folders() {
    std::vector<std::filesystem::path> folders;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gchar* toolkit_dir = gtk_rc_get_theme_dir();
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (toolkit_dir != nullptr) {
        folders.emplace_back(toolkit_dir);
        // GTK returns a newly allocated string; it is freed once copied into the path.
        g_free(toolkit_dir);
    }
    folders.push_back(std::filesystem::path(Glib::get_user_data_dir()) / "themes");
    folders.push_back(std::filesystem::path(Glib::get_home_dir()) / ".themes");
    for (const auto& dir : Glib::get_system_data_dirs()) folders.push_back(std::filesystem::path(dir) / "themes");
    return folders;
}

std::set<std::string> SettingsController::list_gtk_themes(const std::vector<std::filesystem::path>& folders) {
    std::set<std::string> themes;
    // The set orders and merges names from all folders, so folder order does not change the
    // result.
    for (const auto& folder : folders) add_themes_in(folder, themes);
    return themes;
}

void SettingsController::fill_theme() {
    if (ON_LINUX) {
        // Once is enough: the dialog is reused and the box keeps the label.
        auto children = setting_gtk_theme_box->get_children();
        // A single label means an earlier run already replaced the combo box.
        if (children.size() == 1 && dynamic_cast<Gtk::Label*>(children.front()) != nullptr) return;
        for (Gtk::Widget* child : children) setting_gtk_theme_box->remove(*child);
        // The combo box has left the box, so the pointer is cleared and run skips theme handling.
        setting_gtk_theme = nullptr;
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_markup(_("<i>Use System Settings to set this under Linux.</i>"));
        label->set_xalign(0);
        setting_gtk_theme_box->pack_start(*label, false, false, 0);
        label->show();
        return;
    }
    // A fresh store on each run makes newly installed themes appear.
    auto store = Gtk::ListStore::create(theme_columns());
    std::string current = current_theme_name();
    Gtk::TreeModel::iterator active;
    for (const auto& theme : list_gtk_themes()) {
        auto row = store->append();
        (*row)[theme_columns().name] = theme;
        // The theme in use is preselected; if no folder holds it, no row is active.
        if (theme == current) active = row;
    }
    setting_gtk_theme->set_model(store);
    if (active) setting_gtk_theme->set_active(active);
}

void SettingsController::fill_language() {
    // Cleared first, so repeated runs do not list the languages twice.
    lang_store->clear();
    std::string stored = settings.get_locale();
    Gtk::TreeModel::iterator active;
    for (const auto& language : LANGS) {
        auto row = lang_store->append();
        (*row)[lang_columns().code] = language.code;
        (*row)[lang_columns().name] = _(language.name);
        if (stored == language.code) active = row;
    }
    if (active) {
        setting_language->set_active(active);
    } else {
        // Unsetting drops a selection left from an earlier run, so run then keeps the stored
        // locale.
        setting_language->unset_active();
    }
}

void SettingsController::show_restart_notice() {
    LanternoxMessageDialog notice(&parent, Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                  _("You need to restart Lanternox to apply some of the settings."),
                                  {.title = "Lanternox"});
    notice.run();
}

void SettingsController::on_setting_help_native_enable_clicked() {
    // The help dialog's parent is the settings dialog, so it shows above it.
    LanternoxMessageDialog help(dialog_settings.get(), Gtk::DialogFlags(0), Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("If this is enabled a new and faster (but slightly experimental) codebase is used to "
                                  "load and manipulate game files. Try to disable this if you run into crashes or "
                                  "other issues."));
    help.run();
}

bool SettingsController::on_setting_help_privacy_activate_link(const Glib::ustring&) {
    open_uri(PRIVACY_URL);
    // Returning true marks the link as handled, so GTK's own link handling does not also run.
    return true;
}

bool SettingsController::on_setting_help_language_activate_link(const Glib::ustring&) {
    open_uri(TRANSLATE_URL);
    return true;
}

}  // namespace lanternox
