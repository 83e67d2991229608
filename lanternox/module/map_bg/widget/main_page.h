#pragma once

#include <string>
#include <utility>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Button;
class Dialog;
class Entry;
class Label;
class Window;
}  // namespace Gtk

namespace lanternox::map_bg {

class MapBgModule;

// The page of "Map Backgrounds": adds new, empty map backgrounds.
class LxMapBgMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMapBgMainPage"; }
    // Loads widget/map_bg/main.ui; the caller owns the page.
    static LxMapBgMainPage* create(MapBgModule& module, const ItemData& item_data);
    LxMapBgMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MapBgModule& module,
                    const ItemData& item_data);
    ~LxMapBgMainPage() override;

    // What "Create Background" does with the entered name: refuses a name of fewer than 1 or more
    // than 8 characters, one with characters a ROM file name cannot hold ("/", "\", spaces,
    // control or non-ASCII characters) and one whose .bpl, .bpc or .bma exists, each with an error
    // box and nothing created; else creates the three empty files and the list entry and tells so.
    void add_map_background(const std::string& entered);

    Gtk::Dialog& input_dialog() { return *generic_input_dialog; }

private:
    void on_self_destroy();
    void on_btn_add_clicked();
    Gtk::Window* parent_window();
    void show_message(int message_type, const std::string& text, bool is_success = false);

    MapBgModule& module;
    ItemData item_data;
    Gtk::Button* btn_add = nullptr;
    Gtk::Label* generic_input_dialog_label = nullptr;
    Gtk::Entry* generic_input_dialog_entry = nullptr;
    // A top-level of the template: the page destroys it with itself.
    Gtk::Dialog* generic_input_dialog = nullptr;
};

}  // namespace lanternox::map_bg
