/*
 * Drives the misc settings page through its widgets and checks what reaches the ROM binaries. A
 * table pairs each 16-bit entry with the binary that holds it, a getter that reads it back and the
 * value the demo stores, so one loop covers all of them. The fixture snapshots every binary before
 * an action and compares afterwards, answers range boxes through a dialog driver while the main
 * loop runs, and checks the modified star on the page row and the Lists row along with the
 * project's own flag. The music test edits the loaded track list before opening the page, so the
 * combo is built from the shortened list.
 */
#include "lanternox/module/lists/widget/misc_settings_page.h"

#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lanternox_files/hardcoded/binary_table.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"
#include "lanternox_files/hardcoded/hardcoded_hp_items.h"
#include "lanternox_files/hardcoded/hardcoded_main_menu_music.h"
#include "lanternox_files/hardcoded/hardcoded_spawn_rate.h"
#include "lanternox_files/hardcoded/hardcoded_text_speed.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::HardcodedDungeonMisc;
using lanternox_files::HardcodedHpItems;
using lanternox_files::HardcodedMainMenuMusic;
using lanternox_files::HardcodedSpawnRate;
using lanternox_files::HardcodedTextSpeed;
using lanternox_files::Pmd2Data;
using lists::LxListsMiscSettingsPage;
using test::find_child;
using Bytes = std::vector<uint8_t>;

// Builds the expected box in the "title|text" form that type_expecting_box returns, so one string
// comparison checks both; range_box(0, 255) ends in "[0,255]."
std::string range_box(long long min, long long max) {
    return "Lanternox - Value out of range|The value you entered is invalid.\n\nValid values must be in the range [" +
           std::to_string(min) + "," + std::to_string(max) + "].";
}

// One 16-bit setting: `id` is the entry's widget name, `binary` the binary its value lives in,
// `get` reads the value back from that binary's bytes, and `demo` is what the demo project stores
// and the entry shows at opening.
struct U16Entry {
    const char* id;
    BinaryName binary;
    uint16_t (*get)(const Bytes&, const Pmd2Data&);
    uint16_t demo;
};

// Every entry is checked against the same 0..65535 range; `binary` also tells the write test which
// single binary may change.
const std::vector<U16Entry> U16_ENTRIES = {
    {"entry_normal_spawn_delay", BinaryName::OVERLAY_10, &HardcodedSpawnRate::get_normal_spawn_rate, 36},
    {"entry_stolen_spawn_delay", BinaryName::OVERLAY_10, &HardcodedSpawnRate::get_stolen_spawn_rate, 5},
    {"entry_belly_lost_wtw", BinaryName::OVERLAY_29, &HardcodedDungeonMisc::get_belly_loss_walk_through_walls, 5},
    {"entry_belly_lost_wtw_1000", BinaryName::OVERLAY_29,
     &HardcodedDungeonMisc::get_belly_loss_1000ile_walk_through_walls, 250},
    {"entry_ginseng_3_chance", BinaryName::OVERLAY_10, &HardcodedDungeonMisc::get_ginseng_increase_by_3_chance, 12},
    {"entry_life_seed", BinaryName::OVERLAY_10, &HardcodedHpItems::get_life_seed_hp, 10},
    {"entry_oran_berry", BinaryName::OVERLAY_10, &HardcodedHpItems::get_oran_berry_hp, 100},
    {"entry_sitrus_berry", BinaryName::OVERLAY_10, &HardcodedHpItems::get_sitrus_berry_hp, 50},
    {"entry_burn_damage_delay", BinaryName::OVERLAY_10, &HardcodedDungeonMisc::get_burn_damage_delay, 20},
    {"entry_poison_damage_delay", BinaryName::OVERLAY_10, &HardcodedDungeonMisc::get_poison_damage_delay, 10},
    {"entry_bad_poison_damage_delay", BinaryName::OVERLAY_10, &HardcodedDungeonMisc::get_bad_poison_damage_delay, 2},
};

class MiscSettingsPageTest : public test::ListsTest {
protected:
    LxListsMiscSettingsPage& open() { return show_page<LxListsMiscSettingsPage>("Misc. Settings"); }

