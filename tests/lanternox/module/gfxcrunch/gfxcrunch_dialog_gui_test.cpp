#include "lanternox/module/gfxcrunch/widget/gfxcrunch_dialog.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/main.h>
#include <gtkmm/textview.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/read_file.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/module/gfxcrunch/gfxcrunch_process.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox_files/core/errors.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using gfxcrunch::GfxcrunchModule;
using gfxcrunch::GfxcrunchStatus;
using gfxcrunch::LxGfxcrunchDialog;

// What one conversion showed and how it ended.
struct Outcome {
    // Stays RUNNING when the dialog never recorded anything.
    GfxcrunchStatus status = GfxcrunchStatus::RUNNING;
    std::string console;
    std::string red;  // the console's text shown in red, in order
    std::string image;
    bool close_sensitive_at_end = false;
    // Set only by the dialog's ended signal; a dialog closed early during a run leaves it false.
    bool ended = false;
    std::optional<std::string> failure;  // the caller's error text
    bool user_error = false;
    int pid = -1;
};

// Walks the buffer one character at a time and appends each character carrying a tag whose
// foreground is set to red. The break stops a character being added twice when several tags match.
// Characters are appended as UTF-8 through ustring.
std::string red_text(Gtk::TextView& view) {
    std::string red;
    auto buffer = view.get_buffer();
    for (auto it = buffer->begin(); it != buffer->end(); ++it) {
        for (const auto& tag : it.get_tags()) {
            if (tag->property_foreground_set() && tag->property_foreground_rgba().get_value() == Gdk::RGBA("red")) {
                red += Glib::ustring(1, it.get_char()).raw();
                break;
            }
        }
    }
    return red;
}

// A data folder with an empty converter file, a search path whose first folder holds the
// stand-in as `wine`, and a temporary root for the runs; the folder names hold blanks.
class GfxcrunchTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        Gtk::Main::init_gtkmm_internals();
        data = dir.path() / "data folder";
        bin = dir.path() / "bin dir";
        temp_root = dir.path() / "runs";
        for (const auto& folder : {data, bin, temp_root}) fs::create_directories(folder);
        std::ofstream(data / GfxcrunchModule::GFXCRUNCH_BIN).flush();
        fs::create_symlink(LX_GFXCRUNCH_STANDIN, bin / "wine");
        project = std::make_unique<RomProject>(dir.path() / "none.nds", nullptr);
        module = std::make_unique<GfxcrunchModule>(*project);
        module->set_environment({.data_dir = data, .search_path = bin.string() + ":/usr/bin", .temp_root = temp_root});
    }
    // The module is released before the project it was built from.
    void TearDown() override {
        module.reset();
        project.reset();
        GtkTest::TearDown();
    }

    // Watches the dialog of the next conversion and closes it once the run has ended, or at once
    // on its first line with `close_early`.
    void watch(Outcome& outcome, bool close_early = false) {
        // The child lookups are not null-checked, so the dialog must contain widgets with these
        // ids.
        module->set_dialog_observer([&outcome, close_early, this](LxGfxcrunchDialog& dialog) {
            auto* console = test::find_child<Gtk::TextView>(dialog, "console");
            auto* close_button = test::find_child<Gtk::Button>(dialog, "close_button");
            auto* image = test::find_child<Gtk::Image>(dialog, "pellomi");
            // Only the image file's name is kept, for instance "tuvrin_happy.png", so tests need
            // not know the install folder.
            auto record = [&outcome, &dialog, console, image] {
                outcome.status = dialog.get_status();
                outcome.console = dialog.console_text();
                outcome.red = red_text(*console);
                outcome.image = fs::path(image->property_file().get_value().raw()).filename().string();
            };
            // Recording happens before the close is queued, so the close button's sensitivity is
            // read as the run left it.
            dialog.signal_ended().connect([&outcome, &dialog, close_button, record, this] {
                record();
                outcome.ended = true;
                outcome.close_sensitive_at_end = close_button->get_sensitive();
                // From the dialog's own loop: a run that could not start ends before it shows.
                Glib::signal_idle().connect_once(sigc::track_obj(
                    [&dialog, name = screenshot_name] {
                        if (!name.empty()) test::screenshot(dialog, name);
                        dialog.response(Gtk::RESPONSE_CLOSE);
                    },
                    dialog));
            });
            if (close_early) {
                dialog.signal_line().connect([&outcome, &dialog](const std::string& line, bool) {
                    // Only the first "pid " line counts: the pid is parsed from after the
                    // four-character prefix and the dialog is closed mid-run, which must end the
                    // converter.
                    if (outcome.pid < 0 && line.starts_with("pid ")) {
                        outcome.pid = std::stoi(line.substr(4));
                        dialog.response(Gtk::RESPONSE_DELETE_EVENT);
                    }
                });
            }
            // A run that never ends is closed after a while, so the test reports instead of hanging.
            Glib::signal_timeout().connect_once(
                sigc::track_obj(
                    [&dialog] {
                        // 20000 milliseconds; a dialog already closed is left alone.
                        if (dialog.get_visible()) dialog.response(Gtk::RESPONSE_DELETE_EVENT);
                    },
                    dialog),
                20000);
        });
    }

    // The mode variable stays set only for the duration of this call and is restored afterwards.
    template <typename F>
    Outcome convert(const char* mode, F&& conversion, bool close_early = false) {
        lxtest::ScopedEnv standin_mode("LX_STANDIN_MODE", mode);
        Outcome outcome;
        watch(outcome, close_early);
        try {
            conversion();
        } catch (const std::exception& error) {
            outcome.failure = error.what();
            // The classification is taken from the live exception, as the module's callers would
            // see it.
            outcome.user_error = lanternox_files::is_user_err(std::current_exception());
        }
        // Cleared so a later dialog is not hooked to this Outcome after it goes out of scope.
        module->set_dialog_observer(nullptr);
        // Checked for every run, failed or not: whatever the run left under the temporary root
        // counts as a leak.
        EXPECT_TRUE(fs::is_empty(temp_root)) << "a run's temporary folder remains after " << mode;
        return outcome;
    }

    Outcome export_bytes(const char* mode, const std::vector<uint8_t>& bytes, const fs::path& target) {
        return convert(mode, [&] { module->export_sprite(bytes, target); });
    }

    // The temporary folder is declared first, so it is destroyed after everything built inside it.
    lxtest::TempDir dir;
    fs::path data, bin, temp_root;
    std::string screenshot_name;  // of the dialog at the end of the next runs, when set
    std::unique_ptr<RomProject> project;
    std::unique_ptr<GfxcrunchModule> module;
};

