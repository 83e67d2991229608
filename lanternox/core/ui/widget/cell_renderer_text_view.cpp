/*
 * Starts a multi-line edit for a text cell. The renderer builds a CustomEditable holding the text
 * to edit. When the editor reports editing-done, the renderer emits its own "edited" signal unless
 * the edit was cancelled, and then gives the focus back to the tree view.
 */
#include "lanternox/core/ui/widget/cell_renderer_text_view.h"

#include "lanternox/core/ui/widget/custom_editable.h"

namespace lanternox {

CellRendererTextView::CellRendererTextView()
    : Glib::ObjectBase("CellRendererTextView"), Gtk::CellRendererText(), full_text(*this, "full-text", "") {}

Gtk::CellEditable* CellRendererTextView::start_editing_vfunc(GdkEvent*, Gtk::Widget& widget, const Glib::ustring& path,
                                                             const Gdk::Rectangle&, const Gdk::Rectangle&,
                                                             Gtk::CellRendererState) {
    // A cell that is not editable returns no editor, so no edit starts.
    if (!property_editable().get_value()) return nullptr;
    Glib::ustring text = full_text.get_value();
    if (text.empty()) text = property_text().get_value();

    auto* editable = Gtk::make_managed<CustomEditable>();
    // Connected handlers run before the editor's own default handler, which removes it.
    editable->signal_editing_done().connect(
        sigc::track_obj([this, editable, &widget, path] { on_editor_done(*editable, widget, path); }, *this, widget));
    editable->set_text(text);
    // No scrollbar is shown in either direction.
    editable->scrolled.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    return editable;
}

void CellRendererTextView::on_editor_done(CustomEditable& editable, Gtk::Widget& tree_view, const Glib::ustring& path) {
    if (!editable.editing_canceled()) {
        // gtkmm offers no emitter for this signal of the C renderer.
        g_signal_emit_by_name(gobj(), "edited", path.c_str(), editable.get_text().c_str());
    }
    // The focus returns to the tree view whether the edit was kept or cancelled.
    tree_view.grab_focus();
}

}  // namespace lanternox
