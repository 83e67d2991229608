/*
 * Checks the program's message dialog on a real GTK display. It covers which mascot image goes
 * with each message type and success flag, where the mascot sits beside the centred texts, and how
 * dialog flags and text options reach the underlying Gtk::MessageDialog. The fixture initialises
 * gtkmm once per suite, and message_labels collects the text labels of a dialog's message area.
 * The layout test hands the running dialog to a DialogDriver callback, which inspects it, and then
 * expects run() to end with RESPONSE_OK.
 */
#include "lanternox/core/ui/lanternox_message_dialog.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <string>

#include "lanternox/support/gtk_test.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/support/dialog_driver.h"

namespace lanternox {
namespace {

using test::DialogDriver;

class MessageDialogTest : public test::GtkTest {
protected:
    // Suite-wide setup: the base fixture's setup runs first, then gtkmm is initialised once before
    // any test builds a widget.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
    }
};

// The texts of the labels in the box of the primary and secondary text.
std::vector<Gtk::Label*> message_labels(Gtk::MessageDialog& dialog) {
    std::vector<Gtk::Label*> labels;
    // Only direct children of the message area that are labels are kept, in child order; the tests
    // read index 0 as the primary text.
    for (Gtk::Widget* child : dialog.get_message_area()->get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) labels.push_back(label);
    }
    return labels;
}

TEST_F(MessageDialogTest, TheMascotFollowsTheKindOfMessage) {
    // An empty is_success leaves the option unset, so only the message type picks the image.
    struct Case {
        Gtk::MessageType type;
        std::optional<bool> is_success;
        const char* image;
    };
    // Read across the rows: error gives the sad image unless is_success is true, true gives the
    // happy image even for MESSAGE_ERROR, and false behaves like unset.
    const Case cases[] = {
        {Gtk::MESSAGE_INFO, std::nullopt, "pellomi_neutral.png"},
        {Gtk::MESSAGE_WARNING, std::nullopt, "pellomi_neutral.png"},
        {Gtk::MESSAGE_QUESTION, std::nullopt, "pellomi_neutral.png"},
        {Gtk::MESSAGE_OTHER, std::nullopt, "pellomi_neutral.png"},
        {Gtk::MESSAGE_ERROR, std::nullopt, "pellomi_sad.png"},
        {Gtk::MESSAGE_INFO, false, "pellomi_neutral.png"},
        {Gtk::MESSAGE_ERROR, false, "pellomi_sad.png"},
        {Gtk::MESSAGE_INFO, true, "pellomi_happy.png"},
        {Gtk::MESSAGE_ERROR, true, "pellomi_happy.png"},
    };
    // Toplevels are counted before the loop, so the last check shows that each parentless dialog
    // built inside the loop is gone when its iteration ends.
    const size_t windows_before = Gtk::Window::list_toplevels().size();
    for (const auto& c : cases) {
        LanternoxMessageDialog dialog(nullptr, Gtk::DIALOG_MODAL, c.type, Gtk::BUTTONS_OK, "Text",
                                      {.is_success = c.is_success});
        EXPECT_EQ(dialog.image_file(), c.image) << c.type;
        // Choosing the mascot must leave the message type the dialog was built with unchanged.
        EXPECT_EQ(dialog.property_message_type().get_value(), c.type);
        // The file was found and drawn, not GTK's missing-image icon.
        ASSERT_EQ(dialog.mascot().get_storage_type(), Gtk::IMAGE_PIXBUF) << c.image;
        auto expected = Gdk::Pixbuf::create_from_file((data_dir() / "images" / c.image).string());
        auto shown = dialog.mascot().get_pixbuf();
        // Sizes are asserted first, so the byte comparison below covers buffers of equal shape.
        ASSERT_EQ(shown->get_width(), expected->get_width());
        ASSERT_EQ(shown->get_height(), expected->get_height());
        // The buffers are compared byte for byte over rowstride × height bytes each, so any single
        // channel difference fails the case.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown->get_pixels()),
                              shown->get_rowstride() * shown->get_height()),
                  std::string(reinterpret_cast<const char*>(expected->get_pixels()),
                              expected->get_rowstride() * expected->get_height()))
            << c.image;
    }
    EXPECT_EQ(Gtk::Window::list_toplevels().size(), windows_before) << "a box that went out of scope is gone";
}

