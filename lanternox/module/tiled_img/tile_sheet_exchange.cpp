/*
 * Runs the export and import steps of a PNG tile sheet, leaving every dialog, file choice and
 * error display to the Host. Export stops silently when the dialog or the chooser is cancelled.
 * Import clears the chooser and requires a file. It reloads and marks the page only after take has
 * succeeded.
 */
#include "lanternox/module/tiled_img/tile_sheet_exchange.h"

#include <gtkmm/dialog.h>
#include <gtkmm/filechooser.h>

#include "image/image.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"

namespace lanternox::tiled_img {

using lanternox_files::_;

// The default reads the file unchanged; a host can override it to adjust the image before take
// sees it.
lximage::Image TileSheetExchange::Host::read_png(const std::string& path) {
    return lximage::Image::read_png_file(path);
}

void TileSheetExchange::export_sheet(Gtk::Dialog& dialog, const std::string& chooser_title,
                                     const std::string& error_title, const std::function<lximage::Image()>& render) {
    if (host.run_dialog(dialog) != Gtk::RESPONSE_OK) return;
    const std::string chosen = host.choose_png_to_save(chooser_title);
    if (chosen.empty()) return;
    try {
        // render runs only after a file was chosen, and inside the try, so its own exceptions are
        // shown the same way as save errors.
        render().save_png(lanternox_files::add_extension_if_missing(chosen, "png"));
    } catch (const std::exception& error) {
        host.show_failure(std::current_exception(), error.what(), error_title);
    }
}

void TileSheetExchange::import_sheet(Gtk::Dialog& dialog, Gtk::FileChooser& file, const std::string& error_title,
                                     const std::function<void(const lximage::Image&)>& take) {
    file.unselect_all();
    // The PNG filter is added only on the first import; later calls find it already there.
    if (file.list_filters().empty()) add_dialog_png_filter(file);
    if (host.run_dialog(dialog) != Gtk::RESPONSE_OK) return;
    const std::string chosen = file.get_filename();
    if (chosen.empty()) {
        host.show_error_box(_("An image must be selected."));
        return;
    }
    try {
        take(host.read_png(chosen));
    } catch (const std::exception& error) {
        host.show_failure(std::current_exception(), error.what(), error_title);
        // Returning here skips reload_and_mark, so a failed import leaves the page unmarked.
        return;
    }
    host.reload_and_mark();
}

}  // namespace lanternox::tiled_img
