/*
 * Drives TessellarController through its Glade dialog. A builder is loaded with only the dialog
 * and its models, widgets are filled in as a user would, and the convert button is clicked. The
 * controller's io() hooks for message boxes, error boxes, save questions and opening links are
 * replaced, so each test records what would be shown. Save questions are answered from a queue,
 * and an empty queue answers with a default SaveChoice. Inputs are built from numbered colours and
 * written as PNGs. Outputs are read back to check their size, their pixels, and that each 8x8 tile
 * uses one 16-entry palette.
 */
#include "lanternox/app/controller/tessellar_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox_files/core/errors.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lximage::Image;
using lximage::Rgba;

// Matches the colour the dialog starts with as transparent, rgb(18,171,86), as checked in the
// first test.
constexpr Rgba TRANSPARENT{0x12, 0xab, 0x56, 255};

// A colour of its own for every number below 1000, never the transparent colour.
Rgba color(int i) {
    // The operators bind as ((i * 11) % 30) * 7 and (i % 7) * 35. For example color(0) is {10, 20,
    // 3} and color(1) is {47, 97, 38}, all opaque.
    return {static_cast<uint8_t>(10 + (i * 37) % 200), static_cast<uint8_t>(20 + (i * 11) % 30 * 7),
            static_cast<uint8_t>(3 + i % 7 * 35), 255};
}

// Every 8x8 tile (cut off at the image's edges) draws from one palette of 16 entries.
void expect_one_palette_per_tile(const Image& image, const std::string& what) {
    ASSERT_TRUE(image.is_indexed()) << what;
    // Tiles step by 8 and are clipped at the edges, so a 10-pixel-wide image has tiles at x 0 and
    // 8, the second only 2 wide.
    for (int ty = 0; ty < image.height(); ty += 8) {
        for (int tx = 0; tx < image.width(); tx += 8) {
            std::set<int> palettes;
            for (int y = ty; y < std::min(ty + 8, image.height()); ++y) {
                // Index divided by 16 is the palette number: indices 0 to 15 belong to palette 0,
                // 16 to 31 to palette 1.
                for (int x = tx; x < std::min(tx + 8, image.width()); ++x) palettes.insert(image.get_index(x, y) / 16);
            }
            EXPECT_EQ(palettes.size(), 1u) << what << ": tile at " << tx << "," << ty;
        }
    }
}

