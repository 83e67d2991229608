/*
 * Fills a page's prepared dialog with a label and two new buttons, runs it modally, then hides it
 * and destroys the buttons so that the next call can add them again without doubling them.
 */
#include "lanternox/core/ui/text_input_dialog.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "lanternox_files/core/i18n.h"

namespace lanternox {

std::pair<int, std::string> ask_text(const TextInputDialog& input, Gtk::Window* parent, const std::string& label_text,
                                     const std::string& ok_text) {
    input.label.set_text(label_text);
    Gtk::Button* cancel = input.dialog.add_button(lanternox_files::_("Cancel"), Gtk::RESPONSE_CANCEL);
    Gtk::Button* ok = input.dialog.add_button(ok_text, Gtk::RESPONSE_OK);
    // Together with set_activates_default below, pressing Enter in the entry answers RESPONSE_OK.
    input.dialog.set_default_response(Gtk::RESPONSE_OK);
    input.entry.set_activates_default(true);
    if (parent != nullptr) {
        input.dialog.set_attached_to(*parent);
        input.dialog.set_transient_for(*parent);
    }
    input.entry.grab_focus();
    const int response = input.dialog.run();
    input.dialog.hide();
    // The dialog made these buttons; destroying them takes them out of it.
    for (Gtk::Button* button : {cancel, ok}) gtk_widget_destroy(GTK_WIDGET(button->gobj()));
    // The entry's text is returned whatever the response, so callers must check the response
    // first.
    return {response, input.entry.get_text().raw()};
}

}  // namespace lanternox
