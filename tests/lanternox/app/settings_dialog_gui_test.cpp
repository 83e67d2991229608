/*
 * Exercises the settings dialog of SettingsController end to end, plus one direct call to its
 * theme listing. Each fixture test loads only the dialog's objects from the glade file and gives
 * them to a fresh controller with a settings store and a parent window. It also looks up the
 * dialog's switches, combo box and theme box by id. run() starts the controller's dialog while a
 * 20 ms timeout waits for it to be mapped, works the controls and sends a response; a message box
 * shown meanwhile is answered and recorded. The tests then check what reached the store, whether
 * crash reporting is on, and whether a notice appeared.
 */
#include "lanternox/app/controller/settings_controller.h"

#include <gtkmm/builder.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/switch.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/report_support.h"

namespace lanternox {
namespace {

using lanternox_files::ImplementationType;

// The dialog's controls, as the user reaches them.
struct Controls {
    Gtk::Switch* discord = nullptr;
    Gtk::Switch* native = nullptr;
    Gtk::Switch* sentry = nullptr;
    Gtk::Switch* csd = nullptr;
    Gtk::ComboBox* language = nullptr;
    Gtk::Box* theme_box = nullptr;

    // Selects the language row of `code`.
    void choose_language(const std::string& code) const {
        auto model = language->get_model();
        // Column 0 of the model holds the locale code; the loop stops at the first row that
        // matches.
        for (auto row : model->children()) {
            Glib::ustring value;
            row.get_value(0, value);
            if (value.raw() == code) {
                language->set_active(row);
                return;
            }
        }
        // ADD_FAILURE is non-fatal, so the run goes on with the previous selection and later
        // checks show the effect.
        ADD_FAILURE() << "no language row " << code;
    }
    // nullopt means no row is active, as when the stored locale has no row, which differs from a
    // row whose code is empty.
    std::optional<std::string> chosen_language() const {
        auto row = language->get_active();
        if (!row) return std::nullopt;
        Glib::ustring value;
        row->get_value(0, value);
        return value.raw();
    }
};

// The message box the run showed (the restart notice, or an explanation), if any.
struct Outcome {
    // The driver sets this for any message box it answers, so a help explanation sets it as well
    // as the restart notice.
    bool restart_notice = false;
    std::string notice_title;
    std::string notice_text;
};

class SettingsDialogTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
    }

    void SetUp() override {
        GtkTest::SetUp();
        // Resets crash reporting so that a state enabled by an earlier test does not carry over;
        // TearDown repeats it.
        sentry::reset_for_tests();
        // Only the dialog's own objects: the rest of the file is the main window's.
        builder = Gtk::Builder::create();
        builder->add_from_file((application_dir() / "lanternox.glade").string(),
                               std::vector<Glib::ustring>{"lang_store", "dialog_settings"});
        // The controller takes the builder, so it is made after loading; the control pointers come
        // from the same builder and so point at the widgets the controller shows.
        controller = std::make_unique<SettingsController>(parent, builder, store);
        builder->get_widget("setting_discord_enable", controls.discord);
        builder->get_widget("setting_native_enable", controls.native);
        builder->get_widget("setting_allow_sentry", controls.sentry);
        builder->get_widget("setting_csd_enable", controls.csd);
        builder->get_widget("setting_language", controls.language);
        builder->get_widget("setting_gtk_theme_box", controls.theme_box);
    }

    void TearDown() override {
        controller.reset();
        sentry::reset_for_tests();
        GtkTest::TearDown();
    }

    // Runs the dialog: once it is on screen `act` works its controls, then the dialog gets
    // `response`. A message box shown meanwhile is answered with OK and recorded.
    Outcome run(const std::function<void(const Controls&)>& act, int response) {
        Outcome outcome;
        // The callback writes into outcome by reference, so the record is filled before run()
        // returns it.
        test::DialogDriver notice([&](Gtk::MessageDialog& dialog) {
            outcome.restart_notice = true;
            outcome.notice_title = dialog.get_title();
            outcome.notice_text = dialog.property_text().get_value();
        });
        bool acted = false;
        auto answer = Glib::signal_timeout().connect(
            [&] {
                // Returning true re-arms the timeout until the dialog is mapped; returning false
                // after the response stops it, so act runs at most once per run.
                if (!controller->dialog().get_mapped()) return true;
                act(controls);
                acted = true;
                // controller->run() returns only once this response has closed the dialog.
                controller->dialog().response(response);
                return false;
            },
            20);
        controller->run();
        // Disconnects in case run() returned before the callback acted, so a pending timeout
        // cannot act on a later run's dialog.
        answer.disconnect();
        // Fails when the dialog closed without the callback acting, then checks that the dialog is
        // hidden again.
        EXPECT_TRUE(acted);
        EXPECT_FALSE(controller->dialog().get_visible());
        return outcome;
    }

