#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class FileChooser;
class Window;
}  // namespace Gtk

namespace lanternox {

enum class ChooseAction { OPEN, SAVE, SELECT_FOLDER };

// Adds filters to a chooser, as the helpers of file_filters.h do.
using AddFileFilters = void (*)(Gtk::FileChooser&);

// What a file chooser asks; set by name: choose_path({.title = ..., .action = ChooseAction::SAVE}).
struct ChoosePathOptions {
    std::string title;
    ChooseAction action = ChooseAction::OPEN;
    std::vector<AddFileFilters> filters{};
    // The window the chooser is kept over; none leaves it free.
    Gtk::Window* parent = nullptr;
    // The buttons' labels; empty for the chooser's own ("_Save" or "_Open", and "_Cancel").
    std::string accept_label{};
    std::string cancel_label{};
    // Selected when the chooser shows: a file (its folder and, saving, its name), or only a name.
    std::filesystem::path file{};
    std::string name{};
};

// Runs a file chooser modally. Empty when the user cancelled or chose nothing.
std::optional<std::filesystem::path> choose_path(const ChoosePathOptions& options);

// While set, choose_path hands its options to the hook and gives back its answer instead of
// showing a chooser (tests answer choosers with it). An empty hook shows choosers again.
using ChoosePathHook = std::function<std::optional<std::filesystem::path>(const ChoosePathOptions&)>;
void set_choose_path_hook(ChoosePathHook hook);

}  // namespace lanternox
