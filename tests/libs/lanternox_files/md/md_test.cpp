/*
 * Tests the MD monster data format: round trips, keeping the unknown tail of longer records,
 * rejection of damaged headers with FormatError, and random mutation. It also checks how an
 * entry's index maps to a base index, a form and species status under the counts num_entities and
 * max_possible. Entries answer by the process-wide FileType::MD.properties(), so every test that
 * changes them derives from MdPropertiesTest. That fixture saves the properties in SetUp and
 * restores them in TearDown. The demo ROM tests read the same entries under both count settings.
 */
#include "lanternox_files/md/md_handler.h"

#include <gtest/gtest.h>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/md/gender.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// Restores the process-wide counts after each test that changes them.
class MdPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { saved = FileType::MD.properties(); }
    // gtest runs TearDown even after a fatal assertion has ended the test body, so later tests
    // always start from the saved counts.
    void TearDown() override { FileType::MD.properties() = saved; }
    // Both counts change together and affect every entry queried afterwards, including entries
    // read before the call.
    void use(size_t num_entities, size_t max_possible) {
        FileType::MD.properties().num_entities = num_entities;
        FileType::MD.properties().max_possible = max_possible;
    }
    MdProperties saved;
};

// Every field gets its own value, so a field written to or read from another's place shows.
MdEntry distinct_entry(int seed) {
    MdEntry e;
    // Values run upward from seed * 100, so seed 1 gives entid 101, unk31 102 and so on; two
    // fields swapped on write or read then compare unequal.
    int v = seed * 100;
    auto next = [&v] { return ++v; };
    e.entid = static_cast<uint16_t>(next());
    e.unk31 = static_cast<uint16_t>(next());
    e.national_pokedex_number = static_cast<uint16_t>(next());
    e.base_movement_speed = static_cast<uint16_t>(next());
    e.pre_evo_index = static_cast<uint16_t>(next());
    e.evo_method = static_cast<uint16_t>(next());
    e.evo_param1 = static_cast<uint16_t>(next());
    e.evo_param2 = static_cast<uint16_t>(next());
    // Negated values put signed fields below zero, so a read that loses the sign shows up as a
    // mismatch.
    e.sprite_index = static_cast<int16_t>(-next());
    e.gender = static_cast<uint8_t>(next());
    e.body_size = static_cast<uint8_t>(next());
    e.type_primary = static_cast<uint8_t>(next());
    e.type_secondary = static_cast<uint8_t>(next());
    e.movement_type = static_cast<uint8_t>(next());
    e.iq_group = static_cast<uint8_t>(next());
    e.ability_primary = static_cast<uint8_t>(next());
    e.ability_secondary = static_cast<uint8_t>(next());
    // Flags alternate by seed so each bit is seen both ways.
    e.bitfield1_0 = seed % 2;
    e.bitfield1_1 = !(seed % 2);
    e.bitfield1_2 = seed % 2;
    e.bitfield1_3 = !(seed % 2);
    e.can_move = seed % 2;
    e.bitfield1_5 = !(seed % 2);
    e.can_evolve = seed % 2;
    e.item_required_for_spawning = !(seed % 2);
    e.flags_high = static_cast<uint8_t>(next());
    e.exp_yield = static_cast<uint16_t>(next());
    e.recruit_rate1 = static_cast<int16_t>(-next());
    e.recruit_rate2 = static_cast<int16_t>(next());
    e.base_hp = static_cast<uint16_t>(next());
    e.base_atk = static_cast<uint8_t>(next());
    e.base_sp_atk = static_cast<uint8_t>(next());
    e.base_def = static_cast<uint8_t>(next());
    e.base_sp_def = static_cast<uint8_t>(next());
    e.weight = static_cast<int16_t>(-next());
    e.size = static_cast<int16_t>(next());
    e.unk17 = static_cast<uint8_t>(next());
    e.unk18 = static_cast<uint8_t>(next());
    e.shadow_size = static_cast<uint8_t>(next());
    // The % 100 keeps the value within -99..0, which an int8_t can hold.
    e.chance_spawn_asleep = static_cast<int8_t>(-(next() % 100));
    e.hp_regeneration = static_cast<uint8_t>(next());
    e.unk21_h = static_cast<int8_t>(next() % 100);
    e.base_form_index = static_cast<int16_t>(-next());
    e.exclusive_item1 = static_cast<int16_t>(next());
    e.exclusive_item2 = static_cast<int16_t>(next());
    e.exclusive_item3 = static_cast<int16_t>(-next());
    e.exclusive_item4 = static_cast<int16_t>(next());
    e.unk27 = static_cast<int16_t>(next());
    e.unk28 = static_cast<int16_t>(-next());
    e.unk29 = static_cast<int16_t>(next());
    e.unk30 = static_cast<int16_t>(next());
    return e;
}

Md sample_md(size_t count) {
    Md md;
    // Seeds start at 1, so entry 0 takes its values from 101 upward and its odd seed sets the
    // flags opposite to entry 1's.
    for (size_t i = 0; i < count; ++i) md.append(distinct_entry(static_cast<int>(i) + 1));
    return md;
}

