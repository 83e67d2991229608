/*
 * Edits single values that the game binaries hold at fixed places: text speed, main menu music,
 * spawn delays, belly loss, HP items, a chance and damage delays, each through one entry or combo
 * box. fill reads every value from ARM9 and overlays 0, 10 and 29, and it runs before any handler
 * is connected. Each handler returns while loading is set, parses its widget and returns on text
 * that does not parse. Otherwise it gives a setter to write, which runs it inside
 * project.modify_binary for the binary that holds the value and then marks the misc settings as
 * modified. Whole numbers go through write_whole with their u8 or u16 type; the belly loss per
 * turn is a decimal read by parse_decimal and shown by decimal_text.
 */
#include "lanternox/module/lists/widget/misc_settings_page.h"

#include <glib.h>
#include <gtkmm/builder.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>

#include <exception>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"
#include "lanternox_files/hardcoded/hardcoded_main_menu_music.h"
#include "lanternox_files/hardcoded/hardcoded_spawn_rate.h"
#include "lanternox_files/hardcoded/hardcoded_text_speed.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::HardcodedDungeonMisc;
using lanternox_files::HardcodedHpItems;
using lanternox_files::HardcodedMainMenuMusic;
using lanternox_files::HardcodedSpawnRate;
using lanternox_files::HardcodedTextSpeed;
using lanternox_files::Pmd2Data;