TEST_F(GfxcrunchTest, IsAvailableNeedsTheConverterFileAndWineOnTheSearchPath) {
    EXPECT_TRUE(module->is_available());
    const auto cmd = module->get_gfxcrunch_cmd();
    EXPECT_EQ(cmd.command, (bin / "wine").string());
    EXPECT_EQ(cmd.base_args, std::vector<std::string>{(data / "ppmd_gfxcrunch.exe").string()});
    EXPECT_FALSE(cmd.shell);

    module->set_environment({.data_dir = data, .search_path = dir.path().string(), .temp_root = temp_root});
    EXPECT_FALSE(module->is_available()) << "no wine on the search path";
    module->set_environment({.data_dir = dir.path(), .search_path = bin.string(), .temp_root = temp_root});
    EXPECT_FALSE(module->is_available()) << "no converter in the data folder";
}

TEST_F(GfxcrunchTest, ExportThenImportGivesTheSameBytesThroughPathsWithBlanks) {
    // The zero and 0xff bytes check the round trip is byte-exact.
    const std::vector<uint8_t> bytes{'L', 'X', 'W', 'N', 0, 1, 2, 0xff};
    // A target folder whose name contains a blank.
    const fs::path target = dir.path() / "my sprite";
    fs::create_directories(target);

    Outcome exported = export_bytes("ok", bytes, target);
    EXPECT_FALSE(exported.failure) << *exported.failure;
    EXPECT_EQ(exported.status, GfxcrunchStatus::SUCCESS);
    // A successful run ends on the happy image.
    EXPECT_EQ(exported.image, "tuvrin_happy.png");
    EXPECT_EQ(lxbase::read_file(target / "sprite.wan"), bytes);

    std::vector<uint8_t> imported;
    Outcome import_run = convert("ok", [&] { imported = module->import_sprite(target); });
    EXPECT_FALSE(import_run.failure) << *import_run.failure;
    EXPECT_EQ(imported, bytes);
    EXPECT_NE(import_run.console.find("converted my sprite\n"), std::string::npos) << import_run.console;
    EXPECT_EQ(import_run.red, "note: nothing to report\n");
}

