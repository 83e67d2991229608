#pragma once

#include <string>

namespace Gtk {
class FileChooser;
}

namespace lanternox {

// Filters of file choosers; their names are translated.

// "Nintendo DS ROMs (*.nds)", then "Any files".
void add_dialog_file_filters(Gtk::FileChooser& dialog);
void add_dialog_gif_filter(Gtk::FileChooser& dialog);
void add_dialog_png_filter(Gtk::FileChooser& dialog);
void add_dialog_xml_filter(Gtk::FileChooser& dialog);
void add_dialog_csv_filter(Gtk::FileChooser& dialog);

}  // namespace lanternox
