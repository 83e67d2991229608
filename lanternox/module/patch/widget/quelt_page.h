#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Button;
class Image;
}  // namespace Gtk

namespace lanternox::patch {

class PatchModule;

// The tutorial video of the code-injection framework for patches in C and Rust, and the readme
// documents of its C and Rust sides.
inline constexpr const char* QUELT_TUTORIAL_URL = "https://lanternox.example.org/quelt-tutorial";
inline constexpr const char* QUELT_README_URL = "https://lanternox.example.org/quelt";
inline constexpr const char* QUELT_RUST_README_URL = "https://lanternox.example.org/quelt-rust";

// Tells that patches and effects can also be written in C and Rust and leads to the framework's
// tutorial video and readme documents in the browser. Edits nothing.
class LxPatchQueltPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxPatchQueltPage"; }
    // Loads widget/patch/quelt.ui; the caller owns the page.
    static LxPatchQueltPage* create(PatchModule& module, const ItemData& item_data);
    LxPatchQueltPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                     const ItemData& item_data);
    ~LxPatchQueltPage() override;

    Gtk::Button& thumbnail_button() { return *thumbnail; }
    Gtk::Image& thumbnail_image() { return *thumbnail_picture; }
    Gtk::Button& c_readme_button() { return *btn_c_readme; }
    Gtk::Button& rust_readme_button() { return *btn_rust_readme; }

private:
    bool on_thumbnail_enter(GdkEventCrossing* event);
    bool on_thumbnail_leave(GdkEventCrossing* event);
    // Sets the named cursor on the thumbnail's window once the crossing event is handled.
    void set_cursor_later(const char* cursor_name);

    Gtk::Button* thumbnail = nullptr;
    Gtk::Image* thumbnail_picture = nullptr;
    Gtk::Button* btn_c_readme = nullptr;
    Gtk::Button* btn_rust_readme = nullptr;
    sigc::connection pending_cursor;
};

}  // namespace lanternox::patch
