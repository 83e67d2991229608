/*
 * Implements the project lifecycle's questions with GTK dialogs and file choosers parented to the
 * window given at construction, and hands failures to display_error. The unsaved-changes question
 * is a modal dialog that blocks in run() until a button is pressed or the dialog is closed. The
 * two choosers return the picked path as a string, or nullopt when nothing was picked.
 */
#include "lanternox/app/controller/dialog_project_prompts.h"

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;
using lanternox_files::f;

// Returns the response id of the pressed button: 0 for Don't Save, 1 for Save and
// Gtk::RESPONSE_CANCEL for Cancel. Closing the dialog without a button gives whatever run()
// reports, which is neither 0 nor 1.
int DialogProjectPrompts::show_are_you_sure(RomProject& project) {
    // The message names only the last component of the project path, e.g. "game.nds" for
    // "/roms/game.nds".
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
    const auto chosen =
        choose_path({.title = _("Open ROM..."), .filters = {add_dialog_file_filters}, .parent = &window});
    // A cancelled chooser gives nullopt; otherwise the path comes back in its native string form.
    if (!chosen) return std::nullopt;
    return chosen->string();
}

// `current` preselects the file name in the save chooser.
std::optional<std::string> DialogProjectPrompts::choose_file_to_save_as(const std::string& current) {
    const auto chosen = choose_path({.title = _("Save As..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_file_filters},
                                     .parent = &window,
                                     .file = current});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

// Failures that is_users_failure accepts are shown without the option to report them; all others
// can be reported.
void DialogProjectPrompts::show_error(std::exception_ptr error, const std::string& message, const std::string& title) {
    // A chosen file that is no ROM, or a folder the system will not write to, is the user's to mend.
    display_error(error, message, {.error_title = title, .window = &window, .should_report = !is_users_failure(error)});
}

}  // namespace lanternox
