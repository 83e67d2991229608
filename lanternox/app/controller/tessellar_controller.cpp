/*
 * Drives the quantizer dialog. The constructor looks up its widgets, wires its buttons and
 * installs the default dialog_io hooks. convert reads the form, asks for one or two save paths,
 * loads the inputs and stacks them if there are two, then runs the quantizer on a worker thread
 * through run_quantizer. It saves the result, split back into two files when there were two
 * inputs. Every message box, error box and save chooser goes through dialog_io. The converting
 * flag, set only by set_busy, refuses both closing the dialog and a second Convert while a
 * conversion runs.
 */
#include "lanternox/app/controller/tessellar_controller.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <system_error>

#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include "lanternox/app/controller/help_links.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "tessellar/tessellar.h"

namespace lanternox {

using lanternox_files::_;

namespace {

// Side of a square tile in pixels; compose aligns the second image to a multiple of it.
constexpr int TILE_DIM = 8;

std::shared_ptr<spdlog::logger> tessellar_controller_logger() {
    return get_logger("lanternox.controller.tessellar_controller");
}

// Offers PNG, then JPEG, then every file, in line with what load_image reads: PNG by its
// signature, the rest through GdkPixbuf.
void add_input_filters(Gtk::FileChooser& chooser) {
    add_dialog_png_filter(chooser);
    auto jpeg = Gtk::FileFilter::create();
    jpeg->set_name(_("JPEG image (*.jpg, *.jpeg)"));
    jpeg->add_mime_type("image/jpeg");
    jpeg->add_pattern("*.jpg");
    jpeg->add_pattern("*.jpeg");
    chooser.add_filter(jpeg);
    auto any = Gtk::FileFilter::create();
    any->set_name(_("Any files"));
    any->add_pattern("*");
    chooser.add_filter(any);
}

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values.
std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A colour channel of the colour button (0..1) as a byte: scaled and cut off.
uint8_t channel_byte(double channel) {
    // Truncates rather than rounds: 0.5 gives 127.5, stored as 127; clamping first keeps the cast
    // within 0..255.
    return static_cast<uint8_t>(std::clamp(channel, 0.0, 1.0) * 255.0);
}

// Rethrows the stored exception only to read its message; Glib::Exception is caught on its own,
// and anything else gets a translated generic text.
std::string failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const Glib::Exception& error) {
        return error.what();
    } catch (...) {
        return _("Unknown error.");
    }
}

}  // namespace

// The inputs of one conversion, filled by convert and read on the worker thread in run_quantizer;
// convert sets every field before use.
struct TessellarController::ConversionRequest {
    lximage::Image image;
    lximage::Rgba transparent_color;
    ImageConversionMode mode = ImageConversionMode::NO_DITHERING;
    int num_pals = 16;
    double dithering_level = 1.0;
    int color_passes = 0;
    int tile_passes = 0;
};

namespace {

// Maps the dialog's mode onto the library: JUST_REORGANIZE takes the separate simple_convert path,
// the two dithering modes pick their algorithm, and any other value keeps NONE. Only
// ConversionError is marked as the user's failure; other exceptions pass unchanged and are later
// offered for reporting.
lximage::Image quantize(const lximage::Image& image, lximage::Rgba transparent_color, ImageConversionMode mode,
                        int num_pals, double dithering_level, int color_passes, int tile_passes) {
    try {
        tessellar::Tessellar converter(image, transparent_color);
        if (mode == ImageConversionMode::JUST_REORGANIZE) return converter.simple_convert(num_pals, 16);
        tessellar::DitheringMode dithering = tessellar::DitheringMode::NONE;
        if (mode == ImageConversionMode::DITHERING_ORDERED) dithering = tessellar::DitheringMode::ORDERED;
        if (mode == ImageConversionMode::DITHERING_FLOYDSTEINBERG) dithering = tessellar::DitheringMode::FLOYDSTEINBERG;
        return converter.convert(num_pals, dithering, dithering_level, color_passes, tile_passes);
    } catch (const tessellar::ConversionError&) {
        // The picture or the numbers cannot be converted as asked: the user's to change.
        std::rethrow_exception(lanternox_files::mark_as_user_err(std::current_exception()));
    }
}

}  // namespace

