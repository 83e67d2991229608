/*
 * Tests the STR file handler. FileType::STR turns a Str into bytes and back, and both directions
 * need HandlerOptions::string_encoding. The layout built here is a 12-byte header (4-byte magic,
 * u16 version, u16 flags, u32 count), then a u32 start offset per string, then each string's
 * encoded bytes ending in 0x00. Reading holds to that layout strictly, so a model read from any
 * accepted input saves back to the same bytes. require_storable, the check editors make before an
 * edit, must refuse the same texts that saving refuses, with the same reason.
 */
#include "lanternox_files/str/str_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "base/error.h"
#include "lanternox_files/core/errors.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

HandlerOptions with_encoding(const std::string& encoding) {
    HandlerOptions options;
    options.string_encoding = encoding;
    return options;
}

// Generated strings: empty ones, line breaks, long ones, and the letters beyond ASCII that
// each encoding holds.
std::vector<std::string> generated(size_t count, const std::vector<std::string>& extras) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) {
        std::string text;
        if (i % 7 != 3) text = "String_" + std::to_string(i) + std::string(i % 13, 'x');
        if (i % 5 == 1) text += "\nsecond line";
        if (!extras.empty()) text += extras[i % extras.size()];
        out.push_back(text);
    }
    return out;
}

struct RoundTrip {
    const char* name;
    std::string encoding;
    std::vector<std::string> strings;
};

