/*
 * Tests the trap and item icon page of the dungeon graphics module, driving it through a stub
 * interaction instead of real file choosers and message boxes. The stub and the fixture share one
 * TrpIconsAsked record. A test sets the file answers and the dialog runner in it beforehand, then
 * reads the info titles and errors the page produced. show_icons installs a fresh stub each time
 * it opens a page, so it has to run before on_import_clicked or on_export_clicked. answer_import
 * swaps in a runner that flips the import dialog's two switches while the dialog is being "run",
 * then answers OK.
 */
#include "lanternox/module/dungeon_graphics/widget/trp_itm_img_page.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dungeon_bg_fixture.h"
#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"

namespace lanternox {
namespace {

using dungeon_graphics::LxDungeonGraphicsTrpItmImgPage;
using dungeon_graphics::TrpItmImgInteraction;
using lanternox_files::ImgItm;

// Holds the answers the stub gives the page and records what the page reported back; a test fills
// the first three fields and reads the last two.
struct TrpIconsAsked {
    std::optional<std::string> export_file;
    std::optional<std::string> import_file;
    // By default the dialog is answered OK without touching it, so the import switches keep
    // whatever state they already had.
    std::function<int(Gtk::Dialog&)> run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_OK); };
    // Only the titles of show_export_info calls are kept; the message itself is dropped.
    std::vector<std::string> infos;
    // One record per show_error call, in call order.
    struct Error {
        std::string title;
        std::string text;
        bool users;  // the user's mistake, never offered for a report
    };
    std::vector<Error> errors;
};

class TrpIconsStubInteraction : public TrpItmImgInteraction {
public:
    // Every stub made by show_icons writes into the same shared record, so a test's expectations
    // survive reopening the page.
    explicit TrpIconsStubInteraction(std::shared_ptr<TrpIconsAsked> asked_) : asked(std::move(asked_)) {}
    void show_export_info(const std::string&, const std::string& title) override { asked->infos.push_back(title); }
    std::optional<std::string> choose_export_file(const std::string&) override { return asked->export_file; }
    std::optional<std::string> choose_import_file(const std::string&) override { return asked->import_file; }
    int run(Gtk::Dialog& dialog) override { return asked->run(dialog); }
    // The exception is classified here, while it is still live, so tests can check whether the
    // page counts a failure as the user's or as a bug.
    void show_error(std::exception_ptr error, const std::string& text, const std::string& title) override {
        asked->errors.push_back({title, text, is_users_failure(error)});
    }

private:
    std::shared_ptr<TrpIconsAsked> asked;
};

class TrapIconsPageTest : public test::DungeonBgFixture {
protected:
    // Row of the items page in the fixture's tree: it comes after every tileset and background row
    // plus one; the traps page is the row just before it.
    size_t items_row() const { return dungeon_graphics::NUMBER_OF_TILESETS + dungeon_graphics::NUMBER_OF_BACKGROUNDS + 1; }
    // Opens the page for a tree row and replaces its interaction with a stub bound to the shared
    // record; the returned page is what the test then drives.
    LxDungeonGraphicsTrpItmImgPage& show_icons(size_t row) {
        auto& page = open_entry<LxDungeonGraphicsTrpItmImgPage>(row);
        page.set_interaction(std::make_unique<TrpIconsStubInteraction>(asked));
        return page;
    }
    std::shared_ptr<ImgItm> items() {
        // The result is dereferenced without a null check, so the fixture's ITM icons must really
        // be an ImgItm.
        return std::dynamic_pointer_cast<ImgItm>(module->get_icons(lanternox_files::ImgType::ITM));
    }
    // Answers the import dialog with the two switches.
    void answer_import(LxDungeonGraphicsTrpItmImgPage& page, bool palette, bool as_new) {
        // The lambda holds the page by reference and stays installed until replaced, so the page
        // must outlive every later import that runs this dialog.
        asked->run = [&page, palette, as_new](Gtk::Dialog&) {
            page.import_palette_switch().set_active(palette);
            page.import_new_switch().set_active(as_new);
            return static_cast<int>(Gtk::RESPONSE_OK);
        };
    }
    std::shared_ptr<TrpIconsAsked> asked = std::make_shared<TrpIconsAsked>();
};

