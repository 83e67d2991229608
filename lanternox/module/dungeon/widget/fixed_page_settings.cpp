// The settings tab of the fixed room page: the room's properties record, its override room and
// its size.
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/widget/fixed_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::dungeon {

using lanternox_files::_;
using lanternox_files::f;
namespace lf = lanternox_files;

namespace {

// Patch name checked in fill_settings; only when it is applied are the flag switches read from and
// written to the `null` bits, otherwise they show the room-id rule and are locked.
constexpr const char* fixed_settings_PATCH = "ChangeFixedFloorProperties";

// The switches of the flag bits of `null`, with the last room that has the flag by the game's own
// rule (without the patch the game decides by room id: rooms 1 to that one).
struct FixedSettingsBit {
    const char* name;
    uint8_t bit;
    // Example: with 80 here, rooms 1 to 80 show this switch on while the patch is missing, and
    // room 0 and room 81 show it off.
    int last_room_by_rule;
};
// Each name is a key of settings_switches, looked up with at() in fill_settings, and
// on_settings_switch_state_set finds its entry by comparing names.
const FixedSettingsBit fixed_settings_BITS[] = {
    {"complete", lf::FixedFloorProperties::COMPLETE_FLOOR, 164},
    {"boss", lf::FixedFloorProperties::BOSS_FIGHT, 80},
    {"free", lf::FixedFloorProperties::FREE_LAYOUT, 110},
};

// A plain boolean of the properties record, reached through a pointer to member so one loop fills
// every switch and one loop stores each change.
struct FixedSettingsField {
    const char* name;
    bool lf::FixedFloorProperties::* field;
};
// These names are checked after the bit names in on_settings_switch_state_set, so none of them may
// repeat a name of fixed_settings_BITS.
const FixedSettingsField fixed_settings_FIELDS[] = {
    {"moves", &lf::FixedFloorProperties::moves_enabled},
    {"orbs", &lf::FixedFloorProperties::orbs_enabled},
    {"defeat_enemies", &lf::FixedFloorProperties::exit_floor_when_defeating_enemies},
    {"unk4", &lf::FixedFloorProperties::unk4},
    {"unk5", &lf::FixedFloorProperties::unk5},
    {"unk8", &lf::FixedFloorProperties::unk8},
    {"unk9", &lf::FixedFloorProperties::unk9},
};

// A room side as typed: a whole number from 0 on, one past the limit, or no such number.
enum class FixedSideText { VALID, INVALID, TOO_LARGE };

// Writes `value` only when a number from 0 on was read; on INVALID, or TOO_LARGE from the overflow
// branch, it keeps what the caller put there. Example: "40" gives VALID and 40; "-3" gives INVALID
// and leaves `value` alone.
FixedSideText fixed_parse_side(const std::string& text, int& value) {
    try {
        const auto number = i32::from_text(text);
        // An empty result means the text is no whole number; negative numbers are refused here
        // like text.
        if (!number || *number < 0) return FixedSideText::INVALID;
        value = *number;
        // The number is stored before the limit test, so a TOO_LARGE result from this line still
        // carries it in `value`.
        return value > LxDungeonFixedPage::MAX_ROOM_SIDE ? FixedSideText::TOO_LARGE : FixedSideText::VALID;
    } catch (const lf::OverflowError&) {
        // A whole number of too many digits: past the limit, or far below 0.
        const auto first = text.find_first_not_of(" \t\n\r\f\v");
        // Leading whitespace is skipped before the sign is checked. Example: "  -99999999999" is
        // INVALID and "99999999999" is TOO_LARGE.
        return first != std::string::npos && text[first] == '-' ? FixedSideText::INVALID : FixedSideText::TOO_LARGE;
    }
}

}  // namespace

// Setting the widgets fires their handlers; each change handler returns at once while
// suppress_signals is set.
void LxDungeonFixedPage::fill_settings() {
    settings_music->set_text(std::to_string(properties.music_track));
    for (const auto& flag : fixed_settings_FIELDS) settings_switches.at(flag.name)->set_active(properties.*flag.field);
    // The override id is used directly as the combo row position; on_settings_override_changed
    // turns the row number back into the id.
    settings_override->set_active(static_cast<int>(override_id));
    settings_width->set_text(std::to_string(floor->width));
    settings_height->set_text(std::to_string(floor->height));
    // Cached so on_settings_switch_state_set knows whether the bit switches may change `null`.
    flag_bits_editable = module.get_project().is_patch_applied(fixed_settings_PATCH);
    for (const auto& flag : fixed_settings_BITS) {
        auto* flag_switch = settings_switches.at(flag.name);
        if (flag_bits_editable) {
            flag_switch->set_active((properties.null & flag.bit) != 0);
        } else {
            // Without the patch the state follows room id alone. Example: room 100 shows complete
            // on (100 <= 164), boss off (100 > 80) and free on (100 <= 110).
            flag_switch->set_active(item_data >= 1 && item_data <= flag.last_room_by_rule);
            flag_switch->set_sensitive(false);
        }
    }
}

void LxDungeonFixedPage::connect_settings_handlers() {
    connections.push_back(settings_music->signal_changed().connect(
        catch_overflow<u32>([this] { on_settings_music_changed(); })));
    for (auto& [name, flag_switch] : settings_switches) {
        // The `false` argument connects before the default handler, which sets the switch state
        // only if this handler returns false.
        connections.push_back(flag_switch->signal_state_set().connect(
            [this, switch_name = name](bool state) { return on_settings_switch_state_set(switch_name, state); }, false));
    }
    connections.push_back(settings_override->signal_changed().connect(
        sigc::mem_fun(*this, &LxDungeonFixedPage::on_settings_override_changed)));
    auto* apply = builder_get_assert<Gtk::Button>(builder, "btn_apply_size");
    if (!apply) throw std::logic_error("The fixed room page template has no btn_apply_size.");
    connections.push_back(apply->signal_clicked().connect(sigc::mem_fun(*this, &LxDungeonFixedPage::on_btn_apply_size_clicked)));
    // Every key of help_texts needs a button named btn_help_ plus that key, or this throws.
    for (const auto& [name, text] : help_texts()) {
        auto* help = builder_get_assert<Gtk::Button>(builder, "btn_help_" + name);
        if (!help) throw std::logic_error("The fixed room page template has no btn_help_" + name + ".");
        connections.push_back(help->signal_clicked().connect([this, help_name = name] { on_btn_help_clicked(help_name); }));
    }
}

// Writes the whole properties record for this room on every single change.
void LxDungeonFixedPage::save_properties() {
    module.save_fixed_floor_properties(item_data, properties);
}

void LxDungeonFixedPage::on_settings_music_changed() {
    if (suppress_signals) return;
    // Text that is no whole number is ignored; one past u32 fails and shows the range box.
    const auto track = u32::from_text(settings_music->get_text().raw());
    // Nothing is stored or saved for text that is no whole number.
    if (!track) return;
    properties.music_track = *track;
    save_properties();
}

// Always returns false, so GTK's default handler applies the new state whatever happens here.
bool LxDungeonFixedPage::on_settings_switch_state_set(const std::string& name, bool state) {
    // Returning false lets the switch take the state.
    if (suppress_signals) return false;
    for (const auto& flag : fixed_settings_BITS) {
        if (name != flag.name) continue;
        // Nothing is stored while the patch is missing; these switches are also made insensitive
        // in fill_settings.
        if (!flag_bits_editable) return false;
        // Setting ORs the flag's mask in and clearing ANDs with its complement, so the other bits
        // of `null` stay as they were; the cast drops the high bits ~ produces.
        properties.null = static_cast<uint8_t>(state ? properties.null | flag.bit : properties.null & ~flag.bit);
        save_properties();
        return false;
    }
    for (const auto& flag : fixed_settings_FIELDS) {
        if (name != flag.name) continue;
        properties.*flag.field = state;
        save_properties();
        return false;
    }
    return false;
}

void LxDungeonFixedPage::on_settings_override_changed() {
    if (suppress_signals) return;
    const int position = settings_override->get_active_row_number();
    // A row number below 0 means nothing is chosen, so nothing is stored.
    if (position < 0) return;
    override_id = u8::checked(position);
    module.save_fixed_floor_override(item_data, override_id);
}

void LxDungeonFixedPage::on_btn_help_clicked(const std::string& name) {
    const auto found = help_texts().find(name);
    if (found == help_texts().end()) return;
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, _(found->second.c_str()));
    box.run();
}

