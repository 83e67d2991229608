#include "lanternox/core/ui/widget/custom_editable.h"

namespace lanternox {

namespace {

constexpr unsigned FOCUS_DELAY_MS = 50;

}  // namespace

CustomEditable::CustomEditable() : Glib::ObjectBase("CustomEditable"), Gtk::CellEditable(), Gtk::EventBox() {
    editor.set_wrap_mode(Gtk::WRAP_WORD);
    editor.set_editable(true);
    // Tab ends the edit and moves on, as in the other cells, instead of typing a tab.
    editor.set_accepts_tab(false);
    scrolled.add(editor);
    add(scrolled);
    editor.signal_key_press_event().connect(sigc::mem_fun(*this, &CustomEditable::on_editor_key_press), false);
    // Clicks inside the editor must not reach the tree view, which would end the edit.
    add_events(Gdk::BUTTON_PRESS_MASK);
    signal_button_press_event().connect([](GdkEventButton*) { return true; }, false);
}

bool CustomEditable::editing_canceled() const {
    bool canceled = false;
    get_property("editing-canceled", canceled);
    return canceled;
}

void CustomEditable::set_editing_canceled(bool canceled) {
    set_property("editing-canceled", canceled);
}

Glib::ustring CustomEditable::get_text() const {
    return editor.get_buffer()->get_text(false);
}

void CustomEditable::set_text(const Glib::ustring& text) {
    editor.get_buffer()->set_text(text);
}

void CustomEditable::start_editing_vfunc(GdkEvent*) {
    show_all();
    // The tree view hands the focus around while it places the editor; take it once that settled.
    // A connection to a member function is dropped with this object.
    Glib::signal_timeout().connect_once(sigc::mem_fun(editor, &Gtk::TextView::grab_focus), FOCUS_DELAY_MS);
}

void CustomEditable::on_editing_done() {
    remove_widget();
}

void CustomEditable::on_remove_widget() {}

bool CustomEditable::on_editor_key_press(GdkEventKey* event) {
    const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            if (modifiers == 0) {
                set_editing_canceled(false);
                editing_done();  // may delete this editor: return at once
                return true;
            }
            break;
        case GDK_KEY_Escape:
            set_editing_canceled(true);
            editing_done();
            return true;
        case GDK_KEY_c:
        case GDK_KEY_C:
            if (ctrl) {
                editor.get_buffer()->copy_clipboard(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD));
                return true;
            }
            break;
        case GDK_KEY_v:
        case GDK_KEY_V:
            if (ctrl) {
                editor.get_buffer()->paste_clipboard(Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD), true);
                return true;
            }
            break;
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab: {
            // Ending the edit takes the editor out of the window, so the text view would turn the key
            // into a focus move inside the detached editor and the window would never see it. It
            // goes to the window's own focus handling instead, as a Tab in any other cell would.
            auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
            const bool backward = event->keyval == GDK_KEY_ISO_Left_Tab || (event->state & GDK_SHIFT_MASK) != 0;
            editing_done();
            // The editor may be gone from here on: nothing below touches it.
            if (window != nullptr) {
                g_signal_emit_by_name(window->gobj(), "move-focus",
                                      backward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
            }
            return true;
        }
        default:
            break;
    }
    editor.set_cursor_visible(true);
    return false;
}

}  // namespace lanternox