// Entry text is clamped into 0 to count minus 1 and palette text to the last palette. Text that is
// not a number, or is negative, falls back to 0. An empty field stays empty while entry 0 is
// shown.
TEST_F(TrapIconsPageTest, TypedNumbersAreClampedAndEmptyEntriesShowTheLabel) {
    auto& page = show_icons(items_row());
    EXPECT_EQ(page.name_label().get_text(), "Items");
    const size_t count = items()->sprites.size();
    ASSERT_TRUE(items()->sprites.back().empty()) << "the demo's last item icon is empty";
    EXPECT_FALSE(page.shows_empty_label());
    // Item icons are 16 pixels wide and shown at four times that size, giving 64.
    EXPECT_EQ(page.shown_surface()->get_width(), 16 * 4);

    struct Typed {
        const char* text;
        size_t entry;
        const char* reads;
    };
    // The cases below keep pointers into this string, so it must outlive the vector.
    const std::string last = std::to_string(count - 1);
    // "9999" and a twenty-digit number too large for any size_t both clamp to the last entry; the
    // loop ends on that case, leaving the last, empty entry shown.
    const std::vector<Typed> cases = {{"3", 3, "3"},          {"abc", 0, "0"},   {"-4", 0, "0"},
                                      {"9999", count - 1, last.c_str()}, {"", 0, ""}, {"99999999999999999999", count - 1, last.c_str()}};
    for (const Typed& c : cases) {
        page.entry_spin().set_text(c.text);
        EXPECT_EQ(page.shown_entry(), c.entry) << c.text;
        EXPECT_EQ(page.entry_spin().get_text(), c.reads) << c.text;
    }
    EXPECT_TRUE(page.shows_empty_label()) << "the last entry is empty";
    page.entry_spin().set_text("3");
    page.palette_spin().set_text("2");
    EXPECT_FALSE(page.shows_empty_label());
    EXPECT_EQ(page.shown_palette(), 2u);
    page.palette_spin().set_text("77");
    // 77 is past the palette list and clamps to its last index.
    EXPECT_EQ(page.shown_palette(), items()->palettes.size() - 1);

    // A container without entries shows no entry at all (never -1).
    items()->sprites.clear();
    // The page is reopened so it rebuilds its entry range from the now empty container.
    auto& empty = show_icons(items_row());
    EXPECT_EQ(empty.shown_entry(), std::nullopt);
    EXPECT_TRUE(empty.shows_empty_label());
    // With no entry to show, the spin button still reads 0 rather than -1.
    EXPECT_EQ(empty.entry_spin().get_text(), "0");

    auto& traps = show_icons(items_row() - 1);
    EXPECT_EQ(traps.name_label().get_text(), "Traps");
    // Trap icons are 24 pixels wide, shown at four times that size (96).
    EXPECT_EQ(traps.shown_surface()->get_width(), 24 * 4);
}

TEST_F(TrapIconsPageTest, ImportFillsANewEntryOnlyWhenItSucceeds) {
    // With 64 entries left, an import as new must append at index 64.
    items()->sprites.pop_back();  // 64 entries
    auto& page = show_icons(items_row());
    const auto palettes = items()->palettes;
    const auto png = scratch() / "icon.png";
    // Entry 5 is written out as a PNG, so importing it as a new entry must reproduce sprites[5]
    // exactly.
    items()->to_image(5, 1)->save_png(png);
    asked->import_file = png.string();

    answer_import(page, false, true);
    page.on_import_clicked();
    EXPECT_TRUE(asked->errors.empty());
    ASSERT_EQ(items()->sprites.size(), 65u);
    EXPECT_EQ(items()->sprites[64], items()->sprites[5]);
    EXPECT_EQ(items()->palettes, palettes) << "the palette switch was off";
    EXPECT_EQ(page.shown_entry(), 64u);
    // The spin range's upper bound follows the new last index, 64 of 65 entries.
    EXPECT_EQ(page.entry_spin().get_adjustment()->get_upper(), 64);
    EXPECT_TRUE(entry_marked(items_row()));
    EXPECT_TRUE(container_marked());

    // A 20 x 20 image or a file that is no PNG: the user's error, and neither the container nor its
    // entry count change.
    const auto wrong = scratch() / "wrong.png";
    // A 20 by 20 image is the wrong size for a 16 by 16 item icon, whatever its palette holds.
    lximage::Image::new_indexed(20, 20, std::vector<lximage::Rgba>(16, {1, 2, 3, 255}), 1).save_png(wrong);
    const auto junk = scratch() / "junk.png";
    std::ofstream(junk) << "not a picture";
    struct Refused {
        std::filesystem::path file;
        bool as_new;
        const char* reason;  // part of the text shown
    };
    // Snapshot compared after each refused import: neither the sprites nor the palettes may
    // change.
    const ImgItm before = *items();
    for (const Refused& c : {Refused{wrong, true, "16x16"}, Refused{wrong, false, "16x16"},
                             Refused{junk, true, "PNG"}, Refused{junk, false, "PNG"}}) {
        SCOPED_TRACE(c.file.filename().string() + (c.as_new ? " as new" : ""));
        asked->errors.clear();
        asked->import_file = c.file.string();
        // The palette switch is on, so even a rejected file must not leak colours into the
        // palettes.
        answer_import(page, true, c.as_new);
        page.on_import_clicked();
        ASSERT_EQ(asked->errors.size(), 1u);
        EXPECT_EQ(asked->errors[0].title, "Error importing sprite.");
        EXPECT_NE(asked->errors[0].text.find(c.reason), std::string::npos) << asked->errors[0].text;
        EXPECT_TRUE(asked->errors[0].users);
        EXPECT_TRUE(*items() == before);
        // The range staying at 64 shows no entry was appended, even when importing as new.
        EXPECT_EQ(page.entry_spin().get_adjustment()->get_upper(), 64);
    }

    // Cancelling the dialog after choosing a file changes nothing.
    asked->import_file = png.string();
    // The file is chosen but the import dialog is answered Cancel, so nothing may be read into the
    // model.
    asked->run = [](Gtk::Dialog&) { return static_cast<int>(Gtk::RESPONSE_CANCEL); };
    page.on_import_clicked();
    EXPECT_TRUE(*items() == before);
}

