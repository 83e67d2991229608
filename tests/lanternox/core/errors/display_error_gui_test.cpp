/*
 * Tests display_error and display_failure as the user sees them: the box's title, text, row of
 * extra buttons, image and parent window, and what is logged and sent to the crash report client.
 * show installs a DialogDriver that reads the box and may act on it while it is open, then calls
 * display_error and expects a box. A thrown lanternox_files::Error stands for a fault of the
 * program and is offered for reporting only when reports are allowed. Errors of the user or the
 * system are never captured. Other tests cover the Report Error and Error Details buttons, a
 * working directory that vanished, and an exception that escapes a signal handler and appears
 * later as an uncaught error box.
 */
#include "lanternox/core/errors/display_error.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/errors/uncaught.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {
namespace {

using test::DialogDriver;
using Labels = std::vector<std::string>;

// What the user saw of one error box.
struct ShownError {
    // Set from the driver's callback, so it stays false when no box was shown.
    bool appeared = false;
    std::string title;
    std::string text;
    Labels extra_buttons;  // the row under the message: "Error Details", "Report Error"
    // Read only when the box is a LanternoxMessageDialog; otherwise it stays empty.
    std::string image;
    Gtk::Window* parent = nullptr;
};

class DisplayErrorTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
    }

    // Runs display_error and reads the box it shows; `screenshot` names a PNG of it.
    ShownError show(std::exception_ptr error, const std::string& message, const DisplayErrorOptions& options = {},
               const std::string& screenshot = "", const std::function<void(Gtk::MessageDialog&)>& also = {}) {
        ShownError shown;
        // The callback runs while the box is open, so `also` can click its buttons before the box
        // is answered.
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            shown.appeared = true;
            shown.title = dialog.get_title();
            shown.text = dialog.property_text().get_value();
            shown.extra_buttons = test::button_labels(*dialog.get_message_area());
            if (auto* ours = dynamic_cast<LanternoxMessageDialog*>(&dialog)) shown.image = ours->image_file();
            shown.parent = dialog.get_transient_for();
            if (!screenshot.empty()) test::screenshot(dialog, screenshot);
            if (also) also(dialog);
        });
        // The driver must exist before this call, because the box is shown and answered within it.
        display_error(error, message, options);
        EXPECT_TRUE(driver.saw_dialog());
        return shown;
    }

    test::TempConfigDir config;
    test::InstalledCrashClient client;
};

// Throws and catches, so the pointer holds an Error that really went through a throw.
std::exception_ptr program_fault() {
    try {
        throw lanternox_files::Error("Chunk index 812 is past the end of the chunk table");
    } catch (...) {
        return std::current_exception();
    }
}

TEST_F(DisplayErrorTest, AFailureOffersItsDetailsButNoReportWhenReportsAreOff) {
    test::LogCapture log;
    // The config has no reports setting, which counts as off.
    ShownError shown = show(program_fault(), "The map background could not be saved.", {}, "display_error_details_only");
    EXPECT_EQ(shown.title, "Lanternox - Error!");
    EXPECT_EQ(shown.text, "The map background could not be saved.");
    EXPECT_EQ(shown.extra_buttons, Labels{"Error Details"});
    // The error box uses the sad image.
    EXPECT_EQ(shown.image, LanternoxMessageDialog::IMG_SAD);
    EXPECT_TRUE(client->captures.empty());
    // Logged at level error with the traceback.
    std::string text = log.text();
    // The log line names the logger and the level, then the message, followed by the traceback
    // that begins with the error's type and text.
    EXPECT_NE(text.find("lanternox.core.display_error - error - The map background could not be saved.\n"
                        "lxbase::Error: Chunk index 812"),
              std::string::npos)
        << text;
}

TEST_F(DisplayErrorTest, AReportedFailureOffersBothButtonsAndReportErrorOpensTheFeedback) {
    config.allow_reports(true);
    std::vector<std::string> opened;
    // Replaces the opener of the user feedback form so the test only records the event id it would
    // open.
    set_user_report_opener([&](const std::string& event_id, Gtk::Window*) { opened.push_back(event_id); });
    auto error = program_fault();
    ShownError shown = show(error, "The scene could not be loaded.", {.context = {{"event", std::string("scene")}}},
                       "display_error_report", [](Gtk::MessageDialog& dialog) {
                           Gtk::Button* report = test::find_button(*dialog.get_message_area(), "Report Error");
                           ASSERT_NE(report, nullptr);
                           // Clicked inside the callback, while the box is still open.
                           report->clicked();
                       });
    // Restores the default opener so later tests do not write into the local vector.
    set_user_report_opener(nullptr);
    EXPECT_EQ(shown.extra_buttons, (Labels{"Error Details", "Report Error"}));
    // The opener receives the id from the capture made for this box.
    EXPECT_EQ(opened, Labels{"event-1"});
    ASSERT_EQ(client->captures.size(), 1u);
    EXPECT_EQ(client->captures[0].error, error);
    const ErrorContext& context = client->captures[0].context;
    // The shown message is added to the context next to the caller's own "event" entry.
    EXPECT_EQ(std::get<std::string>(context.at("message")), "The scene could not be loaded.");
    EXPECT_EQ(std::get<std::string>(context.at("event")), "scene");
}

