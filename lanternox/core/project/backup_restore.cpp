/*
 * Decides what to do with a backup left behind by an interrupted save, and carries that choice
 * out. files_have_same_bytes and reads_as_rom_image test the two files. make_backup_question
 * phrases the question for an intact or a damaged ROM, and run_backup_restore_dialog shows it.
 * backup_action_for_response turns the answer into an action, and apply_backup_action moves or
 * deletes the backup.
 */
#include "lanternox/core/project/backup_restore.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/project_file_manager.h"
#include "nds/rom.h"

namespace lanternox {

using lanternox_files::_;
namespace fs = std::filesystem;

BackupAction backup_action_for_response(int response) {
    // Any other response, such as the one Escape or the close button gives, maps to CANCEL_OPEN
    // and leaves both files as they are.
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
    // A missing or unreadable file still gives a line for the dialog instead of an error.
    if (::stat(file.c_str(), &info) != 0) return _("(file not found)");
    std::tm local{};
    ::localtime_r(&info.st_mtim.tv_sec, &local);
    char date_time[32];
    // 32 bytes hold the 19 characters this format produces, plus the terminator.
    std::strftime(date_time, sizeof(date_time), "%Y-%m-%dT%H:%M:%S", &local);
    std::string modified = date_time;
    // Nanoseconds are cut down to microseconds: tv_nsec 123456789 gives ".123456", while a time of
    // whole seconds shows no fraction at all.
    long microseconds = info.st_mtim.tv_nsec / 1000;
    if (microseconds != 0) modified += fmt::format(".{:06}", microseconds);
    return fmt::format(fmt::runtime(_("Last modified: {} - Size: {}")), modified, static_cast<long long>(info.st_size));
}

int backup_default_response(const BackupQuestion& question) {
    return question.rom_is_intact ? BACKUP_RESPONSE_LOAD_AS_IS : BACKUP_RESPONSE_LOAD_BACKUP;
}

BackupQuestion make_backup_question(const fs::path& rom_path, const fs::path& backup_path, bool rom_is_intact) {
    BackupQuestion question;
    question.rom_is_intact = rom_is_intact;
    question.text =
        _("There was a backup file for this ROM found. This indicates that the ROM was corrupted when Lanternox "
          "tried to save it last.");
    const std::string rom_description = describe_backup_candidate(rom_path);
    const std::string backup_description = describe_backup_candidate(backup_path);
    // An intact ROM gets wording about losing only the last save; a damaged one warns that the
    // loaded file may be corrupted.
    if (rom_is_intact) {
        question.secondary_text = fmt::format(
            fmt::runtime(
                _("The ROM file is complete; the backup holds the ROM as it was before the last save.\nDo you want to "
                  "restore the backup?\nIf you select 'Yes, load backup', the backup will replace the ROM file and "
                  "will then be loaded.\nIf you select 'No, load ROM as-is', the backup will be deleted and Lanternox "
                  "will load the ROM file as it is.\n\nOriginal ROM: {}\nBackup ROM: {}")),
            rom_description, backup_description);
    } else {
        question.secondary_text = fmt::format(
            fmt::runtime(
                _("Do you want to restore the backup?\nIf you select 'Yes, load backup', the backup will replace the "
                  "ROM file and will then be loaded.\nIf you select 'No, load ROM as-is', the backup will be deleted "
                  "and Lanternox will attempt to load the (potentially) corrupted ROM file.\n\nOriginal ROM: "
                  "{}\nBackup ROM: {}")),
            rom_description, backup_description);
    }
    return question;
}

bool files_have_same_bytes(const fs::path& a, const fs::path& b) {
    struct stat info_a {
    }, info_b{};
    // A file missing on either side counts as a difference, and so does anything that is not a
    // regular file, such as a folder.
    if (::stat(a.c_str(), &info_a) != 0 || ::stat(b.c_str(), &info_b) != 0) return false;
    if (!S_ISREG(info_a.st_mode) || !S_ISREG(info_b.st_mode)) return false;
    // A save cut off right after linking the backup to the ROM leaves two names of one file.
    if (info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino) return true;
    // Different sizes settle the question without reading; the same size still needs the byte
    // comparison.
    if (info_a.st_size != info_b.st_size) return false;

    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    if (!in_a || !in_b) return false;
    // ROM images run to hundreds of MiB: compared a piece at a time.
    std::vector<char> piece_a(1 << 20), piece_b(1 << 20);
    while (true) {
        in_a.read(piece_a.data(), static_cast<std::streamsize>(piece_a.size()));
        in_b.read(piece_b.data(), static_cast<std::streamsize>(piece_b.size()));
        const std::streamsize got = in_a.gcount();
        // Both files have the same size, so each read should return equal counts; a mismatch or a
        // stream failure counts as a difference.
        if (got != in_b.gcount() || in_a.bad() || in_b.bad()) return false;
        if (!std::equal(piece_a.begin(), piece_a.begin() + got, piece_b.begin())) return false;
        // The loop ends after the short last piece: a 2.5 MiB file reads 1, 1 and then 0.5 MiB,
        // which sets eof on the third read. A file of exactly 2 MiB needs a third read that
        // returns 0 bytes.
        if (got == 0 || in_a.eof() || in_b.eof()) return in_a.eof() && in_b.eof();
    }
}

bool reads_as_rom_image(const fs::path& path) {
    try {
        // Only whether the file decodes matters; the decoded ROM is thrown away, and any
        // std::exception means it is not a ROM image.
        nds::Rom::from_file(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int run_backup_restore_dialog(const BackupQuestion& question, Gtk::Window* parent) {
    MessageDialogOptions options;
    options.secondary_text = question.secondary_text;
    LanternoxMessageDialog dialog(parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, question.text,
                                  options);
    Gtk::Button* load_as_is = dialog.add_button(_("No, load ROM as-is"), BACKUP_RESPONSE_LOAD_AS_IS);
    // Deleting the backup discards the only other copy only when the ROM may be damaged.
    if (!question.rom_is_intact) load_as_is->get_style_context()->add_class("destructive-action");
    dialog.add_button(_("Yes, load backup"), BACKUP_RESPONSE_LOAD_BACKUP);
    // The default button also takes the focus, so Enter and Space give the same answer.
    dialog.set_default_response(backup_default_response(question));
    const int response = dialog.run();
    // run returns with the dialog still on screen, so it is hidden before the answer is returned.
    dialog.hide();
    return response;
}

void apply_backup_action(BackupAction action, const fs::path& rom_path, const fs::path& backup_path) {
    // RESTORE moves the backup onto the ROM's name and DELETE removes the backup. CANCEL leaves
    // both files, so the same question comes back at the next open.
    switch (action) {
        case BackupAction::RESTORE_BACKUP:
            lxbase::move_file_over(backup_path, rom_path);
            break;
        case BackupAction::DELETE_BACKUP:
            lxbase::remove_file_durably(backup_path);
            break;
        case BackupAction::CANCEL_OPEN:
            break;
    }
}

}  // namespace lanternox
