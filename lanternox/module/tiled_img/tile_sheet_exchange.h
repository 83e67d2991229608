#pragma once

#include <exception>
#include <functional>
#include <string>

namespace Gtk {
class Dialog;
class FileChooser;
}  // namespace Gtk

namespace lximage {
class Image;
}

namespace lanternox::tiled_img {

// The export and import of a graphics page's chunks or tiles as one PNG sheet: the page's export
// dialog, then a file chooser, then the sheet saved; or the page's import dialog with its file
// button, then the sheet read and handed to the page. The page says how it shows and asks, and
// what its sheets hold.
class TileSheetExchange {
public:
    // What the exchange asks of the page.
    class Host {
    public:
        virtual ~Host() = default;
        // Runs one of the page's dialogs modally and hides it again; the response.
        virtual int run_dialog(Gtk::Dialog& dialog) = 0;
        // The PNG file to save under; empty when the chooser was cancelled.
        virtual std::string choose_png_to_save(const std::string& title) = 0;
        // An error box with `text` and the box's own title.
        virtual void show_error_box(const std::string& text) = 0;
        // A command failed with `error` (whose text is `what`); shown under `title`.
        virtual void show_failure(std::exception_ptr error, const std::string& what, const std::string& title) = 0;
        // The chosen sheet; by default the PNG as it is.
        virtual lximage::Image read_png(const std::string& path);
        // After an import changed the models: rebuild the page and mark it modified.
        virtual void reload_and_mark() = 0;
    };

    explicit TileSheetExchange(Host& page) : host(page) {}

    // Runs `dialog`, asks for the file under `chooser_title` and saves `render()` into it (".png"
    // added when missing). A failure is shown under `error_title`.
    void export_sheet(Gtk::Dialog& dialog, const std::string& chooser_title, const std::string& error_title,
                      const std::function<lximage::Image()>& render);
    // Runs `dialog` with `file` cleared (given the PNG filter if it has none) and hands the chosen
    // sheet to `take`, which changes nothing when it throws; then reloads and marks the page. No
    // file chosen is an error box; a failure is shown under `error_title` and changes nothing.
    void import_sheet(Gtk::Dialog& dialog, Gtk::FileChooser& file, const std::string& error_title,
                      const std::function<void(const lximage::Image&)>& take);

private:
    Host& host;
};

}  // namespace lanternox::tiled_img
