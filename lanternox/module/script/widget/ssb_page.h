#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
}

namespace lanternox::script {

class ScriptModule;

// The page of the "Scripts" entry: scripts are edited in the script debugger, which it opens.
class LxScriptSsbPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxScriptSsbPage"; }
    // Loads widget/script/ssb.ui; the caller owns the page.
    static LxScriptSsbPage* create(ScriptModule& module, const ItemData& item_data);
    LxScriptSsbPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ScriptModule& module,
                    const ItemData& item_data);

    // Opens the debugger, or presents it when it is open.
    void on_button_script_debugger_clicked();
};

}  // namespace lanternox::script