class TessellarControllerTest : public test::GtkTest {
protected:
    struct Message {
        Gtk::MessageType type;
        std::string text;
        bool is_success;
    };
    struct ShownError {
        std::exception_ptr failure;
        std::string message;
        bool should_report;
        Gtk::Window* window;
        // What display_error would do with it.
        bool reportable() const { return should_report && should_be_reported(failure); }
    };
    struct SaveQuestion {
        std::string title;
        std::string preset;
    };

    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        // Runs once for the suite, after GtkTest's own set-up.
        test::init_gtkmm();
    }

    void SetUp() override {
        GtkTest::SetUp();
        // Only the dialog and its models: the rest of the main builder file is the main window's.
        builder = Gtk::Builder::create_from_file(
            fs::path(LANTERNOX_SOURCE_APP_DIR) / "lanternox.glade",
            std::vector<Glib::ustring>{"ts_mode_store", "ts_dither_level_adjustment", "dialog_tessellar"});
        // The hooks are replaced right after construction, so no real message, error or file boxes
        // open during the tests.
        controller = std::make_unique<TessellarController>(parent, builder);
        TessellarDialogIo& io = controller->io();
        io.message_box = [this](Gtk::Window&, Gtk::MessageType type, const std::string& text, bool is_success) {
            messages.push_back({type, text, is_success});
        };
        io.show_error = [this](std::exception_ptr failure, const std::string& message,
                               const DisplayErrorOptions& options) {
            errors.push_back({failure, message, options.should_report, options.window});
        };
        io.ask_save = [this](Gtk::Window&, const std::string& title, const std::string& preset) {
            questions.push_back({title, preset});
            // An unqueued question gets a default SaveChoice, which the tests rely on to cancel
            // the conversion at that question.
            if (answers.empty()) return SaveChoice{};
            SaveChoice answer = answers.front();
            answers.pop_front();
            return answer;
        };
        io.open_uri = [this](Gtk::Window&, const std::string& uri) { opened.push_back(uri); };
    }

    void TearDown() override {
        controller.reset();
        GtkTest::TearDown();
    }

    template <typename T>
    T* widget(const char* id) {
        T* found = nullptr;
        builder->get_widget(id, found);
        return found;
    }

    fs::path write_png(const std::string& name, const Image& image) {
        fs::path path = dir.path() / name;
        image.save_png(path);
        return path;
    }

    void choose(const char* id, const fs::path& path) {
        // set_filename reports whether the chooser accepted the path; reading it back checks that
        // the chooser really holds that path.
        ASSERT_TRUE(widget<Gtk::FileChooserButton>(id)->set_filename(path.string()));
        EXPECT_EQ(widget<Gtk::FileChooserButton>(id)->get_filename(), path.string());
    }

    // Column 0 of the mode model holds the integer value of an ImageConversionMode; the row whose
    // value matches is made active.
    void set_mode(ImageConversionMode mode) {
        auto* combo = widget<Gtk::ComboBox>("ts_mode");
        for (auto& row : combo->get_model()->children()) {
            int value = -1;
            row.get_value(0, value);
            if (value == static_cast<int>(mode)) combo->set_active(row);
        }
    }

    // accepted false gives a choice that carries a name but counts as cancelled.
    void answer(const fs::path& path, bool accepted = true) { answers.push_back({path.string(), accepted}); }

    // A picture of `width` x `height` in `count` colours starting at colour number `first`.
    static Image picture(int width, int height, int first, int count) {
        Image image = Image::new_rgba(width, height);
        for (int y = 0; y < height; ++y) {
            // Pixel (x, y) gets color(first + (x + y * width) % count), so picture(10, 10, 0, 15)
            // uses color(0) through color(14), cycling along the rows.
            for (int x = 0; x < width; ++x) image.set_rgba(x, y, color(first + (x + y * width) % count));
        }
        return image;
    }

    lxtest::TempDir dir;
    Gtk::Window parent;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<TessellarController> controller;
    std::vector<Message> messages;
    std::vector<ShownError> errors;
    std::vector<SaveQuestion> questions;
    std::deque<SaveChoice> answers;
    std::vector<std::string> opened;
};

TEST_F(TessellarControllerTest, InputChoosersOfferImageFiltersAndTheModesCarryTheirValues) {
    for (const char* id : {"ts_input_file", "ts_second_file"}) {
        std::vector<std::string> names;
        std::vector<std::string> rules;
        for (const auto& filter : widget<Gtk::FileChooserButton>(id)->list_filters()) {
            names.push_back(filter->get_name());
            // Each filter is turned into a GVariant and printed as text, so its MIME types and
            // patterns can be searched.
            GVariant* described = gtk_file_filter_to_gvariant(const_cast<GtkFileFilter*>(filter->gobj()));
            gchar* text = g_variant_print(described, FALSE);
            rules.push_back(text);
            g_free(text);
            g_variant_unref(described);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"PNG image (*.png)", "JPEG image (*.jpg, *.jpeg)", "Any files"}))
            << id;
        ASSERT_EQ(rules.size(), 3u);
        EXPECT_NE(rules[0].find("'image/png'"), std::string::npos) << rules[0];
        EXPECT_NE(rules[0].find("'*.png'"), std::string::npos) << rules[0];
        EXPECT_NE(rules[1].find("'image/jpeg'"), std::string::npos) << rules[1];
        // In the JPEG filter, *.jpg must come before *.jpeg.
        EXPECT_LT(rules[1].find("'*.jpg'"), rules[1].find("'*.jpeg'")) << rules[1];
        EXPECT_NE(rules[2].find("'*'"), std::string::npos) << rules[2];
    }

    std::vector<int> values;
    for (auto& row : widget<Gtk::ComboBox>("ts_mode")->get_model()->children()) {
        int value = -1;
        row.get_value(0, value);
        values.push_back(value);
    }
    // The mode model is expected to list the values 0 to 3 in order.
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3}));

    const Gdk::RGBA transparent = widget<Gtk::ColorButton>("ts_transparent_color")->get_rgba();
    EXPECT_EQ(transparent.to_string(), "rgb(18,171,86)");
}

