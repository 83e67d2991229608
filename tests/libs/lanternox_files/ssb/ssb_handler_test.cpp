/*
 * Tests the SSB script handler. Script models are written and read through FileType::SSB, with
 * HandlerOptions carrying the static data that both directions need for opcodes. The tests cover
 * round trips of hand-built, new and demo-ROM scripts, refusal of damaged bytes and of
 * inconsistent models, and mutation sweeps. They also cover the SsbOpParams list across its inline
 * edge, SsbOpCodeRef lifetime and equality, and how Ssb::routine_name formats names.
 */
#include "lanternox_files/ssb/ssb_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "base/error.h"
#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// Options that carry the LNXE static data; NeedsTheStaticData shows that handler calls without it
// throw.
HandlerOptions demo_options() {
    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code("LNXE");
    return options;
}

// A name missing from op_codes_by_name makes at() throw std::out_of_range, so a misspelt opcode
// fails the test rather than building a bad model.
SsbOperation op(const Pmd2Data& data, const std::string& name, std::vector<SsbOpParam> params = {}) {
    return SsbOperation{data.script_data.op_codes_by_name().at(name), std::move(params)};
}

// A script with every kind of routine and parameter, texts beyond ASCII and marks on half tiles.
Ssb sample(const Pmd2Data& data) {
    Ssb ssb;
    // Constant parameters index this list, so constant(0) refers to "$VAR_EVENT_LOCAL" and only
    // indices 0 and 1 are valid.
    ssb.constants = {"$VAR_EVENT_LOCAL", "label_1"};
    // Each language holds three texts, and a string parameter indexes the same position in every
    // language; the empty third text is kept too.
    ssb.strings["English"] = {"Hello!", "Line one\nline two", ""};
    ssb.strings["French"] = {"Ça va ?", "Déjà vu…", "日本"};
    // The second mark has an empty name and a field at 65535, so empty names and large values also
    // go through the round trip.
    ssb.position_marks = {{"Start", 0, 2, 3, 4}, {"", 2, 0, 65535, 0}};
    // The generic routine uses string, constant, integer (negative and INT32_MIN) and
    // position-mark parameters, and Printf appears with zero and with two parameters.
    ssb.routines.push_back(
        {SsbRoutineType::GENERIC,
         0,
         {op(data, "message_Talk", {SsbOpParam::string(1)}),
          op(data, "ValueSet", {SsbOpParam::constant(0), SsbOpParam::integer(-7)}),
          op(data, "camera_MoveToMark", {SsbOpParam::integer(2), SsbOpParam::position_mark(1)}), op(data, "Printf", {}),
          op(data, "Printf", {SsbOpParam::string(2), SsbOpParam::integer(INT32_MIN)}), op(data, "End")}});
    ssb.routines.push_back({SsbRoutineType::ACTOR,
                            3,
                            {op(data, "Move2Position", {SsbOpParam::integer(1), SsbOpParam::position_mark(0)})}});
    // An object routine with no operations must still survive the round trip.
    ssb.routines.push_back({SsbRoutineType::OBJECT, 1, {}});
    ssb.routines.push_back({SsbRoutineType::PERFORMER, 0, {op(data, "Hold")}});
    ssb.routines.push_back({SsbRoutineType::COROUTINE, 4, {op(data, "Return")}});
    return ssb;
}

TEST(SsbHandler, RoundTripKeepsModelAndBytes) {
    HandlerOptions options = demo_options();
    const Pmd2Data& data = *options.static_data;
    // An empty Ssb, with no routines, texts or marks, is also expected to write and read back.
    std::vector<std::pair<std::string, Ssb>> cases = {{"empty", Ssb{}}, {"sample", sample(data)}};
    cases.emplace_back("new script", *SsbHandler::create(options.static_data));
    for (const auto& [name, model] : cases) {
        SCOPED_TRACE(name);
        auto bytes = FileType::SSB.serialize(model, options);
        auto back = FileType::SSB.deserialize(bytes, options);
        EXPECT_EQ(*back, model);
        // Writing the read model again must give the same bytes, so the written layout depends
        // only on the model.
        EXPECT_EQ(FileType::SSB.serialize(*back, options), bytes);
    }
    // Opcodes come back named and described by the static data.
    auto back = FileType::SSB.deserialize(FileType::SSB.serialize(sample(data), options), options);
    // The operation read back holds an SsbOpCodeRef that is dereferenced here to its full opcode
    // entry, not just the numeric id.
    const Pmd2ScriptOpCode& talk = *back->routines[0].operations[0].op_code;
    EXPECT_EQ(talk.name, "message_Talk");
    ASSERT_EQ(talk.arguments.size(), 1u);
    EXPECT_EQ(talk.arguments[0].type, "String");
    EXPECT_EQ(talk.params, 1);
}