namespace {

// Columns of store_main_menu_music, as the template declares them.
constexpr int COL_TRACK_ID = 0;
constexpr int COL_TRACK_NAME = 1;

// A decimal number as typed: blanks around it, a sign, digits with a point, an exponent, and the
// words inf and nan are read; anything else is no number.
std::optional<double> parse_decimal(std::string_view text) {
    // Only the trimmed middle is parsed; empty text or blanks alone give no number.
    constexpr std::string_view BLANKS = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return std::nullopt;
    // The last index is counted in the untrimmed text: for "  2.5 " first is 2 and the last is 4,
    // so substr(2, 3) gives "2.5".
    text = text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
    // from_chars takes a minus but no plus.
    if (text.front() == '+') {
        text.remove_prefix(1);
        // A lone "+" and "+-1" are rejected; "+2" is read as 2.
        if (text.empty() || text.front() == '-') return std::nullopt;
    }
    double value = 0;
    // from_chars ignores the locale, so the decimal point is always '.'.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Characters left after the number make the whole text no number: "1.5x" and "0,1" give none.
    if (end != text.data() + text.size()) return std::nullopt;
    // Beyond double's range: the C reader (locale-independent) gives the infinity or the zero.
    if (error == std::errc::result_out_of_range) return g_ascii_strtod(std::string(text).c_str(), nullptr);
    // Text with no number at its start, such as "abc" or ".", gives none.
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The shortest text that reads back as the same number, with ".0" for whole numbers ("0.1", "2.0").
std::string decimal_text(double value) {
    std::array<char, 64> buffer{};
    // to_chars with no format writes the shortest form that reads back as the same value; if it
    // fails, the text is empty and becomes ".0" below.
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    // "2" becomes "2.0"; "0.1", "1e+20", "inf" and "nan" already contain one of these characters
    // and stay as they are.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

// The template is built on the first call and reused; built_or_thrown returns the page or throws
// the stored construction_error.
LxListsMiscSettingsPage* LxListsMiscSettingsPage::create(ListsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/lists/misc_settings.ui");
    return built_or_thrown(page_template.instantiate<LxListsMiscSettingsPage>(module, item_data));
}

LxListsMiscSettingsPage::LxListsMiscSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                 ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Every exception is kept in construction_error, so the widget is complete before create()
    // throws.
    try {
        store_main_menu_music = builder_get_assert<Gtk::ListStore>(builder, "store_main_menu_music");
        entry_text_speed = builder_get_assert<Gtk::Entry>(builder, "entry_text_speed");
        cb_main_menu_music = builder_get_assert<Gtk::ComboBox>(builder, "cb_main_menu_music");
        entry_normal_spawn_delay = builder_get_assert<Gtk::Entry>(builder, "entry_normal_spawn_delay");
        entry_stolen_spawn_delay = builder_get_assert<Gtk::Entry>(builder, "entry_stolen_spawn_delay");
        entry_belly_lost = builder_get_assert<Gtk::Entry>(builder, "entry_belly_lost");
        entry_belly_lost_wtw = builder_get_assert<Gtk::Entry>(builder, "entry_belly_lost_wtw");
        entry_belly_lost_wtw_1000 = builder_get_assert<Gtk::Entry>(builder, "entry_belly_lost_wtw_1000");
        entry_ginseng_3_chance = builder_get_assert<Gtk::Entry>(builder, "entry_ginseng_3_chance");
        entry_life_seed = builder_get_assert<Gtk::Entry>(builder, "entry_life_seed");
        entry_oran_berry = builder_get_assert<Gtk::Entry>(builder, "entry_oran_berry");
        entry_sitrus_berry = builder_get_assert<Gtk::Entry>(builder, "entry_sitrus_berry");
        entry_burn_damage_delay = builder_get_assert<Gtk::Entry>(builder, "entry_burn_damage_delay");
        entry_poison_damage_delay = builder_get_assert<Gtk::Entry>(builder, "entry_poison_damage_delay");
        entry_bad_poison_damage_delay = builder_get_assert<Gtk::Entry>(builder, "entry_bad_poison_damage_delay");

        // Runs before any signal is connected, so filling the entries writes nothing back.
        fill();

        // Wraps a member handler in catch_overflow<u16>, the type of most entries on this page.
        auto u16_handler = [this](void (LxListsMiscSettingsPage::*handler)()) {
            return catch_overflow<u16>([this, handler] { (this->*handler)(); });
        };
        using Page = LxListsMiscSettingsPage;
        // The text speed is the only u8 value, and its wrapper and write_whole use that type.
        entry_text_speed->signal_changed().connect(catch_overflow<u8>([this] { on_entry_text_speed_changed(); }));
        // The combo box has no overflow wrapper: it writes a track id taken from its own store.
        cb_main_menu_music->signal_changed().connect(sigc::mem_fun(*this, &Page::on_cb_main_menu_music_changed));
        entry_normal_spawn_delay->signal_changed().connect(u16_handler(&Page::on_entry_normal_spawn_delay_changed));
        entry_stolen_spawn_delay->signal_changed().connect(u16_handler(&Page::on_entry_stolen_spawn_delay_changed));
        // The belly loss per turn is a decimal number: its range is that of its encoding.
        entry_belly_lost->signal_changed().connect(catch_overflow(HardcodedDungeonMisc::BELLY_LOSS_TURN_MIN,
                                                                  HardcodedDungeonMisc::BELLY_LOSS_TURN_MAX,
                                                                  [this] { on_entry_belly_lost_changed(); }));
        entry_belly_lost_wtw->signal_changed().connect(u16_handler(&Page::on_entry_belly_lost_wtw_changed));
        entry_belly_lost_wtw_1000->signal_changed().connect(u16_handler(&Page::on_entry_belly_lost_wtw_1000_changed));
        entry_ginseng_3_chance->signal_changed().connect(u16_handler(&Page::on_entry_ginseng_3_chance_changed));
        entry_life_seed->signal_changed().connect(u16_handler(&Page::on_entry_life_seed_changed));
        entry_oran_berry->signal_changed().connect(u16_handler(&Page::on_entry_oran_berry_changed));
        entry_sitrus_berry->signal_changed().connect(u16_handler(&Page::on_entry_sitrus_berry_changed));
        entry_burn_damage_delay->signal_changed().connect(u16_handler(&Page::on_entry_burn_damage_delay_changed));
        entry_poison_damage_delay->signal_changed().connect(u16_handler(&Page::on_entry_poison_damage_delay_changed));
        entry_bad_poison_damage_delay->signal_changed().connect(
            u16_handler(&Page::on_entry_bad_poison_damage_delay_changed));
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxListsMiscSettingsPage::fill() {
    loading = true;
    // Cleared even when a getter fails, though the page is then not shown.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading};

    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    store_main_menu_music->clear();
    // Refilled on every fill from the ROM's script data, one row per track.
    for (const auto& [id, bgm] : data->script_data.bgms_by_id()) {
        Gtk::TreeModel::Row row = *store_main_menu_music->append();
        row.set_value(COL_TRACK_ID, static_cast<int>(id));
        row.set_value(COL_TRACK_NAME, Glib::ustring(bgm.name));
    }

    // Each binary is read into a local vector once and shared by all getters below; the setters
    // work on the project's binaries through modify_binary.
    const std::vector<uint8_t> arm9 = project.get_binary(BinaryName::ARM9);
    const std::vector<uint8_t> overlay0 = project.get_binary(BinaryName::OVERLAY_00);
    const std::vector<uint8_t> overlay10 = project.get_binary(BinaryName::OVERLAY_10);
    const std::vector<uint8_t> overlay29 = project.get_binary(BinaryName::OVERLAY_29);

    // Whole values are shown as plain decimal integers, e.g. 30 as "30".
    auto show = [](Gtk::Entry* entry, long long value) { entry->set_text(std::to_string(value)); };
    show(entry_text_speed, HardcodedTextSpeed::get_text_speed(arm9, *data));
    show(entry_normal_spawn_delay, HardcodedSpawnRate::get_normal_spawn_rate(overlay10, *data));
    show(entry_stolen_spawn_delay, HardcodedSpawnRate::get_stolen_spawn_rate(overlay10, *data));
    // decimal_text keeps a point on whole numbers, so a belly loss of 1 shows as "1.0".
    entry_belly_lost->set_text(decimal_text(HardcodedDungeonMisc::get_belly_loss_turn(overlay29, *data)));
    show(entry_belly_lost_wtw, HardcodedDungeonMisc::get_belly_loss_walk_through_walls(overlay29, *data));
    show(entry_belly_lost_wtw_1000, HardcodedDungeonMisc::get_belly_loss_1000ile_walk_through_walls(overlay29, *data));
    show(entry_ginseng_3_chance, HardcodedDungeonMisc::get_ginseng_increase_by_3_chance(overlay10, *data));
    show(entry_life_seed, HardcodedHpItems::get_life_seed_hp(overlay10, *data));
    show(entry_oran_berry, HardcodedHpItems::get_oran_berry_hp(overlay10, *data));
    show(entry_sitrus_berry, HardcodedHpItems::get_sitrus_berry_hp(overlay10, *data));
    show(entry_burn_damage_delay, HardcodedDungeonMisc::get_burn_damage_delay(overlay10, *data));
    show(entry_poison_damage_delay, HardcodedDungeonMisc::get_poison_damage_delay(overlay10, *data));
    show(entry_bad_poison_damage_delay, HardcodedDungeonMisc::get_bad_poison_damage_delay(overlay10, *data));

    // The row of the stored track id itself, wherever it stands (track ids may have gaps); none
    // when the table lacks it.
    const int track = HardcodedMainMenuMusic::get_main_menu_music(overlay0, *data);
    // When the ids are 0, 1 and 3, track 3 is the third row; when the stored id is missing, the
    // box stays unset instead of keeping an earlier choice.
    cb_main_menu_music->unset_active();
    for (const auto& row : store_main_menu_music->children()) {
        int id = 0;
        row.get_value(COL_TRACK_ID, id);
        if (id == track) {
            cb_main_menu_music->set_active(row);
            break;
        }
    }
}

// The Pmd2Data is loaded once per write and passed to the change by reference; the settings are
// marked modified only after modify_binary has returned.
void LxListsMiscSettingsPage::write(BinaryName binary,
                                    const std::function<void(std::vector<uint8_t>&, const Pmd2Data&)>& change) {
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    project.modify_binary(binary, [&](std::vector<uint8_t>& bytes) { change(bytes, *data); });
    module.mark_misc_settings_as_modified();
}

// Writes nothing while loading is set or when the entry's text does not parse as T; otherwise the
// parsed value goes to the setter for that binary.
template <typename T>
void LxListsMiscSettingsPage::write_whole(const Gtk::Entry& entry, BinaryName binary, Setter setter) {
    if (loading) return;
    const std::optional<typename T::value_type> value = T::from_text(entry.get_text().raw());
    if (!value) return;
    write(binary, [&](std::vector<uint8_t>& bytes, const Pmd2Data& data) { setter(*value, bytes, data); });
}

void LxListsMiscSettingsPage::on_entry_text_speed_changed() {
    // The text speed is stored in ARM9.
    write_whole<u8>(*entry_text_speed, BinaryName::ARM9, &HardcodedTextSpeed::set_text_speed);
}

// Reads the track id from column 0 of the chosen row; with no row chosen, nothing is written.
void LxListsMiscSettingsPage::on_cb_main_menu_music_changed() {
    if (loading) return;
    const auto active = cb_main_menu_music->get_active();
    if (!active) return;
    int track_id = 0;
    active->get_value(COL_TRACK_ID, track_id);
    RomProject& project = module.get_project();
    const auto data = project.load_rom_data();
    // Overlay 9 is written inside the change of overlay 0, so it is written back first.
    project.modify_binary(BinaryName::OVERLAY_00, [&](std::vector<uint8_t>& overlay0) {
        project.modify_binary(BinaryName::OVERLAY_09, [&](std::vector<uint8_t>& overlay9) {
            HardcodedMainMenuMusic::set_main_menu_music(track_id, overlay0, *data, overlay9);
        });
    });
    // Marked once for both overlays, after the outer change has returned.
    module.mark_misc_settings_as_modified();
}

void LxListsMiscSettingsPage::on_entry_normal_spawn_delay_changed() {
    // Both spawn delays are u16 values in overlay 10.
    write_whole<u16>(*entry_normal_spawn_delay, BinaryName::OVERLAY_10, &HardcodedSpawnRate::set_normal_spawn_rate);
}

void LxListsMiscSettingsPage::on_entry_stolen_spawn_delay_changed() {
    write_whole<u16>(*entry_stolen_spawn_delay, BinaryName::OVERLAY_10, &HardcodedSpawnRate::set_stolen_spawn_rate);
}

// Uses parse_decimal instead of write_whole because the value is a double: " 0.1 " and "+0.1" both
// write 0.1, while "0,1" writes nothing.
void LxListsMiscSettingsPage::on_entry_belly_lost_changed() {
    if (loading) return;
    const std::optional<double> value = parse_decimal(entry_belly_lost->get_text().raw());
    if (!value) return;
    // A value the encoding cannot hold throws OverflowError inside the change: nothing is written.
    write(BinaryName::OVERLAY_29, [&](std::vector<uint8_t>& bytes, const Pmd2Data& data) {
        HardcodedDungeonMisc::set_belly_loss_turn(*value, bytes, data);
    });
}

// The two walk-through-walls belly losses sit in overlay 29 with the belly loss per turn; the
// other u16 values on this page are in overlay 10.
void LxListsMiscSettingsPage::on_entry_belly_lost_wtw_changed() {
    write_whole<u16>(*entry_belly_lost_wtw, BinaryName::OVERLAY_29,
                     &HardcodedDungeonMisc::set_belly_loss_walk_through_walls);
}

void LxListsMiscSettingsPage::on_entry_belly_lost_wtw_1000_changed() {
    write_whole<u16>(*entry_belly_lost_wtw_1000, BinaryName::OVERLAY_29,
                     &HardcodedDungeonMisc::set_belly_loss_1000ile_walk_through_walls);
}

void LxListsMiscSettingsPage::on_entry_ginseng_3_chance_changed() {
    write_whole<u16>(*entry_ginseng_3_chance, BinaryName::OVERLAY_10,
                     &HardcodedDungeonMisc::set_ginseng_increase_by_3_chance);
}

void LxListsMiscSettingsPage::on_entry_life_seed_changed() {
    // The three HP values each write their own u16 through a matching setter.
    write_whole<u16>(*entry_life_seed, BinaryName::OVERLAY_10, &HardcodedHpItems::set_life_seed_hp);
}

void LxListsMiscSettingsPage::on_entry_oran_berry_changed() {
    write_whole<u16>(*entry_oran_berry, BinaryName::OVERLAY_10, &HardcodedHpItems::set_oran_berry_hp);
}

void LxListsMiscSettingsPage::on_entry_sitrus_berry_changed() {
    write_whole<u16>(*entry_sitrus_berry, BinaryName::OVERLAY_10, &HardcodedHpItems::set_sitrus_berry_hp);
}

// The three damage delays differ only in their entry and setter; each writes its own u16 into
// overlay 10.
void LxListsMiscSettingsPage::on_entry_burn_damage_delay_changed() {
    write_whole<u16>(*entry_burn_damage_delay, BinaryName::OVERLAY_10, &HardcodedDungeonMisc::set_burn_damage_delay);
}

void LxListsMiscSettingsPage::on_entry_poison_damage_delay_changed() {
    write_whole<u16>(*entry_poison_damage_delay, BinaryName::OVERLAY_10,
                     &HardcodedDungeonMisc::set_poison_damage_delay);
}

void LxListsMiscSettingsPage::on_entry_bad_poison_damage_delay_changed() {
    write_whole<u16>(*entry_bad_poison_damage_delay, BinaryName::OVERLAY_10,
                     &HardcodedDungeonMisc::set_bad_poison_damage_delay);
}

}  // namespace lanternox::lists
