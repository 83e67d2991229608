/*
 * Tests four list files: the actor list inside SIR0, and the object list, dungeon interruption and
 * animation files read directly. Each sample must read back to its model and its bytes, each field
 * changed alone must survive, object names the file cannot hold are refused, and damaged bytes end
 * in a FormatError or a model that writes the same bytes. The rest checks how the animation model
 * shifts the special-entry ranges of move animations when entries are added or removed, and that a
 * failed add leaves the model as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/lists/inter_d.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

using Bytes = std::vector<uint8_t>;

// Actor lists are read from a SIR0 container and unwrapped into the model.
std::shared_ptr<ActorListBin> read_actors(std::span<const uint8_t> bytes) {
    return FileType::SIR0.unwrap_obj<ActorListBin>(*FileType::SIR0.deserialize(bytes));
}

ActorListBin sample_actors() {
    ActorListBin actors;
    // A name with non-ASCII characters, an empty name, and 65535 as the largest 16-bit value.
    actors.list = {{0, 1, 0, "PLAYER", 0, 0}, {1, 2, 25, "Älteste 長老", 7, 65535}, {2, 0, 600, "", 1, 2}};
    return actors;
}

ObjectListBin sample_objects() {
    ObjectListBin objects;
    // A non-ASCII name that fits, an empty one and ten characters, the longest accepted since
    // eleven is refused below.
    objects.list = {{0, 3, 258, 1, "café"}, {1, 0, 0, 0, ""}, {2, 65535, 65535, 255, "ABCDEFGHIJ"}};
    return objects;
}

InterD sample_inter_d() {
    InterD inter_d;
    // Four dungeons, two of them without entries, so empty lists between and after filled ones
    // must also come back.
    inter_d.list_dungeons.resize(4);
    inter_d.list_dungeons[0] = {{3, InterDEntryType::ALWAYS, 0, 0, 0, false},
                                {3, InterDEntryType::FLAG_SET, 9999, 255, 7, true}};
    inter_d.list_dungeons[2] = {{255, InterDEntryType::SCENARIO_GREATER_OR_EQUAL, 12, 4, 2, false}};
    return inter_d;
}

Anim sample_anim() {
    Anim anim;
    // Each table mixes records with set fields and default records; the special table ends in a
    // default one.
    anim.trap_table = {{1}, {65535}};
    anim.item_table = {{2, 3}, {0, 0}, {9, 8}};
    GeneralAnim general;
    general.anim_type = AnimType::SCREEN_EFFECT;
    general.point = AnimPointType::FEET;
    general.loop = true;
    general.sfx = 300;
    anim.general_table = {general, GeneralAnim{}};
    MoveAnim move;
    move.special_start = 1;
    move.special_entries = 2;
    move.flag3 = true;
    move.speed = 200;
    anim.move_table = {MoveAnim{}, move};
    anim.special_move_table = {{1, 2, AnimPointType::CHEST, 3}, {4, 5, AnimPointType::HEAD, 6}, {}};
    return anim;
}

TEST(ListFiles, EachFileGivesBackItsModelAndItsBytes) {
    const ActorListBin actors = sample_actors();
    // Actor lists are written through the SIR0 writer with default options; the other three files
    // have their own file types.
    const Bytes actor_bytes = FileType::SIR0.serialize_model(actors, {});
    EXPECT_EQ(*read_actors(actor_bytes), actors);
    EXPECT_EQ(FileType::SIR0.serialize_model(*read_actors(actor_bytes), {}), actor_bytes);

    const ObjectListBin objects = sample_objects();
    const Bytes object_bytes = FileType::OBJECT_LIST_BIN.serialize(objects);
    EXPECT_EQ(*FileType::OBJECT_LIST_BIN.deserialize(object_bytes), objects);
    EXPECT_EQ(FileType::OBJECT_LIST_BIN.serialize(*FileType::OBJECT_LIST_BIN.deserialize(object_bytes)), object_bytes);

    const InterD inter_d = sample_inter_d();
    const Bytes inter_d_bytes = FileType::INTER_D.serialize(inter_d);
    EXPECT_EQ(*FileType::INTER_D.deserialize(inter_d_bytes), inter_d);
    EXPECT_EQ(FileType::INTER_D.serialize(*FileType::INTER_D.deserialize(inter_d_bytes)), inter_d_bytes);

    const Anim anim = sample_anim();
    const Bytes anim_bytes = FileType::ANIM.serialize(anim);
    EXPECT_EQ(*FileType::ANIM.deserialize(anim_bytes), anim);
    EXPECT_EQ(FileType::ANIM.serialize(*FileType::ANIM.deserialize(anim_bytes)), anim_bytes);
}

// Each kind of record with one field changed at a time: a field that the file dropped or put in
// another's place would come back different.
TEST(ListFiles, EveryFieldOfEveryRecordKindSurvivesTheFile) {
    // base is taken by value, so each case changes a fresh copy and then round-trips it.
    auto check = [](const std::string& name, auto base, auto change, auto round_trip) {
        SCOPED_TRACE(name);
        change(base);
        EXPECT_TRUE(round_trip(base));
    };
    using Entity = Pmd2ScriptEntity;
    // Each field gets its own value from 513 upward, both bytes nonzero and no two alike, so a
    // 16-bit field cut to one byte or two fields swapped in the file come back different.
    const std::vector<std::pair<std::string, std::function<void(Entity&)>>> actor_fields = {
        {"id", [](Entity& e) { e.id = 513; }},       {"type", [](Entity& e) { e.type = 514; }},
        {"entid", [](Entity& e) { e.entid = 515; }}, {"name", [](Entity& e) { e.name = "Ö"; }},
        {"unk3", [](Entity& e) { e.unk3 = 516; }},   {"unk4", [](Entity& e) { e.unk4 = 517; }},
    };
    for (const auto& [name, change] : actor_fields) {
        // The change goes to the second of two records, so a field read at the wrong record's
        // offset also shows.
        check("actor " + name, ActorListBin{}, [&](ActorListBin& a) { a.list = {Entity{}, Entity{}}; change(a.list[1]); },
              [](const ActorListBin& a) { return *read_actors(FileType::SIR0.serialize_model(a, {})) == a; });
    }
    using Object = Pmd2ScriptObject;
    const std::vector<std::pair<std::string, std::function<void(Object&)>>> object_fields = {
        {"id", [](Object& o) { o.id = 513; }},    {"unk1", [](Object& o) { o.unk1 = 514; }},
        {"unk2", [](Object& o) { o.unk2 = 515; }}, {"unk3", [](Object& o) { o.unk3 = 200; }},
        {"name", [](Object& o) { o.name = "é"; }},
    };
    for (const auto& [name, change] : object_fields) {
        check("object " + name, ObjectListBin{}, [&](ObjectListBin& o) { o.list = {Object{}, Object{}}; change(o.list[1]); },
              [](const ObjectListBin& o) {
                  return *FileType::OBJECT_LIST_BIN.deserialize(FileType::OBJECT_LIST_BIN.serialize(o)) == o;
              });
    }
    const std::vector<std::pair<std::string, std::function<void(InterDEntry&)>>> inter_d_fields = {
        {"floor", [](InterDEntry& e) { e.floor = 200; }},
        {"ent_type", [](InterDEntry& e) { e.ent_type = InterDEntryType::SCENARIO_BELOW_OR_EQUAL; }},
        {"game_var_id", [](InterDEntry& e) { e.game_var_id = 513; }},
        {"param1", [](InterDEntry& e) { e.param1 = 201; }},
        {"param2", [](InterDEntry& e) { e.param2 = 202; }},
        {"continue_music", [](InterDEntry& e) { e.continue_music = true; }},
    };
    for (const auto& [name, change] : inter_d_fields) {
        // The changed entry is the second of the second dungeon, after an empty dungeon.
        check("interruption " + name, InterD{},
              [&](InterD& d) { d.list_dungeons = {{}, {InterDEntry{}, InterDEntry{}}}; change(d.list_dungeons[1][1]); },
              [](const InterD& d) { return *FileType::INTER_D.deserialize(FileType::INTER_D.serialize(d)) == d; });
    }
    auto anim_round_trip = [](const Anim& a) { return *FileType::ANIM.deserialize(FileType::ANIM.serialize(a)) == a; };
    const std::vector<std::pair<std::string, std::function<void(Anim&)>>> anim_fields = {
        {"trap anim", [](Anim& a) { a.trap_table[1].anim = 513; }},
        {"item anim1", [](Anim& a) { a.item_table[1].anim1 = 513; }},
        {"item anim2", [](Anim& a) { a.item_table[1].anim2 = 514; }},
        {"general anim_type", [](Anim& a) { a.general_table[1].anim_type = AnimType::SOUND_ONLY; }},
        {"general anim_file", [](Anim& a) { a.general_table[1].anim_file = 513; }},
        {"general unk1", [](Anim& a) { a.general_table[1].unk1 = 514; }},
        {"general unk2", [](Anim& a) { a.general_table[1].unk2 = 515; }},
        {"general sfx", [](Anim& a) { a.general_table[1].sfx = 516; }},
        {"general unk3", [](Anim& a) { a.general_table[1].unk3 = 517; }},
        {"general unk4", [](Anim& a) { a.general_table[1].unk4 = true; }},
        {"general point", [](Anim& a) { a.general_table[1].point = AnimPointType::SCREEN_CENTRE; }},
        {"general unk5", [](Anim& a) { a.general_table[1].unk5 = true; }},
        {"general loop", [](Anim& a) { a.general_table[1].loop = true; }},
        {"move anim1", [](Anim& a) { a.move_table[1].anim1 = 513; }},
        {"move anim2", [](Anim& a) { a.move_table[1].anim2 = 514; }},
        {"move anim3", [](Anim& a) { a.move_table[1].anim3 = 515; }},
        {"move anim4", [](Anim& a) { a.move_table[1].anim4 = 516; }},
        {"move dir", [](Anim& a) { a.move_table[1].dir = 7; }},
        {"move flag1", [](Anim& a) { a.move_table[1].flag1 = true; }},
        {"move flag2", [](Anim& a) { a.move_table[1].flag2 = true; }},
        {"move flag3", [](Anim& a) { a.move_table[1].flag3 = true; }},
        {"move flag4", [](Anim& a) { a.move_table[1].flag4 = true; }},
        {"move speed", [](Anim& a) { a.move_table[1].speed = 250; }},
        {"move animation", [](Anim& a) { a.move_table[1].animation = 518; }},
        {"move point", [](Anim& a) { a.move_table[1].point = AnimPointType::SHADOW; }},
        {"move sfx", [](Anim& a) { a.move_table[1].sfx = 519; }},
        {"move special_start", [](Anim& a) { a.move_table[1].special_start = 520; }},
        {"move special_entries", [](Anim& a) { a.move_table[1].special_entries = 521; }},
        {"special pkmn_id", [](Anim& a) { a.special_move_table[1].pkmn_id = 513; }},
        {"special animation", [](Anim& a) { a.special_move_table[1].animation = 514; }},
        {"special point", [](Anim& a) { a.special_move_table[1].point = AnimPointType::CHEST; }},
        {"special sfx", [](Anim& a) { a.special_move_table[1].sfx = 515; }},
    };
    // Every table gets two default records and the change goes to the second, as with the other
    // record kinds.
    for (const auto& [name, change] : anim_fields) {
        Anim zeroed;
        zeroed.trap_table.resize(2);
        zeroed.item_table.resize(2);
        zeroed.general_table.resize(2);
        zeroed.move_table.resize(2);
        zeroed.special_move_table.resize(2);
        check("anim " + name, zeroed, change, anim_round_trip);
    }
}

TEST(ListFiles, NewRecordsReadFromZeroBytesAreTheEmptyRecords) {
    // A record read from all-zero bytes equals the default record, and a default record writes
    // exactly its fixed size.
    EXPECT_EQ(GeneralAnim::from_bytes(Bytes(GENERAL_DATA_SIZE, 0)), GeneralAnim{});
    EXPECT_EQ(MoveAnim::from_bytes(Bytes(MOVE_DATA_SIZE, 0)), MoveAnim{});
    EXPECT_EQ(SpecialMoveAnim::from_bytes(Bytes(SPECIAL_MOVE_DATA_SIZE, 0)), SpecialMoveAnim{});
    EXPECT_EQ(GeneralAnim{}.to_bytes().size(), GENERAL_DATA_SIZE);
    EXPECT_EQ(MoveAnim{}.to_bytes().size(), MOVE_DATA_SIZE);
    EXPECT_EQ(SpecialMoveAnim{}.to_bytes().size(), SPECIAL_MOVE_DATA_SIZE);
    // One byte short is a format error, not a partly filled record.
    EXPECT_THROW(MoveAnim::from_bytes(Bytes(MOVE_DATA_SIZE - 1, 0)), lxbase::FormatError);
    // Entry type numbers 0 to 5 are known, six in all, and 6 is not.
    ASSERT_TRUE(inter_d_entry_type_of(0));
    EXPECT_EQ(inter_d_entry_types().size(), 6u);
    EXPECT_FALSE(inter_d_entry_type_of(6));
}

TEST(ListFiles, ObjectNamesTheFileCannotHoldAreRefused) {
    // Eleven characters is one over the ten accepted above, and these non-ASCII names cannot be
    // held either, unlike é in the samples.
    for (const std::string& bad : {std::string("ABCDEFGHIJK"), std::string("Ā"), std::string("x€")}) {
        SCOPED_TRACE(bad);
        ObjectListBin objects;
        objects.list = {{0, 0, 0, 0, bad}};
        EXPECT_THROW(FileType::OBJECT_LIST_BIN.serialize(objects), Error);
    }
}

TEST(ListFiles, DamagedFilesEndInFormatErrorOrAModelThatWritesBackTheSameBytes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<Bytes(const Bytes&)> reread;  // parses and serializes again
    };
    const std::vector<Case> cases = {
        {"actors", FileType::SIR0.serialize_model(sample_actors(), {}),
         [](const Bytes& b) { return FileType::SIR0.serialize_model(*read_actors(b), {}); }},
        {"objects", FileType::OBJECT_LIST_BIN.serialize(sample_objects()),
         [](const Bytes& b) { return FileType::OBJECT_LIST_BIN.serialize(*FileType::OBJECT_LIST_BIN.deserialize(b)); }},
        {"interruptions", FileType::INTER_D.serialize(sample_inter_d()),
         [](const Bytes& b) { return FileType::INTER_D.serialize(*FileType::INTER_D.deserialize(b)); }},
        {"animations", FileType::ANIM.serialize(sample_anim()),
         [](const Bytes& b) { return FileType::ANIM.serialize(*FileType::ANIM.deserialize(b)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = lxtest::mutation_sweep(c.bytes, [&](Bytes input) {
            // Every input the reader accepts is written again and, apart from actors, must equal
            // the input.
            const Bytes again = c.reread(input);
            // The SIR0 wrapper pads and may be rewritten in its own way; the formats inside are exact.
            if (std::string(c.name) != "actors" && again != input) throw std::logic_error("not written back alike");
        });
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        // Each file must also refuse some of the damaged inputs.
        EXPECT_GT(result.rejected, 0u);
    }
}

// The ranges of the re-indexing examples: move 0 holds entries 10 to 12.
std::vector<MoveAnim> moves_with_ranges(const std::vector<SpecialRange>& ranges) {
    // Only the range fields are set; everything else stays default.
    std::vector<MoveAnim> moves;
    for (const SpecialRange& range : ranges) {
        MoveAnim move;
        move.special_start = range.special_start;
        move.special_entries = range.special_entries;
        moves.push_back(move);
    }
    return moves;
}

TEST(AnimSpecialRanges, AddingAndRemovingEntriesReindexEveryRange) {
    // 10-12 (the filtered move), 13-14, 11-12, 5-9, empty at 11, empty at 13.
    const std::vector<SpecialRange> before = {{10, 3}, {13, 2}, {11, 2}, {5, 5}, {11, 0}, {13, 0}};
    struct Case {
        const char* name;
        size_t at;
        bool inserted;
        std::optional<size_t> owner;
        std::vector<SpecialRange> after;
    };
    // Removing entry 4, below every range, moves every start down by one, 5-9 to 4-8 included,
    // while removing 20, past every range, changes nothing; ranges starting at the insertion point
    // move up, the empty one at 13 included.
    const std::vector<Case> cases = {
        // Added at the end of 10-12: 10-13, 13-14 -> 14-15, 11-12 -> 11-13 (it ends where the entry goes).
        {"add to move 0", 13, true, 0, {{10, 4}, {14, 2}, {11, 3}, {5, 5}, {11, 0}, {14, 0}}},
        // Removing entry 11: 10-12 -> 10-11, 13-14 -> 12-13, 5-9 stays, the empty range at 11 stays.
        {"remove 11", 11, false, std::nullopt, {{10, 2}, {12, 2}, {11, 1}, {5, 5}, {11, 0}, {12, 0}}},
        {"remove 4", 4, false, std::nullopt, {{9, 3}, {12, 2}, {10, 2}, {4, 5}, {10, 0}, {12, 0}}},
        {"remove 20", 20, false, std::nullopt, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // shifted_special_ranges returns the ranges after one entry is inserted or removed at
        // `at`, without changing the moves; owner names the move whose range takes an inserted
        // entry, and removals pass none.
        EXPECT_EQ(Anim::shifted_special_ranges(moves_with_ranges(before), c.at, c.inserted, c.owner), c.after);
    }
}

TEST(AnimSpecialRanges, TheModelInsertsZeroedEntriesWhereTheRangeEnds) {
    Anim anim;
    // Fifteen entries of sevens, so the new zeroed entry stands out.
    anim.special_move_table.resize(15, SpecialMoveAnim{7, 7, AnimPointType::FEET, 7});
    // Move 2's range, 14 to 18, runs past the table's last index, 14.
    anim.move_table = moves_with_ranges({{10, 3}, {13, 2}, {14, 5}});
    // The entry goes to 13, right after move 0's range 10-12; move 0 grows to 4 entries, move 1
    // starts at 14, and move 2 moves to start at 15.
    EXPECT_EQ(anim.add_special_entry(0), 13u);
    EXPECT_EQ(anim.special_move_table.size(), 16u);
    EXPECT_EQ(anim.special_move_table[13], SpecialMoveAnim{});
    EXPECT_EQ(anim.move_table[0].special_entries, 4);
    EXPECT_EQ(anim.move_table[1].special_start, 14);

    // Without a move the entry goes to the end and no range moves.
    const auto moves = anim.move_table;
    // With no owner the new entry's index is the old table size, 16.
    EXPECT_EQ(anim.add_special_entry(std::nullopt), 16u);
    EXPECT_EQ(anim.move_table, moves);

    // A range past the end lists what exists, and a new entry of it goes to the end of the table.
    EXPECT_EQ(anim.special_entries_of(2), (std::vector<size_t>{15, 16}));
    // Move 2's range grows to 6 entries, though its new entry, 17, sits at the table's end.
    EXPECT_EQ(anim.add_special_entry(2), 17u);
    EXPECT_EQ(anim.move_table[2].special_entries, 6);

    // Removing entry 13 shrinks move 0 back to 3 and the table to 17, so index 17 is now past the
    // end and refused.
    anim.remove_special_entry(13);
    EXPECT_EQ(anim.move_table[0].special_entries, 3);
    EXPECT_EQ(anim.special_move_table.size(), 17u);
    EXPECT_THROW(anim.remove_special_entry(17), Error);
}

TEST(AnimSpecialRanges, ARangeThatWouldNoLongerFitChangesNothing) {
    Anim anim;
    anim.special_move_table.resize(3);
    // The range of move 0 runs past the table; a new entry of it would make it 65536 long.
    anim.move_table = moves_with_ranges({{0, 65535}, {0, 1}});
    const Anim before = anim;
    // Growing 65535 by one would not fit the count, so adding throws, and the comparison shows no
    // entry was inserted and no range shifted before the refusal.
    EXPECT_THROW(anim.add_special_entry(0), Error);
    EXPECT_EQ(anim, before);
}

}  // namespace
}  // namespace lanternox_files
