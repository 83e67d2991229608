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
}  // namespace Gtk

namespace lanternox::script {

class ScriptModule;

// The page of a map's folder: explains its kinds of scenes and creates its enter scene, acting
// scenes and sub scenes.
class LxScriptMapPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxScriptMapPage"; }
    // Loads widget/script/map.ui; the caller owns the page. The item data is the map name.
    static LxScriptMapPage* create(ScriptModule& module, const ItemData& item_data);
    LxScriptMapPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ScriptModule& module,
                    const ItemData& item_data);
    ~LxScriptMapPage() override;

    const std::string& get_name() const { return name; }

    void on_btn_add_enter_clicked();
    void on_btn_add_acting_clicked();
    void on_btn_add_sub_clicked();

    Gtk::Button& add_enter_button() { return *btn_add_enter; }
    Gtk::Dialog& input_dialog() { return *generic_input_dialog; }
    Gtk::Entry& input_entry() { return *generic_input_dialog_entry; }

private:
    void on_self_destroy();
    void add_named_scene(bool acting);

    ScriptModule& module;
    std::string name;
    Gtk::Button* btn_add_enter = nullptr;
    Gtk::Dialog* generic_input_dialog = nullptr;
    Gtk::Label* generic_input_dialog_label = nullptr;
    Gtk::Entry* generic_input_dialog_entry = nullptr;
};

}  // namespace lanternox::script