TEST_F(GfxcrunchTest, RunsEndAsTheirExitCodeSays) {
    struct Case {
        const char* mode;
        GfxcrunchStatus status;
        const char* image;
        std::vector<std::string> shown;  // in the console, in this order
        std::string red;
    };
    const std::vector<Case> cases{
        {"fail3",
         GfxcrunchStatus::ERROR,
         "tuvrin_sad.png",
         {"reading tmp.wan\n", "!! Process exited with error. Exit code: 3 !!"},
         "error: the sprite is broken\nerror: giving up\n!! Process exited with error. Exit code: 3 !!"},
        {"stderr0", GfxcrunchStatus::SUCCESS, "tuvrin_happy.png", {}, "warning: first\nwarning: second\n"},
        {"markup", GfxcrunchStatus::SUCCESS, "tuvrin_happy.png", {"out <b>& x\n"}, "err <b>& y\n"},
        {"flood", GfxcrunchStatus::SUCCESS, "tuvrin_happy.png", {"flood done\n"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const Outcome outcome = export_bytes(c.mode, {1, 2, 3}, dir.path());
        EXPECT_TRUE(outcome.ended);
        EXPECT_TRUE(outcome.close_sensitive_at_end);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.image, c.image);
        // Each search starts where the last match was found, so the expected texts must appear in
        // this order.
        size_t at = 0;
        for (const auto& text : c.shown) {
            at = outcome.console.find(text, at);
            EXPECT_NE(at, std::string::npos) << "missing: " << text;
        }
        if (std::string(c.mode) == "flood") {
            // 1 << 20 is 1048576 characters of red text, none of them lost.
            EXPECT_EQ(outcome.red.size(), size_t{1} << 20) << "every line of the flood arrives";
        } else {
            EXPECT_EQ(outcome.red, c.red);
        }
        if (c.status == GfxcrunchStatus::SUCCESS) {
            EXPECT_FALSE(outcome.failure) << *outcome.failure;
        } else {
            ASSERT_TRUE(outcome.failure);
            // A nonzero exit reaches the caller as this error, counted as the user's.
            EXPECT_EQ(*outcome.failure, "The gfxcrunch process failed.");
            EXPECT_TRUE(outcome.user_error);
        }
    }
}

TEST_F(GfxcrunchTest, AFailedImportDoesNotReadTheOutput) {
    // A screenshot of the dialog is saved at the end of this run.
    screenshot_name = "gfxcrunch_failed";
    // The failure must be reported before the module tries to read the converter's output.
    const Outcome outcome = convert("fail3", [&] { module->import_sprite(dir.path()); });
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "The gfxcrunch process failed.");
    EXPECT_TRUE(outcome.user_error);
}

TEST_F(GfxcrunchTest, ClosingTheDialogDuringARunEndsTheConverter) {
    const Outcome outcome = convert("hang", [&] { module->export_sprite({1}, dir.path()); }, true);
    ASSERT_GT(outcome.pid, 0);
    EXPECT_FALSE(outcome.ended);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "The gfxcrunch process failed.");
    // Killed and reaped before the conversion returned.
    EXPECT_EQ(::kill(outcome.pid, 0), -1);
    // ESRCH from a zero signal means no such process exists any more.
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(GfxcrunchTest, AConverterThatCannotStartEndsTheRunAsAnError) {
    module->set_environment({.data_dir = data, .search_path = bin.string(), .temp_root = temp_root});
    fs::remove(bin / "wine");
    // The runner is gone between the check and the start.
    const Outcome outcome = convert("ok", [&] { module->export_sprite({1}, dir.path()); });
    EXPECT_TRUE(outcome.ended);
    EXPECT_TRUE(outcome.close_sensitive_at_end);
    EXPECT_EQ(outcome.status, GfxcrunchStatus::ERROR);
    EXPECT_EQ(outcome.image, "tuvrin_sad.png");
    EXPECT_FALSE(outcome.red.empty());
    // The failure to start is the only text in the console, and all of it is red.
    EXPECT_EQ(outcome.red, outcome.console) << "the reason is shown in red";
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "The gfxcrunch process failed.");
}

}  // namespace
}  // namespace lanternox