TEST_F(MessageDialogTest, TheMascotStandsLeftOfTheTextsWhichStayCentred) {
    Gtk::Window parent;
    parent.set_title("Parent");
    bool checked = false;
    // The callback runs while run() below shows the dialog; setting checked lets the test confirm
    // that the callback really ran.
    DialogDriver driver([&](Gtk::MessageDialog& shown) {
        auto& dialog = dynamic_cast<LanternoxMessageDialog&>(shown);
        // The mascot and the message area share a parent box, and the mascot must be that box's
        // first child.
        auto* holder = dynamic_cast<Gtk::Box*>(dialog.get_message_area()->get_parent());
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->get_children().front(), &dialog.mascot());
        EXPECT_TRUE(dialog.mascot().get_visible());
        // The mascot's right edge must not pass the message area's left edge; the +1 turns < into
        // <=. For example, a mascot at x 10 with width 48 ends at 58 and passes if the area starts
        // at 58.
        EXPECT_LT(dialog.mascot().get_allocation().get_x() + dialog.mascot().get_allocation().get_width(),
                  dialog.get_message_area()->get_allocation().get_x() + 1);
        EXPECT_EQ(dialog.get_message_area()->get_valign(), Gtk::ALIGN_CENTER);
        // More than one colour in the mascot's part of the screenshot shows that an image was
        // really drawn there.
        EXPECT_GT(test::screenshot(dialog, "message_dialog_success").part(dialog.mascot()).colours(), 1u);
        checked = true;
    });
    // Designated initialisers name only the options this case needs; the others keep the options
    // struct's defaults.
    LanternoxMessageDialog dialog(&parent, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
                                  Gtk::BUTTONS_OK, "The ROM was saved.",
                                  {.is_success = true,
                                   .title = "Lanternox - Saved",
                                   .secondary_text = "A backup of the previous file was removed."});
    // Each flag maps to a GTK property: the parent becomes transient-for, DIALOG_MODAL sets modal
    // and DIALOG_DESTROY_WITH_PARENT sets destroy-with-parent.
    EXPECT_EQ(dialog.get_transient_for(), &parent);
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_TRUE(dialog.get_destroy_with_parent());
    EXPECT_EQ(dialog.get_title(), "Lanternox - Saved");
    EXPECT_EQ(dialog.run(), Gtk::RESPONSE_OK);
    EXPECT_TRUE(checked);
}

TEST_F(MessageDialogTest, FlagsAndTextOptionsReachTheBox) {
    // DialogFlags(0) sets no flags, so modal, destroy-with-parent and the header bar must all stay
    // off.
    LanternoxMessageDialog plain(nullptr, Gtk::DialogFlags(0), Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO,
                                 "<b>Careful</b>", {.use_markup = true});
    EXPECT_EQ(plain.get_transient_for(), nullptr);
    EXPECT_FALSE(plain.get_modal());
    EXPECT_FALSE(plain.get_destroy_with_parent());
    EXPECT_EQ(plain.get_header_bar(), nullptr);
    auto labels = message_labels(plain);
    ASSERT_FALSE(labels.empty());
    // With use_markup the bold tags are parsed, so the label's plain text is only Careful.
    EXPECT_EQ(labels[0]->get_text(), "Careful") << "markup was applied";
    // Without text_selectable, none of the labels may be selectable.
    for (auto* label : labels) EXPECT_FALSE(label->get_selectable());
    // BUTTONS_YES_NO must yield one button for each of the two responses.
    EXPECT_NE(plain.get_widget_for_response(Gtk::RESPONSE_YES), nullptr);
    EXPECT_NE(plain.get_widget_for_response(Gtk::RESPONSE_NO), nullptr);

    LanternoxMessageDialog selectable(nullptr, Gtk::DIALOG_USE_HEADER_BAR, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK,
                                      "Copy me", {.text_selectable = true, .secondary_text = "And me"});
    EXPECT_NE(selectable.get_header_bar(), nullptr);
    labels = message_labels(selectable);
    // Primary and secondary text give exactly two labels, and both must be selectable.
    ASSERT_EQ(labels.size(), 2u);
    for (auto* label : labels) EXPECT_TRUE(label->get_selectable()) << label->get_text();
}

}  // namespace
}  // namespace lanternox
