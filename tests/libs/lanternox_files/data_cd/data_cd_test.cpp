/*
 * Tests DataCD tables, which give each entry an effect number and keep a list of effect code byte
 * strings, and also ValList files. The tests cover byte-exact round trips of the demo ROM's
 * tables, the rejection of damaged files, adding and deleting effects with the entries renumbered,
 * importing assembler source through external tools under a time limit, and lists of two- or
 * four-byte values. The demo ROM comes from the shared fixture, which builds it once per test
 * program.
 */
#include "lanternox_files/data_cd/data_cd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "demo_rom.h"
#include "lanternox_files/asm/external_program.h"
#include "lanternox_files/monster/val_list.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DataCD, DemoTablesReadAndWriteBackByteForByte) {
    struct Case {
        const char* path;
        size_t entries;
        size_t effects;
    };
    for (Case c : {Case{"BALANCE/waza_cd.bin", 550, 12}, Case{"BALANCE/item_cd.bin", 1400, 10},
                   Case{"BALANCE/process.bin", 60, 8}}) {
        SCOPED_TRACE(c.path);
        const Bytes& bytes = lxtest::small_demo_rom().get_file(c.path);
        auto table = FileType::DATA_CD.deserialize(bytes);
        EXPECT_EQ(table->nb_items(), c.entries);
        EXPECT_EQ(table->nb_effects(), c.effects);
        // Serializing a freshly read table must give back the file's exact bytes.
        EXPECT_TRUE(FileType::DATA_CD.serialize(*table) == bytes);
    }
    // An odd number of entries takes the padding; empty codes are allowed.
    DataCD odd({0, 1, 1}, {{1, 2, 3}, {}});
    auto back = FileType::DATA_CD.deserialize(FileType::DATA_CD.serialize(odd));
    EXPECT_EQ(*back, odd);
}

TEST(DataCD, DamagedFilesAreFormatErrors) {
    const Bytes& valid = lxtest::small_demo_rom().get_file("BALANCE/process.bin");
    auto result = lxtest::mutation_sweep(valid, [](Bytes b) { FileType::DATA_CD.deserialize(b); });
    // The message is built only when the assertion fails, so front() is read only when unexpected
    // is not empty.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);

    // An entry naming a missing effect is refused, not kept for later surprises.
    Bytes bad = FileType::DATA_CD.serialize(DataCD({0}, {{1}}));
    // The table has one effect, number 0. Writing 1 at offset 16, which the test takes as the
    // entry's effect number, names an effect that does not exist.
    bad[16] = 1;
    EXPECT_THROW(FileType::DATA_CD.deserialize(bad), FormatError);
}

