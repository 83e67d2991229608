/*
 * Tests the patcher against the demo ROM: which patches read as applied, what apply writes, and
 * how packaged .vornpatch zips are loaded or refused. Built-in patches are judged through markers
 * the static data places in arm9 or overlays. A Patcher changes the rom it was given, which each
 * test then reads directly. The package tests write archives with write_zip into a temporary
 * directory and load them with add_pkg. They then check the written bytes and warnings, and check
 * that refused or failing packages leave the saved ROM identical to a fresh demo.
 */
#include "lanternox_files/patch/patcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "base/error.h"
#include "demo_rom.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/patch_warnings.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "nds/rom.h"
#include "package_writer.h"
#include "support/temp_dir.h"

namespace lanternox_files {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Patcher, MarkedPatchesAreAppliedOnlyOnTheExpandedDemo) {
    struct Variant {
        bool expanded;
        bool applied;
    };
    // The plain demo has none of these marked patches and the expanded demo has all of them; only
    // DemoFastText is in both.
    for (Variant v : {Variant{false, false}, Variant{true, true}}) {
        SCOPED_TRACE(v.expanded ? "expanded" : "plain");
        nds::Rom rom = lanternox_demo::build_demo_rom({.small = true, .expanded = v.expanded});
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        EXPECT_EQ(patcher.is_applied("ExpandPokeList"), v.applied);
        EXPECT_EQ(patcher.is_applied("ProvideATUPXSupport"), v.applied);
        EXPECT_EQ(patcher.is_applied("ChangePokemonGroundAnim"), v.applied);
        EXPECT_EQ(patcher.is_applied("SpriteSizeInMonsterData"), v.applied);
        EXPECT_EQ(patcher.is_applied("EditGuestPokemon"), v.applied);
        EXPECT_EQ(patcher.is_applied("UnusedDungeonChance"), v.applied);
        // The one patch the demo is built with, in every variant.
        EXPECT_TRUE(patcher.is_applied("DemoFastText"));
    }
}

TEST(Patcher, EachMarkerDecidesForItsOwnPatch) {
    nds::Rom rom = lxtest::small_demo_rom();
    auto data = get_orvik_config_for_rom(rom);
    // Apply only the list expansion by hand, at the place the static data names.
    const Pmd2PatchMarker& marker = data->asm_patches_constants.patches.get("ExpandPokeList").markers.at(0);
    const Pmd2BinaryBlock& block = data->bin_sections.get(marker.binary).blocks.get(marker.block);
    ASSERT_EQ(marker.binary, "overlay29");
    std::vector<uint8_t> overlay = rom.overlay(29).data;
    // Writes the marker's applied word at the block's offset. Only this marker changes, so
    // ProvideATUPXSupport still reads as not applied.
    lxbase::put_u32(overlay, block.offset, marker.applied);
    rom.set_overlay(29, overlay);

    Patcher patcher(rom, data);
    EXPECT_TRUE(patcher.is_applied("ExpandPokeList"));
    EXPECT_FALSE(patcher.is_applied("ProvideATUPXSupport"));
}

