#pragma once

#include <string>

namespace Gtk {
class FileChooser;
class Window;
}

namespace lanternox {

// Filters of file choosers; their names are translated.

// "Nintendo DS ROMs (*.nds)", then "Any files".
void add_dialog_file_filters(Gtk::FileChooser& dialog);
void add_dialog_gif_filter(Gtk::FileChooser& dialog);
void add_dialog_png_filter(Gtk::FileChooser& dialog);
void add_dialog_xml_filter(Gtk::FileChooser& dialog);
void add_dialog_csv_filter(Gtk::FileChooser& dialog);

// Asks for a PNG file to open, or with `save` a file to save a PNG to, in a chooser titled `title`
// over `parent` (may be null) with the PNG filter. Empty when the user cancelled.
std::string choose_png_file(Gtk::Window* parent, const std::string& title, bool save);
// The same for an XML document, with the XML filter.
std::string choose_xml_file(Gtk::Window* parent, const std::string& title, bool save);

}  // namespace lanternox