TEST(MdFile, RoundTripKeepsEveryField) {
    const Md md = sample_md(3);
    auto bytes = FileType::MD.serialize(md);
    auto read = FileType::MD.deserialize(bytes);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ(*read, md);
    // Deserializing numbers each entry by its position, which the comparison of whole entries does
    // not cover on its own.
    for (size_t i = 0; i < read->size(); ++i) EXPECT_EQ(read->at(i).md_index, i);
    // Writing back what was read must give the very same bytes, not just equal entries.
    EXPECT_EQ(FileType::MD.serialize(*read), bytes);
}

TEST(MdFile, BytesOfANewerRecordLayoutAreKept) {
    // A file written with 4 more bytes per record than this version knows.
    auto plain = FileType::MD.serialize(sample_md(2));
    // The code treats the first 12 bytes as the header, so with 2 records of R bytes the file has
    // 12 + 2R bytes and known is R.
    const size_t known = (plain.size() - 12) / 2;
    lxbase::ByteWriter w;
    w.bytes(std::span(plain).first(6));
    // The record size sits at offset 6 and the record count at offset 8; the first 6 bytes are
    // copied from the plain file unchanged.
    w.u16(static_cast<uint16_t>(known + 4));
    w.u32(2);
    for (size_t i = 0; i < 2; ++i) {
        w.bytes(std::span(plain).subspan(12 + i * known, known));
        // The third extra byte is the record index, so each record's tail differs and a mix-up
        // between records shows.
        w.bytes(std::vector<uint8_t>{0xDE, 0xAD, static_cast<uint8_t>(i), 0x01});
    }
    auto newer = w.take();

    auto read = FileType::MD.deserialize(newer);
    EXPECT_EQ(read->at(1).extra, (std::vector<uint8_t>{0xDE, 0xAD, 1, 0x01}));
    // The known fields are still read from their usual places inside the longer record.
    EXPECT_EQ(read->at(1).base_hp, sample_md(2).at(1).base_hp);
    // The unknown tail bytes are written back unchanged, in their place after the known fields.
    EXPECT_EQ(FileType::MD.serialize(*read), newer);

    // An entry added by this version is padded to the file's record size.
    read->append(distinct_entry(9));
    // Serializing keeps the file's larger record size, so the appended entry is written with four
    // zero bytes after its known fields.
    auto grown = FileType::MD.deserialize(FileType::MD.serialize(*read));
    EXPECT_EQ(grown->at(2).extra, (std::vector<uint8_t>(4, 0)));
}

TEST(MdFile, HostileFilesFailWithFormatError) {
    auto valid = FileType::MD.serialize(sample_md(2));
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Each case overwrites bytes at a header offset: magic at 0, version at 4, record size at 6,
    // count at 8. A count of 3 claims a record the file does not hold, and a count of 0xFFFFFFFF
    // must be refused rather than acted on.
    const std::vector<Case> cases = {
        {"wrong magic", 0, {'X'}},
        {"future version", 4, {2, 0}},
        {"record size below the known fields", 6, {67, 0}},
        {"count past the file", 8, {3, 0, 0, 0}},
        {"huge count", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = valid;
        // Each case damages a fresh copy of the valid file, so only one fault is present at a
        // time.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_THROW(FileType::MD.deserialize(bytes), lxbase::FormatError);
    }
    auto stray = valid;
    // A single byte after the last record is enough to make the file fail.
    stray.push_back(0);
    EXPECT_THROW(FileType::MD.deserialize(stray), lxbase::FormatError);
}

TEST(MdFile, MutatedFilesNeverEscapeFormatError) {
    auto bytes = FileType::MD.serialize(sample_md(4));
    auto result = lxtest::mutation_sweep(
        bytes,
        [](std::vector<uint8_t> input) {
            // Any input that deserializes is also serialized again, so an accepted mutation must
            // also write without throwing anything but the expected error.
            auto md = FileType::MD.deserialize(input);
            FileType::MD.serialize(*md);
        },
        3000, 3);
    // gtest builds the streamed message only when the check fails, so front() is reached only when
    // unexpected holds at least one entry.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Both counts must be nonzero, so the sweep produced files the reader refused as well as files
    // it accepted.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);
}

TEST_F(MdPropertiesTest, SlotsFollowTheCounts) {
    struct Case {
        size_t num_entities, max_possible, md_index;
        size_t base;
        MdForm form;
        bool species;
    };
    // With 600/554, an index below 600 is a first form with itself as base, and it is a species
    // only when 1 <= index < 554. An index in 600..1199 is a second form with base index - 600, so
    // 700 gives base 100, a species. 1200 = 2 * 600 is unpaired and keeps its own index. With
    // 2048/2048, 2048 gives base 0 and 2100 gives base 52.
    const Case cases[] = {
        {600, 554, 0, 0, MdForm::FIRST, false},  // the game's placeholder
        {600, 554, 1, 1, MdForm::FIRST, true},        {600, 554, 553, 553, MdForm::FIRST, true},
        {600, 554, 554, 554, MdForm::FIRST, false},  // past max_possible: a special entry
        {600, 554, 599, 599, MdForm::FIRST, false},   {600, 554, 600, 0, MdForm::SECOND, false},
        {600, 554, 700, 100, MdForm::SECOND, true},   {600, 554, 1153, 553, MdForm::SECOND, true},
        {600, 554, 1199, 599, MdForm::SECOND, false}, {600, 554, 1200, 1200, MdForm::UNPAIRED, false},
        {2048, 2048, 700, 700, MdForm::FIRST, true},  {2048, 2048, 2047, 2047, MdForm::FIRST, true},
        {2048, 2048, 2048, 0, MdForm::SECOND, false}, {2048, 2048, 2100, 52, MdForm::SECOND, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.num_entities) + "/" + std::to_string(c.max_possible) + " entry " +
                     std::to_string(c.md_index));
        // md_slot takes the counts as an argument, while the entry methods below read the
        // process-wide ones that use() has just set.
        MdSlot slot = md_slot(c.md_index, {c.num_entities, c.max_possible});
        EXPECT_EQ(slot.md_index_base, c.base);
        EXPECT_EQ(slot.form, c.form);
        EXPECT_EQ(slot.is_species, c.species);
        // Entries answer by the process-wide counts.
        use(c.num_entities, c.max_possible);
        MdEntry entry;
        entry.md_index = c.md_index;
        EXPECT_EQ(entry.md_index_base(), c.base);
        EXPECT_EQ(entry.slot().form, c.form);
    }
}

