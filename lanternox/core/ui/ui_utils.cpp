/*
 * Helpers for pages: builder look-ups that the header's templates wrap with type checks, a test of
 * the theme's brightness, opening a folder through the desktop's URI handler, and destroying
 * widgets held outside a widget tree. Two function-local slots hold callbacks that the main window
 * installs: the tile quantizer opener and the view reloader. The show and reload calls do nothing
 * while their slot is empty.
 */
#include "lanternox/core/ui/ui_utils.h"

#include <cstdlib>
#include <string_view>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

// The build fails if the program's text domain differs from the library's, so that both translate
// from one catalogue.
static_assert(std::string_view(APP) == lanternox_files::TEXT_DOMAIN, "one text domain for the program and its library");

// The variable is read once during static initialisation, and an empty value still counts as set.
bool UI_ASSERT = std::getenv("LANTERNOX_UI_ASSERT") != nullptr;

namespace ui_utils_detail {

namespace {

void require_builder(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    if (builder) return;
    // The exception is thrown and caught only so that std::throw_with_nested can wrap it: the
    // caller gets an AssertionError with the invalid_argument, which names the id, nested inside.
    try {
        throw std::invalid_argument("Cannot look up '" + name + "': there is no builder.");
    } catch (...) {
        std::throw_with_nested(AssertionError("Builder was not valid"));
    }
}

}  // namespace

Glib::ObjectBase* builder_lookup(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    require_builder(builder, name);
    // Asked directly, so that a missing id is an answer (null) rather than a logged critical.
    GObject* object = gtk_builder_get_object(builder->gobj(), name.c_str());
    if (object == nullptr) return nullptr;
    // Widgets come back as plain wrapper pointers, and their widget tree owns them.
    if (GTK_IS_WIDGET(object)) return Glib::wrap(GTK_WIDGET(object));
    // The builder keeps the object alive; the reference taken here is dropped again at once.
    return Glib::wrap(object, true).operator->();
}

Glib::RefPtr<Glib::Object> builder_lookup_object(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    require_builder(builder, name);
    GObject* object = gtk_builder_get_object(builder->gobj(), name.c_str());
    if (object == nullptr) return {};
    // take_copy is true, so the RefPtr holds its own reference beside the builder's.
    return Glib::wrap(object, true);
}

void fail_builder_type(const std::string& name, const std::type_info& expected, bool missing) {
    if (missing) throw AssertionError("The builder has no object '" + name + "'.");
    throw AssertionError("The builder object '" + name + "' is not of the expected type (" + expected.name() + ").");
}

}  // namespace ui_utils_detail

bool is_dark_theme(Gtk::Widget& widget) {
    Gdk::RGBA background = widget.get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL);
    // The coefficients sum to 1, so a grey background gives its own value: (0.2, 0.2, 0.2) gives a
    // luma of 0.2 and counts as dark, while (0.9, 0.9, 0.9) gives 0.9 and does not.
    double luma = 0.2126 * background.get_red() + 0.7152 * background.get_green() + 0.0722 * background.get_blue();
    return luma < 0.5;
}

void open_dir(const std::filesystem::path& directory, Gtk::Window* parent) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(directory, error);
    std::string uri;
    try {
        // When the absolute path cannot be formed, the path is used as given.
        uri = Glib::filename_to_uri((error ? directory : absolute).string());
    } catch (const Glib::Error& failure) {
        std::rethrow_exception(lanternox_files::make_user_err("GLib.Error", failure.what()));
    }
    GError* failure = nullptr;
    // A null parent is passed on as null. When GTK reports no error object, the message falls back
    // to a fixed text.
    if (!gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, uri.c_str(), GDK_CURRENT_TIME, &failure)) {
        std::string message = failure ? failure->message : "The folder could not be opened.";
        g_clear_error(&failure);
        std::rethrow_exception(lanternox_files::make_user_err("GLib.Error", message));
    }
}

void safe_destroy(Gtk::Widget* widget) {
    if (widget == nullptr) return;
    // gtkmm ends a window (a builder's top-level among them) and any wrapper it does not manage by
    // deleting it; a managed widget's wrapper dies with its GTK object instead.
    if (dynamic_cast<Gtk::Window*>(widget) != nullptr || !widget->is_managed_()) {
        delete widget;
    } else {
        gtk_widget_destroy(widget->gobj());
    }
}

namespace {

TessellarDialogOpener& tessellar_dialog_opener() {
    static TessellarDialogOpener opener;
    return opener;
}

}  // namespace

void set_tessellar_dialog_opener(TessellarDialogOpener opener) {
    tessellar_dialog_opener() = std::move(opener);
}

void show_tessellar_dialog(int num_pals, int num_colors) {
    if (tessellar_dialog_opener()) tessellar_dialog_opener()(num_pals, num_colors);
}

namespace {

ViewReloader& view_reloader() {
    static ViewReloader instance;
    return instance;
}

}  // namespace

void set_view_reloader(ViewReloader reloader) {
    view_reloader() = std::move(reloader);
}

void reload_shown_view() {
    if (view_reloader()) view_reloader()();
}

}  // namespace lanternox
