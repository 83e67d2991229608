/*
 * Tests choose_path, which shows a file chooser according to a ChoosePathOptions and returns the
 * chosen path, or no path if the chooser is cancelled. ModalSteps answers each modal dialog as it
 * appears. note_then records what the chooser shows (title, action, filter names, accept label,
 * suggested name and transient parent) into `shown`, then responds to it. One test covers a cancel
 * for several option sets, another an accepted open through test::open_file. A third covers
 * test::ChoosePathAnswers, which answers in place of any chooser for as long as it exists.
 */
#include "lanternox/core/ui/choose_path.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/support/modal_steps.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

// What a chooser showed when it came up.
struct ChooserSeen {
    // Everything the chooser showed when it came up; `shown` is reset to these defaults before
    // each case.
    std::string title;
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    std::vector<std::string> filters;
    std::string accept_label;
    std::string name;
    bool transient_for_parent = false;
};

class ChoosePathTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        // GSettings keeps everything in memory, so the chooser's settings are not read from or
        // written to the user's stored settings. FALSE keeps any backend the environment already
        // names.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }

    // A step that notes what the chooser shows, then answers it with `response`.
    test::ModalSteps::Step note_then(int response) {
        // The first function makes the step apply only to file chooser dialogs; the second records
        // the chooser and then answers it.
        return {[](Gtk::Window& window) { return GTK_IS_FILE_CHOOSER_DIALOG(window.gobj()); },
                [this, response](Gtk::Window& window) {
                    auto* chooser = GTK_FILE_CHOOSER(window.gobj());
                    shown.title = window.get_title();
                    shown.action = gtk_file_chooser_get_action(chooser);
                    // The returned list is new, but the filters in it still belong to the chooser,
                    // so only the list itself is freed.
                    GSList* filters = gtk_file_chooser_list_filters(chooser);
                    for (GSList* item = filters; item != nullptr; item = item->next) {
                        shown.filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
                    }
                    g_slist_free(filters);
                    GtkWidget* accept =
                        gtk_dialog_get_widget_for_response(GTK_DIALOG(window.gobj()), GTK_RESPONSE_ACCEPT);
                    if (accept != nullptr) shown.accept_label = gtk_button_get_label(GTK_BUTTON(accept));
                    // The suggested name is read only for a save chooser; the string returned is
                    // newly allocated and is freed with g_free.
                    if (shown.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
                        gchar* name = gtk_file_chooser_get_current_name(chooser);
                        shown.name = name != nullptr ? name : "";
                        g_free(name);
                    }
                    shown.transient_for_parent = window.get_transient_for() == &parent;
                    // Sending the response ends the dialog's run inside choose_path, and returning
                    // true marks the step as done.
                    gtk_dialog_response(GTK_DIALOG(window.gobj()), response);
                    return true;
                }};
    }

    Gtk::Window parent;
    ChooserSeen shown;
};

TEST_F(ChoosePathTest, ACancelledChooserGivesNothingAndShowedWhatWasAsked) {
    struct Case {
        ChoosePathOptions options;
        GtkFileChooserAction action;
        std::vector<std::string> filters;
        std::string accept_label;
        std::string name;
    };
    // The PNG open keeps the default "_Open" label. The save combines two filter adders into three
    // filters, shown in the order they were added. The folder chooser has no filters at all.
    const Case cases[] = {
        {{.title = "Open a picture", .filters = {add_dialog_png_filter}},
         GTK_FILE_CHOOSER_ACTION_OPEN,
         {"PNG image (*.png)"},
         "_Open",
         ""},
        {{.title = "Save the ROM",
          .action = ChooseAction::SAVE,
          .filters = {add_dialog_file_filters, add_dialog_xml_filter},
          .accept_label = "_Keep",
          .name = "copy.nds"},
         GTK_FILE_CHOOSER_ACTION_SAVE,
         {"Nintendo DS ROMs (*.nds)", "Any files", "XML document (*.xml)"},
         "_Keep",
         "copy.nds"},
        {{.title = "Pick a folder", .action = ChooseAction::SELECT_FOLDER, .accept_label = "_Select"},
         GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
         {},
         "_Select",
         ""},
    };
    for (const auto& c : cases) {
        // Resetting matters because note_then appends filter names to the list instead of
        // replacing it.
        shown = {};
        ChoosePathOptions options = c.options;
        options.parent = &parent;
        std::optional<fs::path> chosen;
        {
            // Each case gets its own ModalSteps, which lives only for this one choose_path call.
            test::ModalSteps steps({note_then(GTK_RESPONSE_CANCEL)});
            chosen = choose_path(options);
            EXPECT_EQ(steps.steps_done(), 1u) << c.options.title;
        }
        EXPECT_FALSE(chosen) << c.options.title;
        EXPECT_EQ(shown.title, c.options.title);
        EXPECT_EQ(shown.action, c.action) << c.options.title;
        EXPECT_EQ(shown.filters, c.filters) << c.options.title;
        EXPECT_EQ(shown.accept_label, c.accept_label) << c.options.title;
        EXPECT_EQ(shown.name, c.name) << c.options.title;
        EXPECT_TRUE(shown.transient_for_parent) << c.options.title;
    }
}

TEST_F(ChoosePathTest, AnAcceptedChooserGivesTheChosenFile) {
    lxtest::TempDir dir;
    const fs::path file = dir.path() / "picture.png";
    // The file has to exist so that the open step can choose it; what it contains does not matter.
    std::ofstream(file) << "not really";
    std::optional<fs::path> chosen;
    {
        test::ModalSteps steps({test::open_file(file)});
        chosen = choose_path({.title = "Open a picture", .filters = {add_dialog_png_filter}});
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, file);
}

TEST_F(ChoosePathTest, TheHookAnswersInsteadOfAChooserUntilItIsGone) {
    std::vector<std::string> asked;
    {
        // While `answers` exists, choose_path returns whatever the hook returns and shows no
        // chooser: a fixed path for SAVE, and no path for anything else.
        test::ChoosePathAnswers answers([&asked](const ChoosePathOptions& options) {
            asked.push_back(options.title);
            return options.action == ChooseAction::SAVE ? std::optional<fs::path>("/tmp/answer.bin") : std::nullopt;
        });
        EXPECT_EQ(choose_path({.title = "Export", .action = ChooseAction::SAVE}), fs::path("/tmp/answer.bin"));
        EXPECT_EQ(choose_path({.title = "Import"}), std::nullopt);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Export", "Import"}));
    // Without the hook a real chooser shows again.
    test::ModalSteps steps({note_then(GTK_RESPONSE_CANCEL)});
    EXPECT_FALSE(choose_path({.title = "Import again"}));
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace lanternox