// Each case saves a list, reads it back and compares the strings. It then saves the read model
// again and compares the bytes, which covers the empty table, a lone empty string and 20000
// strings.
TEST(StrHandler, RoundTripKeepsEveryStringAndTheBytes) {
    const std::vector<RoundTrip> cases = {
        {"empty file", "cp1252", {}},
        {"one empty string", "cp1252", {""}},
        {"cp1252 letters", "cp1252", generated(300, {"é", "ü", "ß", "œ", "€", "…", "Ÿ", "’", ""})},
        {"latin-1 letters", "latin-1", generated(120, {"ñ", "¿", "\xc2\x85", "ÿ"})},
        {"utf-8 anything", "utf-8", generated(200, {"日本語", "ポケモン", "😀", "é"})},
        {"large", "cp1252", generated(20000, {"à"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerOptions options = with_encoding(c.encoding);
        std::vector<uint8_t> bytes = FileType::STR.serialize(Str(c.strings), options);
        auto model = FileType::STR.deserialize(bytes, options);
        EXPECT_EQ(model->strings, c.strings);
        // The options a file was read with save it again unchanged.
        EXPECT_EQ(FileType::STR.serialize(*model, options), bytes);
    }
}

TEST(StrHandler, StoresTextsInTheGivenEncoding) {
    Str model({"Café", "Cœur…"});
    auto cp1252 = FileType::STR.serialize(model, with_encoding("cp1252"));
    auto utf8 = FileType::STR.serialize(model, with_encoding("utf-8"));
    // Header (12 bytes), two starts, then the texts.
    std::vector<uint8_t> cp1252_texts(cp1252.begin() + 20, cp1252.end());
    EXPECT_EQ(cp1252_texts, (std::vector<uint8_t>{'C', 'a', 'f', 0xE9, 0, 'C', 0x9C, 'u', 'r', 0x85, 0}));
    std::vector<uint8_t> utf8_texts(utf8.begin() + 20, utf8.end());
    std::string expected = std::string("Café") + '\0' + "Cœur…" + '\0';
    EXPECT_EQ(utf8_texts, std::vector<uint8_t>(expected.begin(), expected.end()));
    // Encoding names are matched loosely, as data files spell them differently.
    EXPECT_EQ(FileType::STR.serialize(model, with_encoding("Windows-1252")), cp1252);
}

TEST(StrHandler, RefusesToGuessTheEncoding) {
    auto bytes = FileType::STR.serialize(Str({"a"}), with_encoding("cp1252"));
    // Both a missing encoding and an unknown name throw Error, on read and on save alike. The
    // message for the missing one names the option string_encoding.
    for (const auto& options : {HandlerOptions{}, with_encoding("klingon")}) {
        EXPECT_THROW(FileType::STR.deserialize(bytes, options), Error);
        EXPECT_THROW(FileType::STR.serialize(Str({"a"}), options), Error);
    }
    try {
        FileType::STR.deserialize(bytes, {});
        FAIL() << "read without an encoding";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("string_encoding"), std::string::npos) << e.what();
    }
}

struct Unsavable {
    const char* name;
    std::string encoding;
    std::string text;
    const char* message;
};

// The bad text is the string at index 2 of the list, and the save message must name it as "String
// 2". Characters outside the encoding are reported with their code point in U+ form.
TEST(StrHandler, SaveRefusesTextsTheFileCannotHoldNamingTheString) {
    const std::vector<Unsavable> cases = {
        {"outside cp1252", "cp1252", "Ligne ő", "'ő' (U+0151)"},
        {"outside cp1252 (CJK)", "cp1252", "日", "U+65E5"},
        {"outside latin-1", "latin-1", "€", "U+20AC"},
        {"NUL inside", "utf-8", std::string("a\0b", 3), "NUL"},
        {"broken UTF-8 in memory", "utf-8", "\xc3", "UTF-8"},
        {"surrogate in memory", "cp1252", "\xed\xa0\x80", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Str model({"fine", "fine too", c.text});
        try {
            FileType::STR.serialize(model, with_encoding(c.encoding));
            ADD_FAILURE() << "saved";
        } catch (const UserValueError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            EXPECT_NE(message.find("String 2"), std::string::npos) << message;
        }
        // The editors' check before an edit refuses the same texts, with the same reason.
        try {
            require_storable(c.text, c.encoding);
            ADD_FAILURE() << "accepted for editing";
        } catch (const UserValueError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("This text cannot be stored in the string file: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// These cover the other direction: texts the edit check accepts must also save. They include the
// empty string, a line break, and cp1252 punctuation beyond Latin-1.
TEST(StrHandler, TextsTheEditCheckLetThroughSave) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cp1252", "Équipe € \u2013 “ok”"}, {"cp1252", ""}, {"latin-1", "ÿ\n"}, {"utf-8", "Team ✓ 日本"}};
    for (const auto& [encoding, text] : cases) {
        SCOPED_TRACE(encoding + ": " + text);
        EXPECT_NO_THROW(require_storable(text, encoding));
        EXPECT_NO_THROW(FileType::STR.serialize(Str({text}), with_encoding(encoding)));
    }
}

// A hand-built file: header fields, string starts and body, so each field can be made wrong.
std::vector<uint8_t> build(const char* magic, uint16_t version, uint16_t flags, uint32_t count,
                           const std::vector<uint32_t>& starts, const std::vector<uint8_t>& body) {
    // count and starts are written exactly as given and are not derived from body, so each field
    // can contradict the others.
    lxbase::ByteWriter w;
    w.bytes(std::span(reinterpret_cast<const uint8_t*>(magic), 4));
    w.u16(version);
    w.u16(flags);
    w.u32(count);
    for (uint32_t s : starts) w.u32(s);
    w.bytes(body);
    return w.take();
}

struct Malformed {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
};

// Every case must throw FormatError of kind "STR", with the fragment in its message. With count 2
// the table ends at byte 20: start 16 lies inside the table and 21 leaves a gap. Starts {20, 21}
// over "a\0b\0" give the first string only the byte 'a', so it has no 0x00 at its end. A count of
// 0x40000000 needs a table far larger than the file, so it is refused from the header alone.
TEST(StrHandler, MalformedFilesAreFormatErrors) {
    const std::vector<uint8_t> ab = {'a', 0, 'b', 0};
    const std::vector<Malformed> cases = {
        {"short header", {'L', 'X', 'S'}, "magic"},
        {"bad magic", build("LXSX", 1, 0, 2, {20, 22}, ab), "magic"},
        {"newer version", build("LXST", 2, 0, 2, {20, 22}, ab), "version"},
        {"flags set", build("LXST", 1, 1, 2, {20, 22}, ab), "flags"},
        {"count beyond the file", build("LXST", 1, 0, 0x40000000, {}, {}), "count"},
        {"start inside the table", build("LXST", 1, 0, 2, {16, 22}, ab), "does not follow the table"},
        {"start after a gap", build("LXST", 1, 0, 2, {21, 22}, ab), "does not follow the table"},
        {"strings out of order", build("LXST", 1, 0, 2, {20, 18}, ab), "no room"},
        {"start past the end", build("LXST", 1, 0, 2, {20, 40}, ab), "no room"},
        {"string running into the next", build("LXST", 1, 0, 2, {20, 21}, ab), "no 0x00 at its end"},
        {"missing end marker", build("LXST", 1, 0, 1, {16}, {'a', 'b'}), "no 0x00 at its end"},
        {"0x00 inside a string", build("LXST", 1, 0, 1, {16}, {'a', 0, 'b', 0}), "0x00 before its end"},
        {"empty table, data after", build("LXST", 1, 0, 0, {}, {'x'}), "empty string table"},
        {"undefined cp1252 byte", build("LXST", 1, 0, 1, {16}, {'a', 0x81, 0}), "not valid cp1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FileType::STR.deserialize(c.bytes, with_encoding("cp1252"));
            ADD_FAILURE() << "accepted";
        } catch (const lxbase::FormatError& e) {
            EXPECT_EQ(e.kind(), "STR");
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Bytes that are fine in one encoding can be broken in another.
    auto utf8_broken = build("LXST", 1, 0, 1, {16}, {0xE9, 0});
    // A lone 0xE9 decodes as é in cp1252 but is an incomplete sequence in UTF-8.
    EXPECT_EQ(FileType::STR.deserialize(utf8_broken, with_encoding("cp1252"))->strings.at(0), "é");
    EXPECT_THROW(FileType::STR.deserialize(utf8_broken, with_encoding("utf-8")), lxbase::FormatError);
}

// Every input ends in a FormatError or a model; a model read from damaged bytes must still save
// back to exactly those bytes, as the layout is canonical.
TEST(StrHandler, RobustnessSweep) {
    for (const char* encoding : {"cp1252", "utf-8"}) {
        SCOPED_TRACE(encoding);
        HandlerOptions options = with_encoding(encoding);
        // The start input is a valid file of 60 generated strings. The callback throws on
        // rejection. When it yields a model, saving that model must reproduce the input, and any
        // model that fails this is recorded by its text.
        auto valid = FileType::STR.serialize(Str(generated(60, {"é", "ü", "œ"})), options);
        std::vector<std::string> not_canonical;
        auto result = lxtest::mutation_sweep(
            valid,
            [&](std::vector<uint8_t> input) {
                auto model = FileType::STR.deserialize(input, options);
                if (FileType::STR.serialize(*model, options) != input) not_canonical.push_back(model->to_string());
            },
            3000, 7);
        // gtest builds a streamed message only when the assertion fails, so front() runs only when
        // unexpected is non-empty.
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        EXPECT_TRUE(not_canonical.empty()) << not_canonical.size() << " inputs did not save back unchanged";
        // Requiring both rejected and accepted inputs keeps either outcome from going untested.
        EXPECT_GT(result.rejected, 0u);
        EXPECT_GT(result.accepted, 0u);
    }
}

}  // namespace
}  // namespace lanternox_files
