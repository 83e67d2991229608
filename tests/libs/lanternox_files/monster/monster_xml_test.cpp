/*
 * Exports a monster to XML and imports it into a different monster, checking which parts are
 * replaced and which are kept. Monster holds a full source and hands its members out by pointer
 * through parts(). Target holds other values and imports through monster_xml_import. The tests
 * cover a full round trip through pretty-printed text, parts left out of the export or withheld
 * from the import, and the rule that the level count must match. They also cover malformed
 * documents, which must throw FormatError and leave the target exactly as it was.
 */
#include "lanternox_files/monster/monster_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry_fields.h"

namespace lanternox_files {
namespace {

MdEntry entry_with(int seed) {
    MdEntry e;
    // Each field gets min + (seed * 37 + first letter * 11) mod span. For example, a field from 0
    // to 255 named base_atk with seed 1 gets 37 + 98 * 11 = 1115, and 1115 mod 256 = 91.
    for (const auto& field : md_entry_fields()) {
        // The span counts both ends, so a field from 0 to 255 has span 256 and the value never
        // passes max.
        const int64_t span = field.max - field.min + 1;
        field.set(e, field.min + (seed * 37 + static_cast<int64_t>(field.name[0]) * 11) % span);
    }
    return e;
}

KaoImage portrait(uint8_t shade) {
    KaoImage image;
    for (size_t c = 0; c < image.palette.size(); ++c) {
        // Each palette colour mixes its index with the shade, so portraits with different shades
        // differ in their palettes.
        image.palette[c] = {static_cast<uint8_t>(c * 16), shade, static_cast<uint8_t>(255 - c), 255};
    }
    // Pixel p holds (p + shade) % 16, a palette index from 0 to 15, so each shade also shifts the
    // pixel pattern.
    for (size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = static_cast<uint8_t>((p + shade) % 16);
    return image;
}

struct Monster {
    MdEntry md1 = entry_with(1), md2 = entry_with(2);
    // French exists only in the source and German only in the target, which lets the import test
    // check the per-language rule.
    MonsterNames names = {{"English", {"Alpha", "Cat A"}}, {"French", {"Alphe", "Cat B"}}};
    MoveLearnset moves{{{10, 1}, {11, 5}}, {3, 4}, {7}};
    MoveLearnset moves2{{{12, 2}}, {}, {8, 9}};
    LevelBinEntry stats;
    // Both slot vectors have KAO_SUBENTRIES entries. Only slots 0 and 5, and slot 1 of the second
    // vector, are filled; the rest stay empty.
    PortraitSlots portraits = PortraitSlots(KAO_SUBENTRIES), portraits2 = PortraitSlots(KAO_SUBENTRIES);
    Monster() {
        stats.levels = {{0, 5, 1, 2, 3, 4}, {1000, 6, 2, 2, 2, 2}};
        portraits[0] = portrait(3);
        portraits[5] = portrait(9);
        portraits2[1] = portrait(20);
    }
    MonsterXmlParts parts() const {
        // The trailing four numbers carry the forms' values. The import test reads 4 back as the
        // first form's personality and 3 as the second form's idle animation.
        return {&md1, &md2, &names, &moves, &moves2, &stats, &portraits, &portraits2, 4, 5, 2, 3};
    }
};

// Another monster to import into: every part different from Monster's.
struct Target {
    MdEntry md1 = entry_with(7), md2 = entry_with(8);
    MonsterNames names = {{"English", {"Other", "Cat X"}}, {"German", {"Ander", "Cat Y"}}};
    MoveLearnset moves, moves2;
    LevelBinEntry stats;
    PortraitSlots portraits = PortraitSlots(KAO_SUBENTRIES), portraits2 = PortraitSlots(KAO_SUBENTRIES);
    // The forms start from (0, 0) and (1, 1), so the imported personality and idle animation must
    // replace them.
    GenderedConvertEntry form1{&md1, 0, 0}, form2{&md2, 1, 1};
    Target() {
        stats.levels = {{9, 1, 1, 1, 1, 1}, {900, 2, 2, 2, 2, 2}};
        // Slot 2 is filled only here, not in the source, so importing must clear it.
        portraits[2] = portrait(50);
    }
    void import(const pugi::xml_node& root) {
        monster_xml_import(root, form1, form2, &names, &moves, &moves2, &stats, &portraits, &portraits2);
    }
};

TEST(MonsterXml, AnExportImportsIntoAnotherMonsterPartForPart) {
    const Monster source;
    const auto document = monster_xml_export("LNX", source.parts());
    // Going through prettified text and a fresh parse tests the import on saved text rather than
    // only on the tree the export built.
    const std::string text = prettify(document.document_element());
    pugi::xml_document read;
    ASSERT_TRUE(read.load_string(text.c_str()));
    Target target;
    target.import(read.document_element());
    EXPECT_EQ(target.md1, source.md1);
    EXPECT_EQ(target.md2, source.md2);
    EXPECT_EQ(target.form1.personality, 4);
    EXPECT_EQ(target.form2.idle_anim, 3);
    // Languages the target has take the document's pair; others stay as they were.
    EXPECT_EQ(target.names.at("English"), source.names.at("English"));
    EXPECT_EQ(target.names.at("German"), (std::pair<std::string, std::string>{"Ander", "Cat Y"}));
    EXPECT_EQ(target.names.count("French"), 0u);
    EXPECT_EQ(target.moves, source.moves);
    EXPECT_EQ(target.moves2, source.moves2);
    EXPECT_EQ(target.stats, source.stats);
    // Slots the document leaves empty become empty.
    EXPECT_EQ(target.portraits, source.portraits);
    EXPECT_EQ(target.portraits2, source.portraits2);
}

TEST(MonsterXml, MissingPartsAndPartsGivenAsNoneStayAlone) {
    Monster source;
    // Only the first gender entry and the stats are exported; every other part pointer stays
    // unset.
    MonsterXmlParts parts;
    parts.md_gender1 = &source.md1;
    parts.stats = &source.stats;
    const auto document = monster_xml_export("LNX", parts);
    Target target;
    const Target before;
    GenderedConvertEntry withheld{nullptr, std::nullopt, std::nullopt};
    // The second form is withheld, and stats, second moves and second portraits are passed as
    // null. Even the exported stats must therefore stay out, and names, moves and portraits are
    // kept because the document has none.
    monster_xml_import(document.document_element(), target.form1, withheld, &target.names, &target.moves, nullptr,
                       nullptr, &target.portraits, nullptr);
    EXPECT_EQ(target.md1, source.md1);
    EXPECT_EQ(target.md2, before.md2);
    EXPECT_EQ(target.form1.personality, 0);  // the document holds none
    EXPECT_EQ(target.names, before.names);
    EXPECT_EQ(target.stats, before.stats);
    EXPECT_EQ(target.portraits, before.portraits);
    EXPECT_EQ(document.document_element().attribute("gameVersion").value(), std::string("LNX"));
}

TEST(MonsterXml, StatsOfAnotherLevelCountAreRefusedNamingBothCounts) {
    Monster source;
    // The source now has one level while the target keeps two.
    source.stats.levels.pop_back();
    const auto document = monster_xml_export("LNX", source.parts());
    Target target;
    try {
        target.import(document.document_element());
        FAIL() << "one level imported over two";
    } catch (const FormatError& error) {
        // The message names both counts, so the reader of the error sees which side differs.
        EXPECT_NE(std::string(error.what()).find("<Stats> holds 1 levels, the Pokémon has 2."), std::string::npos)
            << error.what();
    }
    // Without level data to replace, the count is not asked for.
    GenderedConvertEntry none1, none2;
    // With every part null and both forms empty, the import has nothing to write, so the one-level
    // stats are never compared with a count.
    EXPECT_NO_THROW(monster_xml_import(document.document_element(), none1, none2, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr));
}

TEST(MonsterXml, ABadDocumentChangesNothing) {
    const Monster source;
    const std::string good = prettify(monster_xml_export("LNX", source.parts()).document_element());
    // The text with the first occurrence of `from` replaced (with `all`, every occurrence).
    auto replaced = [&good](const std::string& from, const std::string& to, bool all = false) {
        std::string text = good;
        // Each searched text must be found. A typo in a case would otherwise leave the good
        // document in the list, and that case would then fail for the wrong reason.
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        while (at != std::string::npos) {
            text.replace(at, from.size(), to);
            // With all, the search resumes after the inserted text, so a replacement that contains
            // the searched text is not matched again.
            at = all ? text.find(from, at + to.size()) : std::string::npos;
        }
        return text;
    };
    // Reads the exported base_atk value, so the cases can match the exact attribute text.
    const std::string base_atk = std::to_string(md_entry_field("base_atk")->get(source.md1));
    struct Case {
        const char* what;
        std::string text;
    };
    // Every case still parses as XML, so only the import can refuse it. Renaming every Pokemon
    // changes the opening and closing tags together. In the no-levels case, the 8 skips the length
    // of </Stats>. The one-level case deletes the second level, and the three-levels case inserts
    // a level before it.
    const Case cases[] = {
        {"wrong root", replaced("Pokemon", "Monster", true)},
        {"value out of range", replaced("name=\"base_atk\" value=\"" + base_atk + "\"", "name=\"base_atk\" value=\"256\"")},
        {"not a number", replaced("name=\"base_atk\" value=\"" + base_atk + "\"", "name=\"base_atk\" value=\"x\"")},
        {"missing field", replaced("<Field name=\"base_atk\" value=\"" + base_atk + "\" />", "")},
        {"unknown field", replaced("name=\"base_atk\"", "name=\"base_attack\"")},
        {"move id too large", replaced("<Move id=\"7\" />", "<Move id=\"70000\" />")},
        {"short pixels", replaced("pixels=\"", "pixels=\"0")},
        {"form 3", replaced("form=\"2\"", "form=\"3\"")},
        // The target has two levels: a document with fewer or more would change the size of its level data.
        {"no levels", good.substr(0, good.find("<Stats>")) + "<Stats />" + good.substr(good.find("</Stats>") + 8)},
        {"one level", replaced("<Level exp=\"1000\" hp=\"6\" atk=\"2\" spatk=\"2\" def=\"2\" spdef=\"2\" />", "")},
        {"three levels", replaced("<Level exp=\"1000\"", "<Level exp=\"1\" hp=\"1\" atk=\"1\" spatk=\"1\" def=\"1\" "
                                                     "spdef=\"1\" /><Level exp=\"1000\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document read;
        // Asserting the parse separates a broken test text from a refused import.
        ASSERT_TRUE(read.load_string(c.text.c_str()));
        Target target;
        const Target before;
        // The import must throw, and the comparisons that follow show it wrote nothing before
        // throwing, even for faults found late in the document.
        EXPECT_THROW(target.import(read.document_element()), FormatError);
        EXPECT_EQ(target.md1, before.md1);
        EXPECT_EQ(target.md2, before.md2);
        EXPECT_EQ(target.form1.personality, before.form1.personality);
        EXPECT_EQ(target.names, before.names);
        EXPECT_EQ(target.moves, before.moves);
        EXPECT_EQ(target.stats, before.stats);
        EXPECT_EQ(target.portraits, before.portraits);
    }
}

}  // namespace
}  // namespace lanternox_files