TEST_F(TrapIconsPageTest, ExportWritesUniqueColoursButLeavesTheModelAsItWas) {
    auto& page = show_icons(items_row());
    // Two equal colours in palette 2, as an editor could not tell apart.
    items()->palettes[2][7] = items()->palettes[2][6];
    page.entry_spin().set_text("3");
    page.palette_spin().set_text("2");
    const ImgItm before = *items();
    // Given without an extension; the page writes three.png, which is what is read back below.
    asked->export_file = (scratch() / "three").string();
    page.on_export_clicked();
    // Exactly one info box follows a successful export.
    ASSERT_EQ(asked->infos, std::vector<std::string>{"Export Images"});
    EXPECT_TRUE(*items() == before);
    // Only the written file may differ, so the project is not marked as modified.
    EXPECT_FALSE(container_marked());
    const auto written = lximage::Image::read_png_file(scratch() / "three.png");
    EXPECT_EQ(written.width(), 16);
    // Palette 2 occupies indices 32 to 47 of the PNG's palette, so slots 39 and 38 must differ
    // even though the model's colours are equal.
    EXPECT_NE(written.palette()[2 * 16 + 7], written.palette()[2 * 16 + 6]);
    // Dividing a pixel's index by 16 gives its palette, so the centre pixel shows the export used
    // palette 2.
    EXPECT_EQ(written.get_index(8, 8) / 16, 2);

    // What was exported imports back into entry 3 as it was; the palette switch takes the colours.
    asked->import_file = (scratch() / "three.png").string();
    answer_import(page, true, false);
    // The palette switch is on, so the distinct colours from the PNG replace palette 2's
    // duplicates, while the pixel data of entry 3 stays unchanged.
    page.on_import_clicked();
    EXPECT_TRUE(asked->errors.empty());
    EXPECT_EQ(items()->sprites[3], before.sprites[3]);
    EXPECT_NE(items()->palettes[2][7], items()->palettes[2][6]);
    EXPECT_EQ(page.shown_entry(), 3u);
    EXPECT_EQ(page.shown_palette(), 2u);
}

TEST_F(TrapIconsPageTest, AnEmptyEntryOffersNoExportAndAFailedWriteIsShown) {
    // An empty entry disables the export action. Calling the handler anyway shows no info box and
    // writes no file.
    auto& page = show_icons(items_row());
    ASSERT_TRUE(items()->sprites.back().empty()) << "the demo's last item icon is empty";
    page.entry_spin().set_text(std::to_string(items()->sprites.size() - 1));
    ASSERT_TRUE(page.shows_empty_label());
    EXPECT_FALSE(page.export_action().get_sensitive());
    asked->export_file = (scratch() / "empty").string();
    page.on_export_clicked();
    EXPECT_TRUE(asked->infos.empty());
    EXPECT_FALSE(std::filesystem::exists(scratch() / "empty.png"));

    // A file that cannot be written (here a folder of that name) is the user's to mend.
    page.entry_spin().set_text("3");
    EXPECT_TRUE(page.export_action().get_sensitive());
    // A folder named like the target makes the PNG write fail.
    std::filesystem::create_directories(scratch() / "taken.png");
    asked->export_file = (scratch() / "taken.png").string();
    page.on_export_clicked();
    ASSERT_EQ(asked->errors.size(), 1u);
    EXPECT_EQ(asked->errors[0].title, "Error exporting the image.");
    EXPECT_TRUE(asked->errors[0].users);
    // A failed write leaves the project unmarked.
    EXPECT_FALSE(container_marked());
}

}  // namespace
}  // namespace lanternox