TEST_F(TessellarControllerTest, TheMainBuilderFileHoldsTheDialog) {
    // The whole main file is loaded this time, not only the dialog's objects.
    auto main_builder = make_builder(fs::path(LANTERNOX_SOURCE_APP_DIR) / "lanternox.glade");
    Gtk::Window* main_window = nullptr;
    main_builder->get_widget("main_window", main_window);
    ASSERT_NE(main_window, nullptr);
    {
        // Scoped, so the controller is destroyed before the window it was made for is deleted.
        TessellarController from_main_file(*main_window, main_builder);
        EXPECT_EQ(from_main_file.dialog().get_transient_for(), main_window);
        EXPECT_TRUE(from_main_file.dialog().get_modal());
    }
    // A top-level window taken from a gtkmm builder belongs to the caller, hence the delete.
    delete main_window;
}

TEST_F(TessellarControllerTest, HelpButtonsShowTheirTextsAndTheHelpPage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ts_number_palettes_help", "The maximum number of palettes that can be used."},
        {"ts_transparent_color_help",
         "This exact color of the image will be imported as transparency (default: #12ab56)."},
        {"ts_second_file_help", "You can use this to convert multiple images at once with the same palettes."},
        {"ts_mode_help", "Dither: Colors will be reorganized and reduced if necessary."},
        {"ts_dither_level_help",
         "Only relevant if dithering is enabled: This controls the amount of dithering applied."},
    };
    for (const auto& [id, start] : cases) {
        messages.clear();
        widget<Gtk::Button>(id)->clicked();
        ASSERT_EQ(messages.size(), 1u) << id;
        EXPECT_EQ(messages[0].type, Gtk::MESSAGE_INFO) << id;
        // rfind with position 0 is true only when the text begins with the expected words.
        EXPECT_EQ(messages[0].text.rfind(start, 0), 0u) << id << ": " << messages[0].text;
        EXPECT_FALSE(messages[0].is_success) << id;
    }
    // The mode's text explains the three kinds of mode, one paragraph each.
    widget<Gtk::Button>("ts_mode_help")->clicked();
    const std::string& modes = messages.back().text;
    // The text is split at blank lines: the second paragraph starts with "No Dithering: ", the
    // third with "Reorganize colors only: ", and there is no fourth.
    const size_t first_break = modes.find("\n\n");
    const size_t second_break = modes.find("\n\n", first_break + 2);
    ASSERT_NE(second_break, std::string::npos);
    EXPECT_EQ(modes.find("No Dithering: "), first_break + 2);
    EXPECT_EQ(modes.find("Reorganize colors only: "), second_break + 2);
    EXPECT_EQ(modes.find("\n\n", second_break + 2), std::string::npos);

    widget<Gtk::Button>("ts_help")->clicked();
    ASSERT_EQ(opened.size(), 1u);
    // Only the end of the link is fixed here; the start is left open.
    EXPECT_TRUE(opened[0].ends_with("/index.php/Lanternox:UI-Link/lanternox-tessellar")) << opened[0];
    EXPECT_TRUE(errors.empty());
}