TEST(Patcher, PatchesItCannotJudgeAreNotImplementedAndUnknownNamesAreFaults) {
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    // These are patches the patcher cannot judge on this ROM. Both is_applied and apply throw
    // PatchNotImplementedError for them.
    for (const char* name : {"ExtractDungeonData"}) {
        SCOPED_TRACE(name);
        try {
            patcher.is_applied(name);
            ADD_FAILURE() << name << " answered";
        } catch (const PatchNotImplementedError& e) {
            // The message must name both the patch and the reason.
            EXPECT_NE(std::string(e.what()).find("not implemented for this ROM"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_THROW(patcher.apply(name), PatchNotImplementedError);
    }
    // An unknown name is a different error from a known but unjudgeable one, and every entry point
    // raises it.
    EXPECT_THROW(patcher.is_applied("NoSuchPatch"), UnknownPatchError);
    EXPECT_THROW(patcher.get("NoSuchPatch"), UnknownPatchError);
    EXPECT_THROW(patcher.apply("NoSuchPatch"), UnknownPatchError);
}

TEST(Patcher, ABinaryTooShortForItsMarkerIsAFormatError) {
    nds::Rom rom = lxtest::small_demo_rom();
    auto data = get_orvik_config_for_rom(rom);
    // Sixteen bytes of overlay29 cannot hold the marker, so reading it must throw FormatError
    // rather than read past the data.
    rom.set_overlay(29, std::vector<uint8_t>(16));
    EXPECT_THROW(Patcher(rom, data).is_applied("ExpandPokeList"), lxbase::FormatError);
}

TEST(Patcher, ListsHandlersWithCategoriesAndDependencies) {
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    auto handlers = patcher.list();
    // Fifteen built-in handlers, with ExpandPokeList listed first.
    ASSERT_EQ(handlers.size(), 15u);
    EXPECT_EQ(handlers.front()->name(), "ExpandPokeList");
    std::set<std::string> names;
    std::set<PatchCategory> categories;
    for (const auto& h : handlers) {
        names.insert(h->name());
        categories.insert(h->category());
        EXPECT_FALSE(h->author().empty()) << h->name();
    }
    // No two handlers share a name.
    EXPECT_EQ(names.size(), handlers.size());
    EXPECT_GE(categories.size(), 3u);

    // The diamond: the quest log needs the text filter and the camera shake, both the routines.
    auto depends = [&](const char* name) {
        auto* dependant = dynamic_cast<const DependantPatch*>(patcher.get(name).get());
        return dependant ? dependant->depends_on() : std::vector<std::string>{"<none>"};
    };
    EXPECT_EQ(depends("DemoQuestLog"), (std::vector<std::string>{"DemoTextFilter", "DemoCameraShake"}));
    EXPECT_EQ(depends("DemoTextFilter"), std::vector<std::string>{"DemoBaseRoutines"});
    EXPECT_EQ(depends("DemoCameraShake"), std::vector<std::string>{"DemoBaseRoutines"});
    EXPECT_TRUE(depends("DemoBaseRoutines").empty());
    EXPECT_EQ(patcher.get("DemoTextFilter")->category(), PatchCategory::IMPROVEMENT_TWEAK);
    EXPECT_EQ(print_name(PatchCategory::BUG_FIXES), "Bug Fixes");
}

// Every byte of the two binaries but those in [offset, offset + size) of `binary` is the same.
const Bytes& bytes_of(const nds::Rom& rom, const std::string& name) {
    // Any name but arm9 must be overlay followed by a number. The seven letters of overlay are
    // skipped, so overlay29 gives 29.
    return name == "arm9" ? rom.arm9() : rom.overlay(static_cast<uint32_t>(std::stoul(name.substr(7)))).data;
}

void expect_only_changed(const nds::Rom& before, const nds::Rom& after, const std::string& binary, uint32_t offset,
                         size_t size) {
    // Only the four binaries that these patches write are compared.
    for (const std::string name : {"arm9", "overlay10", "overlay11", "overlay29"}) {
        Bytes a = bytes_of(before, name), b = bytes_of(after, name);
        ASSERT_EQ(a.size(), b.size()) << name;
        if (name == binary) {
            // Copies the hunk from the new bytes into the old, so the two buffers are equal only
            // if nothing outside the hunk changed.
            std::copy(b.begin() + offset, b.begin() + offset + static_cast<std::ptrdiff_t>(size), a.begin() + offset);
        }
        EXPECT_TRUE(a == b) << name << " changed outside the hunk";
    }
}

TEST(Patcher, AppliedHunksHoldExactlyTheAssembledBytes) {
    struct Case {
        const char* name;
        std::optional<PatchParameters> parameters;
        const char* binary;
        uint32_t offset;  // in the North American edition
        Bytes code;
    };
    // Each demo routine ends with these four bytes.
    const Bytes BX_LR = {0x1e, 0xff, 0x2f, 0xe1};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // DemoQuestLog's two calls trace the same way as DemoCameraShake's. The first bl is at
    // 0x4a9c4: (0x4a920 - 0x4a9c4 - 8) / 4 = -0x2b, stored as d5 ff ff, which calls the text
    // filter. The second is at 0x4a9c8: (0x4a980 - 0x4a9c8 - 8) / 4 = -0x14, stored as ec ff ff,
    // which calls the camera shake.
    const std::vector<Case> cases = {
        {"ExpandPokeList", {}, "overlay29", 0x3a5c0, {0x02, 0x0b, 0xa0, 0xe3}},
        {"ProvideATUPXSupport", {}, "arm9", 0x18e40, {0x01, 0x00, 0xa0, 0xe3}},
        {"AddTypes", {}, "arm9", 0x40d10, {0x13, 0x00, 0xa0, 0xe3}},
        {"CompressIQData", {}, "arm9", 0x40d14, {0x01, 0x00, 0xd1, 0xe5}},
        {"ChangePokemonGroundAnim", {}, "overlay11", 0x29ff0, {0x01, 0x10, 0xa0, 0xe3}},
        {"UnusedDungeonChance", {}, "overlay10", 0x1ef04, {0x01, 0x00, 0xa0, 0xe3}},
        {"SpriteSizeInMonsterData", {}, "arm9", 0x18e50, {0x2c, 0x00, 0xd0, 0xe5}},
        {"DemoBaseRoutines", {}, "arm9", 0x4a900, cat({{0x01, 0xc0, 0xa0, 0xe3}, {0x01, 0x00, 0x80, 0xe0}, BX_LR})},
        // bl 0x0204a900 from 0x0204a984: (0x4a900 - 0x4a984 - 8) / 4 = -0x23.
        {"DemoCameraShake", {}, "arm9", 0x4a980, cat({{0x03, 0xc0, 0xa0, 0xe3}, {0xdd, 0xff, 0xff, 0xeb}, BX_LR})},
        {"DemoQuestLog",
         {},
         "arm9",
         0x4a9c0,
         cat({{0x04, 0xc0, 0xa0, 0xe3}, {0xd5, 0xff, 0xff, 0xeb}, {0xec, 0xff, 0xff, 0xeb}, BX_LR})},
        {"DemoTextFilter",
         PatchParameters{{"Strength", int64_t{12}}, {"Title", std::string("Hi")}, {"Mode", std::string("2")}},
         "arm9",
         0x4a920,
         cat({{0x02, 0xc0, 0xa0, 0xe3},
              {0x0c, 0x00, 0xa0, 0xe3},
              {0x05, 0x10, 0xa0, 0xe3},  // Speed: its default
              {0x02, 0x20, 0xa0, 0xe3},
              BX_LR,
              {'H', 'i', 0, 0}})},
        {"DemoFastText", {}, "arm9", 0x4aa00, cat({{0x05, 0xc0, 0xa0, 0xe3}, BX_LR})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nds::Rom rom = lxtest::small_demo_rom();
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        // DemoFastText is built into every demo, so only the other patches must start unapplied.
        if (std::string(c.name) != "DemoFastText") {
            EXPECT_FALSE(patcher.is_applied(c.name));
        }
        // The sink is alive during apply, so it receives any warning apply raises; none are
        // expected.
        PatchWarningSink sink;
        patcher.apply(c.name, c.parameters);
        EXPECT_TRUE(sink.warnings().empty());
        EXPECT_TRUE(patcher.is_applied(c.name));
        const Bytes& binary = bytes_of(rom, c.binary);
        // For DemoTextFilter this covers five instruction words and then the title Hi padded with
        // zero bytes to four, so the title starts 20 bytes in. Strength 12 appears as 0x0c and
        // Mode 2 as 0x02.
        EXPECT_EQ(Bytes(binary.begin() + c.offset, binary.begin() + c.offset + c.code.size()), c.code);
        // A fresh demo serves as the earlier state, since rom itself has been patched.
        expect_only_changed(lxtest::small_demo_rom(), rom, c.binary, c.offset, c.code.size());
    }
}

TEST(Patcher, ParametersThatDoNotFitAreNotConfiguredAndChangeNothing) {
    struct Case {
        const char* what;
        PatchParameters parameters;
        const char* faulty;
    };
    // The cases are: no Title, Strength given as text, Mode 3, and a parameter name containing a
    // space. faulty is the parameter the error must blame.
    const std::vector<Case> cases = {
        {"no title", {{"Mode", std::string("1")}}, "Title"},
        {"strength is text", {{"Title", std::string("")}, {"Mode", std::string("1")}, {"Strength", std::string("x")}}, "Strength"},
        {"no such mode", {{"Title", std::string("")}, {"Mode", std::string("3")}}, "Mode"},
        {"name the assembler cannot use", {{"Title", std::string("")}, {"Mode", std::string("1")}, {"a b", int64_t{1}}}, "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nds::Rom rom = lxtest::small_demo_rom();
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        try {
            patcher.apply("DemoTextFilter", c.parameters);
            ADD_FAILURE() << "applied";
        } catch (const PatchNotConfiguredError& e) {
            EXPECT_EQ(e.config_parameter, c.faulty);
            EXPECT_FALSE(e.error.empty());
        }
        // Comparing the saved images checks the whole ROM, not only the hunk area.
        EXPECT_TRUE(rom.save() == lxtest::small_demo_rom().save());
    }
    // A title with quotes and line breaks is data, not more assembly.
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    // The quote, the line break and .word must land as ten literal bytes at the title's place, not
    // be assembled.
    patcher.apply("DemoTextFilter", PatchParameters{{"Title", std::string("a\"\n.word 7")}, {"Mode", std::string("1")}});
    const Bytes& arm9 = rom.arm9();
    // Twenty bytes past the routine start, after five instruction words, the ten title bytes
    // follow.
    EXPECT_EQ(std::string(arm9.begin() + 0x4a920 + 20, arm9.begin() + 0x4a920 + 30), std::string("a\"\n.word 7"));
}

// --- Packages -------------------------------------------------------------------------------------

std::string manifest(const std::string& name, const std::string& hunks, const std::string& extra = "") {
    // Builds one edition, LX_NA, with a marker at arm9 0x4aa40. Its applied word 0xe3a0c009,
    // stored little-endian, is the bytes 09 c0 a0 e3, which mov r12, #9 assembles to in these
    // tests. extra is spliced after depends_on, so it must start with a comma.
    return R"({"version": 1, "name": ")" + name + R"(", "author": "Tester", "description": "A test patch.",
               "category": "utility", "depends_on": ["DemoBaseRoutines"])" + extra + R"(,
               "editions": {"LX_NA": {"markers": [{"binary": "arm9", "offset": "0x4aa40", "original": 0,
                                                  "applied": "0xe3a0c009"}],
                                      "hunks": [)" + hunks + "]}}}";
}

TEST(PatchPackages, AValidPackagePutsItsBytesAndIsListedOnce) {
    lxtest::TempDir dir;
    const auto path = dir.path() / "fixture.vornpatch";
    // The first hunk assembles main.s, which includes consts.inc. The second copies data.bin
    // unchanged to offset 256 of overlay29.
    lxtest::write_zip(path, {{"patch.json", manifest("FixturePatch", R"({"binary": "arm9", "offset": "0x4aa40", "source": "main.s", "max_size": 16},
                                                                         {"binary": "overlay29", "offset": 256, "blob": "data.bin"})")},
                             {"main.s", ".include \"consts.inc\"\nmov r12, #MARK\nbl 0x02000000\n"},
                             {"consts.inc", ".set MARK, 9\n"},
                             {"data.bin", std::string("\x01\x02\x03", 3)}});
    nds::Rom rom = lxtest::small_demo_rom();
    {  // the area holds filler until the marker word is cleared
        Bytes arm9 = rom.arm9();
        // Zeroing the word makes the marker read its original value 0 before the patch is applied.
        lxbase::put_u32(arm9, 0x4aa40, 0);
        rom.set_arm9(arm9);
    }
    const nds::Rom before = rom;
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    // add_pkg returns the handler it built from the manifest.
    auto handler = patcher.add_pkg(path);
    EXPECT_EQ(handler->name(), "FixturePatch");
    EXPECT_EQ(handler->author(), "Tester");
    EXPECT_EQ(handler->category(), PatchCategory::UTILITY);
    // Adding the same package again replaces the earlier handler instead of listing it twice.
    patcher.add_pkg(path);  // again: replaces, never doubles
    auto listed = patcher.list();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& h) { return h->name() == "FixturePatch"; }), 1);
    // Package handlers are listed after the built-ins.
    EXPECT_EQ(listed.back()->name(), "FixturePatch");

    EXPECT_FALSE(patcher.is_applied("FixturePatch"));
    patcher.apply("FixturePatch");
    EXPECT_TRUE(patcher.is_applied("FixturePatch"));
    // bl 0x02000000 from 0x0204aa44: (0 - 0x4aa44 - 8) / 4 = -0x12a93.
    const Bytes& arm9 = rom.arm9();
    // MARK is 9 from consts.inc, so the first word matches the marker's applied value, followed by
    // the bl.
    EXPECT_EQ(Bytes(arm9.begin() + 0x4aa40, arm9.begin() + 0x4aa48),
              (Bytes{0x09, 0xc0, 0xa0, 0xe3, 0x6d, 0xd5, 0xfe, 0xeb}));
    const Bytes& overlay = rom.overlay(29).data;
    EXPECT_EQ(Bytes(overlay.begin() + 256, overlay.begin() + 259), (Bytes{1, 2, 3}));
    Bytes expected_arm9 = before.arm9();
    std::copy(arm9.begin() + 0x4aa40, arm9.begin() + 0x4aa48, expected_arm9.begin() + 0x4aa40);
    // Only the two hunk areas differ from the earlier ROM.
    EXPECT_TRUE(expected_arm9 == arm9);
    Bytes expected_overlay = before.overlay(29).data;
    std::copy(overlay.begin() + 256, overlay.begin() + 259, expected_overlay.begin() + 256);
    EXPECT_TRUE(expected_overlay == overlay);
}

TEST(PatchPackages, AFailingHunkLeavesTheWholeRomAsItWas) {
    struct Case {
        const char* what;
        std::string second_hunk;
        std::string second_source;
    };
    // Each first hunk is fine. The second fails in assembly, by running past its binary, or by
    // producing two instructions (8 bytes) where max_size allows 4.
    const std::vector<Case> cases = {
        {"does not assemble", R"({"binary": "overlay29", "offset": 0, "source": "two.s"})", "mov r0, #1\nfoo r1\n"},
        {"ends past its binary", R"({"binary": "overlay29", "offset": "0x76ffe", "source": "two.s"})", "mov r0, #1\n"},
        {"exceeds its size", R"({"binary": "overlay29", "offset": 0, "source": "two.s", "max_size": 4})",
         "mov r0, #1\nmov r0, #2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lxtest::TempDir dir;
        const auto path = dir.path() / "broken.vornpatch";
        lxtest::write_zip(path, {{"patch.json", manifest("Broken", R"({"binary": "arm9", "offset": "0x4aa40", "source": "one.s"}, )" +
                                                                       c.second_hunk)},
                                 {"one.s", "mov r12, #9\n"},
                                 {"two.s", c.second_source}});
        nds::Rom rom = lxtest::small_demo_rom();
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        patcher.add_pkg(path);
        EXPECT_ANY_THROW(patcher.apply("Broken"));
        // Even though the first hunk would have written successfully, the saved ROM must match a
        // fresh demo, so a later hunk's failure leaves no partial write.
        EXPECT_TRUE(rom.save() == lxtest::small_demo_rom().save());
    }
}

TEST(PatchPackages, PackagesThatCannotBeUsedAreRefused) {
    const std::string good_hunk = R"({"binary": "arm9", "offset": "0x4aa40", "source": "a.s"})";
    struct Case {
        const char* what;
        std::vector<lxtest::ZipEntry> entries;  // empty: the file is not a zip
        const char* message;
    };
    std::vector<lxtest::ZipEntry> many = {{"patch.json", manifest("Many", good_hunk)}, {"a.s", "nop\n"}};
    // The manifest, a.s and 255 empty files make 257 entries, one more than the 256 allowed.
    for (int i = 0; i < 255; ++i) many.push_back({"f" + std::to_string(i), ""});
    // Each case gives the substring the PatchPackageError message must contain. Reads hidden
    // behind escapes, macros or quotes must still be found. The too-large case holds 16 MiB plus
    // one byte of spaces. The through-an-included-file case expects the message to name the file
    // that holds the read.
    const std::vector<Case> cases = {
        {"not a zip", {}, "is not a zip archive"},
        {"no manifest", {{"a.s", "nop\n"}}, "the file is missing"},
        {"bad JSON", {{"patch.json", "{\"version\": 1,"}}, "not valid JSON"},
        {"unknown category",
         {{"patch.json", R"({"version": 1, "name": "X", "category": "misc", "editions": {}})"}},
         "category \"misc\" is unknown"},
        {"other version", {{"patch.json", R"({"version": 2, "name": "X", "category": "other", "editions": {}})"}}, "version is not 1"},
        {"missing hunk file", {{"patch.json", manifest("X", good_hunk)}}, "\"a.s\" is not in the package"},
        {"parent path", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "nop\n"}, {"../x", "nop\n"}}, "points outside"},
        {"absolute path", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "nop\n"}, {"/etc/x", ""}}, "points outside"},
        {"link", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "/etc/passwd", true}}, "is a link"},
        {"too many entries", many, "more than 256 entries"},
        {"too large", {{"patch.json", manifest("X", good_hunk)}, {"a.s", std::string(16 * 1024 * 1024 + 1, ' ')}}, "more than 16 MiB"},
        {"built-in name", {{"patch.json", manifest("ExpandPokeList", good_hunk)}, {"a.s", "nop\n"}}, "name of a built-in patch"},
        // Sources run through the assembler on the user's computer: they read only the package.
        {"incbin of a host file", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "nop\n.incbin \"/etc/passwd\"\n"}},
         "reads outside itself"},
        {"include of a parent file", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "lbl: .INCLUDE \"../x.inc\"\n"}},
         "reads outside itself"},
        {"incbin of a missing file", {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".incbin \"home.bin\"\n"}},
         "which is no file of the package"},
        {"escaped name", {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".incbin \"\\057etc\\057passwd\"\n"}},
         "reads outside itself"},
        {"directive built by a macro",
         {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".macro m k, f\n.inc\\k \"\\f\"\n.endm\nm bin, a.s\n"}},
         "macro substitution"},
        {"directive as a macro argument",
         {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".macro m d\n  \\d \"x\"\n.endm\n"}}, "macro substitution"},
        {"altmacro", {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".altmacro\n"}}, "uses .altmacro"},
        {"string hiding a comment start",
         {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".ascii \"/*\"; .incbin \"/etc/passwd\" @ \"*/\"\n"}},
         "reads outside itself"},
        {"escaped separator", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "nop \\; .incbin \"/etc/passwd\"\n"}},
         "reads outside itself"},
        {"escaped quote", {{"patch.json", manifest("X", good_hunk)}, {"a.s", "\\\"a\" ; .incbin \"/etc/passwd\" \"\n"}},
         "reads outside itself"},
        {"through an included file",
         {{"patch.json", manifest("X", good_hunk)}, {"a.s", ".include \"b.inc\"\n"}, {"b.inc", ".incbin \"/etc/passwd\"\n"}},
         "b.inc .incbin"},
        // Every edition tells whether the patch is in, and writes something.
        {"edition without markers",
         {{"patch.json", R"({"version": 1, "name": "X", "category": "utility",
                             "editions": {"LX_NA": {"hunks": [)" + good_hunk + "]}}}"},
          {"a.s", "nop\n"}},
         "an edition has no \"markers\""},
        {"edition with an empty marker list",
         {{"patch.json", R"({"version": 1, "name": "X", "category": "utility",
                             "editions": {"LX_NA": {"markers": [], "hunks": [)" + good_hunk + "]}}}"},
          {"a.s", "nop\n"}},
         "the edition \"LX_NA\" has no marker"},
        {"edition without hunks",
         {{"patch.json", R"({"version": 1, "name": "X", "category": "utility",
                             "editions": {"LX_NA": {"markers": [{"binary": "arm9", "offset": 0, "original": 0,
                                                                 "applied": 1}], "hunks": []}}})"}},
         "the edition \"LX_NA\" has no hunk"},
    };
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lxtest::TempDir dir;
        const auto path = dir.path() / "bad.vornpatch";
        if (c.entries.empty()) {
            // The not-a-zip case writes plain text where an archive is expected.
            std::ofstream(path) << "plain text";
        } else {
            lxtest::write_zip(path, c.entries);
        }
        try {
            patcher.add_pkg(path);
            ADD_FAILURE() << "added";
        } catch (const PatchPackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Every refused package leaves the list at the 15 built-ins.
    EXPECT_EQ(patcher.list().size(), 15u);
}