TessellarController::TessellarController(Gtk::Window& window, const Glib::RefPtr<Gtk::Builder>& main_builder)
    : parent_window(window), builder(main_builder) {
    // The unique_ptr takes the builder's dialog, so the dialog is destroyed with the controller;
    // the widget pointers below are non-owning.
    dialog_tessellar.reset(&builder_require<Gtk::Dialog>(builder, "dialog_tessellar"));
    ts_input_file = &builder_require<Gtk::FileChooserButton>(builder, "ts_input_file");
    ts_second_file = &builder_require<Gtk::FileChooserButton>(builder, "ts_second_file");
    ts_number_palettes = &builder_require<Gtk::Entry>(builder, "ts_number_palettes");
    ts_transparent_color = &builder_require<Gtk::ColorButton>(builder, "ts_transparent_color");
    ts_mode = &builder_require<Gtk::ComboBox>(builder, "ts_mode");
    ts_dither_level = &builder_require<Gtk::Scale>(builder, "ts_dither_level");
    ts_num_color_cluster_passes = &builder_require<Gtk::Entry>(builder, "ts_num_color_cluster_passes");
    ts_num_tile_cluster_passes = &builder_require<Gtk::Entry>(builder, "ts_num_tile_cluster_passes");
    ts_grid = &builder_require<Gtk::Widget>(builder, "ts_grid");
    // The spinner is fetched with builder_get_assert rather than builder_require; set_busy checks
    // it for null before use.
    ts_spinner = builder_get_assert<Gtk::Spinner>(builder, "ts_spinner");

    dialog_tessellar->set_transient_for(window);
    // Besides transient_for, the dialog is attached to the main window through the C API on the
    // raw objects. The delete handler below runs before the default one because of the false
    // argument, and returning true from it cancels closing.
    gtk_window_set_attached_to(GTK_WINDOW(dialog_tessellar->gobj()), GTK_WIDGET(window.gobj()));
    // A conversion in progress keeps the dialog open; it ends on its own shortly.
    dialog_tessellar->signal_delete_event().connect([this](GdkEventAny*) { return converting; }, false);

    add_input_filters(*ts_input_file);
    add_input_filters(*ts_second_file);

    // Both handlers call members; convert itself ignores clicks while a conversion runs.
    builder_require<Gtk::Button>(builder, "ts_convert").signal_clicked().connect([this] { convert(); });
    builder_require<Gtk::Button>(builder, "ts_help").signal_clicked().connect([this] { show_wiki_help(); });
    const std::array<std::pair<const char*, std::string>, 5> help_texts{{
        {"ts_number_palettes_help",
         _("The maximum number of palettes that can be used. For normal backgrounds, this can be a max. of 16. For "
           "map backgrounds, both layers share in total 14 palettes (since the last 2 palettes are not rendered in "
           "game).")},
        {"ts_transparent_color_help",
         _("This exact color of the image will be imported as transparency (default: #12ab56).")},
        {"ts_second_file_help",
         _("You can use this to convert multiple images at once with the same palettes. This is useful for map "
           "backgrounds with multiple layers, that need to share the same palettes.")},
        {"ts_mode_help",
         _("Dither: Colors will be reorganized and reduced if necessary. Colors will be changed so that they \"blend "
           "into\" each other. This will make the image look like it contains more colors but also might decrease "
           "the overall visual quality. Two different algorithms are available.\n\n"
           "No Dithering: Color will be reorganized and reduced if necessary. No dithering will be performed.\n\n"
           "Reorganize colors only: Colors will be reorganized so that they fit the game's format. Lanternox will "
           "not attempt to reduce the amount of overall colors to make this work, so you will get an error, if it's "
           "not possible with the current amount. However if it does work, the output image will look identical to "
           "the original image.")},
        {"ts_dither_level_help",
         _("Only relevant if dithering is enabled: This controls the amount of dithering applied.")},
    }};
    for (const auto& [id, text] : help_texts) {
        // The text is copied into each lambda because help_texts goes out of scope when the
        // constructor returns.
        builder_require<Gtk::Button>(builder, id).signal_clicked().connect([this, text = text] { show_help(text); });
    }

    // These defaults are what tests replace; message_box and ask_save each block in a nested modal
    // loop until answered.
    dialog_io.message_box = [](Gtk::Window& parent, Gtk::MessageType type, const std::string& text, bool is_success) {
        // A false is_success leaves the option unset instead of passing false.
        LanternoxMessageDialog box(&parent, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, type, Gtk::BUTTONS_OK,
                                   text, {.is_success = is_success ? std::optional<bool>(true) : std::nullopt});
        box.run();
    };
    dialog_io.show_error = [](std::exception_ptr failure, const std::string& message,
                              const DisplayErrorOptions& options) { display_error(failure, message, options); };
    dialog_io.ask_save = [](Gtk::Window& parent, const std::string& title, const std::string& preset) {
        auto chooser =
            Gtk::FileChooserNative::create(title, parent, Gtk::FILE_CHOOSER_ACTION_SAVE, _("_Save"), _("_Cancel"));
        // operator-> yields the plain FileChooserNative pointer, dereferenced for the filter
        // helper.
        add_dialog_png_filter(*chooser.operator->());
        chooser->set_do_overwrite_confirmation(true);
        if (!preset.empty()) {
            const std::filesystem::path path(preset);
            // A bare file name has no parent path, so only the name is preset and the chooser
            // keeps its current folder.
            if (path.has_parent_path()) chooser->set_current_folder(path.parent_path().string());
            chooser->set_current_name(path.filename().string());
        }
        const int response = chooser->run();
        // The filename is returned whatever the response; ask_output relies on that to remember a
        // name from a cancelled chooser.
        return SaveChoice{chooser->get_filename(), response == Gtk::RESPONSE_ACCEPT};
    };
    dialog_io.open_uri = [this](Gtk::Window& parent, const std::string& uri) {
        GError* failure = nullptr;
        if (!gtk_show_uri_on_window(parent.gobj(), uri.c_str(), GDK_CURRENT_TIME, &failure)) {
            // Falls back to the address itself when GTK gives no error text; this box is not
            // offered for reporting.
            const std::string message = failure != nullptr ? failure->message : uri;
            g_clear_error(&failure);
            error(message, false, nullptr);
        }
    };
}

