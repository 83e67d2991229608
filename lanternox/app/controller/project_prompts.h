#pragma once

#include <exception>
#include <optional>
#include <string>

namespace lanternox {

class RomProject;

// Where the project lifecycle asks the user something or shows a failure. The main window asks
// with dialogs (DialogProjectPrompts); tests answer from a script.
class ProjectPrompts {
public:
    virtual ~ProjectPrompts() = default;

    // The unsaved-changes question: 0 "Don't Save", 1 "Save", Gtk::RESPONSE_CANCEL or another
    // response for everything else.
    virtual int show_are_you_sure(RomProject& project) = 0;
    // The ROM to open, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> choose_file_to_open() = 0;
    // The new name of the project's file, or nothing when the chooser was cancelled.
    virtual std::optional<std::string> choose_file_to_save_as(const std::string& current) = 0;
    // Shows a failure of an open or a save.
    virtual void show_error(std::exception_ptr error, const std::string& message, const std::string& title) = 0;
};

}  // namespace lanternox
