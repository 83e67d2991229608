/*
 * Tests the static-data configuration. It is loaded by ROM or by game code, and the demo ROM's
 * binaries must match the configured section lengths and load addresses. Every shipped edition
 * must be consistent, and each call returns an independent copy. read_orvik_config is tested on
 * hand-written XML documents: it picks each edition's alternatives and refuses faulty data with
 * messages that name the fault and its line. An unknown game code is a UserValueError; faults in
 * the data are other Errors.
 */
#include "lanternox_files/static_data/orvik_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/str/string_codec.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

// Every block name the editors address, the string types' and the others.
const std::vector<std::string> BLOCK_NAMES = {
    "Item Names",
    "Move Names",
    "Pokemon Names",
    "Pokemon Categories",
    "Move Descriptions",
    "Item Long Descriptions",
    "Item Short Descriptions",
    "Trap Names",
    "Type Names",
    "Ability Names",
    "Ability Descriptions",
    "Portrait Names",
    "Ground Map Names",
    "Dungeon Names (Main)",
    "Dungeon Names (Selection)",
    "Dungeon Names (SetDungeonBanner)",
    "Dungeon Names (Banner)",
    "Default Team Names",
    "Explorer Ranks Names",
    "Pokemon LEVEL_UP Dialogue",
    "Pokemon WAIT Dialogue",
    "Pokemon HEALTHY Dialogue",
    "Pokemon HALF_LIFE Dialogue",
    "Pokemon PINCH Dialogue",
    "Pokemon GROUND_WAIT Dialogue",
    "Weather Names",
    "Tactics Names",
    "IQ Skills Names",
    "New Pokemon Names",
    "New Pokemon Categories",
};

// The overlay numbers are read from these names by binary_of.
const std::vector<std::string> SECTIONS = {"arm9",      "overlay0",  "overlay9", "overlay10",
                                           "overlay11", "overlay13", "overlay29"};

// "overlay" has seven letters, so substr(7) of "overlay29" is "29"; std::stoul throws on a name
// without a number, which only "arm9" avoids by the first branch.
const std::vector<uint8_t>& binary_of(const nds::Rom& rom, const std::string& section) {
    return section == "arm9" ? rom.arm9() : rom.overlay(static_cast<uint32_t>(std::stoul(section.substr(7)))).data;
}

TEST(OrvikConfig, DemoRomHasLanguagesBlocksAndSections) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    auto data = get_orvik_config_for_rom(rom);
    EXPECT_EQ(data->game_code, "LNXE");
    EXPECT_FALSE(data->game_edition.empty());
    // The demo edition's texts are encoded as cp1252.
    EXPECT_EQ(data->string_encoding, "cp1252");

    std::vector<std::string> languages;
    for (const auto& language : data->string_index_data.languages) {
        languages.push_back(language.name + "|" + language.locale + "|" + language.filename);
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"English|en-US|text_en.str", "French|fr-FR|text_fr.str",
                                                   "German|de-DE|text_de.str"}));

    for (const auto& name : BLOCK_NAMES) {
        EXPECT_TRUE(data->string_index_data.string_blocks.contains(name)) << name;
    }

    // The demo builds its binaries to the static data's measure; the two must not drift apart.
    for (const auto& name : SECTIONS) {
        // get() looks up a section by name; overlay99 below shows that an unknown name throws
        // Error.
        const Pmd2Binary& section = data->bin_sections.get(name);
        EXPECT_EQ(section.name, name);
        // The configured length must equal the byte size of the built binary.
        EXPECT_EQ(section.length, binary_of(rom, name).size()) << name;
        if (name != "arm9") {
            EXPECT_EQ(section.loadaddress, rom.overlay(static_cast<uint32_t>(std::stoul(name.substr(7)))).ram_address);
        }
    }
    // The named accessors must return the same object as get(), not a copy.
    EXPECT_EQ(&data->bin_sections.arm9(), &data->bin_sections.get("arm9"));
    EXPECT_EQ(&data->bin_sections.overlay29(), &data->bin_sections.get("overlay29"));
    EXPECT_THROW(data->bin_sections.get("overlay99"), Error);
}

