#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/enums.h>

#include "image/image.h"

namespace Gtk {
class Builder;
class Button;
class ColorButton;
class ComboBox;
class Dialog;
class Entry;
class FileChooserButton;
class Scale;
class Spinner;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox {

struct DisplayErrorOptions;

// The values of the `ts_mode` combo box (column 0 of its model).
enum class ImageConversionMode {
    DITHERING_ORDERED = 0,
    DITHERING_FLOYDSTEINBERG = 1,
    NO_DITHERING = 2,
    JUST_REORGANIZE = 3,
};

// What the user answered in a save chooser: the file name it ended with (empty when none) and
// whether the choice was confirmed.
struct SaveChoice {
    std::string filename{};
    bool accepted = false;
};

// Everything the dialog shows or asks outside itself. Each defaults to the real thing; tests
// replace them to answer choosers and to watch the boxes without running nested modal loops.
struct TessellarDialogIo {
    // A message box over `parent` with one OK button; `is_success` picks the happy mascot.
    std::function<void(Gtk::Window& parent, Gtk::MessageType type, const std::string& text, bool is_success)>
        message_box;
    // The error box (display_error by default).
    std::function<void(std::exception_ptr failure, const std::string& message, const DisplayErrorOptions& options)>
        show_error;
    // A save chooser titled `title` over `parent`, with the PNG filter, preset to `preset` unless
    // that is empty.
    std::function<SaveChoice(Gtk::Window& parent, const std::string& title, const std::string& preset)> ask_save;
    // Opens a web address in the user's browser.
    std::function<void(Gtk::Window& parent, const std::string& uri)> open_uri;
};

// The tile-quantizer dialog `dialog_tessellar` of the main builder file: converts one picture, or
// two that share their palettes (the layers of a map background), into images the tiled editors
// can import, and saves them. The controller owns the dialog.
class TessellarController {
public:
    // The page of the quantizer under the help site's address.
    static constexpr const char* HELP_PAGE = "lanternox-tessellar";

    TessellarController(Gtk::Window& window, const Glib::RefPtr<Gtk::Builder>& builder);
    ~TessellarController();
    TessellarController(const TessellarController&) = delete;
    TessellarController& operator=(const TessellarController&) = delete;

    // Runs the dialog with `num_pals` in its palette field and both inputs cleared, until one of
    // its own buttons ends it; then hides it. `num_colors` is passed on unused.
    void run(int num_pals = 16, int num_colors = 16);

    // The handler of "Convert": asks where to save, converts, saves and says how it went. The
    // dialog stays open whatever happens.
    void convert();
    void show_help(const std::string& text);
    void show_wiki_help();
    // Shows `message` in the error box with `failure` (by default the one being handled, if any).
    void error(const std::string& message, bool should_report = true,
               std::exception_ptr failure = std::current_exception());

    Gtk::Dialog& dialog() { return *dialog_tessellar; }
    TessellarDialogIo& io() { return dialog_io; }
    // The output paths chosen last, offered again by the next conversion.
    const std::optional<std::string>& previous_output_image() const { return last_output_image; }
    const std::optional<std::string>& previous_second_output_image() const { return last_second_output_image; }

    // The address opened by the help button.
    static std::string help_uri();
    // `path` with ".png" added when its file name has no extension.
    static std::string with_png_extension(const std::string& path);
    // The whole number in `text` (surrounding blanks allowed), or nothing when it holds anything
    // else or does not fit an int.
    static std::optional<int> parse_whole_number(const std::string& text);
    // One picture of both inputs, so that they share palettes: the second below the first, at
    // the first tile row that the first does not reach, so no tile holds parts of both. The rest
    // is filled with the opaque transparent colour.
    static lximage::Image compose(const lximage::Image& first, const lximage::Image& second,
                                  lximage::Rgba transparent_color);
    // Where compose puts the second image's top edge.
    static int second_image_top(const lximage::Image& first);
    // Reads a PNG with the image library, other formats (JPEG ...) through GdkPixbuf. Throws
    // lxbase::FormatError when the file holds no image it can read.
    static lximage::Image load_image(const std::filesystem::path& path);
    // Saves in the format that the file name's extension names: JPEG, BMP and TIFF through
    // GdkPixbuf, PNG for ".png" and for every other name.
    static void save_image(const lximage::Image& image, const std::string& path);

private:
    struct ConversionRequest;

    // Asks for the first output; a name that results is remembered even when the chooser was
    // cancelled. Nothing unless the choice was confirmed.
    std::optional<std::string> ask_output(const std::string& title, const std::string& preset,
                                          std::optional<std::string>& remembered);
    // Runs the quantizer off the main thread while the dialog shows that it is busy.
    lximage::Image run_quantizer(const ConversionRequest& request);
    void set_busy(bool busy);

    Gtk::Window& parent_window;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::Dialog> dialog_tessellar;
    // Non-owning: the dialog's widget tree owns them.
    Gtk::FileChooserButton* ts_input_file = nullptr;
    Gtk::FileChooserButton* ts_second_file = nullptr;
    Gtk::Entry* ts_number_palettes = nullptr;
    Gtk::ColorButton* ts_transparent_color = nullptr;
    Gtk::ComboBox* ts_mode = nullptr;
    Gtk::Scale* ts_dither_level = nullptr;
    Gtk::Entry* ts_num_color_cluster_passes = nullptr;
    Gtk::Entry* ts_num_tile_cluster_passes = nullptr;
    Gtk::Widget* ts_grid = nullptr;
    Gtk::Spinner* ts_spinner = nullptr;

    std::optional<std::string> last_output_image;
    std::optional<std::string> last_second_output_image;
    bool converting = false;
    TessellarDialogIo dialog_io;
};

}  // namespace lanternox