TEST_F(TessellarControllerTest, TwoInputsShareTheirPalettesAndComeBackInTheirOwnSizes) {
    // The first picture ends mid-tile and fills a palette. The second's top rows take one of its
    // colours, its lower rows fill the other palette with it: an output tile that held rows of
    // both parts would mix two palettes, and lined up on tiles both fit without losing a colour.
    const fs::path first = write_png("first.png", picture(10, 10, 0, 15));
    Image second_picture = Image::new_rgba(20, 12, color(0));
    for (int y = 6; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) second_picture.set_rgba(x, y, color(100 + (x + y) % 14));
    }
    const fs::path second = write_png("second.png", second_picture);
    choose("ts_input_file", first);
    choose("ts_second_file", second);
    widget<Gtk::Entry>("ts_number_palettes")->set_text("2");
    set_mode(ImageConversionMode::NO_DITHERING);
    // Two answers are queued, one for each save question, in the order the questions are asked.
    answer(dir.path() / "layer1");
    answer(dir.path() / "layer2");

    widget<Gtk::Button>("ts_convert")->clicked();

    for (const auto& shown : errors) ADD_FAILURE() << shown.message;
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, "Save first image as (PNG)...");
    EXPECT_EQ(questions[0].preset, "");
    EXPECT_EQ(questions[1].title, "Save second image as (PNG)...");
    // The second question is preset with the first answer, which now carries the added .png.
    EXPECT_EQ(questions[1].preset, (dir.path() / "layer1.png").string());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "Since you selected two images to convert, you will be asked for both images where to save them to.");
    EXPECT_EQ(messages[1].text, "Image was converted.");
    EXPECT_TRUE(messages[1].is_success);

    const Image out1 = Image::read_png_file(dir.path() / "layer1.png");
    const Image out2 = Image::read_png_file(dir.path() / "layer2.png");
    EXPECT_EQ(std::make_pair(out1.width(), out1.height()), std::make_pair(10, 10));
    EXPECT_EQ(std::make_pair(out2.width(), out2.height()), std::make_pair(20, 12));
    expect_one_palette_per_tile(out1, "first output");
    expect_one_palette_per_tile(out2, "second output");
    // Both outputs carry the shared palettes and keep every colour.
    EXPECT_EQ(out1.palette(), out2.palette());
    // Two palettes of 16 entries each give 32.
    EXPECT_EQ(out1.palette().size(), 32u);
    const std::pair<const Image*, fs::path> outputs[] = {{&out1, first}, {&out2, second}};
    for (const auto& [out, input] : outputs) {
        const Image original = Image::read_png_file(input);
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                ASSERT_EQ(out->get_rgba(x, y), original.get_rgba(x, y)) << input << ": " << x << "," << y;
            }
        }
    }
    // Both chosen outputs are remembered as presets for the next conversion.
    EXPECT_EQ(controller->previous_output_image(), (dir.path() / "layer1.png").string());
    EXPECT_EQ(controller->previous_second_output_image(), (dir.path() / "layer2.png").string());
}

TEST_F(TessellarControllerTest, OutputNamesGainPngOnlyWhenTheFileNameHasNoExtension) {
    const fs::path input = write_png("in.png", picture(16, 8, 0, 4));
    choose("ts_input_file", input);
    fs::create_directories(dir.path() / "my.folder");
    struct Case {
        fs::path chosen;
        fs::path written;
        const char* format;
    };
    // A dot in a folder name does not count as an extension, so .png is added. An upper-case
    // ".PNG" or a ".bmp" is kept, and the written format follows the extension.
    const Case cases[] = {
        {dir.path() / "out", dir.path() / "out.png", "png"},
        {dir.path() / "my.folder" / "out", dir.path() / "my.folder" / "out.png", "png"},
        {dir.path() / "kept.PNG", dir.path() / "kept.PNG", "png"},
        {dir.path() / "picture.bmp", dir.path() / "picture.bmp", "bmp"},
    };
    for (const auto& c : cases) {
        answer(c.chosen);
        widget<Gtk::Button>("ts_convert")->clicked();
        ASSERT_TRUE(errors.empty()) << errors[0].message;
        EXPECT_EQ(controller->previous_output_image(), c.written.string());
        EXPECT_TRUE(fs::exists(c.written)) << c.written;
        EXPECT_FALSE(fs::exists(c.chosen) && c.chosen != c.written) << c.chosen;
        // gdk_pixbuf_get_file_info inspects the written file, so the real format is checked, not
        // just the name.
        GdkPixbufFormat* format = gdk_pixbuf_get_file_info(c.written.c_str(), nullptr, nullptr);
        ASSERT_NE(format, nullptr) << c.written;
        gchar* name = gdk_pixbuf_format_get_name(format);
        EXPECT_STREQ(name, c.format) << c.written;
        g_free(name);
    }
    // With the palette count at the dialog's default of 16, the output carries 16 palettes of 16
    // entries.
    EXPECT_EQ(Image::read_png_file(dir.path() / "out.png").palette().size(), 16u * 16u);

    // A chooser left with a name but cancelled: the name is offered again, nothing is written.
    messages.clear();
    answer(dir.path() / "cancelled", false);
    widget<Gtk::Button>("ts_convert")->clicked();
    // A cancelled choice that still has a name becomes the remembered output, with .png added,
    // even though nothing is written.
    EXPECT_EQ(controller->previous_output_image(), (dir.path() / "cancelled.png").string());
    EXPECT_FALSE(fs::exists(dir.path() / "cancelled.png"));
    EXPECT_TRUE(messages.empty());
    // No name at all keeps the one before.
    widget<Gtk::Button>("ts_convert")->clicked();
    EXPECT_EQ(questions.back().preset, (dir.path() / "cancelled.png").string());
    EXPECT_EQ(controller->previous_output_image(), (dir.path() / "cancelled.png").string());
    EXPECT_TRUE(errors.empty());
}

