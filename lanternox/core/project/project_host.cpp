/*
 * The default backup question is the shared restore dialog, parented to the host's window.
 */
#include "lanternox/core/project/project_host.h"

#include "lanternox/core/project/backup_restore.h"

namespace lanternox {

int ProjectHost::ask_backup_restore(const BackupQuestion& question) {
    return run_backup_restore_dialog(question, window());
}

}  // namespace lanternox
