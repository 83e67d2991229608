// What opening a ROM makes of a backup left beside it, and of a ROM in a folder that cannot be
// written, as the user meets it in the main window: the real backup question and error boxes.
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/main.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "support/main_loop_marks.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/app/controller/dialog_project_prompts.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/core/project/backup_restore.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox_files/core/project_file_manager.h"
#include "nds/rom.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes through stream-buffer iterators; a file that cannot be opened
// gives an empty vector, which then simply compares unequal to the expected bytes.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates before writing, so a shorter image (the six damaged bytes) fully replaces anything
// written earlier at that path.
void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Root passes every permission check through CAP_DAC_OVERRIDE, so a folder without write
// permission is read-only for root only without it. Capabilities belong to the thread: the open
// and the save run on this one.
class WithoutPermissionOverride {
public:
    // Construction drops CAP_DAC_OVERRIDE from the effective set and destruction puts it back, so
    // the read-only folder is really read-only only while an instance lives.
    WithoutPermissionOverride() { set_effective(false); }
    ~WithoutPermissionOverride() { set_effective(true); }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    // Reads the thread's capability sets, changes only the CAP_DAC_OVERRIDE bit of the effective
    // set and writes them back; every other capability and the permitted set stay as they were.
    static void set_effective(bool on) {
        // Version 3 of the header with pid 0 addresses the calling thread; version 3 spreads the
        // sets over _LINUX_CAPABILITY_U32S_3 words, so CAP_TO_INDEX picks the word and CAP_TO_MASK
        // the bit within it.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        // When the sets cannot be read nothing changes; the probe directory in the read-only case
        // then shows whether the folder is still writable.
        if (::syscall(SYS_capget, &header, data) != 0) return;
        auto& word = data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)];
        const uint32_t bit = CAP_TO_MASK(CAP_DAC_OVERRIDE);
        // Turning the bit on copies it only from the permitted set, since the effective set may
        // not hold what permitted lacks; turning it off clears just this bit.
        word.effective = on ? (word.effective | (word.permitted & bit)) : (word.effective & ~bit);
        ::syscall(SYS_capset, &header, data);
    }
};

// The main window with its unsaved-changes question answered "Don't Save", so each case starts
// from a fresh open whatever the case before left.
class DiscardingPrompts : public DialogProjectPrompts {
public:
    using DialogProjectPrompts::DialogProjectPrompts;
    // Returns the answer directly, so no dialog is shown for this question and no DialogDriver has
    // to answer it.
    int show_are_you_sure(RomProject&) override { return 0; }
};

// Builds the real main window and its controller over a temporary config folder inside `dir`, so
// each test opens ROMs through the same code the user's clicks reach.
class BackupAtOpenTest : public test::GtkTest {
protected:
    // The environment comes first because the controller takes a reference to its settings;
    // draining the main loop lets the window map before any ROM is opened.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        env.emplace(dir.path() / "config");
        window = test::MainWindowEnvironment::load_main_window(builder);
        controller = std::make_unique<MainController>(builder, *window, *env->settings,
                                                      std::make_unique<DiscardingPrompts>(*window));
        window->show();
        lxtest::drain_main_loop();
    }

    // Teardown runs in reverse: the controller goes before the window it refers to, and the loop
    // is drained after the widgets are released so pending idle work ends before the environment
    // and its settings are destroyed.
    void TearDown() override {
        controller.reset();
        window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
        env.reset();
        GtkTest::TearDown();
    }

    // Declared first so it is destroyed last, after everything built from paths inside it.
    lxtest::TempDir dir;
    // Optional so it can be built in SetUp from a path under `dir` and destroyed at a chosen point
    // in TearDown.
    std::optional<test::MainWindowEnvironment> env;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
};

// What the user saw of one message box, and the answer it got.
struct Seen {
    // Stays false when no box was read, so a default Seen means the box never appeared.
    bool shown = false;
    std::string title;
    std::string text;
    std::string secondary_text;
    bool as_is_destructive = false;
    std::string default_button;  // empty: none
    // Empty when no response signal arrived before the box was hidden.
    std::optional<int> response;
};

// Snapshots what the user sees of a box before it is answered; the caller adds the response
// afterwards, since only the caller knows which answer was given.
Seen read_box(Gtk::MessageDialog& dialog) {
    Seen seen;
    seen.shown = true;
    seen.title = dialog.get_title();
    seen.text = dialog.property_text().get_value();
    seen.secondary_text = dialog.property_secondary_text().get_value();
    Gtk::Button* as_is = test::find_button(dialog, "No, load ROM as-is");
    // A box without the as-is button reads as not destructive.
    seen.as_is_destructive = as_is != nullptr && as_is->get_style_context()->has_class("destructive-action");
    // The default widget can be missing or not a button; default_button then stays empty, which is
    // what the cases expect when no question is asked.
    if (auto* button = dynamic_cast<Gtk::Button*>(dialog.get_default_widget())) {
        seen.default_button = button->get_label();
    }
    return seen;
}