TEST(SsbHandler, EveryDemoScriptReadsAndWritesBackUnchanged) {
    // Both demo ROM sizes; the static data is chosen from each ROM itself rather than from a fixed
    // game code.
    for (bool small : {true, false}) {
        nds::Rom rom = lanternox_demo::build_demo_rom({.small = small});
        HandlerOptions options;
        options.static_data = get_orvik_config_for_rom(rom);
        auto paths = rom.files_with_extension("ssb");
        // A lower bound on the script count keeps an empty file listing from passing the loop
        // unnoticed.
        ASSERT_GE(paths.size(), small ? 15u : 60u);
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            const auto& bytes = rom.get_file(path);
            auto model = FileType::SSB.deserialize(bytes, options);
            EXPECT_FALSE(model->routines.empty());
            EXPECT_EQ(FileType::SSB.serialize(*model, options), bytes);
        }
    }
}

TEST(SsbHandler, NewScriptIsOneRoutineThatEnds) {
    auto data = get_orvik_config_for_game_code("LNXE");
    auto ssb = SsbHandler::create(data);
    ASSERT_EQ(ssb->routines.size(), 1u);
    EXPECT_EQ(ssb->routines[0].type, SsbRoutineType::GENERIC);
    ASSERT_EQ(ssb->routines[0].operations.size(), 1u);
    EXPECT_EQ(ssb->routines[0].operations[0].op_code->name, "End");
    EXPECT_TRUE(ssb->strings.empty());
    EXPECT_TRUE(ssb->position_marks.empty());
    // Creating a script without static data throws Error.
    EXPECT_THROW(SsbHandler::create(nullptr), Error);
}

TEST(SsbHandler, NeedsTheStaticData) {
    HandlerOptions options = demo_options();
    auto bytes = FileType::SSB.serialize(sample(*options.static_data), options);
    // Default HandlerOptions carry no static data, so reading and writing both throw.
    EXPECT_THROW(FileType::SSB.deserialize(bytes, {}), Error);
    EXPECT_THROW(FileType::SSB.serialize(sample(*options.static_data), {}), Error);
}

// Offsets in the serialized sample: header 20 bytes, then routine 0 (8 bytes), then its first
// operation (opcode at 28, parameter count at 30, first parameter's kind at 32, value at 33).
constexpr size_t FIRST_OPCODE = 28;
// The opcode is a two-byte value at 28 and 29, so the parameter count starts at 30.
constexpr size_t FIRST_PARAM_COUNT = 30;
// The first parameter's kind is one byte at 32, and its value at 33 is written as a 32-bit number
// by the damage functions.
constexpr size_t FIRST_PARAM_VALUE = 33;

