#pragma once

#include <string>
#include <utility>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Dialog;
class Entry;
class Label;
}  // namespace Gtk

namespace lanternox::sprite {

class SpriteModule;

// The root of the object sprites: adds new ones.
class LxSpriteObjectMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxSpriteObjectMainPage"; }
    // Loads widget/sprite/object_main.ui; the caller owns the page.
    static LxSpriteObjectMainPage* create(SpriteModule& module, const ItemData& item_data);
    LxSpriteObjectMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, SpriteModule& module,
                           const ItemData& item_data);
    ~LxSpriteObjectMainPage() override;

    void on_btn_add_clicked();
    // The dialog that asks for names; it lives as long as the page.
    Gtk::Dialog& input_dialog() { return *generic_input_dialog; }

private:
    void on_self_destroy();

    SpriteModule& module;
    Gtk::Dialog* generic_input_dialog = nullptr;
    Gtk::Label* generic_input_dialog_label = nullptr;
    Gtk::Entry* generic_input_dialog_entry = nullptr;
};

}  // namespace lanternox::sprite
