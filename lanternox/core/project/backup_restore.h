#pragma once

#include <filesystem>
#include <string>

namespace Gtk {
class Window;
}

namespace lanternox {

// The file a save keeps the previous ROM in while it writes the new one, in the ROM's project
// folder. Finding it at open means a save was cut off. The new ROM is written under another name
// and renamed over the old one, so the ROM file itself is always whole: a backup with the ROM's
// very bytes was left before that rename and is dropped without a question; a differing backup
// beside a ROM file that reads as a ROM image holds the ROM as it was before the last completed
// save.
inline constexpr const char* BACKUP_NAME = ".~backup.bin";

// Responses of the backup question. Closing it without a choice gives neither.
inline constexpr int BACKUP_RESPONSE_LOAD_AS_IS = 0;
inline constexpr int BACKUP_RESPONSE_LOAD_BACKUP = 1;

enum class BackupAction {
    RESTORE_BACKUP,  // the backup replaces the ROM file, which is then loaded
    DELETE_BACKUP,   // the ROM file is loaded as it is
    CANCEL_OPEN,     // nothing is opened and the backup stays for the next time
};

// Only an explicit choice touches either file: the backup may be the one good copy of the ROM,
// so a question dismissed with Escape or the window's close button must not delete it.
BackupAction backup_action_for_response(int response);

struct BackupQuestion {
    std::string text;
    std::string secondary_text;
    // The ROM file reads as a ROM image. Loading it as it is then loses nothing but the state
    // before the last save.
    bool rom_is_intact = false;
};

// The answer Enter gives: "No, load ROM as-is" when the ROM is intact; else "Yes, load backup",
// as deleting the backup of a ROM that cannot be read would lose the one good copy.
int backup_default_response(const BackupQuestion& question);

// The backup of `rom_path` in its project folder.
std::filesystem::path backup_path_for(const std::filesystem::path& rom_path);

// "Last modified: <local ISO 8601 time> - Size: <bytes>".
std::string describe_backup_candidate(const std::filesystem::path& file);
BackupQuestion make_backup_question(const std::filesystem::path& rom_path, const std::filesystem::path& backup_path,
                                    bool rom_is_intact);

// Whether both files exist and hold the same bytes. Read errors count as a difference.
bool files_have_same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);
// Whether the file can be read and decodes as a ROM image.
bool reads_as_rom_image(const std::filesystem::path& path);

// Shows the question modally over `parent` and returns its response. The one place that builds
// the dialog.
int run_backup_restore_dialog(const BackupQuestion& question, Gtk::Window* parent);

// Carries out a decided action on the files (nothing for CANCEL_OPEN).
void apply_backup_action(BackupAction action, const std::filesystem::path& rom_path,
                         const std::filesystem::path& backup_path);

}  // namespace lanternox