TEST(SsbHandler, RefusesBrokenFiles) {
    HandlerOptions options = demo_options();
    // Each case damages its own copy of these valid bytes.
    const auto valid = FileType::SSB.serialize(sample(*options.static_data), options);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Header fields at 4, 6, 8, 14 and 18 are version, flags, routine count, text count and a
    // reserved field. Byte 20 is routine 0's type, and 2 is not a routine type. The first
    // parameter is message_Talk's string(1); 3 is past the three texts, and 0xffffffff is -1. A
    // mark is a two-byte name length, the name, then six bytes, so size-6 is the first field of
    // the last, unnamed mark.
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"newer version", [](auto& b) { b[4] = 2; }},
        {"flags set", [](auto& b) { b[6] = 1; }},
        {"reserved header field", [](auto& b) { b[18] = 1; }},
        {"unknown routine type", [](auto& b) { b[20] = 2; }},
        {"opcode missing from the static data", [](auto& b) { lxbase::put_u16(b, FIRST_OPCODE, 0xfff0); }},
        {"wrong parameter count", [](auto& b) { b[FIRST_PARAM_COUNT] = 2; }},
        {"unknown parameter kind", [](auto& b) { b[FIRST_PARAM_VALUE - 1] = 7; }},
        {"text index past the texts", [](auto& b) { lxbase::put_u32(b, FIRST_PARAM_VALUE, 3); }},
        {"negative text index", [](auto& b) { lxbase::put_u32(b, FIRST_PARAM_VALUE, 0xffffffff); }},
        {"more routines than the file holds", [](auto& b) { lxbase::put_u16(b, 8, 60000); }},
        {"more texts than the file holds", [](auto& b) { lxbase::put_u16(b, 14, 9); }},
        {"trailing bytes", [](auto& b) { b.push_back(0); }},
        {"truncated", [](auto& b) { b.pop_back(); }},
        {"position mark offset over 3", [](auto& b) { b[b.size() - 6] = 4; }},
        // The file ends with the marks "Start" (13 bytes) and "" (8 bytes): the last letter of "Start".
        {"text not valid UTF-8", [](auto& b) { b[b.size() - 15] = 0xff; }},
        {"text with a NUL", [](auto& b) { b[b.size() - 15] = 0; }},
    };
    // If the undamaged bytes did not read, every case below would pass without testing anything.
    ASSERT_NO_THROW(FileType::SSB.deserialize(valid, options));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = valid;
        c.damage(bytes);
        // The damage must raise lxbase::FormatError specifically, not just any Error.
        EXPECT_THROW(FileType::SSB.deserialize(bytes, options), lxbase::FormatError);
    }
}

TEST(SsbHandler, LanguagesMustBeUniqueAndInNameOrder) {
    // Written by hand, as a model cannot hold such languages: no routines, one text in each of
    // two languages.
    auto file = [](const std::string& first, const std::string& second) {
        // Writes the 20-byte header by hand: magic, then eight 16-bit fields; the sixth field, the
        // text count at offset 14, is 1.
        lxbase::ByteWriter w;
        for (char c : {'L', 'X', 'S', 'B'}) w.u8(static_cast<uint8_t>(c));
        for (uint16_t v : {1, 0, 0, 0, 2, 1, 0, 0}) w.u16(v);
        // Each language is a 16-bit name length and the name, followed by its single text as
        // length 1 and the letter 'x'.
        for (const std::string& language : {first, second}) {
            w.u16(static_cast<uint16_t>(language.size()));
            w.bytes(std::span(reinterpret_cast<const uint8_t*>(language.data()), language.size()));
            w.u16(1);
            w.u8('x');
        }
        return w.take();
    };
    HandlerOptions options = demo_options();
    EXPECT_THROW(FileType::SSB.deserialize(file("En", "En"), options), lxbase::FormatError);
    EXPECT_THROW(FileType::SSB.deserialize(file("Fr", "En"), options), lxbase::FormatError);
    // An empty name sorts before "En", so this is refused for being empty, not for being out of
    // order.
    EXPECT_THROW(FileType::SSB.deserialize(file("", "En"), options), lxbase::FormatError);
    auto sorted = file("En", "Fr");
    auto model = FileType::SSB.deserialize(sorted, options);
    EXPECT_EQ(model->strings.size(), 2u);
    // The accepted file writes back identically, so the writer emits languages in the same sorted
    // order.
    EXPECT_EQ(FileType::SSB.serialize(*model, options), sorted);
}

