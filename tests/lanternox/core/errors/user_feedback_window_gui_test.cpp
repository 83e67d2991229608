/*
 * Drives the user feedback window through GTK. Each test starts Sentry with reports allowed,
 * against a fake report service. It opens the window over a shown parent with a name and comment
 * filled in, then clicks its buttons. A blank comment brings up a refusal dialog over the window
 * and sends nothing. A blank name goes out as Anonymous with the comment trimmed. Cancel closes
 * without sending. ask_user_report with no opener set shows the window for the given event.
 */
#include "lanternox/core/errors/user_feedback_window.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/report_support.h"

namespace lanternox {
namespace {

constexpr const char* EVENT_ID = "9f8e7d6c5b4a49388726150493827161";

class UserFeedbackWindowTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
    }

    void SetUp() override {
        GtkTest::SetUp();
        sentry::reset_for_tests();
        // Reports are allowed in the config before sentry::init reads the settings; the assert
        // stops the test early if Sentry did not start.
        config.allow_reports(true);
        LanternoxSettingsStore settings;
        sentry::init(settings);
        ASSERT_TRUE(sentry::is_enabled());
        parent.show();
    }

    void TearDown() override {
        sentry::reset_for_tests();
        GtkTest::TearDown();
    }

    // Fills the name entry and the comment buffer the way a user would, so the send handler reads
    // them from the widgets.
    LxUserFeedbackWindow& open(const std::string& name, const std::string& comments) {
        auto* window = LxUserFeedbackWindow::create(EVENT_ID, &parent);
        window->name_entry().set_text(name);
        window->comments_view().get_buffer()->set_text(comments);
        return *window;
    }

    test::TempConfigDir config;
    test::FakeReportService service;
    Gtk::Window parent;
};

TEST_F(UserFeedbackWindowTest, ABlankCommentIsRefusedAndTheWindowStays) {
    // The comment holds only spaces, newlines, a tab and a no-break space, so it counts as blank;
    // the no-break space checks that trimming goes beyond ASCII whitespace.
    auto& window = open("Ana", " \n\t\u00a0 \n");
    EXPECT_EQ(window.get_transient_for(), &parent);
    EXPECT_TRUE(window.get_modal());
    EXPECT_EQ(window.get_title(), "Report Error");
    std::string title;
    std::string text;
    Gtk::Window* over = nullptr;
    // DialogDriver answers the message dialog when it appears and hands it to this callback, which
    // records its title, text and parent.
    test::DialogDriver refusal([&](Gtk::MessageDialog& dialog) {
        title = dialog.get_title();
        text = dialog.property_text().get_value();
        over = dialog.get_transient_for();
    });
    window.send_button().clicked();
    EXPECT_TRUE(refusal.saw_dialog());
    EXPECT_EQ(title, "Report Error");
    EXPECT_EQ(text.rfind("Please include a comment in your report.", 0), 0u) << text;
    EXPECT_EQ(over, &window);
    EXPECT_TRUE(window.get_visible());
    // Whatever the click queued has reached the service once the queue is flushed.
    ASSERT_TRUE(test::flush_reports());
    // Zero reports after the flush shows that the refused click queued nothing.
    EXPECT_EQ(service.count("user_report"), 0u);
    window.cancel_button().clicked();
}

TEST_F(UserFeedbackWindowTest, AnEmptyNameIsSentAsAnonymousWithTheTrimmedComment) {
    // A name of spaces only is blank after trimming, and the comment loses its outer spaces and
    // trailing newline.
    auto& window = open("   ", "  It crashed while saving the map.  \n");
    window.send_button().clicked();
    EXPECT_FALSE(window.get_visible());
    auto envelope = service.wait_for("user_report");
    ASSERT_TRUE(envelope);
    const auto& report = envelope->item("user_report")->payload;
    EXPECT_EQ(report["event_id"], EVENT_ID);
    EXPECT_EQ(report["name"], "Anonymous");
    EXPECT_EQ(report["email"], sentry::FEEDBACK_EMAIL);
    EXPECT_EQ(report["comments"], "It crashed while saving the map.");
}

TEST_F(UserFeedbackWindowTest, CancelClosesWithoutSending) {
    auto& window = open("Ana", "Never mind");
    window.cancel_button().clicked();
    EXPECT_FALSE(window.get_visible());
    ASSERT_TRUE(test::flush_reports());
    EXPECT_EQ(service.count("user_report"), 0u);
}

TEST_F(UserFeedbackWindowTest, TheErrorBoxReportButtonOpensIt) {
    // With no opener set, ask_user_report opens the window itself; the loop below finds it among
    // the visible top-level windows.
    set_user_report_opener(nullptr);
    ask_user_report(EVENT_ID);
    LxUserFeedbackWindow* shown = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* feedback = dynamic_cast<LxUserFeedbackWindow*>(window);
        if (feedback != nullptr && feedback->get_visible()) shown = feedback;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->event_id(), EVENT_ID);
    shown->name_entry().set_text("Ana");
    shown->comments_view().get_buffer()->set_text(
        "I imported a 256-colour PNG as the layer 1 tiles and pressed Save; the error box came up at once.");
    // What was typed shows on the display.
    const test::Screenshot shot = test::screenshot(*shown, "user_feedback_window");
    // More than one colour in each area means the typed text was drawn, not just a plain
    // background.
    EXPECT_GT(shot.part(shown->name_entry()).colours(), 1u);
    EXPECT_GT(shot.part(shown->comments_view()).colours(), 1u);
    shown->cancel_button().clicked();
}

}  // namespace
}  // namespace lanternox
