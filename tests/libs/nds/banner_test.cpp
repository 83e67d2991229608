/*
 * Checks how nds::Banner handles title text, and how a banner is laid out in a saved image. Titles
 * go in as UTF-8 and are kept as UTF-16 for each language. Bad input turns into U+FFFD, and long
 * input is cut to the field without splitting a surrogate pair. Saving and rereading must keep
 * each version's extra bytes and every checksum that version carries. Images come from
 * build_sample_rom and are checked by hand with the rom_builder readers.
 */
#include <gtest/gtest.h>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;

// Each case goes from UTF-8 to UTF-16 and back. The emoji case needs a surrogate pair in UTF-16,
// and the empty case checks that an empty title survives both directions.
TEST(Banner, TitlesConvertBetweenUtf8AndUtf16) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"Plain\nText", u"Plain\nText"},
        {"Épreuve ß", u"Épreuve ß"},
        {"ダンジョン", u"ダンジョン"},
        {"emoji \U0001F600", u"emoji \U0001F600"},
        {"", u""},
    };
    // One banner is reused for every case, so each set_title_utf8 must replace the earlier title,
    // not add to it.
    nds::Banner banner;
    for (const Case& c : cases) {
        banner.set_title_utf8(nds::Banner::FRENCH, c.utf8);
        EXPECT_EQ(banner.titles[nds::Banner::FRENCH], c.utf16) << c.utf8;
        EXPECT_EQ(banner.title_utf8(nds::Banner::FRENCH), c.utf8);
    }
}

TEST(Banner, MalformedTextBecomesReplacementCharacters) {
    nds::Banner banner;
    // The literal is split in two so that \xff does not take the following b as another hex digit.
    // The stray 0xFF and the cut two-byte lead 0xC3 each become one U+FFFD.
    banner.set_title_utf8(nds::Banner::ENGLISH,
                          "a\xff"
                          "b\xc3");  // stray byte, cut sequence
    EXPECT_EQ(banner.titles[nds::Banner::ENGLISH], u"a\uFFFDb\uFFFD");
    banner.set_title_utf8(nds::Banner::ENGLISH, "\xed\xa0\x80");  // an encoded surrogate
    // Only the first unit is compared, so the test does not pin down how many replacement
    // characters the three bytes give.
    EXPECT_EQ(banner.titles[nds::Banner::ENGLISH].substr(0, 1), u"\uFFFD");
    banner.titles[nds::Banner::ENGLISH] = u"x\xD800y";  // lone surrogate
    // In the other direction, a lone high surrogate becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(banner.title_utf8(nds::Banner::ENGLISH), "x\xEF\xBF\xBDy");
}

TEST(Banner, LongTitlesAreCutToTheFieldWithoutSplittingPairs) {
    nds::Banner banner;
    banner.set_title_utf8(nds::Banner::SPANISH, std::string(200, 'x'));
    EXPECT_EQ(banner.titles[nds::Banner::SPANISH].size(), nds::Banner::TITLE_CHARS);
    // 127 x's plus a four-byte emoji need 129 UTF-16 units. A 128-unit field would end inside the
    // pair, so the whole emoji is dropped and only the 127 x's remain.
    std::string cut_in_pair(127, 'x');
    cut_in_pair += "\U0001F600";
    banner.set_title_utf8(nds::Banner::SPANISH, cut_in_pair);
    EXPECT_EQ(banner.titles[nds::Banner::SPANISH], std::u16string(127, u'x'));

    // A title filling the whole field has no terminator in the image and still reads back.
    nds::Rom rom = build_sample_rom();
    nds::Banner full = rom.banner();
    full.set_title_utf8(nds::Banner::ITALIAN, std::string(128, 'q'));
    rom.set_banner(full);
    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    EXPECT_EQ(reread.banner().title_utf8(nds::Banner::ITALIAN), std::string(128, 'q'));
    // Spanish must still hold the title build_sample_rom gave it, so reading the unterminated
    // Italian title did not run on into it.
    EXPECT_EQ(reread.banner().title_utf8(nds::Banner::SPANISH), "Lanternox Prueba") << "neighbour untouched";
}

TEST(Banner, LaterVersionsKeepTheirPartsAndGetEveryChecksum) {
    struct Case {
        uint16_t version;
        size_t size;
    };
    // Each size is the banner length for that version. extra holds the bytes past 0x840; for
    // example, version 2 gets 0x940 - 0x840 = 0x100 bytes seeded by 2.
    for (Case c : {Case{1, 0x840}, Case{2, 0x940}, Case{3, 0xA40}, Case{0x103, 0x23C0}}) {
        nds::Rom rom = build_sample_rom();
        nds::Banner banner = rom.banner();
        banner.version = c.version;
        banner.extra = pattern(c.size - 0x840, c.version);
        rom.set_banner(banner);
        auto image = rom.save();
        EXPECT_TRUE(banner_crc_valid(image)) << "version " << c.version;
        // Header offset 0x68 holds the banner's offset. at + 4 is the slot for the second
        // checksum, which version 1 must leave at zero.
        size_t at = le32(image, 0x68);
        if (c.version == 1) {
            EXPECT_EQ(le16(image, at + 4), 0) << "no checksum the version does not carry";
        }
        nds::Rom reread = nds::Rom::from_bytes(image);
        EXPECT_EQ(reread.banner().version, c.version);
        EXPECT_EQ(reread.banner().extra, banner.extra) << "version " << c.version;
        // Saving the reread ROM must give back the image byte for byte.
        EXPECT_EQ(reread.save(), image);
    }
}

// A version 3 banner with empty extra must be padded to 0xA40 bytes, so the reread extra is 0x200
// zero bytes, and the padding must still be covered by the checksums.
TEST(Banner, MissingPartsOfALaterVersionAreWrittenAsZeros) {
    nds::Rom rom = build_sample_rom();
    nds::Banner banner = rom.banner();
    banner.version = 3;
    rom.set_banner(banner);
    auto image = rom.save();
    EXPECT_TRUE(banner_crc_valid(image));
    EXPECT_EQ(nds::Rom::from_bytes(image).banner().extra, std::vector<uint8_t>(0xA40 - 0x840, 0));
}

}  // namespace
