#include "lanternox/app/controller/dialog_project_prompts.h"

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;
using lanternox_files::f;

int DialogProjectPrompts::show_are_you_sure(RomProject& project) {
    LanternoxMessageDialog dialog(
        &window, Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
        f("Do you want to save changes to {rom_name}?", fmt::arg("rom_name", project.filename().filename().string())),
        {.secondary_text = _("If you don't save, your changes will be lost.")});
    dialog.add_button(_("Don't Save"), 0)->get_style_context()->add_class("destructive-action");
    dialog.add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    dialog.add_button(_("Save"), 1);
    return dialog.run();
}

std::optional<std::string> DialogProjectPrompts::choose_file_to_open() {
    auto dialog = Gtk::FileChooserNative::create(_("Open ROM..."), window, Gtk::FILE_CHOOSER_ACTION_OPEN);
    add_dialog_file_filters(*dialog.operator->());
    if (dialog->run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string filename = dialog->get_filename();
    if (filename.empty()) return std::nullopt;
    return filename;
}

std::optional<std::string> DialogProjectPrompts::choose_file_to_save_as(const std::string& current) {
    auto dialog = Gtk::FileChooserNative::create(_("Save As..."), window, Gtk::FILE_CHOOSER_ACTION_SAVE);
    if (!current.empty()) dialog->set_filename(current);
    add_dialog_file_filters(*dialog.operator->());
    if (dialog->run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    std::string filename = dialog->get_filename();
    if (filename.empty()) return std::nullopt;
    return filename;
}

void DialogProjectPrompts::show_error(std::exception_ptr error, const std::string& message, const std::string& title) {
    // A chosen file that is no ROM, or a folder the system will not write to, is the user's to mend.
    display_error(error, message, {.error_title = title, .window = &window, .should_report = !is_users_failure(error)});
}

}  // namespace lanternox