TEST(OrvikConfig, UnknownGameCodeIsAUserErrorNamingIt) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    // An id code with no matching edition must give a UserValueError that quotes the code; any
    // other exception type escapes the handler and fails the test.
    rom.set_id_code("QQZX");
    try {
        get_orvik_config_for_rom(rom);
        FAIL() << "no error";
    } catch (const UserValueError& e) {
        EXPECT_NE(std::string(e.what()).find("QQZX"), std::string::npos) << e.what();
    }
}

// Checks every shipped edition: the reader accepts it and its string index is usable as the
// string editor lays it out (ordered, non-overlapping, large enough for the expanded list).
TEST(OrvikConfig, EveryShippedEditionIsConsistent) {
    // At least three editions are shipped, and LNXE is among them.
    auto codes = supported_game_codes();
    EXPECT_GE(codes.size(), 3u);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "LNXE"), codes.end());
    for (const auto& code : codes) {
        SCOPED_TRACE(code);
        auto data = get_orvik_config_for_game_code(code);
        // Each edition's encoding must be one the string codec can handle.
        EXPECT_TRUE(StringCodec::is_supported(data->string_encoding));
        EXPECT_FALSE(data->string_index_data.languages.empty());
        for (const auto& name : BLOCK_NAMES) EXPECT_TRUE(data->string_index_data.string_blocks.contains(name)) << name;

        // Blocks are checked in iteration order, which keeps the file's order, so the shipped
        // files must list blocks by position. For example, [0,5) then [5,9) passes because begin 5
        // is not below the previous end 5.
        uint32_t previous_end = 0;
        for (const auto& block : data->string_index_data.string_blocks) {
            EXPECT_GE(block.begin, previous_end) << block.name << " overlaps or is out of order";
            EXPECT_GT(block.end, block.begin) << block.name;
            previous_end = block.end;
        }
        const auto& blocks = data->string_index_data.string_blocks;
        // These block sizes are fixed counts that every edition must provide.
        EXPECT_EQ(blocks.get("Pokemon Names").size(), 600u);
        EXPECT_EQ(blocks.get("New Pokemon Names").size(), 2048u);
        EXPECT_EQ(blocks.get("New Pokemon Categories").size(), 2048u);

        // Both patches must have markers in every edition, or they could not be detected there.
        for (const char* patch : {"ExpandPokeList", "ProvideATUPXSupport"}) {
            EXPECT_FALSE(data->asm_patches_constants.patches.get(patch).markers.empty()) << patch;
        }
        EXPECT_EQ(data->dungeon_data.item_categories.at(6).name, "Poké");
        EXPECT_EQ(data->script_data.face_names.size(), 20u);
        EXPECT_TRUE(data->animation_names.contains(0));
    }
    // Editions differ: LNXP has five languages, and LNXJ's first language is ja-JP.
    EXPECT_EQ(get_orvik_config_for_game_code("LNXP")->string_index_data.languages.size(), 5u);
    EXPECT_EQ(get_orvik_config_for_game_code("LNXJ")->string_index_data.languages.at(0).locale, "ja-JP");
}

TEST(OrvikConfig, EachCallGivesAnIndependentCopy) {
    // Each call must return a fresh copy, so edits to it cannot reach later callers.
    auto first = get_orvik_config_for_game_code("LNXE");
    const size_t levels = first->script_data.level_list.size();
    first->script_data.level_list.push_back({7, 0, 1, 2, -1, "EDITED"});
    first->dungeon_data.item_categories.at(0).items.push_back(12);
    auto second = get_orvik_config_for_game_code("LNXE");
    EXPECT_EQ(second->script_data.level_list.size(), levels);
    // The derived by-name lookup of the second copy must not see the level added to the first.
    EXPECT_FALSE(second->script_data.level_list_by_name().contains("EDITED"));
    EXPECT_TRUE(second->dungeon_data.item_categories.at(0).items.empty());
}