TessellarController::~TessellarController() = default;

// Only the two input choosers are cleared; the mode, passes, colour and remembered output paths
// carry over from the last run.
void TessellarController::run(int num_pals, int /*num_colors*/) {
    ts_number_palettes->set_text(std::to_string(num_pals));
    ts_input_file->unselect_all();
    ts_second_file->unselect_all();
    // Blocks until a response; hide is needed because Dialog::run does not hide the dialog itself.
    dialog_tessellar->run();
    dialog_tessellar->hide();
}

// Trims blanks, accepts one optional sign, then requires from_chars to consume everything left.
// For example " 12 " gives 12, "+7" gives 7 and "-3" gives -3. "+-3", "1.5", "" and blanks alone
// give nothing, and "99999999999" fails as out of range.
std::optional<int> TessellarController::parse_whole_number(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\n\r");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a '-' but no '+'; the sign must be followed by a digit either way.
    const bool plus = *begin == '+';
    if (plus) ++begin;
    const char* digits = (!plus && begin != end && *begin == '-') ? begin + 1 : begin;
    if (digits == end || *digits < '0' || *digits > '9') return std::nullopt;
    int value = 0;
    const auto [stop, failure] = std::from_chars(begin, end, value);
    if (failure != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string TessellarController::with_png_extension(const std::string& path) {
    // Only the file's own name counts: a dot in a folder name is no extension.
    if (std::filesystem::path(path).filename().has_extension()) return path;
    // For example "out" becomes "out.png", while "out.bmp" is kept and later saved as BMP by
    // save_image.
    return path + ".png";
}

std::string TessellarController::help_uri() {
    // The three parts are joined as they are, with no separator added.
    return fmt::format("{}{}{}", HELP_BASE_URL, HELP_PAGE_PATH, HELP_PAGE);
}

int TessellarController::second_image_top(const lximage::Image& first) {
    // Rounds the first height up to a multiple of TILE_DIM. Height 20 gives (20 + 7) / 8 = 3 rows,
    // so top is 24. Height 16 stays 16, so an exactly fitting first image leaves no gap.
    return (first.height() + TILE_DIM - 1) / TILE_DIM * TILE_DIM;
}

lximage::Image TessellarController::compose(const lximage::Image& first, const lximage::Image& second,
                                            lximage::Rgba transparent_color) {
    // The canvas is as wide as the wider input; the gap rows and the area beside the narrower
    // image keep the transparent colour at full alpha.
    const int top = second_image_top(first);
    lximage::Image composed =
        lximage::Image::new_rgba(std::max(first.width(), second.width()), top + second.height(),
                                 {transparent_color.r, transparent_color.g, transparent_color.b, 255});
    // Both inputs go through to_rgba before being pasted onto the RGBA canvas.
    composed.paste(first.to_rgba(), 0, 0);
    composed.paste(second.to_rgba(), 0, top);
    return composed;
}

lximage::Image TessellarController::load_image(const std::filesystem::path& path) {
    static constexpr std::array<unsigned char, 8> PNG_SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Zero-filled, so a file shorter than eight bytes or one that cannot be opened fails the
    // signature test and goes to GdkPixbuf.
    std::array<char, 8> head{};
    {
        // The scope closes the stream before the file is opened again by a reader.
        std::ifstream file(path, std::ios::binary);
        file.read(head.data(), head.size());
    }
    if (std::equal(head.begin(), head.end(), PNG_SIGNATURE.begin(),
                   [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        return lximage::Image::read_png_file(path);
    }

    // Asking for the size first keeps a huge picture from being decoded at all.
    int width = 0;
    int height = 0;
    // gdk_pixbuf_get_file_info returns null when no loader recognises the file.
    if (gdk_pixbuf_get_file_info(path.c_str(), &width, &height) == nullptr) {
        throw lxbase::FormatError("image", "Not an image of a supported format: " + path.string());
    }
    // Zero or negative sizes and sides beyond the image library's PNG limit are refused before any
    // decoding.
    if (width <= 0 || height <= 0 || width > lximage::Image::MAX_PNG_SIDE || height > lximage::Image::MAX_PNG_SIDE) {
        throw lxbase::FormatError("image", "The image is too large: " + path.string());
    }
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        pixbuf = Gdk::Pixbuf::create_from_file(path.string());
    } catch (const Glib::Error& failure) {
        // Decoder failures become FormatError, so convert reports them as an unsupported format.
        throw lxbase::FormatError("image", failure.what());
    }
    // The copy below assumes one byte per channel in RGB order with an optional fourth alpha byte,
    // so other layouts are refused.
    if (pixbuf->get_colorspace() != Gdk::COLORSPACE_RGB || pixbuf->get_bits_per_sample() != 8 ||
        pixbuf->get_n_channels() < 3) {
        throw lxbase::FormatError("image", "Unsupported pixel layout: " + path.string());
    }
    const int channels = pixbuf->get_n_channels();
    const int stride = pixbuf->get_rowstride();
    const guint8* pixels = pixbuf->get_pixels();
    lximage::Image image = lximage::Image::new_rgba(pixbuf->get_width(), pixbuf->get_height());
    for (int y = 0; y < image.height(); ++y) {
        // Rows are addressed by rowstride, which may exceed width times channels; the size_t casts
        // keep the offset out of int arithmetic.
        const guint8* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < image.width(); ++x) {
            const guint8* pixel = row + static_cast<size_t>(x) * static_cast<size_t>(channels);
            // Images without an alpha channel come out fully opaque.
            image.set_rgba(x, y, {pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : uint8_t{255}});
        }
    }
    return image;
}

void TessellarController::save_image(const lximage::Image& image, const std::string& path) {
    // Lowercased so that ".JPG" or ".Tiff" are recognised too.
    const std::string extension = lower_ascii(std::filesystem::path(path).extension().string());
    const char* pixbuf_type = nullptr;
    if (extension == ".jpg" || extension == ".jpeg") pixbuf_type = "jpeg";
    if (extension == ".bmp") pixbuf_type = "bmp";
    if (extension == ".tif" || extension == ".tiff") pixbuf_type = "tiff";
    // No extension, ".png" and every unknown extension all end here.
    if (pixbuf_type == nullptr) {
        image.save_png(path);
        return;
    }
    // These formats cannot hold palettes; the palettes are opaque, so plain RGB loses nothing else.
    const lximage::Image rgba = image.to_rgba();
    // The pixbuf has no alpha channel, so each pixel is three bytes, as the offset below assumes.
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, rgba.width(), rgba.height());
    const int stride = pixbuf->get_rowstride();
    guint8* pixels = pixbuf->get_pixels();
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            const lximage::Rgba color = rgba.get_rgba(x, y);
            guint8* pixel = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 3;
            pixel[0] = color.r;
            pixel[1] = color.g;
            pixel[2] = color.b;
        }
    }
    // A failing save throws, and convert's outer handler catches it.
    pixbuf->save(path, pixbuf_type);
}