// Each case gets its own folder with game.nds and maybe a backup, opens it through the controller,
// checks the backup question and what was loaded, then forces a save and checks the error box or
// the saved file.
TEST_F(BackupAtOpenTest, OpenPathsGiveTheQuestionOrMessageTheirFilesCallFor) {
    // SAME_AS_ROM writes a byte-identical copy of the ROM as the backup; OTHER_ROM writes the
    // renamed copy, so the loaded name shows which file was opened.
    enum class Backup { NONE, SAME_AS_ROM, OTHER_ROM };
    struct Case {
        const char* name;
        bool rom_damaged;  // the ROM file does not decode as a ROM image
        Backup backup;
        bool read_only_folder;
        // The backup question; not asked when `question_starts` is null.
        const char* question_starts;
        bool as_is_destructive;
        const char* default_button;
        const char* answer;  // the button clicked; null: Enter
        int response;
        // What follows.
        const char* loaded_name;
        // True when, after opening, the ROM file on disk holds the backup's bytes.
        bool rom_is_backup;
        const char* save_error;  // part of the save's error message; null: the save succeeds
    };
    // Both are prefixes of the question's secondary text, compared from its start.
    constexpr const char* COMPLETE =
        "The ROM file is complete; the backup holds the ROM as it was before the last save.\n";
    constexpr const char* MAY_BE_DAMAGED = "Do you want to restore the backup?\n";
    constexpr const char* AS_IS = "No, load ROM as-is";
    constexpr const char* RESTORE = "Yes, load backup";
    // Example: the second case has an intact ROM and a differing backup, and Enter hits the
    // default "No, load ROM as-is", giving BACKUP_RESPONSE_LOAD_AS_IS and name LANTERNOXDMO. With
    // a damaged ROM the default turns to "Yes, load backup" and the as-is button is marked
    // destructive.
    const Case cases[] = {
        {"backup with the ROM's own bytes", false, Backup::SAME_AS_ROM, false, nullptr, false, "", nullptr, 0,
         "LANTERNOXDMO", false, nullptr},
        {"backup differing from a whole ROM, Enter", false, Backup::OTHER_ROM, false, COMPLETE, false, AS_IS, nullptr,
         BACKUP_RESPONSE_LOAD_AS_IS, "LANTERNOXDMO", false, nullptr},
        {"backup differing from a whole ROM, restored", false, Backup::OTHER_ROM, false, COMPLETE, false, AS_IS,
         RESTORE, BACKUP_RESPONSE_LOAD_BACKUP, "BACKUP COPY", true, nullptr},
        {"backup beside a damaged ROM, Enter", true, Backup::OTHER_ROM, false, MAY_BE_DAMAGED, true, RESTORE, nullptr,
         BACKUP_RESPONSE_LOAD_BACKUP, "BACKUP COPY", true, nullptr},
        {"ROM in a read-only folder", false, Backup::NONE, true, nullptr, false, "", nullptr, 0, "LANTERNOXDMO", false,
         "Permission denied"},
    };

    // The same small demo ROM with only its name changed, so the two images differ in bytes and
    // can be told apart by name.
    const std::vector<uint8_t> demo = lanternox_demo::build_demo_rom({.small = true}).save();
    nds::Rom renamed = nds::Rom::from_bytes(demo);
    renamed.set_name("BACKUP COPY");
    const std::vector<uint8_t> other_rom = renamed.save();
    const std::vector<uint8_t> damaged = {'n', 'o', ' ', 'R', 'O', 'M'};

    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps an earlier case's backup or project folder out of the next
        // one.
        const fs::path folder = dir.path() / ("case" + std::to_string(number++));
        fs::create_directory(folder);
        const fs::path rom = folder / "game.nds";
        // A reference is enough: both vectors outlive the loop.
        const std::vector<uint8_t>& rom_bytes = c.rom_damaged ? damaged : demo;
        write_bytes(rom, rom_bytes);
        const fs::path project_dir = lanternox_files::ProjectFileManager(rom).dir();
        const fs::path backup = backup_path_for(rom);
        if (c.backup != Backup::NONE) {
            // The project folder is made before writing, as the backup path goes into it; check
            // 250 later expects it to exist exactly in the backup cases.
            fs::create_directory(project_dir);
            write_bytes(backup, c.backup == Backup::SAME_AS_ROM ? rom_bytes : other_rom);
        }
        // Held only in the read-only case and released at the end of the case, before the folder's
        // permissions are restored.
        std::optional<WithoutPermissionOverride> unprivileged;
        if (c.read_only_folder) {
            // Owner read and search only, so nothing can be created inside without the permission
            // override.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            unprivileged.emplace();
            // If a directory can still be made, the capability drop did not take effect; the case
            // is undone and reported instead of passing without testing anything.
            if (::mkdir((folder / "probe").c_str(), 0700) == 0) {
                unprivileged.reset();
                fs::permissions(folder, fs::perms::owner_all);
                ADD_FAILURE() << "the folder stays writable for this process: nothing to test";
                continue;
            }
        }

        // Left at its defaults when opening shows no box.
        Seen question;
        {
            // The inner braces scope the driver to the open, so the save below answers its box
            // with its own driver.
            test::DialogDriver driver([&](Gtk::MessageDialog& dialog) {
                question = read_box(dialog);
                // Screenshots are taken only in the Enter cases, before the box is answered.
                if (c.answer == nullptr) {
                    test::screenshot(dialog,
                                     c.rom_damaged ? "backup_question_rom_damaged" : "backup_question_rom_complete");
                }
                std::optional<int> response;
                // The connection writes to a local of this handler, so it is disconnected before
                // the handler returns.
                auto connection = dialog.signal_response().connect([&](int id) { response = id; });
                if (c.answer != nullptr) {
                    // If the button is missing nothing is clicked, the response stays empty and
                    // the check on the response fails.
                    if (Gtk::Button* button = test::find_button(dialog, c.answer)) button->clicked();
                } else {
                    // What Enter does. A button answers once its press is shown, a moment later.
                    dialog.activate_default();
                    test::iterate_until([&] { return response.has_value(); });
                }
                connection.disconnect();
                question.response = response;
                // Answered only by what was pressed above.
                if (dialog.get_mapped()) dialog.hide();
            });
            // The open runs while the driver answers its box; draining the loop lets work queued
            // by the answer finish before the checks.
            controller->lifecycle().open_file(rom.string());
            lxtest::drain_main_loop();
        }
        EXPECT_EQ(question.shown, c.question_starts != nullptr);
        if (c.question_starts != nullptr) {
            EXPECT_EQ(question.text,
                      "There was a backup file for this ROM found. This indicates that the ROM was corrupted when "
                      "Lanternox tried to save it last.");
            // rfind with position 0 returns 0 only when the secondary text starts with the prefix.
            EXPECT_EQ(question.secondary_text.rfind(c.question_starts, 0), 0u) << question.secondary_text;
            EXPECT_EQ(question.as_is_destructive, c.as_is_destructive);
            EXPECT_EQ(question.default_button, c.default_button);
            EXPECT_EQ(question.response, c.response);
        }
        // Every case must end with a current project, the damaged ROM included, where the backup
        // is loaded in its place.
        auto project = RomProject::get_current();
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->get_rom_name(), c.loaded_name);
        // The backup never survives opening, whether it was restored, set aside or identical to
        // the ROM.
        EXPECT_FALSE(fs::exists(backup));
        // Restoring writes the backup's bytes over the ROM; every other case leaves the ROM's
        // bytes as they were.
        EXPECT_EQ(read_bytes(rom), c.rom_is_backup ? other_rom : rom_bytes);
        // Opening wrote nothing beside the ROM.
        EXPECT_EQ(fs::exists(project_dir), c.backup != Backup::NONE);

        Seen error;
        {
            test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { error = read_box(dialog); });
            project->force_mark_as_modified();
            // The save runs on this thread, so in the read-only case it too runs without the
            // override.
            controller->lifecycle().save();
            lxtest::drain_main_loop();
        }
        EXPECT_EQ(error.shown, c.save_error != nullptr);
        if (c.save_error != nullptr) {
            EXPECT_EQ(error.title, "Error saving the ROM");
            EXPECT_NE(error.text.find(c.save_error), std::string::npos) << error.text;
            // The message names the project folder the save could not create, and the next check
            // confirms it was not left behind.
            EXPECT_NE(error.text.find(project_dir.string()), std::string::npos) << error.text;
            EXPECT_FALSE(fs::exists(project_dir));
            // A failed save leaves the ROM's bytes untouched.
            EXPECT_EQ(read_bytes(rom), rom_bytes);
        } else {
            // A successful save is read back from disk; its name matches the loaded project's, and
            // no backup is left beside it.
            EXPECT_EQ(nds::Rom::from_file(rom).name(), c.loaded_name);
            EXPECT_FALSE(fs::exists(backup));
        }

        // The override comes back first, then full owner permissions, so the folder can be written
        // and removed again.
        unprivileged.reset();
        fs::permissions(folder, fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace lanternox
