#pragma once

#include "lanternox/app/controller/project_prompts.h"

namespace Gtk {
class Window;
}

namespace lanternox {

// The project lifecycle's questions as modal dialogs and file choosers over the main window, and
// its failures through display_error.
class DialogProjectPrompts : public ProjectPrompts {
public:
    // `window` must outlive the prompts.
    explicit DialogProjectPrompts(Gtk::Window& parent) : window(parent) {}

    int show_are_you_sure(RomProject& project) override;
    std::optional<std::string> choose_file_to_open() override;
    std::optional<std::string> choose_file_to_save_as(const std::string& current) override;
    void show_error(std::exception_ptr error, const std::string& message, const std::string& title) override;

private:
    Gtk::Window& window;
};

}  // namespace lanternox
