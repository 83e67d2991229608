/*
 * Tests the font handlers on a ROM that holds only the base and misc-graphics demo content. Each
 * of the four font kinds must round trip and survive damage sweeps, and each kind must reject
 * files of another kind. Char-table fonts are checked for their properties, value ranges, image
 * sheets, entry creation and deletion, and XML export and import. Graphic fonts are checked for
 * palettes and for entry replacement that happens wholly or not at all. font_demo_rom() builds the
 * ROM once, and file() hands out references into it. Many refusal checks compare the model against
 * a clone or copy taken before the call.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/font/font_handlers.h"
#include "lanternox_files/font/graphic_font.h"
#include "lanternox_files/misc_graphics/pal.h"
#include "lanternox_files/misc_graphics/pal_handler.h"
#include "support/round_trip_sweep.h"

namespace lanternox_files {
namespace {

using lxtest::expect_round_trip_and_sweep;

const nds::Rom& font_demo_rom() {
    // The lambda runs once, on first use. The DemoContext refers to built while content is added,
    // and built is then moved into the static.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_misc_graphics_content(context);
        return built;
    }();
    return rom;
}

const std::vector<uint8_t>& file(const char* path) {
    // The returned reference points into the static ROM, so it stays valid for the rest of the
    // run.
    return font_demo_rom().get_file(path);
}

TEST(FontFiles, DemoFontsGiveBackTheirBytesAndSurviveDamage) {
    for (const char* path : {"FONT/kanji_rd.dat", "FONT/unkno_rd.dat"}) {
        SCOPED_TRACE(path);
        // Each kind of font is checked against its own handler. SCOPED_TRACE adds the path to any
        // failure raised inside the helper.
        expect_round_trip_and_sweep(FileType::FONT_DAT, file(path));
    }
    for (const char* path : {"FONT/kanji.dat", "FONT/kanji_b.dat", "FONT/unknown.dat"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::FONT_SIR0, file(path));
    }
    for (const char* path : {"FONT/banner.bin", "FONT/banner_c.bin", "FONT/banner_s.bin"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::BANNER_FONT, file(path));
    }
    for (const char* path : {"FONT/staffont.dat", "FONT/markfont.dat"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::GRAPHIC_FONT, file(path));
    }
    // The kinds are told apart: a font of one kind is no font of another.
    EXPECT_THROW(FileType::FONT_DAT.deserialize(file("FONT/banner.bin")), FormatError);
    EXPECT_THROW(FileType::FONT_SIR0.deserialize(file("FONT/kanji_rd.dat")), FormatError);
}

TEST(CharTableFont, PropertiesTablesAndImagesFollowTheKind) {
    const auto dat = FileType::FONT_DAT.deserialize(file("FONT/kanji_rd.dat"));
    // Cells in this kind are 12 pixels square.
    EXPECT_EQ(dat->get_entry_image_size(), 12);
    EXPECT_EQ(dat->get_entry_properties(), (std::vector<std::string>{"char", "width", "bprow"}));
    // The images are keyed by table number, one sheet per table; this demo font has tables 0 and
    // 1.
    const auto images = dat->to_image();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images.begin()->first, 0);
    EXPECT_EQ(images.rbegin()->first, 1);
    // 192 pixels is 16 cells of 12, so code c sits at column c % 16 and row c / 16. For 'A', 65
    // gives column 1 and row 4, whose pixel origin is (12, 48).
    EXPECT_EQ(images.at(0).width(), 192);
    EXPECT_TRUE(images.at(0).is_indexed());
    // Character 'A' sits at column 1, row 4: its glyph is the cell there.
    for (const auto& entry : dat->get_entries_from_table(0)) {
        if (entry->get_properties().at("char") != 65) continue;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                // The glyph is stored row by row, 12 pixels per row, so pixel (x, y) is at index y
                // * 12 + x.
                EXPECT_EQ(images.at(0).get_index(12 + x, 48 + y), entry->glyph()[static_cast<size_t>(y * 12 + x)]);
            }
        }
    }
    // Some entries lack the optional key; "char" and "width" are always there.
    size_t lacking = 0;
    for (const auto& entry : dat->get_entries_from_table(0)) {
        const auto properties = entry->get_properties();
        EXPECT_TRUE(properties.contains("char") && properties.contains("width"));
        lacking += properties.contains("bprow") ? 0 : 1;
    }
    // At least one entry must lack "bprow", so the case with the optional key absent is exercised.
    EXPECT_GT(lacking, 0u);

    const auto sir0 = FileType::FONT_SIR0.deserialize(file("FONT/kanji.dat"));
    // The SIR0 kind uses 16-pixel cells and its own property list, shown on the next line.
    EXPECT_EQ(sir0->get_entry_image_size(), 16);
    EXPECT_EQ(sir0->get_entry_properties(), (std::vector<std::string>{"char", "width", "cat", "padding"}));
    // The width reaches across one cell; codes and the further properties fill a byte.
    using Range = std::pair<int64_t, int64_t>;
    // The width range ends at the cell size, which differs by kind (16 here, 12 for the .dat
    // kind).
    EXPECT_EQ(sir0->get_property_range("width"), (Range{0, 16}));
    EXPECT_EQ(dat->get_property_range("width"), (Range{0, 12}));
    EXPECT_EQ(sir0->get_property_range("char"), (Range{0, 255}));
    EXPECT_EQ(dat->get_property_range("bprow"), (Range{0, 255}));
    // "bprow" is not a property of the SIR0 kind, so asking for its range is refused.
    EXPECT_THROW(sir0->get_property_range("bprow"), UserValueError);

    // A banner font is drawn in the first palette it is given.
    const auto banner = FileType::BANNER_FONT.deserialize(file("FONT/banner.bin"));
    const auto pal = FileType::PAL.deserialize(file("FONT/b_pal.bin"));
    // This is the palette drawn before any palette is set, kept for comparison.
    const auto grey = banner->to_image().at(0).palette();
    banner->set_palette(pal);
    // After set_palette, entry 15 of the image's palette comes from the first palette of the PAL
    // file.
    EXPECT_EQ(banner->to_image().at(0).palette()[15], pal->palettes[0][15]);
    EXPECT_NE(banner->to_image().at(0).palette(), grey);
}

TEST(CharTableFont, EntryChangesAreCheckedAndRefusalsChangeNothing) {
    auto font = FileType::FONT_SIR0.deserialize(file("FONT/kanji_b.dat"));
    auto entry = font->get_entries_from_table(0).front();
    const auto before = entry->get_properties();
    struct Case {
        const char* name;
        std::map<std::string, int64_t> change;
    };
    // Each case must throw UserValueError and leave the properties exactly as read before. The
    // duplicate case copies the code of the table's last entry. The last case pairs a valid width
    // with an invalid "cat", so the valid half must not be applied either.
    const Case refused[] = {
        {"width past the cell", {{"width", 17}}},
        {"negative", {{"cat", -1}}},
        {"byte overflow", {{"padding", 256}}},
        {"unknown key", {{"bprow", 1}}},
        {"duplicate code", {{"char", font->get_entries_from_table(0).back()->get_properties().at("char")}}},
        {"one bad key of two", {{"width", 3}, {"cat", 999}}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(entry->set_properties(c.change), UserValueError);
        EXPECT_EQ(entry->get_properties(), before);
    }
    // A width of 16 equals the cell size and is accepted, so the upper bound is inclusive.
    entry->set_properties({{"width", 16}, {"padding", 0}});
    EXPECT_EQ(entry->get_properties().at("width"), 16);

    // New entries take the lowest free code; a full table refuses more; deletion removes one.
    const size_t count = font->get_entries_from_table(0).size();
    // The new entry is appended at the end of the table and takes code 0, the lowest free code in
    // this demo table.
    auto created = font->create_entry_for_table(0);
    EXPECT_EQ(font->get_entries_from_table(0).size(), count + 1);
    EXPECT_EQ(font->get_entries_from_table(0).back(), created);
    EXPECT_EQ(created->get_properties().at("char"), 0);
    font->delete_entry(created);
    EXPECT_EQ(font->get_entries_from_table(0).size(), count);
    auto full = FileType::FONT_SIR0.deserialize(file("FONT/kanji.dat"));
    // 256 entries fill every one-byte code, so no free code is left for another entry.
    ASSERT_EQ(full->get_entries_from_table(1).size(), 256u);
    EXPECT_THROW(full->create_entry_for_table(1), UserValueError);
    // Another table is a new one.
    full->create_entry_for_table(9);
    EXPECT_TRUE(full->to_image().contains(9));
}

TEST(CharTableFont, XmlExportImportsBackAndRefusalsLeaveTheFontWhole) {
    for (const char* path : {"FONT/kanji_rd.dat", "FONT/kanji.dat"}) {
        SCOPED_TRACE(path);
        // The file name selects the handler: _rd.dat files are the .dat kind, and the others are
        // SIR0.
        const bool dat = std::string(path).ends_with("_rd.dat");
        std::shared_ptr<CharTableFont> font;
        if (dat) font = FileType::FONT_DAT.deserialize(file(path));
        else font = FileType::FONT_SIR0.deserialize(file(path));
        // The clone is kept untouched as the reference. kept points into it and stays valid while
        // original is alive.
        const auto original = std::shared_ptr<Model>(font->clone());
        const auto& kept = dynamic_cast<const CharTableFont&>(*original);

        FontXml exported = font->export_to_xml();
        // Through text, as the folder keeps it.
        pugi::xml_document reread;
        // The export is turned into text and parsed again, so the import is tested from the text
        // form rather than from the in-memory tree.
        ASSERT_TRUE(reread.load_string(font_xml_prettify(exported.root()).c_str()));
        auto fresh = std::shared_ptr<CharTableFont>(dynamic_cast<CharTableFont*>(font->clone().release()));
        // The entry list is copied before the loop, so deleting entries does not change the list
        // being walked.
        const auto all = fresh->all_entries();
        for (const auto& entry : all) fresh->delete_entry(entry);
        // With no entries there are no sheets left, so the import has to rebuild every table.
        ASSERT_TRUE(fresh->to_image().empty());
        fresh->import_from_xml(reread.document_element(), exported.tables);
        EXPECT_TRUE(*fresh == kept);
        EXPECT_EQ(fresh->to_image(), font->to_image());

        // Each of these is refused, and the font keeps every entry it had.
        auto rgba_tables = exported.tables;
        // The first sheet is turned into direct colour, which must raise NotIndexedImageError
        // rather than UserValueError.
        rgba_tables.begin()->second = rgba_tables.begin()->second.to_rgba();
        auto small_tables = exported.tables;
        // 32 × 32 is smaller than the sheets these fonts need.
        small_tables.begin()->second = small_tables.begin()->second.crop(0, 0, 32, 32);
        auto coloured_tables = exported.tables;
        // Inside the cell of 'A' (column 1, row 4), which table 0 of both fonts holds.
        const int cell = font->get_entry_image_size();
        // This pixel is two pixels into the cell of 'A' on each axis. The case expects index 15 to
        // lie past the sheet's colours.
        coloured_tables.at(0).set_index(cell + 2, 4 * cell + 2, 15);
        auto missing_table = exported.tables;
        // Removing the highest-numbered table's image leaves a table in the XML with no sheet.
        missing_table.erase(missing_table.rbegin()->first);
        struct Case {
            const char* name;
            std::string xml;
            std::map<uint8_t, lximage::Image> tables;
            bool not_indexed = false;
        };
        const std::string good = font_xml_prettify(exported.root());
        std::string bad_value = good;
        // Eight characters are replaced: width=" plus the first character of the value. For
        // example, width="12" becomes width="x2".
        bad_value.replace(bad_value.rfind("width=\""), 8, "width=\"x");
        std::string duplicate = good;
        const size_t last_char = duplicate.rfind("<Char ");
        // The last self-closing <Char .../> element is copied and inserted in front of itself, so
        // that character appears twice.
        duplicate.insert(last_char, duplicate.substr(last_char, duplicate.find("/>", last_char) + 2 - last_char));
        const Case cases[] = {
            {"direct colour", good, rgba_tables, true},
            {"wrong size", good, small_tables, false},
            {"index past the colours", good, coloured_tables, false},
            {"no image for a table", good, missing_table, false},
            {"value not a number", bad_value, exported.tables, false},
            {"character twice", duplicate, exported.tables, false},
            {"other root", "<Fonts/>", exported.tables, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_string(c.xml.c_str()));
            if (c.not_indexed) {
                EXPECT_THROW(font->import_from_xml(doc.document_element(), c.tables), NotIndexedImageError);
            } else {
                EXPECT_THROW(font->import_from_xml(doc.document_element(), c.tables), UserValueError);
            }
            // After each refusal the font must still equal the untouched clone, so no entry was
            // lost or half imported.
            EXPECT_TRUE(*font == kept);
        }
    }
}

TEST(GraphicFont, EntriesAreReplacedWholeOrNotAtAll) {
    auto font = FileType::GRAPHIC_FONT.deserialize(file("FONT/staffont.dat"));
    ASSERT_EQ(font->get_nb_entries(), 12u);
    // Slot 5 is empty, while slot 4 holds an image.
    EXPECT_FALSE(font->get_entry(5));
    ASSERT_TRUE(font->get_entry(4));
    // Index 12 is one past the 12 slots, so reading it is refused rather than returning empty.
    EXPECT_THROW(font->get_entry(12), Error);
    const auto pal = FileType::PAL.deserialize(file("FONT/staffont.pal"));
    font->set_palette(pal);
    // Each entry image takes its colours from the first palette of the PAL file.
    EXPECT_EQ(font->get_entry(0)->palette()[3], pal->palettes[0][3]);

    const GraphicFont before = *font;
    const auto picture = lximage::Image::new_indexed(8, 8, {{0, 0, 0, 255}, {255, 0, 0, 255}}, 1);
    struct Case {
        const char* name;
        std::vector<std::optional<lximage::Image>> images;
    };
    // In the first case the first image is valid and the bad one comes last, so the set must be
    // rejected as a whole. The second case is 257 pixels wide, which the font refuses.
    const Case refused[] = {
        {"direct colour last", {picture, std::nullopt, lximage::Image::new_rgba(8, 8)}},
        {"too wide", {picture, lximage::Image::new_indexed(257, 8, {{0, 0, 0, 255}})}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(font->set_entries(c.images), Error);
        EXPECT_EQ(*font, before);
    }
    // A nullopt leaves that slot empty, and the new list replaces the old 12 slots with 3.
    font->set_entries({picture, std::nullopt, picture});
    ASSERT_EQ(font->get_nb_entries(), 3u);
    EXPECT_FALSE(font->get_entry(1));
    EXPECT_EQ(font->get_entry(2)->get_index(3, 3), 1);
    // Serializing and reading back must give an equal font, including the empty slot.
    EXPECT_EQ(*FileType::GRAPHIC_FONT.deserialize(FileType::GRAPHIC_FONT.serialize(*font)), *font);
}

}  // namespace
}  // namespace lanternox_files