TEST_F(TessellarControllerTest, InputProblemsAreTheUsersAndStopBeforeConverting) {
    const fs::path good = write_png("good.png", picture(8, 8, 0, 3));
    const fs::path gone = dir.path() / "gone.png";  // chosen, then deleted before converting
    const fs::path text = dir.path() / "notes.png";
    std::ofstream(text) << "not a picture";
    struct Case {
        const char* what;
        std::optional<fs::path> input;
        std::optional<fs::path> second;
        const char* palettes;
        const char* message;
        size_t questions;
        // Whether the box gets the reader's failure, so that it offers "Error Details".
        bool with_failure;
    };
    // questions is how many save questions are asked before the check fails; with_failure marks
    // the cases whose reader failure is passed on.
    const Case cases[] = {
        {"only the second image", std::nullopt, good, "16", "Please select an input image.", 0, false},
        {"palette count is text", good, std::nullopt, "many", "You entered invalid numbers.", 1, false},
        {"palette count is a fraction", good, std::nullopt, "3.5", "You entered invalid numbers.", 1, false},
        {"input deleted", gone, std::nullopt, "16", "The input image does not exist.", 1, false},
        {"second input deleted", good, gone, "16", "The second input image does not exist.", 2, false},
        {"input is no image", text, std::nullopt, "16", "The input image is not a supported format.", 1, true},
        {"second input is no image", good, text, "16", "The input image is not a supported format.", 2, true},
    };
    for (const auto& c : cases) {
        // gone.png is recreated each case so the chooser can select it, then removed again after
        // choosing.
        write_png("gone.png", picture(8, 8, 0, 3));
        // Clearing both choosers stops a previous case's selection from carrying over.
        widget<Gtk::FileChooserButton>("ts_input_file")->unselect_all();
        widget<Gtk::FileChooserButton>("ts_second_file")->unselect_all();
        if (c.input) choose("ts_input_file", *c.input);
        if (c.second) choose("ts_second_file", *c.second);
        fs::remove(gone);
        widget<Gtk::Entry>("ts_number_palettes")->set_text(c.palettes);
        errors.clear();
        questions.clear();
        messages.clear();
        answers.clear();
        answer(dir.path() / "out1");
        answer(dir.path() / "out2");

        widget<Gtk::Button>("ts_convert")->clicked();

        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0].message, c.message) << c.what;
        EXPECT_EQ(errors[0].failure != nullptr, c.with_failure) << c.what;
        if (c.with_failure) {
            try {
                std::rethrow_exception(errors[0].failure);
            } catch (const lxbase::FormatError& failure) {
                // The reader's FormatError must name the file that could not be read.
                EXPECT_NE(std::string(failure.what()).find(text.string()), std::string::npos) << failure.what();
            } catch (...) {
                ADD_FAILURE() << c.what << ": not the reader's failure";
            }
        }
        // Input problems are the user's, so the error box must not offer a report.
        EXPECT_FALSE(errors[0].reportable()) << c.what;
        EXPECT_EQ(errors[0].window, &controller->dialog()) << c.what;
        // The output files are asked for before the numbers and the inputs are checked.
        EXPECT_EQ(questions.size(), c.questions) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "out1.png")) << c.what;
        for (const auto& message : messages) EXPECT_NE(message.text, "Image was converted.") << c.what;
    }
}

