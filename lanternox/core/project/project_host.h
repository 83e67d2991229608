#pragma once

#include <exception>

namespace Gtk {
class Window;
}

namespace lanternox {

class ItemTreeEntryRef;
struct BackupQuestion;

// What the project needs of the main window. The project calls the completion methods from idle
// callbacks on the main loop, after its open or save task ended; window() is called directly.
class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    // Parent of the project's dialogs; may be null.
    virtual Gtk::Window* window() = 0;
    // Loads the view of a tree entry; each new project gets it as its open-view callback.
    virtual void load_view_main_list(const ItemTreeEntryRef& entry) = 0;

    virtual void on_file_opened() = 0;
    virtual void on_file_opened_error(std::exception_ptr error) = 0;
    virtual void on_file_saved() = 0;
    virtual void on_file_saved_error(std::exception_ptr error) = 0;

    // Asks whether to restore a backup found at open and returns the dialog's response (see
    // backup_restore.h). The main window keeps this default: a modal dialog over window().
    virtual int ask_backup_restore(const BackupQuestion& question);
};

}  // namespace lanternox