// A minimal document with two editions, A (code AAAA) and B (code BBBB); `binaries` and `body`
// are inserted into it.
std::string document(
    const std::string& body,
    const std::string& overlay13 = R"(<Binary name="overlay13" loadaddress="0x2300000" length="0x100"/>)") {
    // The six binaries share one load address and length 0x1000. overlay13 is a parameter so a
    // case can leave it out, and its length 0x100 lets the offsets below fall just outside it.
    std::string binaries;
    for (const char* name : {"arm9", "overlay0", "overlay9", "overlay10", "overlay11", "overlay29"}) {
        binaries += std::string(R"(<Binary name=")") + name + R"(" loadaddress="0x2000000" length="0x1000"/>)";
    }
    // The body goes after the closing Binaries tag, so a body with its own Binaries section is a
    // second section read together with the first.
    return R"(<?xml version="1.0"?>
<Pmd2Data formatversion="1">
  <Editions>
    <Edition id="A" gamecode="AAAA" version="V" region="North" encoding="cp1252"/>
    <Edition id="B" gamecode="BBBB" version="V" region="South" encoding="utf-8"/>
  </Editions>
  <Binaries>)" +
           binaries + overlay13 + R"(</Binaries>
)" + body + "\n</Pmd2Data>\n";
}

TEST(OrvikConfigReader, ReadsTheAlternativeOfEachEdition) {
    std::string xml = document(R"(
  <Binaries>
    <Binary name="overlay1" loadaddress="0x2100000" length="0x40" editions="A">
      <Block name="Switch" offset="0x10" length="4" type="u32" description="d"/>
    </Binary>
    <Binary name="overlay1" loadaddress="0x2200000" length="0x80" editions="B">
      <Block name="Switch" offset="0x20" length="4"/>
    </Binary>
  </Binaries>
  <Languages>
    <Language name="One" name_localized="Un" locale="xx-XX" filename="a.str" m2n="m" n2m="n" i2n="i"/>
    <Language name="Two" name_localized="Deux" locale="yy-YY" filename="b.str" m2n="m" n2m="n" i2n="i" editions="B"/>
  </Languages>
  <StringBlocks>
    <StringBlock name="Zeta" begin="5" end="9"/>
    <StringBlock name="Alpha" begin="0" end="5"/>
  </StringBlocks>
  <AsmPatches>
    <Patch name="P">
      <Parameter name="count" label="Count" type="INTEGER" default="0x10"/>
      <Parameter name="mode" label="Mode" type="SELECT">
        <Option label="Fast" value="1"/><Option label="Slow" value="2"/>
      </Parameter>
      <Marker binary="overlay1" block="Switch" original="1" applied="2" editions="A"/>
    </Patch>
  </AsmPatches>
  <ScriptData>
    <Levels><Level id="3" name="TOWN" mapty="1" nameid="4" mapid="5" weather="-1"/></Levels>
    <Bgms><Bgm id="2" name="Song" loops="false"/></Bgms>
  </ScriptData>)");
    // One document read for two game codes; each result keeps only the elements that apply to its
    // edition.
    auto a = read_orvik_config(xml, "AAAA");
    auto b = read_orvik_config(xml, "BBBB");
    EXPECT_EQ(a->game_edition, "A");
    EXPECT_EQ(b->string_encoding, "utf-8");
    // overlay1 is given twice with different editions; each edition gets its own load address and
    // block offset.
    EXPECT_EQ(a->bin_sections.get("overlay1").loadaddress, 0x2100000u);
    EXPECT_EQ(b->bin_sections.get("overlay1").loadaddress, 0x2200000u);
    const auto& a_switch = a->bin_sections.get("overlay1").blocks.get("Switch");
    EXPECT_EQ(a_switch.offset, 0x10u);
    // address_of adds the block offset to the load address: 0x2100000 + 0x10 = 0x2100010.
    EXPECT_EQ(a->bin_sections.get("overlay1").address_of(a_switch), 0x2100010u);
    EXPECT_EQ(b->bin_sections.get("overlay1").blocks.get("Switch").offset, 0x20u);
    // Language "One" has no editions attribute and applies to both; "Two" applies to B only, so A
    // has 1 and B has 2.
    EXPECT_EQ(a->string_index_data.languages.size(), 1u);
    EXPECT_EQ(b->string_index_data.languages.size(), 2u);

    // Blocks keep the file's order, not the name's or the start's.
    std::vector<std::string> order;
    for (const auto& block : a->string_index_data.string_blocks) order.push_back(block.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Zeta", "Alpha"}));

    const Pmd2Patch& patch = a->asm_patches_constants.patches.get("P");
    EXPECT_EQ(patch.markers.size(), 1u);
    // The only marker is limited to edition A, so B's copy of the patch has none.
    EXPECT_TRUE(b->asm_patches_constants.patches.get("P").markers.empty());
    // The default is kept as the text "0x10", not as a parsed number.
    EXPECT_EQ(patch.parameters.get("count").default_value, "0x10");
    EXPECT_EQ(patch.parameters.get("mode").type, Pmd2PatchParameterType::SELECT);
    EXPECT_EQ(patch.parameters.get("mode").options.size(), 2u);

    EXPECT_EQ(a->script_data.level_list_by_name().at("TOWN").weather, -1);
    // mapty="1" maps to TILESET, and weather -1 is kept as a signed value.
    EXPECT_EQ(a->script_data.level_list.at(0).mapty_enum(), Pmd2ScriptLevelMapType::TILESET);
    EXPECT_FALSE(a->script_data.bgms_by_id().at(2).loops);
}

struct BadDocument {
    const char* what;
    std::string xml;
    const char* message;  // a part of the error text
};

// Every faulty document must throw an Error that is not a UserValueError, and its message must
// contain the case's text.
TEST(OrvikConfigReader, RefusesFaultyDataNamingTheFault) {
    // Replaces the default overlay13 element, so the document lacks that binary.
    const std::string no_overlay13 = "";
    // Worked limits: offset 0xe plus length 4 is 0x12, past the binary's 0x10; 0xfe + 4 = 0x102
    // and 0xf0 + 0x20 = 0x110 both pass overlay13's 0x100. The second arm9 repeats one already in
    // the base document, and edition C is neither A nor B.
    const std::vector<BadDocument> cases = {
        {"not XML", "<Pmd2Data formatversion=\"1\"><Editions>", "does not parse"},
        {"other root", "<Other/>", "root element"},
        {"newer format", "<Pmd2Data formatversion=\"2\"><Editions/></Pmd2Data>", "format version"},
        {"missing attribute", document(R"(<Binaries><Binary name="overlay1" loadaddress="0x10"/></Binaries>)"),
         "'length'"},
        {"unknown attribute",
         document(R"(<StringBlocks><StringBlock name="X" begin="1" end="2" colour="red"/></StringBlocks>)"),
         "unknown attribute 'colour'"},
        {"misplaced element", document(R"(<StringBlocks><Block name="X" begin="1" end="2"/></StringBlocks>)"),
         "not allowed"},
        {"unknown section", document("<Sounds/>"), "not a section"},
        {"not a number", document(R"(<StringBlocks><StringBlock name="X" begin="12x" end="20"/></StringBlocks>)"),
         "not a number"},
        {"number out of range",
         document(R"(<ScriptData><FaceNames><Face id="70000" name="F"/></FaceNames></ScriptData>)"),
         "not a number in range"},
        {"negative unsigned", document(R"(<StringBlocks><StringBlock name="X" begin="-1" end="20"/></StringBlocks>)"),
         "not a number in range"},
        {"block outside binary",
         document(
             R"(<Binaries><Binary name="overlay1" loadaddress="0" length="0x10"><Block name="B" offset="0xe" length="4"/></Binary></Binaries>)"),
         "outside its binary"},
        {"duplicate block name",
         document(
             R"(<StringBlocks><StringBlock name="X" begin="1" end="2"/><StringBlock name="X" begin="3" end="4"/></StringBlocks>)"),
         "repeats the name 'X'"},
        {"duplicate binary", document(R"(<Binaries><Binary name="arm9" loadaddress="0" length="4"/></Binaries>)"),
         "repeats the binary 'arm9'"},
        {"block ends before it begins",
         document(R"(<StringBlocks><StringBlock name="X" begin="5" end="4"/></StringBlocks>)"),
         "ends before it begins"},
        {"marker to a missing block",
         document(
             R"(<AsmPatches><Patch name="P"><Marker binary="arm9" block="Nowhere" original="1" applied="2"/></Patch></AsmPatches>)"),
         "needs a 4-byte block 'Nowhere'"},
        {"marker without difference",
         document(
             R"(<AsmPatches><Patch name="P"><Marker binary="arm9" block="B" original="1" applied="1"/></Patch></AsmPatches>)"),
         "cannot tell applied from original"},
        {"marker outside its binary",
         document(
             R"(<AsmPatches><Patch name="P"><Marker binary="overlay13" offset="0xfe" original="1" applied="2"/></Patch></AsmPatches>)"),
         "lies outside the binary 'overlay13'"},
        {"marker with block and offset",
         document(
             R"(<AsmPatches><Patch name="P"><Marker binary="arm9" block="B" offset="0" original="1" applied="2"/></Patch></AsmPatches>)"),
         "either a block or an offset"},
        {"unknown patch category",
         document(R"(<AsmPatches><Patch name="P" category="misc"/></AsmPatches>)"), "unknown category 'misc'"},
        {"hunk on a missing block",
         document(R"(<AsmPatches><Patch name="P"><Hunk binary="arm9" block="Nowhere">nop</Hunk></Patch></AsmPatches>)"),
         "unknown block 'Nowhere'"},
        {"hunk outside its binary",
         document(
             R"(<AsmPatches><Patch name="P"><Hunk binary="overlay13" offset="0xf0" maxsize="0x20">nop</Hunk></Patch></AsmPatches>)"),
         "lies outside the binary 'overlay13'"},
        {"unknown edition", document(R"(<Languages editions="A C"/>)"), "unknown edition 'C'"},
        {"required binary missing", document("", no_overlay13), "overlay13"},
        {"select without options",
         document(R"(<AsmPatches><Patch name="P"><Parameter name="m" label="M" type="SELECT"/></Patch></AsmPatches>)"),
         "options exactly when"},
        {"unknown map type",
         document(
             R"(<ScriptData><Levels><Level id="1" name="L" mapty="9" nameid="0" mapid="0" weather="0"/></Levels></ScriptData>)"),
         "unknown map type"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        try {
            read_orvik_config(bad.xml, "AAAA");
            // Reached only when reading did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const UserValueError& e) {
            // This handler comes before the one for Error, so a UserValueError is caught here and
            // reported as the wrong kind of fault.
            ADD_FAILURE() << "a fault of the data is not the user's: " << e.what();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
        }
    }
}

// Blank lines come before the faulty block, so the reported line must count them.
TEST(OrvikConfigReader, FaultsNameTheirLine) {
    std::string xml =
        document("\n\n<StringBlocks>\n<StringBlock name=\"X\" begin=\"oops\" end=\"2\"/>\n</StringBlocks>");
    // Computes the line of "oops" as one more than the number of newlines before it, instead of a
    // fixed number that would change whenever the base document changes.
    size_t line =
        1 + static_cast<size_t>(std::count(xml.begin(), xml.begin() + static_cast<long>(xml.find("oops")), '\n'));
    try {
        read_orvik_config(xml, "AAAA");
        FAIL() << "accepted";
    } catch (const Error& e) {
        // The message must contain "line " followed by that number.
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(line)), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace lanternox_files