    // Throws instead of returning null so a renamed widget fails the test with its id rather than
    // crashing on a null reference.
    Gtk::Entry& entry(const std::string& id) {
        auto* found = find_child<Gtk::Entry>(*page, id);
        if (found == nullptr) throw std::logic_error("No entry " + id + ".");
        return *found;
    }
    Gtk::ComboBox& music() { return *find_child<Gtk::ComboBox>(*page, "cb_main_menu_music"); }
    // Reads the track id from column 0 of the active row; -1 means no row is active, which is what
    // a stored track missing from the list leads to.
    int active_track() {
        auto active = music().get_active();
        if (!active) return -1;
        int id = -1;
        active->get_value(0, id);
        return id;
    }
    const Pmd2Data& data() { return *project->load_rom_data(); }
    // Snapshots every binary keyed by its name; comparing two snapshots shows whether any binary
    // was written at all.
    std::map<int, Bytes> binaries() {
        std::map<int, Bytes> all;
        for (BinaryName::Value name : BinaryName::ALL) all[name] = project->get_binary(name);
        return all;
    }

    // Sets the entry's text, lets the main loop run until the range box showed and was answered;
    // returns its title and text ("" when none came).
    std::string type_expecting_box(Gtk::Entry& target, const std::string& text) {
        std::string seen;
        test::DialogDriver driver(
            [&](Gtk::MessageDialog& dialog) { seen = dialog.get_title() + "|" + dialog.property_text().get_value(); });
        target.set_text(text);
        test::iterate_until([&] { return !seen.empty(); }, 3);
        return seen;
    }

    // The project flag and the star prefix on both the page's row and the parent Lists row must
    // agree, so every check covers all three.
    void expect_marked(bool marked) {
        EXPECT_EQ(project->has_modifications(), marked);
        EXPECT_EQ(label(child_row("Misc. Settings")), marked ? "*Misc. Settings" : "Misc. Settings");
        EXPECT_EQ(label(lists_row()), marked ? "*Lists" : "Lists");
    }
};

TEST_F(MiscSettingsPageTest, OpeningShowsTheStoredValuesAndWritesNothing) {
    // Taken before the page exists, so any write made while building the page shows up in the
    // comparison.
    const auto before = binaries();
    open();
    EXPECT_EQ(binaries(), before);
    expect_marked(false);

    EXPECT_EQ(entry("entry_text_speed").get_text(), "3");
    EXPECT_EQ(entry("entry_belly_lost").get_text(), "0.1");
    for (const U16Entry& e : U16_ENTRIES) EXPECT_EQ(entry(e.id).get_text(), std::to_string(e.demo)) << e.id;
    EXPECT_EQ(active_track(), 5);
    // One combo row per track of the loaded list.
    EXPECT_EQ(music().get_model()->children().size(), data().script_data.bgms.size());
    test::screenshot(*window, "lists_misc_settings");
}

TEST_F(MiscSettingsPageTest, TheTextSpeedTakesAByteAndShowsTheRangeForMore) {
    open();
    const Bytes arm9 = project->get_binary(BinaryName::ARM9);
    // 300 does not fit a byte: the box shows [0,255] and ARM9 and the modified state stay as they
    // were.
    EXPECT_EQ(type_expecting_box(entry("entry_text_speed"), "300"), range_box(0, 255));
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    expect_marked(false);

    // 255, the largest byte value, is accepted and written straight into ARM9 without any further
    // step.
    entry("entry_text_speed").set_text("255");
    EXPECT_EQ(HardcodedTextSpeed::get_text_speed(project->get_binary(BinaryName::ARM9), data()), 255);
    expect_marked(true);
}

TEST_F(MiscSettingsPageTest, EachU16EntryWritesItsValueAndRefusesWhatU16CannotHold) {
    open();
    for (const U16Entry& e : U16_ENTRIES) {
        SCOPED_TRACE(e.id);
        const auto before = binaries();
        // Both sides of the range are refused: 70000 is above 65535 and -1 is below 0.
        EXPECT_EQ(type_expecting_box(entry(e.id), "70000"), range_box(0, 65535));
        EXPECT_EQ(type_expecting_box(entry(e.id), "-1"), range_box(0, 65535));
        EXPECT_EQ(binaries(), before);

        entry(e.id).set_text("65535");
        EXPECT_EQ(e.get(project->get_binary(e.binary), data()), 65535);
        auto after = binaries();
        // Putting back the one binary this entry may change makes the comparison fail on a write
        // to any other binary.
        after[e.binary] = before.at(e.binary);
        EXPECT_EQ(after, before) << "only its own binary changed";
    }
    expect_marked(true);
}