// Neither side changes unless both texts parse; any zero side, size limit or shrink confirmation
// is handled before the floor is resized.
void LxDungeonFixedPage::on_btn_apply_size_clicked() {
    const std::string width_text = settings_width->get_text().raw();
    const std::string height_text = settings_height->get_text().raw();
    int width = 0;
    int height = 0;
    const auto width_state = fixed_parse_side(width_text, width);
    const auto height_state = fixed_parse_side(height_text, height);
    // Input errors are shown to the user only: not logged and not offered for reporting.
    const DisplayErrorOptions invalid{.error_title = _("Invalid values."), .log = false, .should_report = false};
    if (width_state == FixedSideText::INVALID || height_state == FixedSideText::INVALID) {
        display_error(std::make_exception_ptr(lf::Error("The room size \"" + width_text + "\" × \"" + height_text +
                                                        "\" is no pair of whole numbers >= 0.")),
                      _("Width and height must be numbers >= 0."), invalid);
        return;
    }
    // A zero side wins over a too-large one. Example: "0" × "999999999999" becomes 0 × 0, because
    // the zero test comes before the limit test.
    const bool zero = (width_state == FixedSideText::VALID && width == 0) ||
                      (height_state == FixedSideText::VALID && height == 0);
    if (zero) {
        width = 0;
        height = 0;
    } else if (width_state == FixedSideText::TOO_LARGE || height_state == FixedSideText::TOO_LARGE ||
               static_cast<int64_t>(width) * height > MAX_ROOM_CELLS) {
        // A room the format cannot hold could never be saved, and one this large would not even fit
        // in memory: refused before anything is asked or changed.
        display_error(std::make_exception_ptr(lf::Error("The room size \"" + width_text + "\" × \"" + height_text +
                                                        "\" is larger than a fixed room can be.")),
                      f(_("Width and height must be at most {max_side}, and a room can have at most {max_cells} "
                          "cells."),
                        fmt::arg("max_side", MAX_ROOM_SIDE), fmt::arg("max_cells", MAX_ROOM_CELLS)),
                      invalid);
        return;
    }
    // Asks whenever either side gets smaller, even if the other grows. Example: 20 × 15 to 30 × 10
    // asks.
    if (width < floor->width || height < floor->height) {
        LanternoxMessageDialog box(
            main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_WARNING,
            Gtk::BUTTONS_YES_NO,
            _("You are about to reduce the size of the room. This will delete tiles. Do you want to continue?"),
            {.title = _("Warning!")});
        const int response = box.run();
        // Any answer but Yes, closing the box included, leaves the room as it was.
        if (response != Gtk::RESPONSE_YES) return;
    }
    // Resize and mark the room modified before the reload, since no member of this page may be
    // touched once reload_shown_view has run.
    floor->resize(width, height);
    module.mark_fixed_floor_as_modified(item_data);
    // Builds a new page for the changed room; this one may be gone afterwards.
    reload_shown_view();
}

}  // namespace lanternox::dungeon
