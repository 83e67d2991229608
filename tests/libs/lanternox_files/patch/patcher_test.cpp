#include "lanternox_files/patch/patcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "base/error.h"
#include "demo_rom.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

TEST(Patcher, MarkedPatchesAreAppliedOnlyOnTheExpandedDemo) {
    struct Variant {
        bool expanded;
        bool applied;
    };
    for (Variant v : {Variant{false, false}, Variant{true, true}}) {
        SCOPED_TRACE(v.expanded ? "expanded" : "plain");
        nds::Rom rom = lanternox_demo::build_demo_rom({.small = true, .expanded = v.expanded});
        Patcher patcher(rom, get_orvik_config_for_rom(rom));
        EXPECT_EQ(patcher.is_applied("ExpandPokeList"), v.applied);
        EXPECT_EQ(patcher.is_applied("ProvideATUPXSupport"), v.applied);
        EXPECT_EQ(patcher.is_applied("ChangePokemonGroundAnim"), v.applied);
        EXPECT_EQ(patcher.is_applied("SpriteSizeInMonsterData"), v.applied);
    }
}

TEST(Patcher, EachMarkerDecidesForItsOwnPatch) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    auto data = get_orvik_config_for_rom(rom);
    // Apply only the list expansion by hand, at the place the static data names.
    const Pmd2PatchMarker& marker = data->asm_patches_constants.patches.get("ExpandPokeList").markers.at(0);
    const Pmd2BinaryBlock& block = data->bin_sections.get(marker.binary).blocks.get(marker.block);
    ASSERT_EQ(marker.binary, "overlay29");
    std::vector<uint8_t> overlay = rom.overlay(29).data;
    lxbase::put_u32(overlay, block.offset, marker.applied);
    rom.set_overlay(29, overlay);

    Patcher patcher(rom, data);
    EXPECT_TRUE(patcher.is_applied("ExpandPokeList"));
    EXPECT_FALSE(patcher.is_applied("ProvideATUPXSupport"));
}

TEST(Patcher, PatchesItCannotJudgeAreNotImplementedAndUnknownNamesAreFaults) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    Patcher patcher(rom, get_orvik_config_for_rom(rom));
    for (const char* name :
         {"EditGuestPokemon", "ExtractDungeonData", "ChangeFixedFloorProperties", "UnusedDungeonChance"}) {
        try {
            patcher.is_applied(name);
            ADD_FAILURE() << name << " answered";
        } catch (const PatchNotImplementedError& e) {
            EXPECT_NE(std::string(e.what()).find("not implemented for this ROM"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(patcher.is_applied("NoSuchPatch"), UnknownPatchError);
    auto names = patcher.list();
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "ExpandPokeList");
}

TEST(Patcher, ABinaryTooShortForItsMarkerIsAFormatError) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    auto data = get_orvik_config_for_rom(rom);
    rom.set_overlay(29, std::vector<uint8_t>(16));
    EXPECT_THROW(Patcher(rom, data).is_applied("ExpandPokeList"), lxbase::FormatError);
}

}  // namespace
}  // namespace lanternox_files
