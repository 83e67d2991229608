/*
 * Tests the move page against the move data and move strings, and tests the FormRules helpers that
 * parse numbers and build display texts. MovePageTest uses the same fixture flow as the item
 * tests: open a row, edit widgets with child, then check the data and the "*" marks. The move page
 * covers two range settings records, the normal one and the one used by the AI. The last two tests
 * call FormRules functions directly, with no window.
 */
#include "lanternox/module/moves_items/widget/move_page.h"

#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <string>

#include "lanternox/core/locale/string_type.h"
#include "lanternox/module/moves_items/widget/form_rules.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/monster/waza_p.h"
#include "moves_items_fixture.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;
using moves_items::FormRules;
using moves_items::LxMovesItemsMovePage;

class MovePageTest : public test::MovesItemsTest {
protected:
    LxMovesItemsMovePage& open(size_t id) { return show<LxMovesItemsMovePage>(row("Moves", id)); }
    lf::WazaMove& move(size_t id) { return module->get_waza_p()->moves.at(id); }
    std::string type(const std::string& id, const std::string& text) {
        return box_after([&] { child<Gtk::Entry>(id).set_text(text); });
    }
    void expect_marked(size_t id, bool marked) {
        EXPECT_EQ(project->has_modifications(), marked);
        const auto entry = row("Moves", id);
        EXPECT_EQ(label(entry), (marked ? "*" : "") + entry.entry().name);
        EXPECT_EQ(label(branch("Moves")), marked ? "*Moves" : "Moves");
    }
    // Reads the display text in column 1 of the list's active row as a raw UTF-8 string.
    std::string active_text(const std::string& id) {
        Glib::ustring text;
        child<Gtk::ComboBox>(id).get_active()->get_value(1, text);
        return text.raw();
    }
};

TEST_F(MovePageTest, OpeningShowsTheMoveAndMarksNothing) {
    open(12);
    EXPECT_EQ(child<Gtk::Label>("label_id_name").get_text(), row("Moves", 12).entry().name);
    EXPECT_EQ(child<Gtk::Entry>("entry_base_power").get_text(), std::to_string(move(12).base_power));
    EXPECT_EQ(child<Gtk::Entry>("entry_message_id").get_text(), std::to_string(move(12).message_id));
    EXPECT_EQ(FormRules::active_choice(child<Gtk::ComboBox>("cb_settings_range_ai_condition")),
              move(12).settings_range_ai.condition);
    EXPECT_EQ(child<Gtk::Switch>("switch_uses_mouth").get_active(), move(12).uses_mouth);
    // The type list names the ROM's types.
    auto strings = project->get_string_provider();
    EXPECT_EQ(active_text("cb_type"), strings->get_value(StringType::TYPE_NAMES, move(12).type));
    // The type list's rows are built from the ROM's type names, so the test checks their count
    // along with the active name.
    EXPECT_EQ(child<Gtk::ComboBox>("cb_type").get_model()->children().size(), 19u);
    EXPECT_EQ(child<Gtk::Entry>("entry_lang1").get_text(), string_in(StringType::MOVE_NAMES, 12, 0));
    for (int slot = 4; slot <= 5; ++slot) {
        EXPECT_EQ(child<Gtk::Label>("label_lang" + std::to_string(slot)).get_text(), "");
        EXPECT_EQ(child<Gtk::Label>("label_lang" + std::to_string(slot) + "_desc").get_text(), "");
        EXPECT_FALSE(child<Gtk::Entry>("entry_lang" + std::to_string(slot)).get_sensitive());
        EXPECT_FALSE(child<Gtk::TextView>("view_lang" + std::to_string(slot) + "_desc").get_sensitive());
    }
    expect_marked(12, false);
    // The screenshot is saved but not checked here.
    test::screenshot(*window, "moves_items_move");
}

