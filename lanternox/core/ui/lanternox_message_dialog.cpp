/*
 * Builds the program's message box. GTK makes the underlying dialog with its header bar and button
 * set, then the constructor applies the flags, texts and title, and packs the mascot image that
 * image_for picks in front of the texts.
 */
#include "lanternox/core/ui/lanternox_message_dialog.h"

#include "lanternox/core/settings/app_paths.h"

namespace lanternox {

namespace {

// The header bar and the button set can only be chosen while GTK makes the box.
GtkMessageDialog* new_message_dialog(Gtk::DialogFlags dialog_flags, Gtk::ButtonsType buttons_type) {
    auto buttons = static_cast<GtkButtonsType>(buttons_type);
    gpointer made = (dialog_flags & Gtk::DIALOG_USE_HEADER_BAR)
                        ? g_object_new(GTK_TYPE_MESSAGE_DIALOG, "use-header-bar", TRUE, "buttons", buttons, nullptr)
                        : g_object_new(GTK_TYPE_MESSAGE_DIALOG, "buttons", buttons, nullptr);
    return GTK_MESSAGE_DIALOG(made);
}

}  // namespace

const char* LanternoxMessageDialog::image_for(Gtk::MessageType message_type, std::optional<bool> is_success) {
    // An absent is_success counts as false, so only an explicit true gives the happy image:
    // MESSAGE_ERROR with is_success true still gives IMG_HAPPY.
    if (is_success.value_or(false)) return IMG_HAPPY;
    return message_type == Gtk::MESSAGE_ERROR ? IMG_SAD : IMG_NEUTRAL;
}

LanternoxMessageDialog::LanternoxMessageDialog(Gtk::Window* parent, Gtk::DialogFlags dialog_flags,
                                               Gtk::MessageType message_type, Gtk::ButtonsType buttons_type,
                                               const std::string& text, const MessageDialogOptions& options)
    : Gtk::MessageDialog(new_message_dialog(dialog_flags, buttons_type)),
      mascot_file(image_for(message_type, options.is_success)) {
    // The other flags are applied after construction, each tested as its own bit of dialog_flags.
    set_modal((dialog_flags & Gtk::DIALOG_MODAL) != 0);
    property_destroy_with_parent() = (dialog_flags & Gtk::DIALOG_DESTROY_WITH_PARENT) != 0;
    property_message_type() = message_type;
    set_message(text, options.use_markup);
    if (options.secondary_text) set_secondary_text(*options.secondary_text, options.secondary_use_markup);
    if (options.title) set_title(*options.title);
    if (parent != nullptr) set_transient_for(*parent);

    Gtk::Box* message_area = get_message_area();
    message_area->set_valign(Gtk::ALIGN_CENTER);
    // Only labels already in the message area at this point are affected, so this must come after
    // the texts are set.
    if (options.text_selectable) {
        for (Gtk::Widget* child : message_area->get_children()) {
            if (auto* label = dynamic_cast<Gtk::Label*>(child)) label->set_selectable(true);
        }
    }

    // The file is looked up in the data folder's images; Gtk::manage hands the image to the box it
    // is packed into.
    mascot_image = Gtk::manage(new Gtk::Image((data_dir() / "images" / mascot_file).string()));
    // The box that holds the texts; the mascot goes first in it, left of them.
    auto* holder = dynamic_cast<Gtk::Box*>(message_area->get_parent());
    // Falls back to the content area when the message area's parent is not a Box.
    if (holder == nullptr) holder = get_content_area();
    holder->pack_start(*mascot_image, false, false, 0);
    // pack_start appends after the existing children, so moving the image to position 0 puts it
    // before the texts.
    holder->reorder_child(*mascot_image, 0);
    mascot_image->show();
}

}  // namespace lanternox
