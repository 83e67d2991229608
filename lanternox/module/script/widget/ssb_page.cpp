/*
 * Builds the page for the "Scripts" entry from its UI file and links its single button to the
 * script debugger. `create` loads the template and constructs the page through it. The constructor
 * looks up the button by id and connects its click handler.
 */
#include "lanternox/module/script/widget/ssb_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/script/module.h"

namespace lanternox::script {

LxScriptSsbPage* LxScriptSsbPage::create(ScriptModule& module, const ItemData& item_data) {
    // Function-local static, so the template is loaded on the first call only and reused by every
    // later page.
    static const LocalePatchedGtkTemplate page_template("widget/script/ssb.ui");
    return page_template.instantiate<LxScriptSsbPage>(module, item_data);
}

LxScriptSsbPage::LxScriptSsbPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, ScriptModule&,
                                 const ItemData&)
    : Gtk::Box(cobject) {
    // Looks the button up by its id in the UI file; the id must match the one in `ssb.ui`.
    auto* button = builder_get_assert<Gtk::Button>(builder, "button_script_debugger");
    button->signal_clicked().connect(sigc::mem_fun(*this, &LxScriptSsbPage::on_button_script_debugger_clicked));
}

void LxScriptSsbPage::on_button_script_debugger_clicked() {
    ScriptModule::open_debugger();
}

}  // namespace lanternox::script
