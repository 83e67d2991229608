/*
 * Tests the item page of the moves and items module by opening items through the fixture's tree
 * rows, driving the page's widgets and checking the item lists, string files and modification
 * marks that the page writes. The helpers in ItemPageTest share the fixture's module, project and
 * window, so each test must call open before it reads widgets with child. Numeric entries are
 * driven through type, which returns the message-box text that an edit produced. The tests also
 * cover saving and reopening, category membership, the per-language text slots, help texts and a
 * page destroyed while its icon is still loading.
 */
#include "lanternox/module/moves_items/widget/item_page.h"

#include <gtkmm/box.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <string>
#include <vector>

#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/sprites/widget/lx_sprite.h"
#include "lanternox/module/moves_items/widget/form_rules.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "moves_items_fixture.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;
using moves_items::LxMovesItemsItemPage;

// Expected message-box texts for values that overflow a one-byte field and a two-byte field.
constexpr const char* RANGE_U8 = "The value you entered is invalid.\n\nValid values must be in the range [0,255].";
constexpr const char* RANGE_U16 = "The value you entered is invalid.\n\nValid values must be in the range [0,65535].";

class ItemPageTest : public test::MovesItemsTest {
protected:
    LxMovesItemsItemPage& open(size_t id) { return show<LxMovesItemsItemPage>(row("Items", id)); }
    lf::ItemPEntry& item(size_t id) { return module->get_item_p()->item_list.at(id); }
    // Sets the entry's text and returns what box_after reports for that edit; the tests compare it
    // to RANGE_U8, RANGE_U16 or "" when no box is expected.
    std::string type(const std::string& id, const std::string& text) {
        return box_after([&] { child<Gtk::Entry>(id).set_text(text); });
    }
    // A single edit must mark three things together: the project's modification flag, a "*" prefix
    // on the item's row label and a "*" prefix on the Items branch label.
    void expect_marked(size_t id, bool marked) {
        EXPECT_EQ(project->has_modifications(), marked);
        const auto entry = row("Items", id);
        EXPECT_EQ(label(entry), (marked ? "*" : "") + entry.entry().name);
        EXPECT_EQ(label(branch("Items")), marked ? "*Items" : "Items");
    }
    LxSprite* preview() {
        // Returns nullptr unless sprite_container holds exactly one child, so a missing preview
        // and a duplicated preview both fail the caller's ASSERT_NE.
        auto children = child<Gtk::Box>("sprite_container").get_children();
        return children.size() == 1 ? dynamic_cast<LxSprite*>(children[0]) : nullptr;
    }
};

TEST_F(ItemPageTest, OpeningShowsTheItemAndMarksNothing) {
    for (size_t id : {443u, 444u}) {
        SCOPED_TRACE(id);
        open(id);
        // Whether an item is exclusive depends only on its id, and that decides the extra notebook
        // page and the exclusive fields checked below.
        const bool exclusive = id >= lf::FIRST_EXCLUSIVE_ITEM_ID;
        EXPECT_EQ(child<Gtk::Notebook>("main_notebook").get_n_pages(), exclusive ? 4 : 3);
        EXPECT_EQ(child<Gtk::Label>("label_id_name").get_text(), row("Items", id).entry().name);
        EXPECT_EQ(child<Gtk::Entry>("entry_sprite").get_text(), std::to_string(item(id).sprite));
        EXPECT_EQ(child<Gtk::Entry>("entry_buy_price").get_text(), std::to_string(item(id).buy_price));
        EXPECT_EQ(moves_items::FormRules::active_choice(child<Gtk::ComboBox>("cb_category")), item(id).category);
        EXPECT_EQ(moves_items::FormRules::active_choice(child<Gtk::ComboBox>("cb_action_name")), item(id).action_name);
        EXPECT_EQ(child<Gtk::Switch>("switch_is_valid").get_active(), item(id).is_valid);
        EXPECT_EQ(child<Gtk::Entry>("entry_lang1").get_text(), string_in(StringType::ITEM_NAMES, id, 0));
        if (exclusive) {
            const auto& entry = module->get_item_s_p()->item_list[0];
            EXPECT_EQ(child<Gtk::Entry>("entry_excl_parameter").get_text(), std::to_string(entry.parameter));
            EXPECT_EQ(moves_items::FormRules::active_choice(child<Gtk::ComboBox>("cb_excl_type")),
                      static_cast<int64_t>(entry.type));
        }
        // Just opening the page must build a preview but must not mark anything as modified.
        ASSERT_NE(preview(), nullptr);
        expect_marked(id, false);
    }
    // More than one colour in the preview's part of the screenshot shows the sprite was drawn
    // rather than left blank.
    EXPECT_GT(test::screenshot(*window, "moves_items_item").part(*preview()).colours(), 1u);  // the sprite shows
}

