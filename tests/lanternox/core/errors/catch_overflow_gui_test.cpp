/*
 * Tests catch_overflow, which wraps a handler so that an OverflowError thrown inside it ends in a
 * "Value out of range" box instead of leaving the handler. The box is queued for the main loop and
 * shows either the whole range of the template type or the explicit bounds given. Any other
 * exception passes through, and no box is queued for it. A result passes through too; after an
 * overflow the wrapper gives a value-initialised one. The wrapper keeps the handler's parameters,
 * so it connects straight to gtkmm signals. deferred_box runs the main loop and answers the box.
 */
#include "lanternox/core/errors/catch_overflow.h"

#include <glibmm/ustring.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "lanternox/support/gtk_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"

namespace lanternox {
namespace {

using test::DialogDriver;

using test::range_text;

class CatchOverflowTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        // Sets gtkmm up once for the suite, so that widgets and dialogs can be made.
        test::init_gtkmm();
    }

    // Lets the main loop run until the range box showed and was answered; returns its title and
    // text ("" when none came).
    std::string deferred_box(const std::string& screenshot = "") {
        std::string seen;
        // The driver answers each message dialog that appears and records it as "title|text".
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            seen = dialog.get_title() + "|" + dialog.property_text().get_value();
            if (!screenshot.empty()) test::screenshot(dialog, screenshot);
        });
        // Returns with seen still empty if no box appears within the limit of 1.5.
        test::iterate_until([&] { return !seen.empty(); }, 1.5);
        return seen;
    }

    test::TempConfigDir config;
    test::InstalledCrashClient client;
};

TEST_F(CatchOverflowTest, AnOutOfRangeNumberShowsTheRangeAfterTheHandlerReturned) {
    config.allow_reports(true);  // even so, nothing is reported
    test::LogCapture log;
    int stored = 7;
    bool handler_ran = false;
    bool returned_before_box = false;
    // Takes the path and text that a cell renderer's edited signal passes.
    auto on_edited = catch_overflow<u8>([&](const Glib::ustring&, const Glib::ustring& text) {
        handler_ran = true;
        // u8::checked throws the OverflowError for 256, so stored keeps its old value.
        stored = u8::checked(std::stoll(text.raw()));
    });
    on_edited("0", "256");
    // Read right after the call: no dialog may be visible yet, since the box waits for the main
    // loop.
    returned_before_box = test::visible_message_dialogs().empty();
    EXPECT_TRUE(handler_ran);
    EXPECT_TRUE(returned_before_box) << "the box waits for the main loop";
    EXPECT_EQ(stored, 7) << "the value is not stored";

    EXPECT_EQ(deferred_box("catch_overflow_u8"), "Lanternox - Value out of range|" + range_text(0, 255));
    EXPECT_TRUE(client->captures.empty());
    // An overflow is the user's input, so it is neither captured nor logged even with reports on.
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

TEST_F(CatchOverflowTest, EachTypeShowsItsWholeRangeAndExplicitBoundsTheirOwn) {
    struct Case {
        std::function<void(long long)> handler;
        long long value;
        long long min, max;
    };
    // Adapts a checked conversion into a handler of long long that drops the converted value.
    auto convert = [](auto checked) { return [checked](long long value) { checked(value); }; };
    // Each value lies just past one end of its type, for example -1 for u8 and 128 for i8, so each
    // shows the full range of that type.
    const Case cases[] = {
        {catch_overflow<u8>(convert(&u8_checked)), -1, 0, 255},
        {catch_overflow<u16>(convert(&u16_checked)), 65536, 0, 65535},
        {catch_overflow<u32>(convert(&u32_checked)), 4294967296LL, 0, 4294967295LL},
        {catch_overflow<i8>(convert(&i8_checked)), 128, -128, 127},
        {catch_overflow<i16>(convert(&i16_checked)), -32769, -32768, 32767},
        {catch_overflow<i32>(convert(&i32_checked)), 2147483648LL, -2147483648LL, 2147483647},
        // A field of 0 to 999 kept in a u16: the check is the page's own, the bounds the field's.
        {catch_overflow(0, 999,
                        [](long long value) {
                            // This handler does its own check, and the box takes its bounds from
                            // the explicit 0 and 999.
                            if (value > 999) throw lanternox_files::OverflowError(std::to_string(value), 0, 999);
                        }),
         1000, 0, 999},
    };
    // Each box is answered before the next case runs, so deferred_box sees exactly one box per
    // case.
    for (const auto& c : cases) {
        c.handler(c.value);
        EXPECT_EQ(deferred_box(), "Lanternox - Value out of range|" + range_text(c.min, c.max)) << c.value;
    }
}

TEST_F(CatchOverflowTest, OtherFailuresPassThroughAndNoBoxFollows) {
    // A runtime_error is not a range problem, so it leaves the wrapper unchanged.
    auto broken = catch_overflow<u8>([](int) { throw std::runtime_error("not a range problem"); });
    EXPECT_THROW(broken(1), std::runtime_error);
    // A UserValueError also passes through and gets no range box.
    auto refused = catch_overflow<u8>([](int) { throw lanternox_files::UserValueError("bad"); });
    EXPECT_THROW(refused(1), lanternox_files::UserValueError);
    // An empty result shows that neither failure queued a box.
    EXPECT_EQ(deferred_box(), "");
}

TEST_F(CatchOverflowTest, ResultsPassThroughAndAnOverflowGivesNone) {
    // Unreadable text gives -1 through value_or; out-of-range text is shown by the checks below to
    // throw instead.
    auto parse = catch_overflow<i8>([](const std::string& text) -> int { return i8::from_text(text).value_or(-1); });
    EXPECT_EQ(parse("-12"), -12);
    EXPECT_EQ(parse("x"), -1);
    EXPECT_EQ(parse("300"), 0) << "a value-initialised result";
    // The overflow on "300" queued a box that still waits to be answered.
    EXPECT_NE(deferred_box(), "");
}

TEST_F(CatchOverflowTest, ConnectsToSignalsWithTheHandlersOwnParameters) {
    Gtk::CellRendererText renderer;
    std::string stored;
    renderer.signal_edited().connect(catch_overflow<u16>([&](const Glib::ustring& path, const Glib::ustring& text) {
        // From the checks below, "70000" throws instead of giving an empty optional, so stored
        // stays unchanged and the u16 range box follows.
        if (auto value = u16::from_text(text.raw())) stored = path + "=" + std::to_string(*value);
    }));
    // Emits through the C signal, so the wrapped slot is called as GTK would call it.
    g_signal_emit_by_name(renderer.gobj(), "edited", "3", "65535");
    EXPECT_EQ(stored, "3=65535");
    g_signal_emit_by_name(renderer.gobj(), "edited", "4", "70000");
    EXPECT_EQ(stored, "3=65535");
    EXPECT_EQ(deferred_box(), "Lanternox - Value out of range|" + range_text(0, 65535));

    Gtk::Entry entry;
    bool activated = false;
    // A handler without parameters wraps the same way and runs as usual.
    entry.signal_activate().connect(catch_overflow<u8>([&] { activated = true; }));
    entry.activate();
    EXPECT_TRUE(activated);
}

}  // namespace
}  // namespace lanternox
