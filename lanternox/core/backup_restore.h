#pragma once

#include <filesystem>
#include <string>

namespace Gtk {
class Window;
}

namespace lanternox {

// The file a save keeps the previous ROM in while it writes the new one, in the ROM's project
// folder. Finding it at open means a save was cut off.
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
};

// The backup of `rom_path` in its project folder.
std::filesystem::path backup_path_for(const std::filesystem::path& rom_path);

// "Last modified: <local ISO 8601 time> - Size: <bytes>".
std::string describe_backup_candidate(const std::filesystem::path& file);
BackupQuestion make_backup_question(const std::filesystem::path& rom_path, const std::filesystem::path& backup_path);

// Shows the question modally over `parent` and returns its response. The one place that builds
// the dialog.
int run_backup_restore_dialog(const BackupQuestion& question, Gtk::Window* parent);

// Carries out a decided action on the files (nothing for CANCEL_OPEN).
void apply_backup_action(BackupAction action, const std::filesystem::path& rom_path,
                         const std::filesystem::path& backup_path);

}  // namespace lanternox