TEST_F(TessellarControllerTest, ConversionsTheQuantizerRefusesAreUserErrors) {
    // 40 colours cannot be reorganised into one palette, and no picture into 17 palettes.
    const fs::path input = write_png("busy.png", picture(16, 16, 0, 40));
    choose("ts_input_file", input);
    struct Case {
        ImageConversionMode mode;
        const char* palettes;
    };
    // Reorganising into 1 palette, converting into 17 palettes, and dithering into 0 palettes must
    // all be refused.
    for (const Case& c :
         {Case{ImageConversionMode::JUST_REORGANIZE, "1"}, Case{ImageConversionMode::NO_DITHERING, "17"},
          Case{ImageConversionMode::DITHERING_ORDERED, "0"}}) {
        set_mode(c.mode);
        widget<Gtk::Entry>("ts_number_palettes")->set_text(c.palettes);
        errors.clear();
        messages.clear();
        answer(dir.path() / "out");

        widget<Gtk::Button>("ts_convert")->clicked();

        ASSERT_EQ(errors.size(), 1u) << c.palettes;
        // is_user_err must class the quantizer's refusal as the user's error, which also keeps it
        // unreportable.
        EXPECT_TRUE(lanternox_files::is_user_err(errors[0].failure)) << c.palettes;
        EXPECT_FALSE(errors[0].reportable()) << c.palettes;
        EXPECT_FALSE(errors[0].message.empty());
        EXPECT_TRUE(messages.empty()) << c.palettes;
        EXPECT_FALSE(fs::exists(dir.path() / "out.png")) << c.palettes;
        // The dialog is usable again.
        EXPECT_TRUE(widget<Gtk::Widget>("ts_grid")->is_sensitive());
    }

    // The same picture fits when colours may be reduced; the passes given as 0, negative or text
    // leave the choice to the quantizer.
    const std::pair<const char*, const char*> passes[] = {{"0", "-3"}, {"text", ""}, {"2", "3"}};
    for (const auto& [color_passes, tile_passes] : passes) {
        set_mode(ImageConversionMode::DITHERING_FLOYDSTEINBERG);
        // Spaces around the number are expected to be accepted, so " 1 " means one palette.
        widget<Gtk::Entry>("ts_number_palettes")->set_text(" 1 ");
        widget<Gtk::Entry>("ts_num_color_cluster_passes")->set_text(color_passes);
        widget<Gtk::Entry>("ts_num_tile_cluster_passes")->set_text(tile_passes);
        errors.clear();
        answer(dir.path() / "reduced");
        widget<Gtk::Button>("ts_convert")->clicked();
        for (const auto& shown : errors) ADD_FAILURE() << color_passes << "/" << tile_passes << ": " << shown.message;
        const Image reduced = Image::read_png_file(dir.path() / "reduced.png");
        EXPECT_EQ(reduced.width(), 16);
        expect_one_palette_per_tile(reduced, "reduced");
        fs::remove(dir.path() / "reduced.png");
    }
}

TEST_F(TessellarControllerTest, TheErrorBoxStandsOverTheDialogWithDetailsButWithoutAReportButton) {
    // The real error box this time.
    controller->io().show_error = [](std::exception_ptr failure, const std::string& message,
                                     const DisplayErrorOptions& options) { display_error(failure, message, options); };
    const fs::path busy = write_png("busy.png", picture(16, 16, 0, 40));
    const fs::path text = dir.path() / "notes.png";
    std::ofstream(text) << "not a picture";
    struct Case {
        const char* what;
        fs::path input;
        const char* message;  // empty: the quantizer's own words
    };
    const Case cases[] = {
        {"the quantizer refuses", busy, ""},
        {"input is no image", text, "The input image is not a supported format."},
    };
    set_mode(ImageConversionMode::JUST_REORGANIZE);
    widget<Gtk::Entry>("ts_number_palettes")->set_text("1");
    controller->dialog().show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        choose("ts_input_file", c.input);
        answer(dir.path() / "out");

        std::string shown;
        Gtk::Window* over = nullptr;
        std::vector<std::string> buttons;
        // The callback receives the message box shown during the click and records its text, its
        // parent and its button labels.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            shown = box.property_text().get_value();
            over = box.get_transient_for();
            buttons = test::button_labels(box);
            // A screenshot is taken only for the unreadable-input case.
            if (*c.message != '\0') test::screenshot(box, "tessellar_input_not_an_image");
        });
        widget<Gtk::Button>("ts_convert")->clicked();

        ASSERT_TRUE(driver.saw_dialog());
        // An empty expected message stands for the quantizer's own text, which is only checked to
        // be non-empty.
        if (*c.message != '\0') {
            EXPECT_EQ(shown, c.message);
        } else {
            EXPECT_FALSE(shown.empty());
        }
        EXPECT_EQ(over, &controller->dialog());
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Error Details"), buttons.end());
        EXPECT_EQ(std::find(buttons.begin(), buttons.end(), "Report Error"), buttons.end());
        // The tessellar dialog stays open behind the error box.
        EXPECT_TRUE(controller->dialog().get_visible());
        EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
    }
    controller->dialog().hide();
}

