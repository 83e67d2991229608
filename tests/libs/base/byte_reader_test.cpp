/*
 * Checks that `ByteReader` reads back what `ByteWriter` wrote, in little-endian order. Also checks
 * that failed reads name the format, field and offset without moving the cursor, that counts are
 * checked against the data without overflow, and that `lxbase::Error` carries a backtrace.
 */
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include "base/byte_writer.h"

namespace {

TEST(ByteReader, ReadsLittleEndianAndRoundTripsWithWriter) {
    lxbase::ByteWriter w;
    w.u8(0x12);
    w.u16(0x3456);
    w.u32(0x789abcde);
    w.i16(-2);
    // Writes "AB" into a 4-byte field; the read below expects just "AB" back.
    w.fixed_string("AB", 4);
    auto bytes = w.take();
    lxbase::ByteReader r(bytes, "TEST");
    EXPECT_EQ(r.u8("a"), 0x12);
    EXPECT_EQ(r.u16("b"), 0x3456);
    EXPECT_EQ(r.u32("c"), 0x789abcdeu);
    EXPECT_EQ(r.i16("d"), -2);
    EXPECT_EQ(r.fixed_string(4, "e"), "AB");
    // 1 + 2 + 4 + 2 + 4 = 13 bytes written, and all of them were consumed.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ReadPastEndNamesFormatFieldAndOffset) {
    std::vector<uint8_t> bytes{1, 2, 3};
    lxbase::ByteReader r(bytes, "BMA");
    // Consumes 2 of the 3 bytes, so the 4-byte read below starts at offset 2 with only 1 byte
    // left.
    r.u16("width");
    try {
        r.u32("layer0");
        FAIL() << "no error";
    } catch (const lxbase::FormatError& e) {
        EXPECT_STREQ(e.what(), "BMA: layer0 runs past end of data at 0x2");
        EXPECT_EQ(e.kind(), "BMA");
    }
    EXPECT_EQ(r.pos(), 2u);  // a failed read does not move the cursor
}

TEST(ByteReader, CheckedCountRefusesCountsLargerThanTheData) {
    std::vector<uint8_t> bytes(16);
    lxbase::ByteReader r(bytes, "T");
    // A count of 4 with element size 4 needs 16 bytes, which fits; a count of 5 needs 20 bytes,
    // which does not.
    EXPECT_EQ(r.checked_count(4, 4, "n"), 4u);
    EXPECT_THROW(r.checked_count(5, 4, "n"), lxbase::FormatError);
    // UINT64_MAX times 2 would wrap around, and must still be refused.
    EXPECT_THROW(r.checked_count(UINT64_MAX, 2, "n"), lxbase::FormatError);
    EXPECT_THROW(r.span_at(SIZE_MAX, 2, "x"), lxbase::FormatError);  // no overflow on huge offsets
}

TEST(Error, CarriesABacktrace) {
    lxbase::Error e("boom");
    EXPECT_NE(e.backtrace().find("at "), std::string::npos);
}

}  // namespace