TEST_F(ItemPageTest, TheSpriteEntryTakesAByteAndRebuildsThePreview) {
    open(10);
    // The sprite is set directly on the data, so the page is not involved and nothing gets marked.
    item(10).sprite = 3;
    const LxSprite* first = preview();
    // 256 is one past the byte range, so the box appears and the stored 3 is kept.
    EXPECT_EQ(type("entry_sprite", "256"), RANGE_U8);
    EXPECT_EQ(item(10).sprite, 3);
    expect_marked(10, false);
    // Text that is not a number is ignored without a box, and the stored value and marks stay as
    // they were.
    EXPECT_EQ(type("entry_sprite", "abc"), "");
    EXPECT_EQ(type("entry_sprite", "1 2"), "");
    EXPECT_EQ(item(10).sprite, 3);
    expect_marked(10, false);

    EXPECT_EQ(type("entry_sprite", "255"), "");
    EXPECT_EQ(item(10).sprite, 255);
    expect_marked(10, true);
    ASSERT_NE(preview(), nullptr);
    // A pointer different from the first one shows the old preview widget was replaced, not
    // updated in place.
    EXPECT_NE(preview(), first);
    // The new preview asks for the icon with the new sprite number.
    EXPECT_TRUE(test::iterate_until([&] { return preview()->sprite().has_value(); }));
}

TEST_F(ItemPageTest, EveryNumberIsCheckedAgainstItsFieldsWidth) {
    open(444);
    struct Case {
        const char* entry;
        const char* text;
        const char* box;
        int64_t stored;  // -1: unchanged
    };
    const auto& exclusive = module->get_item_s_p()->item_list[0];
    // Reads the current stored value behind an entry name; any name not listed falls back to the
    // exclusive parameter.
    auto value = [&](const std::string& entry) -> int64_t {
        if (entry == "entry_buy_price") return item(444).buy_price;
        if (entry == "entry_range_max") return item(444).range_max;
        if (entry == "entry_move_id") return item(444).move_id;
        return exclusive.parameter;
    };
    // Overflow in either direction, even a value too long for int64, shows the field's range box.
    // " +65535 " is accepted after trimming and the plus sign. "0x10" is silently ignored. 300 is
    // accepted for the exclusive parameter, so that field is wider than a byte.
    for (const Case& c : {Case{"entry_buy_price", "65536", RANGE_U16, -1}, Case{"entry_buy_price", "-1", RANGE_U16, -1},
                          Case{"entry_range_max", "-1", RANGE_U8, -1},
                          Case{"entry_move_id", "99999999999999999999999", RANGE_U16, -1},
                          Case{"entry_buy_price", " +65535 ", "", 65535}, Case{"entry_range_max", "0x10", "", -1},
                          Case{"entry_excl_parameter", "300", "", 300}}) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.text);
        const int64_t before = value(c.entry);
        EXPECT_EQ(type(c.entry, c.text), c.box);
        EXPECT_EQ(value(c.entry), c.stored < 0 ? before : c.stored);
    }
    // The exclusive parameter marks the exclusive data with the rest.
    EXPECT_TRUE(project->is_modified(lf::ITEM_S_P_PATH));
    // The same edits also mark the item data file and the default string file.
    EXPECT_TRUE(project->is_modified(lf::ITEM_P_PATH));
    EXPECT_TRUE(project->is_modified(default_string_file()));
    expect_marked(444, true);
}

TEST_F(ItemPageTest, ListsAndSwitchesWriteTheirFieldAndCategoriesFollow) {
    open(8);
    // Category membership lives in the ROM's dungeon data, separate from the item's category
    // field; the test checks that both change.
    const auto& categories = project->load_rom_data()->dungeon_data.item_categories;
    ASSERT_EQ(item(8).category, 0);
    auto& category = child<Gtk::ComboBox>("cb_category");
    // The category list has one row for each category in the ROM data.
    EXPECT_EQ(static_cast<size_t>(category.get_model()->children().size()), categories.size());
    moves_items::FormRules::select_choice(category, 4);
    EXPECT_EQ(item(8).category, 4);
    // Selecting category 4 moves item 8 out of category 0's membership and into category 4's, not
    // only changing the field.
    EXPECT_FALSE(categories.at(0).is_item_in_cat(8));
    EXPECT_TRUE(categories.at(4).is_item_in_cat(8));
    expect_marked(8, true);

    moves_items::FormRules::select_choice(child<Gtk::ComboBox>("cb_action_name"), 4);
    EXPECT_EQ(item(8).action_name, 4);
    Glib::ustring text;
    // Column 1 of the list's model holds the display text; for value 4 it reads "4: Eat".
    child<Gtk::ComboBox>("cb_action_name").get_active()->get_value(1, text);
    EXPECT_EQ(text, "4: Eat");
    const bool flag = item(8).ai_flag_2;
    child<Gtk::Switch>("switch_ai_flag_2").set_active(!flag);
    EXPECT_EQ(item(8).ai_flag_2, !flag);
    // Item 8 is not exclusive, so none of its edits may mark the exclusive data file.
    EXPECT_FALSE(project->is_modified(lf::ITEM_S_P_PATH));
}