class DemoMonsterData : public MdPropertiesTest {
protected:
    // Built once and shared by every test of this fixture.
    static const nds::Rom& rom() {
        static const nds::Rom demo = lanternox_demo::build_demo_rom({.small = true, .expanded = false});
        return demo;
    }
};

TEST_F(DemoMonsterData, SwitchingNumEntitiesReinterpretsTheSameEntries) {
    // The entries are read once, and the use() calls below change their answers without a new
    // read, so the slot is worked out at each query.
    auto md = FileType::MD.deserialize(rom().get_file(MONSTER_MD_PATH));
    ASSERT_GT(md->size(), 700u);

    use(600, 554);
    EXPECT_EQ(md->at(700).md_index_base(), 100u);
    EXPECT_EQ(md->at(700).slot().form, MdForm::SECOND);
    // Entry 100's second form sits at 100 + 600 = 700.
    EXPECT_EQ(md->second_form_index(100), 700u);
    // The demo gives both forms of a monster the same entity id; the second form is female.
    EXPECT_EQ(md->at(700).entid, md->at(100).entid);
    EXPECT_EQ(gender_from_value(md->at(700).gender), Gender::FEMALE);
    EXPECT_EQ(md->second_form_index(599), std::nullopt) << "monster 599 has no second form in the demo";

    use(2048, 2048);
    EXPECT_EQ(md->at(700).md_index_base(), 700u);
    EXPECT_EQ(md->at(700).slot().form, MdForm::FIRST);
    // Under 2048/2048, entry 700 is its own first form, so entry 100 no longer has a second form.
    EXPECT_EQ(md->second_form_index(100), std::nullopt);

    // Going back to 600/554 restores the earlier answers on the same entries.
    use(600, 554);
    EXPECT_EQ(md->at(700).md_index_base(), 100u);
}

TEST_F(DemoMonsterData, HasSecondFormsAndTheTwoFaultySpriteIndices) {
    // The counts are set before reading, so every slot() below answers under 600/554.
    use(600, 554);
    auto md = FileType::MD.deserialize(rom().get_file(MONSTER_MD_PATH));
    auto pack = FileType::BIN_PACK.deserialize(rom().get_file(MONSTER_BIN));
    size_t second_forms = 0, negative = 0, past_pack = 0;
    for (const auto& e : md->entries) {
        if (e.slot().form == MdForm::SECOND) ++second_forms;
        // Negative indices are counted apart, before any cast to size_t, which would turn them
        // into huge values and count them as past the pack as well.
        if (e.sprite_index < 0)
            ++negative;
        else if (static_cast<size_t>(e.sprite_index) >= pack->size())
            ++past_pack;
    }
    EXPECT_GT(second_forms, 100u);
    // Exactly one index of each kind: these are the two faulty sprite indices.
    EXPECT_EQ(negative, 1u);
    EXPECT_EQ(past_pack, 1u);
}

TEST_F(DemoMonsterData, ExpandedVariantHoldsOnlyFirstFormsUnderItsCounts) {
    use(2048, 2048);
    // Built here for this test alone, not cached like rom().
    auto expanded = lanternox_demo::build_demo_rom({.small = true, .expanded = true});
    auto md = FileType::MD.deserialize(expanded.get_file(MONSTER_MD_PATH));
    // With 2048 entries under num_entities 2048, every index is below num_entities, so each entry
    // must be a first form.
    EXPECT_EQ(md->size(), 2048u);
    for (const auto& e : md->entries) ASSERT_EQ(e.slot().form, MdForm::FIRST) << "entry " << e.md_index;
}

}  // namespace
}  // namespace lanternox_files
