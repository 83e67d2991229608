#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <glibmm/object.h>
#include <glibmm/refptr.h>
#include <gtkmm/builder.h>
#include <gtkmm/widget.h>

#include "lanternox/core/types/assertion_error.h"

namespace Gtk {
class Window;
}

namespace lanternox {

// The text domain of the program's translations.
inline constexpr const char* APP = "lanternox";

// The web page of the sources of the move effects, opened by the effect editors.
inline constexpr const char* REPO_MOVE_EFFECTS = "https://lanternox.example.org/move-effects";
// The information page of the external sprite converter, and the explanation of the sprite-sheet
// format of monster sprite exports.
inline constexpr const char* GFXCRUNCH_INFO_URL = "https://lanternox.example.org/sprite-converter";
inline constexpr const char* SPRITE_SHEET_EXPLANATION_URL = "https://lanternox.example.org/sprite-sheets";

// Type checks of builder look-ups: on when LANTERNOX_UI_ASSERT is set (to anything) at start-up.
// Tests may switch it.
extern bool UI_ASSERT;

// The value itself; AssertionError when it is absent (null pointer, empty optional, invalid
// iterator).
template <typename T>
T assert_not_none(T&& value) {
    if (!value) throw AssertionError("A value that must be present was absent.");
    return std::forward<T>(value);
}

namespace ui_utils_detail {
// The object of that id, or null when the builder has none. A null builder throws AssertionError
// "Builder was not valid", with the failed look-up nested in it.
Glib::ObjectBase* builder_lookup(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name);
Glib::RefPtr<Glib::Object> builder_lookup_object(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name);
[[noreturn]] void fail_builder_type(const std::string& name, const std::type_info& expected, bool missing);
}  // namespace ui_utils_detail

// The builder's object `name` as a `T`: a widget pointer (the widget tree owns it) for widget types,
// a reference-counted pointer for other objects. With UI_ASSERT a missing object or one of another
// type throws AssertionError; without it the result is null in both cases (an object of another
// type cannot be handed out as a `T`).
template <typename T>
auto builder_get_assert(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    if constexpr (std::is_base_of_v<Gtk::Widget, T>) {
        Glib::ObjectBase* object = ui_utils_detail::builder_lookup(builder, name);
        T* typed = dynamic_cast<T*>(object);
        if (UI_ASSERT && typed == nullptr) ui_utils_detail::fail_builder_type(name, typeid(T), object == nullptr);
        return typed;
    } else {
        Glib::RefPtr<Glib::Object> object = ui_utils_detail::builder_lookup_object(builder, name);
        auto typed = Glib::RefPtr<T>::cast_dynamic(object);
        if (UI_ASSERT && !typed) ui_utils_detail::fail_builder_type(name, typeid(T), !object);
        return typed;
    }
}

// The same look-up into a widget pointer the caller already declares (members of a page).
template <typename T>
void builder_get_assert(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name, T*& widget) {
    widget = builder_get_assert<T>(builder, name);
}

// The builder's object `name` for code that cannot work without it: as builder_get_assert, but a
// missing object or one of another type throws AssertionError whatever UI_ASSERT says, and a widget
// comes as a reference.
template <typename T>
decltype(auto) builder_require(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    auto found = builder_get_assert<T>(builder, name);
    if (!found)
        ui_utils_detail::fail_builder_type(name, typeid(T), !ui_utils_detail::builder_lookup_object(builder, name));
    if constexpr (std::is_base_of_v<Gtk::Widget, T>) {
        return *found;
    } else {
        return found;
    }
}

// True when the widget's theme draws a dark background: the luma (0.2126 R + 0.7152 G + 0.0722 B)
// of its background colour in the normal state is below one half.
bool is_dark_theme(Gtk::Widget& widget);

// Opens the folder in the desktop's file manager (its default handler of the folder's file://
// URI). A failure throws lanternox_files::Error carrying the user-error mark.
void open_dir(const std::filesystem::path& directory, Gtk::Window* parent = nullptr);

// Destroys a widget that a page holds outside its own widget tree (a dialog, popover or menu of
// its template); null is allowed. Pages call it when they are destroyed.
void safe_destroy(Gtk::Widget* widget);

// Opens the main window's tile quantizer for images of `num_pals` palettes of `num_colors` colours.
// The main window lives above the editors, so it installs the opener while it exists; with none
// installed nothing opens.
using TessellarDialogOpener = std::function<void(int num_pals, int num_colors)>;
void set_tessellar_dialog_opener(TessellarDialogOpener opener);
void show_tessellar_dialog(int num_pals, int num_colors);

// Builds the shown view again from its models, as after an import that replaced them. The main
// window installs the reloader while it exists; with none installed nothing happens.
using ViewReloader = std::function<void()>;
void set_view_reloader(ViewReloader reloader);
void reload_shown_view();

}  // namespace lanternox