TEST_F(DisplayErrorTest, APlainMessageIsReportedWithoutDetails) {
    config.allow_reports(true);
    // With a null error there is nothing to detail, so only Report Error is offered; error_title
    // replaces the default title.
    ShownError shown = show(nullptr, "The patch list is inconsistent.", {.error_title = "Lanternox - Patches"},
                       "display_error_message_report");
    EXPECT_EQ(shown.title, "Lanternox - Patches");
    EXPECT_EQ(shown.extra_buttons, Labels{"Report Error"});
    ASSERT_EQ(client->captures.size(), 1u);
    EXPECT_EQ(client->captures[0].error, nullptr);
}

TEST_F(DisplayErrorTest, WithoutFailureOrReportTheBoxHasOnlyItsMessage) {
    Gtk::Window owner;
    // The window option becomes the box's transient parent.
    ShownError shown = show(nullptr, "Nothing to export.", {.window = &owner}, "display_error_plain");
    EXPECT_TRUE(shown.extra_buttons.empty());
    EXPECT_EQ(shown.parent, &owner);
}

TEST_F(DisplayErrorTest, FailuresOfTheUserOrTheSystemAreNeverCaptured) {
    config.allow_reports(true);
    struct Case {
        const char* what;
        std::exception_ptr error;
        DisplayErrorOptions options;
    };
    const Case cases[] = {
        {"UserValueError", std::make_exception_ptr(lanternox_files::UserValueError("Name too long")), {}},
        {"marked", lanternox_files::mark_as_user_err(std::make_exception_ptr(std::runtime_error("bad XML"))), {}},
        {"system_error", std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error))), {}},
        {"filesystem_error",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "write", "/rom.nds", std::make_error_code(std::errc::read_only_file_system))),
         {}},
        {"Glib::FileError", std::make_exception_ptr(Glib::FileError(Glib::FileError::ACCESS_DENIED, "denied")), {}},
        {"should_report false", program_fault(), {.should_report = false}},
    };
    for (const auto& c : cases) {
        ShownError shown = show(c.error, std::string("Failed: ") + c.what, c.options,
                           std::string(c.what) == "system_error" ? "display_error_system_error" : "");
        // Each case still offers its details, although none is captured.
        EXPECT_EQ(shown.extra_buttons, Labels{"Error Details"}) << c.what;
    }
    EXPECT_TRUE(client->captures.empty());
}

TEST_F(DisplayErrorTest, DisplayFailureTellsTheUsersMistakeFromAFaultOfTheProgram) {
    config.allow_reports(true);
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::string text;
        std::string shown;
        bool reported;
    };
    // The box shows the given text and the error's message on the next line, or the message alone
    // when the text is empty.
    const Case cases[] = {
        {"a file that does not decode", std::make_exception_ptr(lanternox_files::FormatError("PNG", "not a PNG file")),
         "Error importing the image.", "Error importing the image.\nPNG: not a PNG file", false},
        {"a user value", std::make_exception_ptr(lanternox_files::UserValueError("Name too long")), "",
         "Name too long", false},
        {"a read-only folder",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot create image file", "/ro/a.png", std::make_error_code(std::errc::read_only_file_system))),
         "", "cannot create image file: Read-only file system [/ro/a.png]", false},
        {"a fault of the program", program_fault(), "Export failed.",
         "Export failed.\nChunk index 812 is past the end of the chunk table", true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the capture count is checked per case.
        client->captures.clear();
        ShownError shown;
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            shown.title = dialog.get_title();
            shown.text = dialog.property_text().get_value();
            shown.extra_buttons = test::button_labels(*dialog.get_message_area());
        });
        // Takes the error, the box title and the leading text.
        display_failure(c.error, "Import", c.text);
        EXPECT_TRUE(driver.saw_dialog()) << c.what;
        EXPECT_EQ(shown.title, "Import") << c.what;
        EXPECT_EQ(shown.text, c.shown) << c.what;
        // For each case, is_users_failure holds exactly when the failure is not reported.
        EXPECT_EQ(is_users_failure(c.error), !c.reported) << c.what;
        EXPECT_EQ(client->captures.size(), c.reported ? 1u : 0u) << c.what;
        const Labels expected = c.reported ? Labels{"Error Details", "Report Error"} : Labels{"Error Details"};
        EXPECT_EQ(shown.extra_buttons, expected) << c.what;
    }
}

