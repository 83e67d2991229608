/*
 * Tests the UTF-8 helpers. decode_utf8_at reads one sequence at a byte offset and returns its code
 * point, byte length and fault. append_utf8 writes a code point whose bytes decode back to it. In
 * every malformed case here the decoder gives the replacement character with length 1, so a caller
 * that steps by length moves one byte past a bad lead byte.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lxbase {
namespace {

TEST(Utf8, DecodesEachSequenceLengthAndReportsEveryKindOfFault) {
    struct Case {
        std::string text;
        size_t at;
        char32_t code_point;
        size_t length;
        Utf8Fault fault;
    };
    // Faulty cases expect length 1 even when more bytes follow, as in the three-byte surrogate or
    // the overlong two-byte slash, so decoding can resume at the very next byte.
    const Case cases[] = {
        {"a", 0, U'a', 1, Utf8Fault::NONE},
        {"x\xc3\xa9", 1, 0xE9, 2, Utf8Fault::NONE},
        {"\xe6\x97\xa5", 0, 0x65E5, 3, Utf8Fault::NONE},
        {"\xf0\x9f\x98\x80", 0, 0x1F600, 4, Utf8Fault::NONE},
        {"\xf4\x8f\xbf\xbf", 0, 0x10FFFF, 4, Utf8Fault::NONE},
        {"\x80", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::BAD_LEAD_BYTE},
        {"\xff", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::BAD_LEAD_BYTE},
        {"\xc3", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::TRUNCATED},             // input ends
        {"\xe6\x97", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::TRUNCATED},         // input ends one short
        {"\xe6\x97z", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::TRUNCATED},        // no continuation byte
        {"\xc0\xaf", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::INVALID_SEQUENCE},  // overlong
        {"\xe0\x80\xaf", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::INVALID_SEQUENCE},
        {"\xed\xa0\x80", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::INVALID_SEQUENCE},      // surrogate
        {"\xf4\x90\x80\x80", 0, REPLACEMENT_CHARACTER, 1, Utf8Fault::INVALID_SEQUENCE},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Utf8Step step = decode_utf8_at(c.text, c.at);
        EXPECT_EQ(step.code_point, c.code_point);
        EXPECT_EQ(step.length, c.length);
        EXPECT_EQ(step.fault, c.fault);
    }
}

TEST(Utf8, EncodesTheEdgesOfEachLengthAndDecodesThemBack) {
    // Each pair is the last value of one encoded length and the first of the next (1, 2, 3 and 4
    // bytes), so both sides of every length boundary are tried.
    for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        SCOPED_TRACE(static_cast<uint32_t>(cp));
        // The leading '<' puts the encoding at offset 1, so decoding is checked away from the
        // start and the size check counts only the appended bytes.
        std::string text = "<";
        append_utf8(text, cp);
        Utf8Step step = decode_utf8_at(text, 1);
        EXPECT_EQ(step.fault, Utf8Fault::NONE);
        EXPECT_EQ(step.code_point, cp);
        EXPECT_EQ(1 + step.length, text.size());
    }
    std::string text;
    append_utf8(text, 0x20AC);
    EXPECT_EQ(text, "\xe2\x82\xac");
}

}  // namespace
}  // namespace lxbase
