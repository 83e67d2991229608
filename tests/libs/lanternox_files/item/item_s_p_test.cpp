/*
 * Tests the exclusive item data file: a byte-exact round trip of a sample and of an empty model,
 * and damaged bytes ending in a FormatError naming the fault or in a model that writes back
 * unchanged. It also checks the number and print name of use types, that the move range enums keep
 * to 4-bit values without repeats, and that the demo ROM's exclusive entries match its item data
 * in number and its moves are present.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_enums.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/waza/waza_enums.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

ItemSP sample_exclusive() {
    ItemSP items;
    // Every member, the extremes of the parameter, and a type number no member has.
    items.item_list = {{ItemSPType::TYPE, 0},
                       {ItemSPType::POKEMON, 0xffff},
                       {ItemSPType::FAMILY, 0x1234},
                       {static_cast<ItemSPType>(0xbeef), 7}};
    return items;
}

TEST(ExclusiveItemData, ReadsBackEveryFieldAndWritesTheSameBytes) {
    const ItemSP sample = sample_exclusive();
    const auto bytes = FileType::ITEM_SP.serialize(sample);
    const auto read = FileType::ITEM_SP.deserialize(bytes);
    // The entry with type 0xbeef reads back unchanged, so the reader keeps type numbers that no
    // enum member has.
    EXPECT_EQ(read->item_list, sample.item_list);
    EXPECT_EQ(FileType::ITEM_SP.serialize(*read), bytes);
    // An empty model also survives a write and a read.
    EXPECT_TRUE(FileType::ITEM_SP.deserialize(FileType::ITEM_SP.serialize(ItemSP{}))->item_list.empty());
}

TEST(ExclusiveItemData, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto bytes = FileType::ITEM_SP.serialize(sample_exclusive());
    const auto result = lxtest::mutation_sweep(
        bytes,
        [](std::vector<uint8_t> input) {
            // Whatever reads must write back byte for byte.
            if (FileType::ITEM_SP.serialize(*FileType::ITEM_SP.deserialize(input)) != input) {
                throw std::runtime_error("not written back as read");
            }
        },
        3000, 5);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto with = [&](size_t at, uint8_t value) {
        auto changed = bytes;
        changed[at] = value;
        return changed;
    };
    auto extra = bytes;
    extra.push_back(0);
    // Offsets in the written bytes: 3 is inside the magic, 6 a reserved byte and 8 inside the
    // entry count, where 200 asks for far more entries than the four present. Dropping the last
    // byte cuts the final entry short, which is reported against the count.
    const std::vector<Case> cases = {
        {"another magic", with(3, 'P'), "magic"},
        {"a count past the end", with(8, 200), "entry count"},
        {"reserved bytes set", with(6, 1), "reserved"},
        {"a byte after the last entry", extra, "extra data"},
        {"a cut-off entry", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "entry count"},
    };
    // Only a FormatError holding the expected word passes; a successful read adds a failure and
    // other exceptions fail the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FileType::ITEM_SP.deserialize(c.bytes);
            ADD_FAILURE() << "read without error";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ItemEnums, UseTypesReadAsTheirNumberAndMenuWord) {
    const auto members = members_of<UseType>();
    // Sixteen members numbered 0 to 15 in order, so each member's position equals its number.
    ASSERT_EQ(members.size(), 16u);
    for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i].value, static_cast<int>(i));
    struct Case {
        UseType member;
        const char* print_name;
        const char* text;
    };
    // The print name joins the number and the menu word, and numbers can share a word (0 and 15
    // both print Use), while to_string uses the enum and member identifier, whose suffix keeps
    // such members apart.
    for (const Case& c : {Case{UseType::USE, "0: Use", "UseType.USE"}, Case{UseType::EAT, "4: Eat", "UseType.EAT"},
                          Case{UseType::PEEL, "6: Peel", "UseType.PEEL"},
                          Case{UseType::EQUIP12, "12: Equip", "UseType.EQUIP12"},
                          Case{UseType::USE15, "15: Use", "UseType.USE15"}}) {
        EXPECT_EQ(use_type_print_name(c.member), c.print_name);
        EXPECT_EQ(to_string(c.member), c.text);
    }
}

TEST(MoveEnums, RangeMembersCoverEveryFourBitNumberOnce) {
    // The range settings keep 4-bit numbers: every one a list can show, none twice.
    auto numbers = [](std::span<const EnumMember> members) {
        std::set<int> seen;
        for (const auto& m : members) {
            // insert reports false for a value already seen, so a repeated number fails here with
            // that member's identifier.
            EXPECT_TRUE(seen.insert(m.value).second) << m.identifier;
            EXPECT_GE(m.value, 0);
            EXPECT_LE(m.value, 15);
        }
        return seen.size();
    };
    // Target and range must use all sixteen numbers 0 to 15; condition only needs no repeats, so
    // its count equals its member count; category has three distinct numbers.
    EXPECT_EQ(numbers(members_of<WazaMoveRangeTarget>()), 16u);
    EXPECT_EQ(numbers(members_of<WazaMoveRangeRange>()), 16u);
    EXPECT_EQ(numbers(members_of<WazaMoveRangeCondition>()), members_of<WazaMoveRangeCondition>().size());
    EXPECT_EQ(numbers(members_of<WazaMoveCategory>()), 3u);
}

TEST(DemoMovesAndItems, EveryExclusiveItemHasItsEntryAndTheMovesAreThere) {
    const auto rom = lanternox_demo::build_demo_rom({.small = true});
    const auto items = FileType::ITEM_P.deserialize(rom.file_view(ITEM_P_PATH));
    const auto exclusive = FileType::ITEM_SP.deserialize(rom.file_view(ITEM_S_P_PATH));
    // The assert keeps the subtraction below from wrapping past zero in size_t.
    ASSERT_GT(items->item_list.size(), size_t{FIRST_EXCLUSIVE_ITEM_ID});
    // One exclusive entry for each item from FIRST_EXCLUSIVE_ITEM_ID onward.
    EXPECT_EQ(exclusive->item_list.size(), items->item_list.size() - FIRST_EXCLUSIVE_ITEM_ID);
    std::set<ItemSPType> types;
    for (const auto& e : exclusive->item_list) types.insert(e.type);
    EXPECT_EQ(types.size(), members_of<ItemSPType>().size());
    // The demo's move data must hold at least 12 moves.
    EXPECT_GE(FileType::WAZA_P.deserialize(rom.file_view(WAZA_P_PATH))->moves.size(), 12u);
}

}  // namespace
}  // namespace lanternox_files