    // Declared before store, so the config directory and fake report service exist when the store
    // is built and are destroyed only after it.
    test::TempConfigDir config;
    // Its server records requests, which the crash-report test counts.
    test::FakeReportService service;
    LanternoxSettingsStore store;
    Gtk::Window parent;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<SettingsController> controller;
    Controls controls;
};

TEST_F(SettingsDialogTest, CancelStoresNothingAndTheNextRunShowsTheStoredValues) {
    Outcome outcome = run(
        [](const Controls& c) {
            // Flips every switch and picks another language, then cancels.
            c.discord->set_active(!c.discord->get_active());
            c.native->set_active(!c.native->get_active());
            c.sentry->set_active(!c.sentry->get_active());
            c.csd->set_active(!c.csd->get_active());
            c.choose_language("ja_JP.utf8");
        },
        Gtk::RESPONSE_CANCEL);
    EXPECT_FALSE(outcome.restart_notice);
    // The config directory starts empty, so a missing config.ini shows that cancel wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(config.path() / "config.ini")) << "a setting was written";
    EXPECT_FALSE(sentry::is_enabled());

    // A second run of the same controller must show the stored values again, not the flipped ones.
    run(
        [&](const Controls& c) {
            EXPECT_EQ(c.discord->get_active(), store.get_integration_discord_enabled());
            EXPECT_EQ(c.native->get_active(), store.get_implementation_type() == ImplementationType::NATIVE);
            EXPECT_EQ(c.sentry->get_active(), store.get_allow_sentry());
            EXPECT_EQ(c.csd->get_active(), store.csd_enabled());
            EXPECT_EQ(c.chosen_language(), std::optional<std::string>(""));
        },
        Gtk::RESPONSE_DELETE_EVENT);
}

