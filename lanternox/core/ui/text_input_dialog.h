#pragma once

#include <string>
#include <utility>

namespace Gtk {
class Dialog;
class Entry;
class Label;
class Window;
}  // namespace Gtk

namespace lanternox {

// A page's dialog that asks for a name or a number: built in the page's UI file, a label above
// an entry and no buttons of its own.
struct TextInputDialog {
    Gtk::Dialog& dialog;
    Gtk::Label& label;
    Gtk::Entry& entry;
};

// Runs the dialog modally over `parent` (may be null) with `label_text` above the entry and the
// buttons "Cancel" and `ok_text`, which is the default; the buttons go again afterwards, the entry
// keeps its text for the next run. Gives the response and the entered text.
std::pair<int, std::string> ask_text(const TextInputDialog& input, Gtk::Window* parent, const std::string& label_text,
                                     const std::string& ok_text);

}  // namespace lanternox