TEST_F(MovePageTest, NumbersAreCheckedAgainstTheirFieldsWidth) {
    open(3);
    const auto pp = move(3).base_pp;
    // base_pp is one byte wide, so 256 is rejected and nothing changes or gets marked.
    EXPECT_EQ(type("entry_base_pp", "256"),
              "The value you entered is invalid.\n\nValid values must be in the range [0,255].");
    EXPECT_EQ(move(3).base_pp, pp);
    expect_marked(3, false);
    // base_power takes 300, so it is wider than a byte, and a valid edit marks both the move file
    // and the string file.
    EXPECT_EQ(type("entry_base_power", "300"), "");
    EXPECT_EQ(move(3).base_power, 300);
    expect_marked(3, true);
    EXPECT_TRUE(project->is_modified(lf::WAZA_P_PATH));
    EXPECT_TRUE(project->is_modified(default_string_file()));
}

TEST_F(MovePageTest, EachRangeListWritesItsOwnSetting) {
    open(4);
    struct Case {
        const char* list;
        int value;
        // A pointer to a member lets one case table address target, range or condition in either
        // of the two settings records.
        uint8_t lf::WazaMoveRangeSettings::*field;
        bool ai;
    };
    using S = lf::WazaMoveRangeSettings;
    for (const Case& c : {Case{"cb_settings_range_ai_target", 15, &S::target, true},
                          Case{"cb_settings_range_target", 14, &S::target, false},
                          Case{"cb_settings_range_range", 9, &S::range, false},
                          Case{"cb_settings_range_ai_range", 5, &S::range, true},
                          Case{"cb_settings_range_ai_condition", 6, &S::condition, true}}) {
        SCOPED_TRACE(c.list);
        const lf::WazaMove before = move(4);
        FormRules::select_choice(child<Gtk::ComboBox>(c.list), c.value);
        // The whole move is compared with a copy where only the chosen field differs, so a list
        // that writes the wrong record (AI or normal) or the wrong field fails.
        lf::WazaMove expected = before;
        auto& range = c.ai ? expected.settings_range_ai : expected.settings_range;
        range.*(c.field) = static_cast<uint8_t>(c.value);
        EXPECT_EQ(move(4), expected);
    }
    // After value 9 is chosen, the range list shows the enum's display text.
    EXPECT_EQ(active_text("cb_settings_range_range"), "Two tiles away; cuts corners");
    expect_marked(4, true);
}

TEST_F(MovePageTest, EditsSurviveSavingAndReopening) {
    open(7);
    EXPECT_EQ(type("entry_accuracy", "100"), "");
    FormRules::select_choice(child<Gtk::ComboBox>("cb_category"), 2);
    child<Gtk::Switch>("switch_ignores_taunted").set_active(!move(7).ignores_taunted);
    // Read after the toggle, so this holds the new value that must survive saving.
    const bool taunted = move(7).ignores_taunted;
    child<Gtk::TextView>("view_lang2_desc").get_buffer()->set_text("a\nb");
    save_and_reopen();
    EXPECT_EQ(move(7).accuracy, 100);
    EXPECT_EQ(move(7).category, 2);
    EXPECT_EQ(move(7).ignores_taunted, taunted);
    EXPECT_EQ(string_in(StringType::MOVE_DESCRIPTIONS, 7, 1), "a\nb");
}

TEST_F(MovePageTest, HelpTitlesAreTheirLabelsWithoutTheColon) {
    struct Case {
        const char* button;
        const char* title;
    };
    for (const Case& c : {Case{"btn_help_accuracy", "Accuracy"}, Case{"btn_help_number_chained_hits", "# of chained hits"},
                          Case{"btn_help_ai_frozen_check", "AI - Don't use on Frozen"}}) {
        // Each title is the matching label's text with its last character removed, as shown by
        // "Accuracy" for "Accuracy:".
        EXPECT_EQ(LxMovesItemsMovePage::help_text(c.button).first, c.title);
    }
    const auto [title, text] = LxMovesItemsMovePage::help_text("btn_help_settings_range_ai");
    EXPECT_EQ(title, "Values used for AI calculation");
    // The AI range help keeps its line breaks inside the text.
    EXPECT_NE(text.find("configured here.\nDue to a bug"), std::string::npos) << text;
    EXPECT_EQ(LxMovesItemsMovePage::help_text("btn_help_uses_mouth").second,
              "Whether the move is disabled by the \"muzzled\" status.");
}