TEST(PatchPackages, PackagesReadingTheComputerOrWritingTooMuchAreRefusedAndTheRomStaysAsItWas) {
    lxtest::TempDir host;
    // A real host file outside any package, so a source that reaches it would read actual data.
    const std::string secret = (host.path() / "secret.bin").string();
    std::ofstream(secret) << "private key";
    const std::string read = ".incbin \"" + secret + "\"";
    struct Case {
        const char* what;
        std::string source;
        bool at_load;  // refused when read; else when applied
        std::string message;
    };
    // Five cases are expected to be refused when loaded and three only when applied; message is
    // matched in either case.
    const std::vector<Case> cases = {
        // Character constants that look like a comment, a string or a block comment to a reader
        // that does not know them.
        {"quote and at sign", "mov r0, #'@ ; " + read + "\n", true, "reads outside itself"},
        {"quote and double quote", "mov r0, #'\" ; " + read + "\n", true, "reads outside itself"},
        {"quote and block comment", "mov r0, #'/* ; " + read + " @ */\n", true, "reads outside itself"},
        {"quote and escaped double quote", "mov r0, #'\\\" ; " + read + "\n", true, "reads outside itself"},
        {"label without a blank", "lbl:" + read + "\n", true, "reads outside itself"},
        // Only the assembler's own list of the files it read shows these.
        {"line marker", "# 3 \"x\" ; " + read + "\n", false, "reads the file '" + secret + "'"},
        {"section the hunk does not write", "ldr r0, =msg\nbx lr\n.data\nmsg: .asciz \"hello\"\n", false,
         "the section .data"},
        {"output larger than the program", ".space 0x1000000\n", false, "ends past the end of the binary 'arm9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lxtest::TempDir dir;
        const auto path = dir.path() / "sly.vornpatch";
        lxtest::write_zip(path, {{"patch.json", manifest("Sly", R"({"binary": "arm9", "offset": "0x4aa40", "source": "a.s"})")},
                                 {"a.s", c.source}});
        nds::Rom rom = lxtest::small_demo_rom();
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        // Set only when a PatchPackageError arrives, from add_pkg or from apply; other errors
        // leave it false.
        bool refused_at_load = false;
        try {
            patcher.add_pkg(path);
            patcher.apply("Sly");
            ADD_FAILURE() << "applied";
        } catch (const PatchPackageError& e) {
            refused_at_load = true;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(refused_at_load, c.at_load);
        // Whether refused at load or at apply, the ROM must equal a fresh demo.
        EXPECT_TRUE(rom.save() == lxtest::small_demo_rom().save());
    }
}

TEST(PatchPackages, SourcesReadingTheirOwnFilesAreAccepted) {
    lxtest::TempDir dir;
    const auto path = dir.path() / "own.vornpatch";
    // Comments and strings that only mention other files, macros with local labels, and reads of
    // the package's own files and of the parameters.
    const std::string source =
        "@ never .incbin \"/etc/passwd\"\n"
        "/* nor .include \"../x\" */\n"
        ".include \"parameters.inc\"\n"
        ".macro skip\n b .Lend\\@\n.Lend\\@:\n.endm\n"
        "mov r12, #9 ; skip\n"
        ".ascii \".incbin \\\"/etc\\\"\"\n"
        "lbl: .incbin \"data.bin\"\n";
    lxtest::write_zip(path, {{"patch.json", manifest("Own", R"({"binary": "arm9", "offset": "0x4aa40", "source": "a.s"})")},
                             {"a.s", source},
                             {"data.bin", std::string("\x05\x06\x07\x08", 4)}});
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    patcher.add_pkg(path);
    patcher.apply("Own");
    const Bytes& arm9 = rom.arm9();
    // Only the first word is checked: mov r12, #9, matching the marker as in the other packages.
    EXPECT_EQ(Bytes(arm9.begin() + 0x4aa40, arm9.begin() + 0x4aa44), (Bytes{0x09, 0xc0, 0xa0, 0xe3}));
}

TEST(PatchPackages, ADeprecatedPackageWarnsWithItsRemovalVersion) {
    lxtest::TempDir dir;
    const auto path = dir.path() / "old.vornpatch";
    lxtest::write_zip(path, {{"patch.json", manifest("OldPatch", R"({"binary": "arm9", "offset": "0x4aa40", "source": "a.s"})",
                                                     R"(, "removal_version": [2, 1])")},
                             {"a.s", "nop\n"}});
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    // The outer sink stays open around the inner one to show which sink receives the warning.
    PatchWarningSink outer;
    {
        PatchWarningSink sink;
        patcher.add_pkg(path);
        ASSERT_EQ(sink.warnings().size(), 1u);
        const PatchWarning& w = sink.warnings()[0];
        EXPECT_EQ(w.kind, "DeprecatedToBeRemovedWarning");
        EXPECT_EQ(w.expected_removal, (std::vector<int>{2, 1}));
        // file is the package's file name, without its directory.
        EXPECT_EQ(w.file, "old.vornpatch");
        EXPECT_NE(w.message.find("2.1"), std::string::npos) << w.message;
    }
    // While nested sinks are open, the innermost one takes the warning and the outer one stays
    // empty.
    EXPECT_TRUE(outer.warnings().empty()) << "the inner sink took the warning";
}

TEST(PatchPackages, AssemblerWarningsReachTheSinkWithTheirLine) {
    lxtest::TempDir dir;
    const auto path = dir.path() / "warn.vornpatch";
    lxtest::write_zip(path, {{"patch.json", manifest("Warns", R"({"binary": "arm9", "offset": "0x4aa40", "source": "a.s"})")},
                             {"a.s", "mov r12, #9\n.warning \"check this\"\n"}});
    nds::Rom rom = lxtest::small_demo_rom();
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    patcher.add_pkg(path);
    PatchWarningSink sink;
    patcher.apply("Warns");
    ASSERT_EQ(sink.warnings().size(), 1u);
    const PatchWarning& w = sink.warnings()[0];
    EXPECT_EQ(w.kind, "AssemblerWarning");
    EXPECT_EQ(w.file, "a.s");
    // The .warning directive is on the second line of a.s. report joins file:line, kind and
    // message, then the source line, indented.
    EXPECT_EQ(w.line, 2);
    EXPECT_EQ(w.report(), "a.s:2: AssemblerWarning: check this\n  .warning \"check this\"");
}

}  // namespace
}  // namespace lanternox_files
