#include "lanternox/core/project/file_filters.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>

#include "lanternox_files/core/i18n.h"

namespace lanternox {

namespace {

using lanternox_files::_;

void add_filter(Gtk::FileChooser& dialog, const std::string& name, const char* mime_type, const char* pattern) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    if (mime_type != nullptr) filter->add_mime_type(mime_type);
    filter->add_pattern(pattern);
    dialog.add_filter(filter);
}

std::string choose_file(Gtk::Window* parent, const std::string& title, bool save,
                        void (*add_file_filter)(Gtk::FileChooser&)) {
    const auto action = save ? Gtk::FILE_CHOOSER_ACTION_SAVE : Gtk::FILE_CHOOSER_ACTION_OPEN;
    auto chooser = Gtk::FileChooserNative::create(title, action, save ? _("_Save") : _("_Open"), _("_Cancel"));
    if (parent != nullptr) chooser->set_transient_for(*parent);
    add_file_filter(*chooser.operator->());
    if (chooser->run() != Gtk::RESPONSE_ACCEPT) return {};
    return chooser->get_filename();
}

}  // namespace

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

std::string choose_png_file(Gtk::Window* parent, const std::string& title, bool save) {
    return choose_file(parent, title, save, add_dialog_png_filter);
}

void add_dialog_xml_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("XML document (*.xml)"), "application/xml", "*.xml");
}

std::string choose_xml_file(Gtk::Window* parent, const std::string& title, bool save) {
    return choose_file(parent, title, save, add_dialog_xml_filter);
}

void add_dialog_csv_filter(Gtk::FileChooser& dialog) {
    add_filter(dialog, _("CSV file (*.csv)"), "text/csv", "*.csv");
}

}  // namespace lanternox