TEST(SsbHandler, RefusesToWriteInconsistentModels) {
    HandlerOptions options = demo_options();
    const Pmd2Data& data = *options.static_data;
    struct Case {
        const char* name;
        std::function<void(Ssb&)> damage;
    };
    // Operation 1 is ValueSet, whose constant(2) is past the two constants. Clearing the texts
    // leaves message_Talk's string(1) with nothing to refer to. Operation 5 is End, which takes no
    // parameters. Routine type 2 is not a valid type.
    const std::vector<Case> cases = {
        {"languages with different text counts", [](Ssb& s) { s.strings["French"].pop_back(); }},
        {"parameter index past its list",
         [](Ssb& s) { s.routines[0].operations[1].params[0] = SsbOpParam::constant(2); }},
        {"text parameter without texts", [](Ssb& s) { s.strings.clear(); }},
        {"opcode the static data lacks",
         [](Ssb& s) {
             // Copies the real opcode and changes only its id, so nothing but the missing id can
             // make the write fail.
             Pmd2ScriptOpCode unknown = *s.routines[0].operations[0].op_code;
             // 0xfff0 is also the opcode the byte cases use as one absent from the static data.
             unknown.id = 0xfff0;
             s.routines[0].operations[0].op_code = unknown;
         }},
        {"parameter count not the opcode's", [](Ssb& s) { s.routines[0].operations[5].params.push_back({}); }},
        {"offset over 3", [](Ssb& s) { s.position_marks[0].x_offset = 4; }},
        {"NUL in a text", [](Ssb& s) { s.strings["English"][0] = std::string("a\0b", 3); }},
        {"invalid UTF-8 in a name", [](Ssb& s) { s.position_marks[0].name = "\xff"; }},
        {"unknown routine type", [](Ssb& s) { s.routines[1].type = static_cast<SsbRoutineType>(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case keeps one case's damage from leaking into the next.
        Ssb model = sample(data);
        c.damage(model);
        // Model faults are checked as Error, while the byte cases above require the narrower
        // FormatError.
        EXPECT_THROW(FileType::SSB.serialize(model, options), Error);
    }
}

TEST(SsbHandler, MutatedFilesFailCleanly) {
    HandlerOptions options = demo_options();
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    for (const char* path : {"SCRIPT/D01P11A/m01a0101.ssb", "SCRIPT/COMMON/lanternall.ssb"}) {
        SCOPED_TRACE(path);
        auto bytes = rom.get_file(path);
        // Each mutated input must either be refused or read back and then write the very same
        // bytes; a mismatch is raised as std::runtime_error.
        auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> input) {
            auto model = FileType::SSB.deserialize(input, options);
            // The layout is canonical: whatever reads writes back byte for byte.
            if (FileType::SSB.serialize(*model, options) != input) throw std::runtime_error("written back differently");
        });
        // The test also requires some refused and some accepted mutations, so the sweep cannot
        // pass by refusing everything.
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        EXPECT_GT(result.rejected, 0u);
        EXPECT_GT(result.accepted, 0u);  // changed numbers still read, and are checked above
    }
    auto sample_bytes = FileType::SSB.serialize(sample(*options.static_data), options);
    // For the hand-built sample, a mutant that reads only has to write again without failing; the
    // bytes are not compared.
    auto result = lxtest::mutation_sweep(sample_bytes, [&](std::vector<uint8_t> input) {
        FileType::SSB.serialize(*FileType::SSB.deserialize(input, options), options);
    });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
}

// Parameter lists keep two parameters in place and move to the heap beyond; every way of filling,
// copying and moving a list must keep its parameters whichever side of that edge it is on.
TEST(SsbOpParams, KeepTheirParametersAcrossTheInlineEdge) {
    // Sizes 0 to 6 cross the inline capacity of two in both directions.
    for (size_t n = 0; n <= 6; ++n) {
        SCOPED_TRACE(n);
        std::vector<SsbOpParam> expected;
        SsbOpParams params;
        for (size_t i = 0; i < n; ++i) {
            expected.push_back(SsbOpParam::constant(static_cast<int32_t>(100 + i)));
            params.push_back(expected.back());
        }
        ASSERT_EQ(params.size(), n);
        EXPECT_TRUE(std::equal(params.begin(), params.end(), expected.begin(), expected.end()));
        // Building from a vector must equal building by push_back, whether the list is inline or
        // on the heap.
        EXPECT_EQ(params, SsbOpParams(expected));

        SsbOpParams copy = params;
        EXPECT_EQ(copy, params);
        if (n > 0) copy[0] = SsbOpParam::integer(-1);  // the copy owns its own parameters
        EXPECT_EQ(params, SsbOpParams(expected));

        // After the move, moved holds the copy's parameters, including the -1 set above.
        SsbOpParams moved = std::move(copy);
        // Three parameters put this list on the heap, so assigning a shorter list tests the move
        // from heap back to inline.
        SsbOpParams assigned{SsbOpParam::integer(7), SsbOpParam::integer(8), SsbOpParam::integer(9)};
        assigned = params;
        EXPECT_EQ(assigned, params);
        // Move assignment must take over the size and contents, including the changed first
        // parameter.
        assigned = std::move(moved);
        EXPECT_EQ(assigned.size(), n);
        if (n > 0) {
            EXPECT_EQ(assigned[0], SsbOpParam::integer(-1));
        }

        // Pushing a parameter of the list itself while it grows.
        if (n > 0) {
            // At n = 2 this push moves the list to the heap, so the pushed reference must not go
            // stale during the growth.
            params.push_back(params[0]);
            EXPECT_EQ(params.back(), expected[0]);
            params.pop_back();
        }
        // New slots are default SsbOpParam values, and at() past the end throws std::out_of_range.
        params.resize(n + 3);
        EXPECT_EQ(params.size(), n + 3);
        EXPECT_EQ(params.back(), SsbOpParam{});
        EXPECT_THROW(params.at(n + 3), std::out_of_range);
        params.clear();
        EXPECT_TRUE(params.empty());
    }
}

TEST(SsbOpCodeRef, OutlivesTheStaticDataItCameFrom) {
    SsbOpCodeRef talk, talk_again;
    {
        auto data = get_orvik_config_for_game_code("LNXE");
        // The ref is expected to keep its own copy of the opcode, so it stays valid after the
        // source data is cleared and freed.
        talk = data->script_data.op_codes_by_name().at("message_Talk");
        // The static data is a copy that editors may change and free.
        data->script_data.op_codes.clear();
        // Looked up in a second, separate configuration, so equality below cannot come from
        // sharing one source object.
        talk_again = get_orvik_config_for_game_code("LNXE")->script_data.op_codes_by_name().at("message_Talk");
    }
    EXPECT_EQ(talk->name, "message_Talk");
    ASSERT_EQ(talk->arguments.size(), 1u);
    EXPECT_EQ(talk->arguments[0].type, "String");
    EXPECT_EQ(talk, talk_again);  // equal opcodes share one copy

    // Changing an argument name makes a different opcode, which must neither equal the original
    // ref nor be merged into its copy.
    Pmd2ScriptOpCode renamed_argument = *talk;
    renamed_argument.arguments[0].name = "other";
    EXPECT_NE(SsbOpCodeRef(renamed_argument), talk);
    EXPECT_EQ(SsbOpCodeRef(renamed_argument)->arguments[0].name, "other");

    // A default ref still dereferences, to an opcode with id 0 and an empty name.
    EXPECT_EQ(SsbOpCodeRef()->id, 0);
    EXPECT_TRUE(SsbOpCodeRef()->name.empty());
}

TEST(Ssb, RoutineNamesFollowTheScriptLanguage) {
    auto data = get_orvik_config_for_game_code("LNXE");
    Ssb ssb = sample(*data);
    // The added coroutine is routine 5 with id 999, so its name shows whether routine_name uses
    // the id or the index.
    ssb.routines.push_back({SsbRoutineType::COROUTINE, 999, {}});
    EXPECT_EQ(ssb.routine_name(0), "def 0");
    EXPECT_EQ(ssb.routine_name(1), "for_actor(3) 1");
    EXPECT_EQ(ssb.routine_name(2), "for_object(1) 2");
    EXPECT_EQ(ssb.routine_name(3), "for_performer(0) 3");
    // With script data, a coroutine is named by its id's common routine entry; without it, the id
    // is printed as a number.
    EXPECT_EQ(ssb.routine_name(4, &data->script_data),
              "coro " + data->script_data.common_routine_info_by_id().at(4).name);
    EXPECT_EQ(ssb.routine_name(4), "coro 4");
    EXPECT_EQ(ssb.routine_name(5, &data->script_data), "coro 999");  // not in the script data
    // Index 6 is past the six routines and throws std::out_of_range.
    EXPECT_THROW(ssb.routine_name(6), std::out_of_range);
}

}  // namespace
}  // namespace lanternox_files
