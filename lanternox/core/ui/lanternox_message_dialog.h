#pragma once

#include <gtkmm/enums.h>
#include <gtkmm/messagedialog.h>

#include <optional>
#include <string>

namespace Gtk {
class Image;
class Window;
}  // namespace Gtk

namespace lanternox {

// The further properties of a LanternoxMessageDialog.
struct MessageDialogOptions {
    // Makes every text of the box selectable (for messages users copy into reports).
    bool text_selectable = false;
    // Given and true: the happy mascot, whatever the message type.
    std::optional<bool> is_success{};
    std::optional<std::string> title{};
    std::optional<std::string> secondary_text{};
    bool use_markup = false;
    bool secondary_use_markup = false;
};

// Every message box of the program: a GTK message box with the mascot left of its texts, looking
// as the kind of message feels. Run it modally and let it go out of scope (that destroys it).
class LanternoxMessageDialog : public Gtk::MessageDialog {
public:
    static constexpr const char* IMG_HAPPY = "pellomi_happy.png";
    static constexpr const char* IMG_SAD = "pellomi_sad.png";
    static constexpr const char* IMG_NEUTRAL = "pellomi_neutral.png";

    // The mascot's file name (in the data folder's images) for a message type: sad for errors,
    // neutral for everything else; happy for a success.
    static const char* image_for(Gtk::MessageType message_type, std::optional<bool> is_success = std::nullopt);

    // `parent` may be null. `dialog_flags` combines DIALOG_MODAL, DIALOG_DESTROY_WITH_PARENT and
    // DIALOG_USE_HEADER_BAR.
    LanternoxMessageDialog(Gtk::Window* parent, Gtk::DialogFlags dialog_flags, Gtk::MessageType message_type,
                           Gtk::ButtonsType buttons_type, const std::string& text,
                           const MessageDialogOptions& options = {});

    // The mascot's file name, as image_for chose it.
    const std::string& image_file() const { return mascot_file; }
    Gtk::Image& mascot() { return *mascot_image; }

private:
    std::string mascot_file;
    Gtk::Image* mascot_image = nullptr;  // non-owning: the dialog's widget tree owns it
};

}  // namespace lanternox
