/*
 * Tests StringCodec. for_name looks up a codec, decode turns encoded bytes into UTF-8 text, and
 * encode does the reverse; both throw StringCodecError on input the encoding cannot represent.
 * Single-byte encodings must round-trip every byte except those listed as undefined. The UTF-8
 * codec must refuse malformed sequences in both directions.
 */
#include "lanternox_files/str/string_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternox_files/str/string_codec_error.h"

namespace lanternox_files {
namespace {

// Every single byte either decodes and encodes back to itself, or is one of the bytes the
// encoding leaves undefined.
TEST(StringCodec, SingleBytesRoundTripExceptUndefinedOnes) {
    struct Case {
        const char* encoding;
        std::vector<int> undefined;
    };
    // latin-1 lists no undefined bytes, so all 256 values must decode and encode back to
    // themselves.
    for (const Case& c : {Case{"cp1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}}, Case{"latin-1", {}}}) {
        SCOPED_TRACE(c.encoding);
        const StringCodec& codec = StringCodec::for_name(c.encoding);
        for (int byte = 0; byte < 256; ++byte) {
            std::vector<uint8_t> in = {static_cast<uint8_t>(byte)};
            bool undefined = std::find(c.undefined.begin(), c.undefined.end(), byte) != c.undefined.end();
            if (undefined) {
                EXPECT_THROW(codec.decode(in), StringCodecError) << byte;
            } else {
                EXPECT_EQ(codec.encode(codec.decode(in)), in) << byte;
            }
        }
    }
}

TEST(StringCodec, KnowsTheCp1252Specials) {
    const StringCodec& codec = StringCodec::for_name("cp1252");
    EXPECT_EQ(codec.decode(std::vector<uint8_t>{0x80, 0x85, 0x9C, 0xE9}), "€…œé");
    EXPECT_EQ(codec.encode("€…œé"), (std::vector<uint8_t>{0x80, 0x85, 0x9C, 0xE9}));
    // U+0085 is a control character in Latin-1 but not part of cp1252.
    EXPECT_THROW(codec.encode("\xc2\x85"), StringCodecError);
}

TEST(StringCodec, RefusesInvalidUtf8) {
    const StringCodec& codec = StringCodec::for_name("utf-8");
    // Each bad sequence is refused by decode as file bytes and by encode as in-memory text. The
    // good text mixes 1-, 2-, 3- and 4-byte sequences.
    for (std::string bad : {"\x80", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"}) {
        std::vector<uint8_t> bytes(bad.begin(), bad.end());
        EXPECT_THROW(codec.decode(bytes), StringCodecError) << bad;
        EXPECT_THROW(codec.encode(bad), StringCodecError) << bad;
    }
    std::string good = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80";
    EXPECT_EQ(codec.decode(codec.encode(good)), good);
}

TEST(StringCodec, ErrorsNameThePositionOfTheFault) {
    try {
        StringCodec::for_name("cp1252").encode("abcő");
        FAIL() << "encoded";
    } catch (const StringCodecError& e) {
        // ő follows three ASCII letters, so its position is 3.
        EXPECT_EQ(e.position, 3u);
    }
}

}  // namespace
}  // namespace lanternox_files
