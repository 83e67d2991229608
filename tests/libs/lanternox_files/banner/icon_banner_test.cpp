/*
 * Tests IconBanner, which loads a ROM's banner as editable UTF-8 titles per language and a 32x32
 * sixteen-colour BannerIcon; save_to_rom writes them back. The icon converts to an indexed
 * lximage::Image with entry 0 transparent, and from_image turns indexed or RGBA images back into
 * icon data, refusing images it cannot hold and leaving the icon unchanged. Title tests write the
 * ROM, read it again from its bytes, and compare. They also check that saving without changes
 * leaves the ROM byte for byte as it was, and that titles with lone surrogates keep their stored
 * units until edited.
 */
#include "lanternox_files/banner/icon_banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "image/image.h"
#include "lanternox_files/core/errors.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

class IconBannerTest : public testing::Test {
protected:
    // gtest builds a new fixture for every test, so a test that edits `rom` does not affect the
    // others.
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
};

TEST_F(IconBannerTest, IconImageHasSixteenColoursAndTransparentZero) {
    IconBanner banner(rom);
    lximage::Image image = banner.icon.to_image();
    ASSERT_TRUE(image.is_indexed());
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(image.height(), 32);
    ASSERT_EQ(image.palette().size(), 16u);
    EXPECT_EQ(image.palette()[0].a, 0);
    for (size_t i = 1; i < 16; ++i) EXPECT_EQ(image.palette()[i].a, 255) << i;

    // Pixels follow the banner's tiles: 8x8 tiles row by row, two pixels a byte, low nibble first.
    const auto& bitmap = rom.banner().icon_bitmap;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Tiles sit 4 to a row at 32 bytes each, 64 four-bit pixels per tile. Worked: for (9,
            // 2), tile 1 and pixel 17 within it give byte 32 + 8 = 40, and x is odd, so the pixel
            // is the high nibble.
            uint8_t byte = bitmap[static_cast<size_t>(((y / 8) * 4 + x / 8) * 32 + ((y % 8) * 8 + x % 8) / 2)];
            ASSERT_EQ(image.get_index(x, y), x % 2 == 0 ? byte & 0x0F : byte >> 4) << x << "," << y;
        }
    }
    // White (BGR555 0x7fff) widens to full white.
    EXPECT_EQ(image.palette()[7], (lximage::Rgba{255, 255, 255, 255}));
}

TEST_F(IconBannerTest, IconSurvivesAPngRoundTrip) {
    IconBanner banner(rom);
    BannerIcon before = banner.icon;
    std::vector<uint8_t> png = banner.icon.to_image().to_png();
    // The icon is reset first, so from_image must rebuild the whole bitmap and palette from the
    // PNG alone.
    banner.icon = BannerIcon();
    banner.icon.from_image(lximage::Image::read_png(png));
    EXPECT_EQ(banner.icon.bitmap(), before.bitmap());
    EXPECT_EQ(banner.icon.palette(), before.palette());
    // These two checks show that loading the icon left the ROM's banner data exactly as stored.
    EXPECT_EQ(before.bitmap(), rom.banner().icon_bitmap);
    EXPECT_EQ(before.palette(), rom.banner().icon_palette);
}

// A channel value the icon stores exactly: 5 bits widened as the icon widens them.
uint8_t on_grid(int five_bits) {
    // The top two bits are copied into the low three, so 0 maps to 0, 31 to 255 and 16 to 132, the
    // same values the icon produces when it widens.
    return static_cast<uint8_t>((five_bits << 3) | (five_bits >> 2));
}

// An RGBA picture of `colours` opaque colours (and transparent pixels when asked), each colour
// distinct at 5 bits per channel.
lximage::Image rgba_with_colours(int colours, bool transparent) {
    lximage::Image image = lximage::Image::new_rgba(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Colour n has red n, green 31 - n and blue 5, so all colours differ while n < 32.
            // With 15 colours and transparency, n cycles 0..15, and 15 marks a transparent pixel.
            int n = (y * 32 + x) % (colours + (transparent ? 1 : 0));
            if (n == colours) continue;  // left transparent
            image.set_rgba(x, y, {on_grid(n), on_grid(31 - n), on_grid(5), 255});
        }
    }
    return image;
}