TEST_F(DisplayErrorTest, LogFalseWritesNothing) {
    test::LogCapture log;
    // With log off, neither the message nor the traceback is written.
    show(program_fault(), "Quiet failure", {.log = false});
    EXPECT_EQ(log.text().find("Quiet failure"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("Chunk index"), std::string::npos) << log.text();
}

TEST_F(DisplayErrorTest, AFailingCaptureStillShowsTheBoxWithoutReport) {
    config.allow_reports(true);
    client->fail = true;
    test::LogCapture log;
    ShownError shown = show(program_fault(), "Could not save.");
    EXPECT_TRUE(shown.appeared);
    // The capture failed, so there is no event and the Report Error button is left out.
    EXPECT_EQ(shown.extra_buttons, Labels{"Error Details"});
    EXPECT_NE(log.text().find("Failed capturing error"), std::string::npos);
}

TEST_F(DisplayErrorTest, AVanishedWorkingDirectoryIsLeftForHome) {
    auto before = std::filesystem::current_path();
    auto doomed = config.path() / "doomed";
    std::filesystem::create_directory(doomed);
    std::filesystem::current_path(doomed);
    // Removes the current directory while the process still stands in it.
    std::filesystem::remove(doomed);
    show(nullptr, "Working directory gone");
    std::error_code error;
    // After the box, the process stands in the home directory.
    EXPECT_EQ(std::filesystem::current_path(error), std::filesystem::path(Glib::get_home_dir()));
    EXPECT_FALSE(error);
    // Goes back to the directory the test started in, so later tests run there.
    std::filesystem::current_path(before);
}

// Collects the error report files that are present in the temporary directory.
std::set<std::filesystem::path> error_reports() {
    std::set<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(Glib::get_tmp_dir())) {
        auto name = entry.path().filename().string();
        if (name.starts_with("lanternox-error-") && name.ends_with(".txt")) found.insert(entry.path());
    }
    return found;
}

TEST_F(DisplayErrorTest, ErrorDetailsWritesTheReportAndHandsItOn) {
    // Taken before the click, so the file that Error Details adds can be told from older reports.
    auto before = error_reports();
    std::string failure_box;
    show(program_fault(), "Could not load the tileset.", {}, "", [&](Gtk::MessageDialog& dialog) {
        Gtk::Button* details = test::find_button(*dialog.get_message_area(), "Error Details");
        ASSERT_NE(details, nullptr);
        // Where no program opens text files, the failure box follows; answer it too.
        DialogDriver wow([&](Gtk::MessageDialog& box) {
            failure_box = box.get_title() + "|" + box.property_text().get_value();
            test::screenshot(box, "display_error_details_failed");
        });
        // Writes the report, then tries to open it; a failure box may appear while this runs.
        details->clicked();
    });
    std::vector<std::filesystem::path> added;
    for (const auto& path : error_reports()) {
        if (!before.contains(path)) added.push_back(path);
    }
    // Exactly one new report must come from one click.
    ASSERT_EQ(added.size(), 1u);
    std::ifstream in(added[0]);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(content.str().find(" Error Report\n\nlxbase::Error: Chunk index 812"), std::string::npos);
    // Checked only where opening the report failed and the failure box came.
    if (!failure_box.empty()) {
        EXPECT_EQ(failure_box, ":(|Trying to display the error failed. Wow!");
    }
    // Removes the new report so the temporary directory does not fill up over runs.
    std::filesystem::remove(added[0]);
}

TEST_F(DisplayErrorTest, AFailureLeavingASignalHandlerIsShownAsUncaught) {
    // Installed before the click, so that the exception glibmm catches reaches these handlers.
    install_uncaught_exception_handlers();
    test::LogCapture log;
    Gtk::Button button("Break");
    button.signal_clicked().connect([] { throw lanternox_files::Error("the handler broke"); });
    button.clicked();  // glibmm catches it at the C boundary
    // The handler logs the failure at once, as critical, with its traceback.
    EXPECT_NE(log.text().find("system - critical - Uncaught exception\nlxbase::Error: the handler broke\n  at "),
              std::string::npos)
        << log.text();

    ShownError shown;
    DialogDriver driver([&](Gtk::MessageDialog& dialog) {
        shown.appeared = true;
        shown.title = dialog.get_title();
        shown.text = dialog.property_text().get_value();
        shown.extra_buttons = test::button_labels(*dialog.get_message_area());
        test::screenshot(dialog, "display_error_uncaught");
    });
    // The uncaught error box comes later from the main loop, so the loop runs until it is seen.
    ASSERT_TRUE(test::iterate_until([&] { return shown.appeared; }));
    EXPECT_EQ(shown.title, "Lanternox - Uncaught error!");
    const std::string head =
        "An uncaught exception occurred! This shouldn't happen, please report it!\n\n"
        "lxbase::Error: the handler broke\n  at ";
    // Checks that the text starts with the head, since the frames that follow vary.
    EXPECT_EQ(shown.text.rfind(head, 0), 0u) << shown.text;
    EXPECT_EQ(shown.text.find(" [0x"), std::string::npos) << "the box shows the short traceback\n" << shown.text;
    EXPECT_EQ(shown.extra_buttons, Labels{"Error Details"});
    // The box does not log the failure a second time.
    EXPECT_EQ(log.text().find("display_error"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace lanternox