TEST(FormRules, WholeNumbersAreReadStrictly) {
    using moves_items::FieldWidth;
    using moves_items::parse_whole_number;
    struct Case {
        const char* text;
        FieldWidth width;
        std::optional<int64_t> value;
        bool overflow;
    };
    // nullopt means the text is not a whole number: empty, blank, a lone sign, a decimal, an
    // exponent, a digit outside ASCII or two signs. Surrounding whitespace, a leading "+" and "-0"
    // are accepted.
    for (const Case& c : {Case{"0", FieldWidth::U8, 0, false}, Case{" 255\t", FieldWidth::U8, 255, false},
                          Case{"+12", FieldWidth::U16, 12, false}, Case{"-0", FieldWidth::U8, 0, false},
                          Case{"65535", FieldWidth::U16, 65535, false}, Case{"", FieldWidth::U8, std::nullopt, false},
                          Case{"  ", FieldWidth::U8, std::nullopt, false}, Case{"-", FieldWidth::U8, std::nullopt, false},
                          Case{"1.5", FieldWidth::U8, std::nullopt, false}, Case{"1e3", FieldWidth::U16, std::nullopt, false},
                          Case{"٣", FieldWidth::U8, std::nullopt, false}, Case{"+-1", FieldWidth::U8, std::nullopt, false},
                          Case{"256", FieldWidth::U8, std::nullopt, true}, Case{"-1", FieldWidth::U16, std::nullopt, true},
                          Case{"65536", FieldWidth::U16, std::nullopt, true},
                          Case{"123456789012345678901234567890", FieldWidth::U8, std::nullopt, true}}) {
        SCOPED_TRACE(c.text);
        // A well-formed number outside the field's range throws OverflowError instead of returning
        // nullopt. This includes -1 for an unsigned field and a number too long for int64.
        if (c.overflow) {
            try {
                parse_whole_number(c.text, c.width);
                ADD_FAILURE() << "no range error";
            } catch (const lf::OverflowError& e) {
                // The error carries the same bounds that width_min and width_max give for that
                // width.
                EXPECT_EQ(e.min, moves_items::width_min(c.width));
                EXPECT_EQ(e.max, moves_items::width_max(c.width));
            }
        } else {
            EXPECT_EQ(parse_whole_number(c.text, c.width), c.value);
        }
    }
}

TEST(FormRules, DisplayTextsAndTitles) {
    // With an empty or null display text, the member name is shown in sentence case with
    // underscores turned into spaces. A non-empty display text is used as it is.
    EXPECT_EQ(moves_items::member_display_text({0, "FRONT_AND_SIDES", ""}), "Front and sides");
    EXPECT_EQ(moves_items::member_display_text({0, "TYPE", nullptr}), "Type");
    EXPECT_EQ(moves_items::member_display_text({0, "X", "Shown"}), "Shown");
    struct Case {
        std::string text;
        std::string cut;
    };
    // drop_last_character removes one whole character, not one byte, so multi-byte endings such as
    // "…" and "：" go entirely. The space before a French colon stays, and empty input stays empty.
    for (const Case& c : {Case{"Accuracy:", "Accuracy"}, Case{"Précision :", "Précision "}, Case{"Genauigkeit…", "Genauigkeit"},
                          Case{"命中：", "命中"}, Case{"x", ""}, Case{"", ""}}) {
        EXPECT_EQ(moves_items::drop_last_character(c.text), c.cut) << c.text;
    }
}

}  // namespace
}  // namespace lanternox
