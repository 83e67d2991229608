/*
 * Adds translated filters to GTK file choosers. Each public function builds its filters through
 * one helper, which matches by MIME type when one is given and always by file pattern.
 */
#include "lanternox/core/project/file_filters.h"

#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>

#include "lanternox_files/core/i18n.h"

namespace lanternox {

namespace {

using lanternox_files::_;

// A null mime_type gives a filter matched by the glob pattern alone. Filters are listed in the
// chooser in the order they are added.
void add_filter(Gtk::FileChooser& dialog, const std::string& name, const char* mime_type, const char* pattern) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    if (mime_type != nullptr) filter->add_mime_type(mime_type);
    filter->add_pattern(pattern);
    dialog.add_filter(filter);
}

}  // namespace

// The "*" filter has no MIME type, so any file can be picked whatever its extension.
void add_dialog_file_filters(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("Nintendo DS ROMs (*.nds)"), "application/x-nintendo-ds-rom", "*.nds");
    add_filter(dialog, _("Any files"), nullptr, "*");
}

void add_dialog_gif_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("GIF image (*.gif)"), "image/gif", "*.gif");
}

void add_dialog_png_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("PNG image (*.png)"), "image/png", "*.png");
}

void add_dialog_xml_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("XML document (*.xml)"), "application/xml", "*.xml");
}

void add_dialog_csv_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("CSV file (*.csv)"), "text/csv", "*.csv");
}

}  // namespace lanternox