TEST(DataCD, EffectsAreAddedAndRemovedWithTheEntriesRenumbered) {
    DataCD table({0, 2, 3, 2}, {{0xa}, {0xb}, {0xc}, {0xd}});
    // add_effect_code appends, so the new effect's number is the old count, 4.
    EXPECT_EQ(table.add_effect_code({0x64, 0x09, 0x00, 0xea}), 4u);
    EXPECT_EQ(table.get_effect_code(4), (Bytes{0x64, 0x09, 0x00, 0xea}));
    // Entries 1 and 3 are the ones that name effect 2.
    EXPECT_EQ(table.get_all_of(2), (std::vector<size_t>{1, 3}));

    struct Refusal {
        size_t effect;
        const char* message;
    };
    // An effect in use cannot be deleted, and the message counts the entries that name it: effect
    // 2 is used by entries 1 and 3, and effect 0 by entry 0.
    for (Refusal r : {Refusal{2, "still used by 2 entries"}, Refusal{0, "still used by 1 entries"}}) {
        try {
            table.del_effect_code(r.effect);
            ADD_FAILURE() << "removed " << r.effect;
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(table.nb_effects(), 5u);

    table.del_effect_code(1);  // unused; later effects move down, and so do their entries
    EXPECT_EQ(table.nb_effects(), 4u);
    EXPECT_EQ(table.get_effect_code(1), Bytes{0xc});
    // Effects 2, 3 and 4 become 1, 2 and 3. So the entry numbers {0, 2, 3, 2} become {0, 1, 2, 1},
    // and code 0xc, once effect 2, is now effect 1.
    EXPECT_EQ((std::vector<uint16_t>{table.get_item_effect_id(0), table.get_item_effect_id(1),
                                     table.get_item_effect_id(2), table.get_item_effect_id(3)}),
              (std::vector<uint16_t>{0, 1, 2, 1}));

    DataCD single({}, {{1}});
    // The only effect cannot be removed, even though no entry uses it.
    EXPECT_THROW(single.del_effect_code(0), UserValueError);
    // After the deletion four effects remain (0 to 3), so 4 is out of range both for an entry and
    // for a code lookup.
    EXPECT_THROW(table.set_item_effect_id(0, 4), std::out_of_range);
    EXPECT_THROW(table.add_item_effect_id(9), std::out_of_range);
    EXPECT_THROW(table.get_effect_code(4), std::out_of_range);
}

TEST(DataCD, ImportedSourceIsAssembledAtAddressZero) {
    DataCD table({0}, {{1, 2, 3, 4}});
    // The branch target is encoded relative to address 0, so the stored bytes depend on that start
    // address.
    table.import_armips_effect_code(0, "b 0x878");
    EXPECT_EQ(table.get_effect_code(0), (Bytes{0x1c, 0x02, 0x00, 0xea}));

    try {
        table.import_armips_effect_code(0, "mov r0, #1\n\nbogus r0, r1\n");
        FAIL() << "a bad opcode assembled";
    } catch (const AsmError& e) {
        EXPECT_NE(std::string(e.what()).find("code.s:3: Error:"), std::string::npos) << e.what();
    }
    EXPECT_EQ(table.get_effect_code(0), (Bytes{0x1c, 0x02, 0x00, 0xea})) << "a failed import keeps the code";
    // Code is the .text section: a string placed elsewhere refuses the whole import.
    try {
        table.import_armips_effect_code(0, "ldr r0, =msg\nbx lr\n.data\nmsg: .asciz \"hello\"\n");
        FAIL() << "imported without its string";
    } catch (const AsmError& e) {
        EXPECT_NE(std::string(e.what()).find("the section .data"), std::string::npos) << e.what();
    }
    EXPECT_EQ(table.get_effect_code(0), (Bytes{0x1c, 0x02, 0x00, 0xea}));
    // A source of no code (an empty file, only comments) would leave the effect without code.
    for (const char* empty : {"", "@ nothing yet\n"}) {
        EXPECT_THROW(table.import_armips_effect_code(0, empty), UserValueError) << empty;
    }
    EXPECT_EQ(table.get_effect_code(0), (Bytes{0x1c, 0x02, 0x00, 0xea}));

    // An assembler that never ends is stopped at the limit and changes nothing.
    TemporaryFolder tools("lanternox-fake-tools");
    const auto fake = tools.path() / "arm-none-eabi-as";
    // The fake assembler sleeps 30 s, far past the 200 ms limit.
    std::ofstream(fake) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(fake.c_str(), 0755);
    for (const char* other : {"arm-none-eabi-ld", "arm-none-eabi-objcopy"}) {
        std::ofstream(tools.path() / other) << "#!/bin/sh\n";
        ::chmod((tools.path() / other).c_str(), 0755);
    }
    try {
        table.import_armips_effect_code(0, "nop", {.tool_dir = tools.path(), .time_limit = std::chrono::milliseconds(200)});
        FAIL() << "the hanging assembler gave a result";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("did not finish within 200 ms"), std::string::npos) << e.what();
    }
    EXPECT_EQ(table.get_effect_code(0), (Bytes{0x1c, 0x02, 0x00, 0xea}));
}

TEST(ValListWide, TheMetronomePoolHoldsFourByteMoveNumbers) {
    const Bytes& bytes = lxtest::small_demo_rom().get_file("BALANCE/metrono.bin");
    auto pool = FileType::VAL_LIST.deserialize(bytes);
    // The metronome pool stores four-byte elements.
    ASSERT_EQ(pool->element_size(), 4);
    auto moves = pool->get_list(4);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front(), 1u);
    // Asking a four-byte pool for two-byte values throws.
    EXPECT_THROW(pool->get_list(2), Error);
    // 0x12345678 needs all four bytes, so the round trip shows the values are not cut short.
    moves.push_back(0x12345678);
    pool->set_list(moves, 4);
    auto back = FileType::VAL_LIST.deserialize(FileType::VAL_LIST.serialize(*pool));
    EXPECT_EQ(back->get_list(4), moves);

    // Two-byte lists keep the bytes they always had.
    ValList narrow({1, 2});
    // The tag "LXVL" is followed by two four-byte header fields, and then each value takes two
    // bytes, low byte first.
    EXPECT_EQ(FileType::VAL_LIST.serialize(narrow), (Bytes{'L', 'X', 'V', 'L', 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(narrow.get_list(2), (std::vector<uint32_t>{1, 2}));
    // 0x10000 is one past 0xFFFF, the largest two-byte value.
    EXPECT_THROW(narrow.set_list({0x10000}, 2), OverflowError);

    auto sweep = lxtest::mutation_sweep(bytes, [](Bytes b) { FileType::VAL_LIST.deserialize(b); }, 500);
    EXPECT_TRUE(sweep.unexpected.empty()) << sweep.unexpected.front();
}

}  // namespace
}  // namespace lanternox_files