TEST_F(SettingsDialogTest, OnlyAChangedLanguageAsksForARestart) {
    struct Case {
        const char* stored;
        const char* chosen;
        bool notice;
    };
    // A notice is expected only when the chosen code differs from the stored one: "" to "" shows
    // none, "de_DE.utf8" to "C" shows one.
    const Case cases[] = {
        {"", "", false},
        {"", "fr_FR.utf8", true},
        {"de_DE.utf8", "de_DE.utf8", false},
        {"de_DE.utf8", "C", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> " + c.chosen);
        // The store and controller carry over between cases, so each case sets its stored locale
        // first.
        store.set_locale(c.stored);
        Outcome outcome = run(
            [&](const Controls& shown) {
                EXPECT_EQ(shown.chosen_language(), std::optional<std::string>(c.stored));
                shown.choose_language(c.chosen);
            },
            Gtk::RESPONSE_ACCEPT);
        EXPECT_EQ(outcome.restart_notice, c.notice);
        // The chosen locale is stored whether or not a notice appeared.
        EXPECT_EQ(store.get_locale(), c.chosen);
    }
}

TEST_F(SettingsDialogTest, ALocaleOutsideTheListIsKeptWhenNoRowIsChosen) {
    store.set_locale("it_IT.utf8");
    // With no active row, accepting leaves the stored locale as it was and asks for no restart.
    Outcome outcome = run([](const Controls& c) { EXPECT_FALSE(c.chosen_language()); }, Gtk::RESPONSE_ACCEPT);
    EXPECT_FALSE(outcome.restart_notice);
    EXPECT_EQ(store.get_locale(), "it_IT.utf8");
}

TEST_F(SettingsDialogTest, SwitchesThatTakeEffectAtTheNextStartAskForARestart) {
    struct Case {
        const char* name;
        // A pointer to member, so one loop body can flip whichever switch the case names.
        Gtk::Switch* Controls::*control;
        std::function<bool(LanternoxSettingsStore&)> stored;
    };
    const Case cases[] = {
        {"discord", &Controls::discord, [](auto& s) { return s.get_integration_discord_enabled(); }},
        {"native", &Controls::native,
         [](auto& s) { return s.get_implementation_type() == ImplementationType::NATIVE; }},
        {"csd", &Controls::csd, [](auto& s) { return s.csd_enabled(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the run: with discord stored as false, the switch is set true and the store
        // must then hold true.
        bool before = c.stored(store);
        Outcome outcome =
            run([&](const Controls& shown) { (shown.*c.control)->set_active(!before); }, Gtk::RESPONSE_ACCEPT);
        EXPECT_EQ(c.stored(store), !before);
        EXPECT_TRUE(outcome.restart_notice);
        EXPECT_EQ(outcome.notice_title, "Lanternox");
        EXPECT_EQ(outcome.notice_text, "You need to restart Lanternox to apply some of the settings.");
    }
}

TEST_F(SettingsDialogTest, CrashReportsStartAndStopAtOnceWithoutARestart) {
    Outcome on = run([](const Controls& c) { c.sentry->set_active(true); }, Gtk::RESPONSE_ACCEPT);
    EXPECT_FALSE(on.restart_notice);
    EXPECT_TRUE(store.get_allow_sentry());
    // ASSERT, since the capture and the later steps depend on reporting being on.
    ASSERT_TRUE(sentry::is_enabled());
    // An error captured while allowed must reach the fake service as an event.
    ASSERT_TRUE(capture_error(nullptr, {{"message", std::string("while allowed")}}));
    ASSERT_TRUE(service.wait_for("event"));

    Outcome off = run([](const Controls& c) { c.sentry->set_active(false); }, Gtk::RESPONSE_ACCEPT);
    EXPECT_FALSE(off.restart_notice);
    EXPECT_FALSE(store.get_allow_sentry());
    EXPECT_FALSE(sentry::is_enabled());
    // Withdrawn consent holds at once, also for code that bypasses the settings check.
    ASSERT_TRUE(test::flush_reports());
    // Counted after the flush, so only requests from the capture below would raise it.
    size_t before = service.server.requests().size();
    // Goes through sentry::capture with the store, which must refuse now that consent is
    // withdrawn.
    EXPECT_FALSE(sentry::capture(store, nullptr, {{"message", std::string("after withdrawal")}}));
    // Whatever the capture queued has reached the service once the queue is flushed.
    ASSERT_TRUE(test::flush_reports());
    EXPECT_EQ(service.server.requests().size(), before);

    // Turning reporting back on takes effect at once, again without a notice.
    Outcome again = run([](const Controls& c) { c.sentry->set_active(true); }, Gtk::RESPONSE_ACCEPT);
    EXPECT_FALSE(again.restart_notice);
    EXPECT_TRUE(sentry::is_enabled());
}

TEST_F(SettingsDialogTest, HelpWidgetsExplainAndOpenTheirPages) {
    std::vector<std::string> opened;
    // Replaces the opener so links are recorded rather than opened.
    controller->set_uri_opener([&](const std::string& uri) { opened.push_back(uri); });
    // The explanation box is the one message box of this run: run() answers and records it.
    Outcome outcome = run(
        [&](const Controls&) {
            Gtk::Label* privacy = nullptr;
            Gtk::Label* language = nullptr;
            builder->get_widget("setting_help_privacy", privacy);
            builder->get_widget("setting_help_language", language);
            gboolean handled = FALSE;
            // The link labels emit activate-link with short names; the controller turns them into
            // the URLs compared below, in emission order.
            g_signal_emit_by_name(privacy->gobj(), "activate-link", "privacy", &handled);
            g_signal_emit_by_name(language->gobj(), "activate-link", "translate", &handled);
            Gtk::Button* help = nullptr;
            builder->get_widget("setting_help_native_enable", help);
            // Clicking the native help button shows the explanation box that run() records.
            help->clicked();
        },
        Gtk::RESPONSE_CANCEL);
    EXPECT_EQ(opened, (std::vector<std::string>{SettingsController::PRIVACY_URL, SettingsController::TRANSLATE_URL}));
    EXPECT_NE(outcome.notice_text.find("faster (but slightly experimental) codebase"), std::string::npos)
        << outcome.notice_text;
}

TEST_F(SettingsDialogTest, OnLinuxTheThemeIsLeftToTheSystemSettings) {
    size_t label_colours = 0;
    // Two rounds check that a second run of the same controller does not add the note again: the
    // box must still hold exactly one label.
    for (int round = 0; round < 2; ++round) {
        run(
            [&](const Controls& c) {
                auto children = c.theme_box->get_children();
                ASSERT_EQ(children.size(), 1u);
                auto* label = dynamic_cast<Gtk::Label*>(children.front());
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->get_text(), "Use System Settings to set this under Linux.");
                if (round == 0) {
                    // The screenshot is taken only once; more than one colour in the label's area
                    // shows the note is drawn.
                    label_colours = test::screenshot(controller->dialog(), "settings_dialog").part(*label).colours();
                }
            },
            Gtk::RESPONSE_CANCEL);
    }
    EXPECT_GT(label_colours, 1u);  // the note shows on the display
}

TEST(ThemeList, FindsFoldersWithAnIndexThemeOnce) {
    test::TempConfigDir home;
    auto make_theme = [&](const std::filesystem::path& folder, const std::string& name, bool with_index) {
        std::filesystem::create_directories(folder / name);
        // Only the file's presence marks a theme folder; its content is a minimal entry.
        if (with_index) std::ofstream(folder / name / "index.theme") << "[Desktop Entry]\n";
    };
    make_theme(home.path() / "data" / "themes", "Ember", true);
    make_theme(home.path() / "data" / "themes", "NoIndex", false);
    // The same theme in two folders appears once in the result set.
    make_theme(home.path() / "system" / "themes", "Ember", true);
    make_theme(home.path() / "system" / "themes", "Slate", true);
    auto themes = SettingsController::list_gtk_themes(
        {home.path() / "data" / "themes", home.path() / "missing", home.path() / "system" / "themes"});
    EXPECT_EQ(themes, (std::set<std::string>{"Ember", "Slate"}));
}

}  // namespace
}  // namespace lanternox