TEST_F(IconBannerTest, RgbaImagesBecomeTheColoursTheyShow) {
    IconBanner banner(rom);
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        lximage::Image image = rgba_with_colours(15, transparent);
        banner.icon.from_image(image);
        lximage::Image back = banner.icon.to_image().to_rgba();
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                lximage::Rgba want = image.get_rgba(x, y), got = back.get_rgba(x, y);
                // Only alpha is compared for transparent pixels, because their colour is not kept.
                if (want.a == 0) {
                    ASSERT_EQ(got.a, 0) << x << "," << y;
                } else {
                    ASSERT_EQ(got, want) << x << "," << y;  // these colours sit exactly on the 5-bit grid
                }
            }
        }
    }
}

struct Refused {
    const char* name;
    lximage::Image image;
    const char* message;
};

TEST_F(IconBannerTest, FromImageRefusesWhatTheIconCannotHoldAndChangesNothing) {
    // 20 palette entries, all opaque black: one colour in use.
    lximage::Image many_palette = lximage::Image::new_indexed(32, 32, std::vector<lximage::Rgba>(20));
    std::vector<lximage::Rgba> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.push_back({static_cast<uint8_t>(i * 15), 0, 0, 255});
    lximage::Image indexed17 = lximage::Image::new_indexed(32, 32, seventeen);
    for (int i = 0; i < 32 * 32; ++i) indexed17.set_index(i % 32, i / 32, static_cast<uint8_t>(i % 17));

    const std::vector<Refused> cases = {
        {"33x32", lximage::Image::new_rgba(33, 32), "32x32"},
        {"32x31 indexed", lximage::Image::new_indexed(32, 31, std::vector<lximage::Rgba>(4)), "32x32"},
        {"17 opaque colours", rgba_with_colours(17, false), "needs 18"},
        {"16 opaque colours: colour 0 must stay transparent", rgba_with_colours(16, false), "needs 17"},
        {"17 colours used from an indexed image", indexed17, "needs 18"},
    };
    IconBanner banner(rom);
    const BannerIcon before = banner.icon;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            banner.icon.from_image(c.image);
            ADD_FAILURE() << "accepted";
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Each refusal must leave the icon equal to its state before the call.
        EXPECT_EQ(banner.icon, before);
    }
    // An indexed image with a long palette but few colours in use is fine.
    banner.icon.from_image(many_palette);
    // The single colour in use goes to index 1, because index 0 is kept for transparency.
    EXPECT_EQ(banner.icon.pixel(5, 5), 1);
}

TEST_F(IconBannerTest, TitlesRoundTripThroughTheRom) {
    IconBanner banner(rom);
    EXPECT_EQ(banner.title_french, rom.banner().title_utf8(nds::Banner::FRENCH));
    EXPECT_FALSE(banner.title_english.empty());

    banner.title_japanese = "ランタノックス\nデモ";
    banner.title_english = "Lanternox\nEdited";
    banner.title_french = "Lanternox\nÉditée, à cœur";
    banner.title_german = "Lanternox\nGeändert (Größe)";
    banner.title_italian = "";
    banner.title_spanish = "¡Lanternox!\nEditada";
    banner.icon.from_image(rgba_with_colours(3, true));
    // The edits reach the ROM only through save_to_rom. The ROM is then written to bytes and
    // parsed again below.
    banner.save_to_rom();

    // Through the written image, as the project's save writes it.
    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    IconBanner again(reread);
    EXPECT_EQ(again.title_japanese, banner.title_japanese);
    EXPECT_EQ(again.title_english, banner.title_english);
    EXPECT_EQ(again.title_french, banner.title_french);
    EXPECT_EQ(again.title_german, banner.title_german);
    EXPECT_EQ(again.title_italian, banner.title_italian);
    EXPECT_EQ(again.title_spanish, banner.title_spanish);
    EXPECT_EQ(again.icon, banner.icon);
}