std::optional<std::string> TessellarController::ask_output(const std::string& title, const std::string& preset,
                                                           std::optional<std::string>& remembered) {
    SaveChoice choice = dialog_io.ask_save(*dialog_tessellar, title, preset);
    // An empty name leaves remembered as it was and returns nothing; a named but cancelled choice
    // still updates remembered for the next conversion.
    if (choice.filename.empty()) return std::nullopt;
    remembered = with_png_extension(choice.filename);
    if (!choice.accepted) return std::nullopt;
    return remembered;
}

void TessellarController::convert() {
    // Clicks during a conversion do nothing; the action buttons are also insensitive then.
    if (converting) return;
    auto active = ts_mode->get_active();
    // No mode selected means no conversion and no message.
    if (!active) return;
    int mode_value = 0;
    // Column 0 holds the numeric ImageConversionMode.
    active->get_value(0, mode_value);
    const auto mode = static_cast<ImageConversionMode>(mode_value);
    const double dither_level = ts_dither_level->get_value();

    const std::string input = ts_input_file->get_filename();
    if (input.empty()) {
        error(_("Please select an input image."), false, nullptr);
        return;
    }
    const std::string second_input = ts_second_file->get_filename();
    const bool has_second = !second_input.empty();
    // The notice comes before either chooser, so the user knows a second one follows.
    if (has_second) {
        dialog_io.message_box(*dialog_tessellar, Gtk::MESSAGE_INFO,
                              _("Since you selected two images to convert, you will be asked for both images where "
                                "to save them to."),
                              false);
    }

    // Preset with the previous first output, or empty on the first run.
    const auto first_output =
        ask_output(_("Save first image as (PNG)..."), last_output_image.value_or(""), last_output_image);
    if (!first_output) return;
    std::optional<std::string> second_output;
    if (has_second) {
        SaveChoice choice = dialog_io.ask_save(*dialog_tessellar, _("Save second image as (PNG)..."),
                                               last_second_output_image.value_or(*first_output));
        // An empty answer clears the remembered second path; a named but cancelled one is still
        // remembered.
        last_second_output_image.reset();
        if (!choice.filename.empty()) last_second_output_image = with_png_extension(choice.filename);
        if (!choice.accepted || !last_second_output_image) return;
        second_output = last_second_output_image;
    }

    ConversionRequest request;
    request.mode = mode;
    request.dithering_level = dither_level;
    // Missing, invalid or negative pass counts become 0, while the palette count must parse.
    request.tile_passes = std::max(parse_whole_number(ts_num_tile_cluster_passes->get_text()).value_or(0), 0);
    request.color_passes = std::max(parse_whole_number(ts_num_color_cluster_passes->get_text()).value_or(0), 0);
    const auto num_pals = parse_whole_number(ts_number_palettes->get_text());
    const Gdk::RGBA color = ts_transparent_color->get_rgba();
    request.transparent_color = {channel_byte(color.get_red()), channel_byte(color.get_green()),
                                 channel_byte(color.get_blue()), 255};
    // Checked only after the choosers, so a bad palette count is reported once the save paths are
    // picked.
    if (!num_pals) {
        error(_("You entered invalid numbers."), false, nullptr);
        return;
    }
    request.num_pals = *num_pals;

    std::error_code ignored;
    // Errors from exists are ignored; a path that cannot be checked counts as missing.
    if (!std::filesystem::exists(input, ignored)) {
        error(_("The input image does not exist."), false, nullptr);
        return;
    }
    if (has_second && !std::filesystem::exists(second_input, ignored)) {
        error(_("The second input image does not exist."), false, nullptr);
        return;
    }

    try {
        lximage::Image first_image;
        lximage::Image second_image;
        // Only format errors from loading get this message; other failures reach the outer
        // handler.
        try {
            first_image = load_image(input);
            if (has_second) second_image = load_image(second_input);
        } catch (const lxbase::FormatError&) {
            // The box offers the reader's own words under "Error Details".
            error(_("The input image is not a supported format."), false, std::current_exception());
            return;
        }
        // Two inputs are stacked into one picture so the quantizer builds one shared set of
        // palettes.
        request.image = has_second ? compose(first_image, second_image, request.transparent_color) : first_image;

        // Blocks while the main loop keeps running; exceptions from the quantizer are rethrown
        // here.
        const lximage::Image result = run_quantizer(request);
        if (!has_second) {
            save_image(result, *first_output);
        } else {
            // Cut back along compose's layout: the first at the origin, the second at
            // second_image_top, each at its own size, dropping the padding.
            save_image(result.crop(0, 0, first_image.width(), first_image.height()), *first_output);
            save_image(result.crop(0, second_image_top(first_image), second_image.width(), second_image.height()),
                       *second_output);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        tessellar_controller_logger()->error("Tessellar error.\n{}", format_traceback(failure));
        // Failures marked as the user's, such as those from quantize, are shown without the report
        // option; all others are offered for reporting.
        error(failure_text(failure), !is_users_failure(failure), failure);
        return;
    }
    // Reached only when loading, converting and every save succeeded.
    dialog_io.message_box(*dialog_tessellar, Gtk::MESSAGE_INFO, _("Image was converted."), true);
}

lximage::Image TessellarController::run_quantizer(const ConversionRequest& request) {
    // request is captured by reference; it outlives the task because this function waits for the
    // future before returning.
    auto work = std::async(std::launch::async, [&request] {
        return quantize(request.image, request.transparent_color, request.mode, request.num_pals,
                        request.dithering_level, request.color_passes, request.tile_passes);
    });
    set_busy(true);
    // The dialog is modal, so keeping the main loop going only redraws and animates the spinner.
    auto context = Glib::MainContext::get_default();
    // Polls every 10 ms and drains pending events without blocking, so the spinner animates and
    // close requests reach the handler that refuses them. A throwing quantizer also makes the
    // future ready, so set_busy(false) runs before get rethrows.
    while (work.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        while (context->pending()) context->iteration(false);
    }
    set_busy(false);
    return work.get();
}

void TessellarController::set_busy(bool busy) {
    // converting is what the delete handler returns and what convert checks.
    converting = busy;
    // Everything but the spinner, which would stop drawing when insensitive.
    ts_grid->set_sensitive(!busy);
    // The action buttons sit outside ts_grid, so they are toggled one by one.
    for (Gtk::Widget* child : dialog_tessellar->get_action_area()->get_children()) {
        if (child != ts_spinner) child->set_sensitive(!busy);
    }
    // The spinner keeps its place while idle (drawing nothing), so showing it never resizes the dialog.
    if (ts_spinner != nullptr) {
        if (busy) {
            ts_spinner->start();
        } else {
            ts_spinner->stop();
        }
    }
    // The GdkWindow exists only once the dialog is realised, so the cursor is set only then.
    if (auto window = dialog_tessellar->get_window()) {
        // An empty RefPtr drops the wait cursor and falls back to the default one.
        window->set_cursor(busy ? Gdk::Cursor::create(dialog_tessellar->get_display(), "wait")
                                : Glib::RefPtr<Gdk::Cursor>());
    }
}

void TessellarController::show_help(const std::string& text) {
    dialog_io.message_box(*dialog_tessellar, Gtk::MESSAGE_INFO, text, false);
}

void TessellarController::show_wiki_help() {
    dialog_io.open_uri(*dialog_tessellar, help_uri());
}

void TessellarController::error(const std::string& message, bool should_report, std::exception_ptr failure) {
    // Every error box is parented to the dialog, not the main window.
    dialog_io.show_error(failure, message, {.window = dialog_tessellar.get(), .should_report = should_report});
}

}  // namespace lanternox
