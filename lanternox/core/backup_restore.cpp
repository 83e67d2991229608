/*
 * Handles a backup left behind by an interrupted save when a ROM is opened. The backup is looked
 * up in the ROM's project folder, and a question is built that describes both files by
 * modification time and size. That question is shown as a modal warning with two buttons, the
 * response is mapped to an action, and the action is carried out on the files. Each step is its
 * own function, so a caller can decide, show, map and apply in turn; only the two button responses
 * lead to a file being touched.
 */
#include "lanternox/core/backup_restore.h"

#include <sys/stat.h>

#include <ctime>

#include <fmt/format.h>

#include "lanternox/core/lanternox_message_dialog.h"
#include "lanternox/core/rom_project_file_io.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

using lanternox_files::_;
namespace fs = std::filesystem;

// Every response other than the two button ids, such as one from closing the window, falls through
// to CANCEL_OPEN.
BackupAction backup_action_for_response(int response) {
    switch (response) {
        case BACKUP_RESPONSE_LOAD_BACKUP:
            return BackupAction::RESTORE_BACKUP;
        case BACKUP_RESPONSE_LOAD_AS_IS:
            return BackupAction::DELETE_BACKUP;
        default:
            return BackupAction::CANCEL_OPEN;
    }
}

fs::path backup_path_for(const fs::path& rom_path) {
    return lanternox_files::ProjectFileManager(rom_path).dir() / BACKUP_NAME;
}

std::string describe_backup_candidate(const fs::path& file) {
    struct stat info {};
    // A missing or unreadable file gets a short note instead of failing the whole question.
    if (::stat(file.c_str(), &info) != 0) return _("(file not found)");
    std::tm local{};
    ::localtime_r(&info.st_mtim.tv_sec, &local);
    char date_time[32];
    std::strftime(date_time, sizeof(date_time), "%Y-%m-%dT%H:%M:%S", &local);
    std::string modified = date_time;
    // Nanoseconds are cut to microseconds: 123456789 ns gives ".123456", while 999 ns gives 0 and
    // no fractional part at all.
    long microseconds = info.st_mtim.tv_nsec / 1000;
    if (microseconds != 0) modified += fmt::format(".{:06}", microseconds);
    // The size goes through long long so the format works whatever integer type st_size has.
    return fmt::format(fmt::runtime(_("Last modified: {} - Size: {}")), modified, static_cast<long long>(info.st_size));
}

BackupQuestion make_backup_question(const fs::path& rom_path, const fs::path& backup_path) {
    BackupQuestion question;
    question.text =
        _("There was a backup file for this ROM found. This indicates that the ROM was corrupted when Lanternox "
          "tried to save it last.");
    // Both files are described, so the user can compare their dates and sizes before choosing.
    question.secondary_text = fmt::format(
        fmt::runtime(
            _("Do you want to restore the backup?\nIf you select 'Yes, load backup', the backup will replace the ROM "
              "file and will then be loaded.\nIf you select 'No, load ROM as-is', the backup will be deleted and "
              "Lanternox will attempt to load the (potentially) corrupted ROM file.\n\nOriginal ROM: {}\nBackup "
              "ROM: {}")),
        describe_backup_candidate(rom_path), describe_backup_candidate(backup_path));
    return question;
}

int run_backup_restore_dialog(const BackupQuestion& question, Gtk::Window* parent) {
    MessageDialogOptions options;
    options.secondary_text = question.secondary_text;
    LanternoxMessageDialog dialog(parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, question.text,
                                  options);
    Gtk::Button* load_as_is = dialog.add_button(_("No, load ROM as-is"), BACKUP_RESPONSE_LOAD_AS_IS);
    // The destructive style marks the button whose action deletes the backup.
    load_as_is->get_style_context()->add_class("destructive-action");
    dialog.add_button(_("Yes, load backup"), BACKUP_RESPONSE_LOAD_BACKUP);
    const int response = dialog.run();
    // run() returns with the dialog still shown, so it is hidden here before the caller goes on.
    dialog.hide();
    return response;
}

void apply_backup_action(BackupAction action, const fs::path& rom_path, const fs::path& backup_path) {
    switch (action) {
        case BackupAction::RESTORE_BACKUP:
            // The backup is moved rather than copied, so afterwards no backup file remains to be
            // found at the next open.
            rom_project_file_io::move_file_over(backup_path, rom_path);
            break;
        case BackupAction::DELETE_BACKUP:
            rom_project_file_io::remove_file_durably(backup_path);
            break;
        case BackupAction::CANCEL_OPEN:
            break;
    }
}

}  // namespace lanternox