// The image of the demo ROM with its header's banner offset cleared: a ROM without a banner.
nds::Rom rom_without_banner() {
    std::vector<uint8_t> image = lanternox_demo::build_demo_rom({.small = true}).save();
    // Bytes 0x68..0x6B of the header hold the banner offset. Zeroing them leaves a ROM with no
    // banner.
    std::fill(image.begin() + 0x68, image.begin() + 0x6C, uint8_t{0});
    return nds::Rom::from_bytes(std::move(image));
}

uint32_t banner_offset(const std::vector<uint8_t>& image) {
    // The offset is little-endian: bytes 00 84 00 00 give 0x8400.
    return static_cast<uint32_t>(image[0x68] | (image[0x69] << 8) | (image[0x6A] << 16) | (image[0x6B] << 24));
}

TEST_F(IconBannerTest, SavingWithoutChangesLeavesTheRomAlone) {
    nds::Rom bannerless = rom_without_banner();
    ASSERT_EQ(banner_offset(bannerless.save()), 0u);
    for (nds::Rom* container : {&rom, &bannerless}) {
        const std::vector<uint8_t> before = container->save();
        IconBanner banner(*container);
        EXPECT_FALSE(banner.has_changes());
        banner.save_to_rom();
        // With no edits, saving must reproduce the ROM's bytes exactly, whether or not it had a
        // banner.
        EXPECT_EQ(container->save(), before);
    }

    // A change is written, also into a ROM that had no banner.
    IconBanner banner(bannerless);
    banner.title_english = "Lanternox";
    EXPECT_TRUE(banner.has_changes());
    banner.save_to_rom();
    EXPECT_FALSE(banner.has_changes());
    nds::Rom reread = nds::Rom::from_bytes(bannerless.save());
    // A nonzero offset shows a banner was added where there was none before.
    EXPECT_NE(banner_offset(bannerless.save()), 0u);
    EXPECT_EQ(reread.banner().title_utf8(nds::Banner::ENGLISH), "Lanternox");
}

TEST_F(IconBannerTest, TitlesTheEditorCannotShowExactlyStayUntilEdited) {
    // Lone surrogates read as U+FFFD; written back, that would replace the stored units.
    nds::Banner stored = rom.banner();
    stored.titles[nds::Banner::JAPANESE] = u"Lantern\xD800ox";
    stored.titles[nds::Banner::GERMAN] = u"\xDC00Lanternox";
    rom.set_banner(stored);

    IconBanner banner(rom);
    // The lone 0xD800 unit reads as U+FFFD in the UTF-8 title.
    EXPECT_EQ(banner.title_japanese, "Lantern\uFFFDox");
    banner.title_english = "Lanternox\nEdited";
    banner.icon.from_image(rgba_with_colours(3, true));
    banner.save_to_rom();
    banner.save_to_rom();  // a second save writes nothing new

    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    // The unedited titles keep their original UTF-16 units even though other fields were saved
    // twice.
    EXPECT_EQ(reread.banner().titles[nds::Banner::JAPANESE], u"Lantern\xD800ox");
    EXPECT_EQ(reread.banner().titles[nds::Banner::GERMAN], u"\xDC00Lanternox");
    EXPECT_EQ(reread.banner().title_utf8(nds::Banner::ENGLISH), "Lanternox\nEdited");
    EXPECT_EQ(IconBanner(reread).icon, banner.icon);

    // An edited title is written as edited.
    banner.title_german = "Lanternox";
    banner.save_to_rom();
    // Once edited, German is written from its UTF-8 text, while Japanese keeps its stored units.
    EXPECT_EQ(rom.banner().titles[nds::Banner::GERMAN], u"Lanternox");
    EXPECT_EQ(rom.banner().titles[nds::Banner::JAPANESE], u"Lantern\xD800ox");
}

}  // namespace
}  // namespace lanternox_files
