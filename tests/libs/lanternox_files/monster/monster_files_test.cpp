/*
 * Round-trips five monster file formats through their handlers and feeds each one mutated bytes.
 * Each sample_* builder makes a model with edge values. handler_case turns that model into its
 * bytes plus two closures, and every handler test loops over handler_cases, so adding a format
 * takes one line there. The mutation tests require that damaged input never raises anything the
 * sweep counts as unexpected, and that accepted input is written back byte for byte. The remaining
 * tests cover writer limits, the SIR0-wrapped level item, personality table bounds and the enum
 * tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/monster_enums.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/monster/waza_p.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

LevelBinEntry sample_levels() {
    LevelBinEntry e;
    // Three levels hold the edge values the reader must keep: a negative first value and
    // 0x7fffffff, plus 0xffff and 0xff in the next two fields. A wrong field width or sign would
    // therefore change the model read back.
    e.levels = {{0, 7, 1, 2, 3, 4}, {-5, 0xffff, 0xff, 0, 9, 1}, {0x7fffffff, 3, 4, 5, 6, 7}};
    return e;
}

WazaP sample_waza() {
    WazaP w;
    WazaMove a;
    a.base_power = 0x1234;
    a.type = 3;
    a.category = 2;
    a.settings_range = {1, 2, 3, 4};
    // The AI range pairs 15 with 0. WritingRefusesWhatTheFormatCannotHold shows the writer
    // refusing 16 for a range's condition, so 15 sits just below that limit.
    a.settings_range_ai = {15, 0, 7, 9};
    a.base_pp = 20;
    a.ai_weight = 21;
    a.miss_accuracy = 22;
    a.accuracy = 23;
    a.ai_condition1_chance = 24;
    a.number_chained_hits = 25;
    a.max_upgrade_level = 26;
    a.crit_chance = 27;
    a.affected_by_magic_coat = true;
    a.uses_mouth = true;
    a.ai_frozen_check = true;
    a.range_check_text = 28;
    a.move_id = 0x4321;
    a.message_id = 29;
    // The second move copies the first and flips three flags, so swapping the two moves or mixing
    // up flag bits changes both model and bytes.
    WazaMove b = a;
    b.affected_by_magic_coat = false;
    b.is_snatchable = true;
    b.ignores_taunted = true;
    w.moves = {a, b};
    // There are three learnset shapes. The first has level-up, TM and egg lists, with level 0xffff
    // and TM 0xffffffff at the edges. The second is wholly empty. The third has only eggs, so
    // empty lists ahead of a filled one must be read back in place.
    w.learnsets.push_back(WazaPHandler::get_learnset_model(
        {WazaPHandler::get_level_up_model(5, 1), WazaPHandler::get_level_up_model(6, 1),
         WazaPHandler::get_level_up_model(0xffff, 50)},
        {1, 0xffffffffu}, {7}));
    w.learnsets.push_back(WazaPHandler::get_learnset_model({}, {}, {}));
    w.learnsets.push_back(WazaPHandler::get_learnset_model({}, {}, {3, 4}));
    return w;
}

TblTalk sample_talk() {
    TblTalk t;
    // There are exactly four monster personalities, so index 3 is the last valid one and
    // PersonalityTableRefusesIndicesItDoesNotHave expects index 4 to be refused.
    t.monster_personalities = {0, 1, 2, 0xff};
    // Entry i holds i * 3, so every special entry differs and an off-by-one read or write shows
    // up.
    for (size_t i = 0; i < TBL_TALK_SPECIAL_LEN; ++i) t.special_personalities[i] = static_cast<uint8_t>(i * 3);
    // Two dialogue groups. Group 1 has only a PINCH list, which the personality test later finds
    // at index 0 once group 0 is removed.
    t.add_group();
    t.add_group();
    t.set_dialogues(0, TalkType::HEALTHY, {1, 2, 3});
    t.set_dialogues(0, TalkType::GROUND_WAIT, {0xffff});
    t.set_dialogues(1, TalkType::PINCH, {9});
    return t;
}

MdEvo sample_evo() {
    MdEvo e;
    // Entry 0 has eight evolutions and entry 1 has six eggs. WritingRefusesWhatTheFormatCannotHold
    // adds one more of each and expects the writer to refuse, so these are the largest counts the
    // format holds. The third entry is empty.
    e.evo_entries = {{{1, 2, 3, 4, 5, 6, 7, 8}, {}}, {{}, {1, 2, 3, 4, 5, 6}}, {}};
    // There is one stat row per evo entry, covering the whole int16 range with 0x7fff and -0x8000.
    // Dropping a row makes the row and entry counts differ, which the writer refuses.
    e.evo_stats = {{-1, -2, -3, -4, -5}, {1, 2, 3, 4, 5}, {0x7fff, -0x8000, 0, 0, 0}};
    return e;
}

// A handler seen through its bytes: the sample's bytes, and reading then writing them again.
struct HandlerCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<bool(const std::vector<uint8_t>&)> reads_back_equal;  // the model equals the sample
    // Deserializes the bytes and serializes the model again. Output equal to the input means the
    // format round-trips at the byte level.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> reread;
};

template <typename H, typename M>
HandlerCase handler_case(const char* name, const H& handler, const M& sample) {
    // The bytes are serialized once, here. reads_back_equal keeps its own copy of sample, while
    // both closures refer to the handler by reference.
    return {name, handler.serialize(sample),
            [&handler, sample](const std::vector<uint8_t>& bytes) { return *handler.deserialize(bytes) == sample; },
            [&handler](const std::vector<uint8_t>& bytes) { return handler.serialize(*handler.deserialize(bytes)); }};
}

std::vector<HandlerCase> handler_cases() {
    return {
        handler_case("LEVEL_BIN_ENTRY", FileType::LEVEL_BIN_ENTRY, sample_levels()),
        handler_case("WAZA_P", FileType::WAZA_P, sample_waza()),
        handler_case("TBL_TALK", FileType::TBL_TALK, sample_talk()),
        handler_case("MD_EVO", FileType::MD_EVO, sample_evo()),
        handler_case("VAL_LIST", FileType::VAL_LIST, ValList({0, 5, 0xffff, 2})),
    };
}

TEST(MonsterFiles, EveryHandlerReadsBackItsModelAndTheSameBytes) {
    for (const auto& c : handler_cases()) {
        SCOPED_TRACE(c.name);
        // Checks equality of the models first, so a reader that loses data fails even when the
        // rewrite happens to match.
        EXPECT_TRUE(c.reads_back_equal(c.bytes));
        EXPECT_EQ(c.reread(c.bytes), c.bytes);
    }
}

TEST(MonsterFiles, MutatedFilesNeverEscapeFormatError) {
    for (const auto& c : handler_cases()) {
        SCOPED_TRACE(c.name);
        // reread both reads and writes each mutated copy, so an exception from either step reaches
        // the sweep.
        auto result = lxtest::mutation_sweep(
            c.bytes, [&c](std::vector<uint8_t> input) { c.reread(input); }, 3000, 7);
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        // Requiring both rejected and accepted mutations shows the sweep reached both error paths
        // and full reads, not only one kind of input.
        EXPECT_GT(result.rejected, 0u);
        EXPECT_GT(result.accepted, 0u);
    }
}

TEST(MonsterFiles, AcceptedFilesAreCanonical) {
    // Whatever reads writes back byte for byte, so a save never changes a file nobody edited.
    for (const auto& c : handler_cases()) {
        SCOPED_TRACE(c.name);
        auto result = lxtest::mutation_sweep(
            c.bytes,
            [&c](std::vector<uint8_t> input) {
                // Turns a rewrite that differs from an accepted input into an exception, so the
                // sweep reports it with the other unexpected outcomes.
                if (c.reread(input) != input) throw std::runtime_error("not written back as read");
            },
            1000, 11);
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    }
}

TEST(MonsterFiles, WritingRefusesWhatTheFormatCannotHold) {
    MdEvo too_many_evos = sample_evo();
    // A ninth evolution is one past the eight the sample already holds.
    too_many_evos.evo_entries[0].evos.push_back(9);
    MdEvo too_many_eggs = sample_evo();
    too_many_eggs.evo_entries[1].eggs.push_back(9);
    MdEvo uneven = sample_evo();
    uneven.evo_stats.pop_back();
    WazaP wide_range = sample_waza();
    // 16 is one above the 15 used in the sample's AI range.
    wide_range.moves[0].settings_range.condition = 16;
    EXPECT_THROW(FileType::MD_EVO.serialize(too_many_evos), Error);
    EXPECT_THROW(FileType::MD_EVO.serialize(too_many_eggs), Error);
    EXPECT_THROW(FileType::MD_EVO.serialize(uneven), Error);
    EXPECT_THROW(FileType::WAZA_P.serialize(wide_range), Error);
}

TEST(MonsterFiles, LevelItemsAreSir0AroundACompressedEntry) {
    const auto item = FileType::LEVEL_BIN_ENTRY.encode_item(sample_levels());
    // The encoded item starts with the four ASCII bytes SIR0.
    EXPECT_EQ(std::string(item.begin(), item.begin() + 4), "SIR0");
    EXPECT_EQ(*FileType::LEVEL_BIN_ENTRY.decode_item(item), sample_levels());
    // decode, encode, decode gives the same entry again
    auto again = FileType::LEVEL_BIN_ENTRY.encode_item(*FileType::LEVEL_BIN_ENTRY.decode_item(item));
    EXPECT_EQ(*FileType::LEVEL_BIN_ENTRY.decode_item(again), sample_levels());

    // Only the decoder is swept, because encode_item takes a model rather than bytes.
    auto result = lxtest::mutation_sweep(
        item, [](std::vector<uint8_t> input) { FileType::LEVEL_BIN_ENTRY.decode_item(input); }, 2000, 5);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
}

TEST(MonsterFiles, PersonalityTableRefusesIndicesItDoesNotHave) {
    TblTalk t = sample_talk();
    // Index 3 is the last of the four personalities in the sample.
    t.set_monster_personality(3, 7);
    EXPECT_EQ(t.get_monster_personality(3), 7);
    t.set_special_personality(TBL_TALK_SPECIAL_LEN - 1, 4);
    EXPECT_EQ(t.get_special_personality(TBL_TALK_SPECIAL_LEN - 1), 4);
    EXPECT_THROW(t.get_monster_personality(4), Error);
    EXPECT_THROW(t.set_monster_personality(4, 1), Error);
    EXPECT_THROW(t.get_special_personality(TBL_TALK_SPECIAL_LEN), Error);
    EXPECT_THROW(t.get_dialogues(2, TalkType::WAIT), Error);
    // TalkType has six members valued 0 to 5, as MembersCarryValueIdentifierAndPrintName asserts,
    // so 6 is one past the end.
    EXPECT_THROW(t.get_dialogues(0, static_cast<TalkType>(6)), Error);

    // add_group returns the new group's index. Two groups existed, so the new one is 2, and it
    // starts with empty dialogue lists.
    EXPECT_EQ(t.add_group(), 2u);
    EXPECT_TRUE(t.get_dialogues(2, TalkType::WAIT).empty());
    // Removing group 0 shifts group 1 down. Its PINCH list {9} is now at index 0, and index 2 no
    // longer exists.
    t.remove_group(0);
    EXPECT_EQ(t.get_nb_groups(), 2u);
    EXPECT_EQ(t.get_dialogues(0, TalkType::PINCH), std::vector<uint16_t>{9});
    EXPECT_THROW(t.remove_group(2), Error);
}

TEST(MonsterEnums, MembersCarryValueIdentifierAndPrintName) {
    EXPECT_EQ(member_of<EvolutionMethod>(3)->identifier, std::string("ITEMS"));
    EXPECT_EQ(member_of<EvolutionMethod>(4)->identifier, std::string("RECRUITED"));
    EXPECT_EQ(member_of<PokeType>(2)->print_name, std::string("Fire"));
    EXPECT_EQ(member_of<Ability>(0)->identifier, std::string("NONE"));
    // A value with no named member still yields a member, and its identifier is expected to be
    // ABILITY_ followed by the number.
    EXPECT_EQ(member_of<Ability>(123)->identifier, std::string("ABILITY_123"));
    // enum_from_value returns nullopt for a value that no member has.
    EXPECT_EQ(enum_from_value<IdleAnimType>(99), std::nullopt);
    EXPECT_EQ(enum_from_value<IdleAnimType>(2), IdleAnimType::SLEEP_LOOP);

    auto talk = members_of<TalkType>();
    ASSERT_EQ(talk.size(), 6u);
    // TalkType members come back in value order with no gaps, each with a non-empty print name.
    for (size_t i = 0; i < talk.size(); ++i) {
        EXPECT_EQ(talk[i].value, static_cast<int>(i));
        EXPECT_NE(std::string(talk[i].print_name), "");
    }
    // For each of these enums no two members share a value. A failed set insert marks the
    // duplicate and prints its identifier.
    for (auto members : {members_of<PokeType>(), members_of<MovementType>(), members_of<IQGroup>(),
                         members_of<Ability>(), members_of<EvolutionMethod>(), members_of<AdditionalRequirement>(),
                         members_of<IdleAnimType>()}) {
        std::set<int> values;
        for (const auto& m : members) EXPECT_TRUE(values.insert(m.value).second) << m.identifier;
    }
}

}  // namespace
}  // namespace lanternox_files