TEST_F(TessellarControllerTest, ReadsJpegInputs) {
    // Only the source's size is used; the pixels come from fill below.
    const Image source = picture(12, 9, 0, 1);
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, source.width(), source.height());
    // fill takes packed 0xRRGGBBAA, here an opaque colour of 0x40, 0x80, 0xc0. JPEG is lossy,
    // hence the tolerance of 3 below.
    pixbuf->fill(0x4080c0ff);
    const fs::path input = dir.path() / "photo.jpeg";
    pixbuf->save(input.string(), "jpeg");
    choose("ts_input_file", input);
    answer(dir.path() / "photo");

    widget<Gtk::Button>("ts_convert")->clicked();

    for (const auto& shown : errors) ADD_FAILURE() << shown.message;
    const Image out = Image::read_png_file(dir.path() / "photo.png");
    EXPECT_EQ(std::make_pair(out.width(), out.height()), std::make_pair(12, 9));
    const Rgba pixel = out.get_rgba(5, 5);
    EXPECT_NEAR(pixel.r, 0x40, 3);
    EXPECT_NEAR(pixel.g, 0x80, 3);
    EXPECT_NEAR(pixel.b, 0xc0, 3);
}

TEST_F(TessellarControllerTest, EachRunClearsTheInputsAndKeepsTheLastOutputs) {
    const fs::path input = write_png("in.png", picture(8, 8, 0, 2));
    const fs::path second = write_png("second.png", picture(8, 8, 5, 2));
    std::vector<std::string> palettes_shown;
    std::vector<std::string> inputs_shown;
    auto during_run = [&](bool convert_now) {
        // The idle callback runs inside controller->run's loop. It reads the fields at that
        // moment, converts if asked, then closes the dialog with RESPONSE_CLOSE; returning false
        // removes the idle source.
        return Glib::signal_idle().connect([&, convert_now] {
            palettes_shown.push_back(widget<Gtk::Entry>("ts_number_palettes")->get_text());
            inputs_shown.push_back(widget<Gtk::FileChooserButton>("ts_input_file")->get_filename() +
                                   widget<Gtk::FileChooserButton>("ts_second_file")->get_filename());
            if (convert_now) {
                choose("ts_input_file", input);
                choose("ts_second_file", second);
                answer(dir.path() / "a");
                answer(dir.path() / "b");
                widget<Gtk::Button>("ts_convert")->clicked();
                // Stays open after a conversion.
                EXPECT_TRUE(controller->dialog().get_visible());
            }
            controller->dialog().response(Gtk::RESPONSE_CLOSE);
            return false;
        });
    };

    during_run(true);
    // run(14) is expected to preset the palette count to 14, and run() without an argument to 16,
    // as palettes_shown checks.
    controller->run(14);
    EXPECT_FALSE(controller->dialog().get_visible());
    for (const auto& shown : errors) ADD_FAILURE() << shown.message;
    EXPECT_TRUE(fs::exists(dir.path() / "b.png"));

    questions.clear();
    during_run(false);
    controller->run();
    // The inputs are cleared, so a conversion asks nothing; the outputs stay for the next one.
    EXPECT_EQ(palettes_shown, (std::vector<std::string>{"14", "16"}));
    EXPECT_EQ(inputs_shown, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(controller->previous_output_image(), (dir.path() / "a.png").string());
    EXPECT_EQ(controller->previous_second_output_image(), (dir.path() / "b.png").string());

    choose("ts_input_file", input);
    choose("ts_second_file", second);
    widget<Gtk::Button>("ts_convert")->clicked();
    // No answer is queued this time, so the default answer cancels at the first question, whose
    // preset is the last output.
    ASSERT_EQ(questions.size(), 1u);  // unanswered: stops after the first
    EXPECT_EQ(questions[0].preset, (dir.path() / "a.png").string());
}

TEST_F(TessellarControllerTest, TheDialogStaysResponsiveAndRefusesSecondRunsWhileConverting) {
    // A noisy picture of the size of a screen takes the quantizer a noticeable moment.
    Image noisy = Image::new_rgba(256, 192);
    // A linear congruential generator with a fixed seed gives the same noise on every run. Red and
    // green come from its high bytes, blue from x.
    uint32_t state = 12345;
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noisy.set_rgba(
                x, y,
                {static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16), static_cast<uint8_t>(x), 255});
        }
    }
    choose("ts_input_file", write_png("noisy.png", noisy));
    set_mode(ImageConversionMode::DITHERING_FLOYDSTEINBERG);
    widget<Gtk::Entry>("ts_number_palettes")->set_text("14");
    answer(dir.path() / "noisy_out");
    Gtk::Dialog& dialog = controller->dialog();
    dialog.show();
    test::process_pending();

    bool seen_busy = false;
    bool content_sensitive = true;
    bool spinner_shown = false;
    bool closing_refused = false;
    size_t questions_before_second_click = 0;
    // The 5 ms timeout fires while the conversion keeps the main loop running. It samples the
    // widgets' sensitivity and the spinner, clicks convert a second time, and sends the dialog a
    // delete event.
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
            seen_busy = true;
            content_sensitive = widget<Gtk::Widget>("ts_grid")->is_sensitive() ||
                                widget<Gtk::Widget>("ts_convert")->is_sensitive() ||
                                widget<Gtk::Widget>("ts_close")->is_sensitive();
            spinner_shown = widget<Gtk::Spinner>("ts_spinner")->property_active();
            questions_before_second_click = questions.size();
            widget<Gtk::Button>("ts_convert")->clicked();
            GdkEvent* close = gdk_event_new(GDK_DELETE);
            // gdk_event_free drops a reference to the event's window, so one is taken here first.
            close->any.window = GDK_WINDOW(g_object_ref(dialog.get_window()->gobj()));
            // event returns true when the delete was handled, meaning the dialog refused to close.
            closing_refused = dialog.event(close);
            gdk_event_free(close);
            return false;
        },
        5);
    widget<Gtk::Button>("ts_convert")->clicked();
    // Disconnected in case the conversion finished before the timeout ever fired.
    watch.disconnect();

    for (const auto& shown : errors) ADD_FAILURE() << shown.message;
    ASSERT_TRUE(seen_busy) << "the conversion ended before the main loop ran again";
    EXPECT_FALSE(content_sensitive);
    EXPECT_TRUE(spinner_shown);
    EXPECT_TRUE(closing_refused);
    EXPECT_EQ(questions.size(), questions_before_second_click);  // the second click asked nothing
    // Once the conversion ends, the content and the convert button must be usable again.
    EXPECT_TRUE(widget<Gtk::Widget>("ts_grid")->is_sensitive() && widget<Gtk::Widget>("ts_convert")->is_sensitive());
    EXPECT_FALSE(widget<Gtk::Spinner>("ts_spinner")->property_active());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Image was converted.");
    const Image out = Image::read_png_file(dir.path() / "noisy_out.png");
    EXPECT_EQ(std::make_pair(out.width(), out.height()), std::make_pair(256, 192));
    expect_one_palette_per_tile(out, "noisy");
    dialog.hide();
}

TEST_F(TessellarControllerTest, Screenshot) {
    const fs::path input = write_png("background.png", picture(8, 8, 0, 2));
    choose("ts_input_file", input);
    Gtk::Dialog& dialog = controller->dialog();
    dialog.show();
    // The dialog must be shown for the screenshot to hold its drawn widgets.
    const test::Screenshot shot = test::screenshot(dialog, "tessellar_dialog");
    // Every field gets the width it asks for, and shows on the display.
    for (const char* id : {"ts_input_file", "ts_second_file", "ts_mode", "ts_dither_level", "ts_convert"}) {
        auto* shown = widget<Gtk::Widget>(id);
        int minimum = 0;
        int natural = 0;
        shown->get_preferred_width(minimum, natural);
        // Each field must get at least its minimum width.
        EXPECT_GE(shown->get_allocated_width(), minimum) << id;
        // More than one colour in a widget's area means it was actually drawn, not left blank.
        EXPECT_GT(shot.part(*shown).colours(), 1u) << id;
    }
    dialog.hide();
}

}  // namespace
}  // namespace lanternox