TEST_F(MiscSettingsPageTest, EveryKeystrokeThatLeavesANumberIsWritten) {
    open();
    Gtk::Entry& life_seed = entry("entry_life_seed");
    auto stored = [&] {
        return HardcodedHpItems::get_life_seed_hp(project->get_binary(BinaryName::OVERLAY_10), data());
    };
    // Blank, spaced, non-numeric, fractional and sign-only texts are all ignored silently: the
    // stored value stays at the demo's 10 and no box shows.
    for (const char* ignored : {"", "  ", "abc", "1.5", "+"}) {
        life_seed.set_text(ignored);
        EXPECT_EQ(stored(), 10) << '"' << ignored << '"';
    }
    test::process_pending();
    EXPECT_TRUE(test::visible_message_dialogs().empty()) << "ignored text shows nothing";
    expect_marked(false);

    // Typed key by key into the emptied entry: one write per keystroke.
    life_seed.set_text("");
    // insert_text moves `position` past the inserted text, so the second call appends after "1"
    // instead of inserting before it.
    int position = 0;
    life_seed.insert_text("1", 1, position);
    // Each keystroke that leaves a whole number is written at once: "1" stores 1, then "12" stores
    // 12.
    EXPECT_EQ(stored(), 1);
    life_seed.insert_text("2", 1, position);
    EXPECT_EQ(life_seed.get_text(), "12");
    EXPECT_EQ(stored(), 12);
    expect_marked(true);
}

TEST_F(MiscSettingsPageTest, TheBellyLossPerTurnTakesDecimalsWithinItsEncoding) {
    open();
    auto stored = [&] {
        return HardcodedDungeonMisc::get_belly_loss_turn(project->get_binary(BinaryName::OVERLAY_29), data());
    };
    Gtk::Entry& belly = entry("entry_belly_lost");
    belly.set_text("abc");
    // Text that is no number leaves the demo's 0.1 stored.
    EXPECT_EQ(stored(), 0.1);
    expect_marked(false);

    belly.set_text("0.25");
    EXPECT_EQ(stored(), 0.25);
    expect_marked(true);

    const Bytes overlay29 = project->get_binary(BinaryName::OVERLAY_29);
    const auto bounds = range_box(HardcodedDungeonMisc::BELLY_LOSS_TURN_MIN, HardcodedDungeonMisc::BELLY_LOSS_TURN_MAX);
    // Infinities, NaN and values too large or too small for the encoding are refused with the
    // range from BELLY_LOSS_TURN_MIN and BELLY_LOSS_TURN_MAX, and overlay 29 stays unchanged.
    for (const char* refused : {"inf", "-inf", "nan", "1e9", "-214749", "1e400"}) {
        EXPECT_EQ(type_expecting_box(belly, refused), bounds) << refused;
    }
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_29), overlay29);

    // Surrounding spaces are trimmed and negative decimals inside the range are accepted.
    belly.set_text(" -2.5 ");
    EXPECT_EQ(stored(), -2.5);
}

TEST_F(MiscSettingsPageTest, TheMusicChoiceShowsTheStoredTrackAndWritesBothOverlays) {
    // Track ids with gaps: the stored track 5 stands at position 2 of the choice.
    auto& bgms = project->load_rom_data()->script_data.bgms;
    std::erase_if(bgms, [](const auto& bgm) { return bgm.id != 0 && bgm.id != 3 && bgm.id != 5 && bgm.id != 9; });
    ASSERT_EQ(bgms.size(), 4u);
    open();
    EXPECT_EQ(active_track(), 5);
    EXPECT_EQ(music().get_active_row_number(), 2);
    expect_marked(false);

    // Row 3 of the remaining ids 0, 3, 5 and 9 is track 9; the choice is written into both overlay
    // 0 and overlay 9.
    music().set_active(3);  // track 9
    const auto overlay9_table = lanternox_files::BinaryTable::find(data(), "overlay9", "MainMenuMusic", "u16");
    EXPECT_EQ(HardcodedMainMenuMusic::get_main_menu_music(project->get_binary(BinaryName::OVERLAY_00), data()), 9);
    EXPECT_EQ(overlay9_table.read_one(project->get_binary(BinaryName::OVERLAY_09)), 9);
    expect_marked(true);

    // Reopening the page reads the track back from the binaries and selects the row of 9.
    open();
    EXPECT_EQ(active_track(), 9);

    // A stored track the table lacks leaves the choice empty.
    std::erase_if(bgms, [](const auto& bgm) { return bgm.id == 9; });
    // With track 9 erased, no row matches the stored id, so nothing is active and active_track
    // returns -1.
    open();
    EXPECT_EQ(active_track(), -1);
}

}  // namespace
}  // namespace lanternox