TEST_F(ItemPageTest, TextsGoIntoTheirLanguagesStringFile) {
    open(20);
    const auto languages = project->get_string_provider()->get_languages();
    ASSERT_EQ(languages.size(), 3u);
    // Slots 1 to 3 map to language indexes 0 to 2. Slots 4 and 5 have no language, so they show
    // empty labels and are insensitive.
    for (int slot = 1; slot <= 5; ++slot) {
        SCOPED_TRACE(slot);
        const bool present = slot <= 3;
        const std::string n = std::to_string(slot);
        for (const std::string& id : {"label_lang" + n, "label_lang" + n + "_short_desc", "label_lang" + n + "_desc"}) {
            EXPECT_EQ(child<Gtk::Label>(id).get_text(), present ? languages[slot - 1].name_localized + ":" : "");
        }
        EXPECT_EQ(child<Gtk::Entry>("entry_lang" + n).get_sensitive(), present);
        EXPECT_EQ(child<Gtk::Entry>("entry_lang" + n + "_short_desc").get_sensitive(), present);
        EXPECT_EQ(child<Gtk::TextView>("view_lang" + n + "_desc").get_sensitive(), present);
    }
    child<Gtk::Entry>("entry_lang2").set_text("Baie");
    child<Gtk::Entry>("entry_lang3_short_desc").set_text("Kurz");
    child<Gtk::TextView>("view_lang1_desc").get_buffer()->set_text("one\ntwo\nthree");
    EXPECT_EQ(string_in(StringType::ITEM_NAMES, 20, 1), "Baie");
    EXPECT_EQ(string_in(StringType::ITEM_SHORT_DESCRIPTIONS, 20, 2), "Kurz");
    EXPECT_EQ(string_in(StringType::ITEM_LONG_DESCRIPTIONS, 20, 0), "one\ntwo\nthree");
    // The slot-2 name edit must reach only language index 1, leaving index 0 unchanged.
    EXPECT_NE(string_in(StringType::ITEM_NAMES, 20, 0), "Baie");
    expect_marked(20, true);
}

TEST_F(ItemPageTest, EditsSurviveSavingAndReopening) {
    open(444);
    EXPECT_EQ(type("entry_sell_price", "1234"), "");
    EXPECT_EQ(type("entry_excl_parameter", "77"), "");
    child<Gtk::TextView>("view_lang1_desc").get_buffer()->set_text("first\nsecond\nthird");
    // After save_and_reopen the assertions read data loaded back from the saved project, not the
    // objects that were edited.
    save_and_reopen();
    EXPECT_EQ(item(444).sell_price, 1234);
    EXPECT_EQ(module->get_item_s_p()->item_list[0].parameter, 77);
    EXPECT_EQ(string_in(StringType::ITEM_LONG_DESCRIPTIONS, 444, 0), "first\nsecond\nthird");
    open(444);
    EXPECT_EQ(child<Gtk::Entry>("entry_sell_price").get_text(), "1234");
    // Reopening a saved item's page must leave the project unmodified.
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(ItemPageTest, APageGoneBeforeItsIconArrivesIsLeftAlone) {
    // The page is created directly, outside the tree, and destroyed at once, so its icon request
    // is still pending.
    std::unique_ptr<Gtk::Widget> gone(LxMovesItemsItemPage::create(*module, ItemData(int64_t{30})));
    gone.reset();
    // The icon's load finishes after the page is gone.
    lxtest::drain_main_loop();
    // The test passes if draining the loop does not touch the destroyed page and a new page for
    // the same item still gets its sprite.
    open(30);
    EXPECT_TRUE(test::iterate_until([&] { return preview()->sprite().has_value(); }));
}

TEST_F(ItemPageTest, HelpTextsNameTheTypes) {
    auto& shown = open(444);
    const auto [title, text] = shown.help_text("btn_help_excl_parameter");
    EXPECT_EQ(title, "Exclusive Item Parameter");
    auto strings = project->get_string_provider();
    // The exclusive parameter help lists the ROM's type names one per line, formatted as "1: <type
    // name>".
    EXPECT_NE(text.find("\n1: " + strings->get_value(StringType::TYPE_NAMES, 1) + "\n"), std::string::npos) << text;
    EXPECT_EQ(shown.help_text("btn_help_range_min").first, "Min Amount");
}

}  // namespace
}  // namespace lanternox
