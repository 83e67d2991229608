/*
 * Tests for the dungeon container and the trap and item icon sets it holds. sample_icons builds
 * icon sets with predictable palettes and pixels. The tests round-trip them through the FileType
 * handlers, draw them with to_image and store them in a DungeonBinPack next to raw members.
 * container_bytes writes container headers and directories by hand so the reader sees bad layouts.
 * Mutation sweeps check that damaged input fails only with FormatError. A demo ROM fixture checks
 * transparency and icon sizes on data shaped like the game's.
 */
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"

#include <gtest/gtest.h>

#include <set>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "lanternox_files/dungeon_bin/img_icons_handler.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

using lximage::Rgba;

// Palette p gets 16 colours: red p*16+c, green c*9, blue p and alpha 255. Palette 2, colour 5 is
// therefore {37,45,2,255}. The icon size is not set here; it comes from M's own icon_width and
// icon_height.
template <typename M>
std::shared_ptr<M> sample_icons(size_t count, size_t palettes) {
    auto icons = std::make_shared<M>();
    for (size_t p = 0; p < palettes; ++p) {
        std::vector<Rgba> colours;
        for (size_t c = 0; c < 16; ++c) {
            colours.push_back(
                {static_cast<uint8_t>(p * 16 + c), static_cast<uint8_t>(c * 9), static_cast<uint8_t>(p), 255});
        }
        icons->palettes.push_back(colours);
    }
    // The pixel count is taken from the model's defaults, so one helper serves both the 24-pixel
    // trap icons and the 16-pixel item icons.
    const size_t pixels = static_cast<size_t>(icons->icon_width * icons->icon_height);
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> sprite;
        // Every third icon is empty; the others hold every colour, 0 included.
        if (i % 3 != 2) {
            // Pixel k of icon i holds (k+i)%16, so each icon starts at a different colour and then
            // cycles through all 16.
            for (size_t k = 0; k < pixels; ++k) sprite.push_back(static_cast<uint8_t>((k + i) % 16));
        }
        icons->sprites.push_back(sprite);
    }
    return icons;
}

// With 7 icons, entries 2 and 5 are empty; with 5 icons, entry 2 is. The round trip must keep
// these empty sprites in their places, not drop them.
TEST(IconContainers, RoundTripKeepsIconsPalettesAndEmptyEntries) {
    auto trp = sample_icons<ImgTrp>(7, 2);
    auto itm = sample_icons<ImgItm>(5, 16);
    auto trp_read = FileType::IMG_TRP.deserialize(FileType::IMG_TRP.serialize(*trp));
    auto itm_read = FileType::IMG_ITM.deserialize(FileType::IMG_ITM.serialize(*itm));
    EXPECT_TRUE(*trp_read == *trp);
    EXPECT_TRUE(*itm_read == *itm);
    EXPECT_EQ(trp_read->icon_width, 24);
    EXPECT_EQ(itm_read->icon_width, 16);
}

TEST(IconContainers, ToImageDrawsAnIconWithAnyPaletteAndColourZeroTransparent) {
    auto itm = sample_icons<ImgItm>(3, 4);
    // Draws icon 1 with palette 2.
    auto image = itm->to_image(1, 2);
    ASSERT_TRUE(image.has_value());
    ASSERT_TRUE(image->is_indexed());
    EXPECT_EQ(image->width(), 16);
    EXPECT_EQ(image->height(), 16);
    // All palettes travel with the image, so an export keeps them.
    ASSERT_EQ(image->palette().size(), 4u * 16u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixel (x,y) is k=y*16+x of icon 1, so its colour is (k+1)%16; (15,0) gives colour 0.
            // The indexed value is shifted by 2*16 because the image carries every palette end to
            // end.
            const auto colour = static_cast<uint8_t>((y * 16 + x + 1) % 16);
            ASSERT_EQ(image->get_index(x, y), 2 * 16 + colour);
            // Colour 0 keeps its stored red, green and blue (32, 0, 2 for palette 2) but its alpha
            // becomes 0.
            Rgba expected = colour == 0
                                ? Rgba{32, 0, 2, 0}
                                : Rgba{static_cast<uint8_t>(32 + colour), static_cast<uint8_t>(colour * 9), 2, 255};
            ASSERT_EQ(image->get_rgba(x, y), expected) << x << "," << y;
        }
    }
    // Icon 2 is empty because 2%3==2. Icon 3 and palette 4 are each one past the 3 icons and 4
    // palettes, so they throw.
    EXPECT_FALSE(itm->to_image(2, 0).has_value()) << "an empty entry gives nothing";
    EXPECT_THROW(itm->to_image(3, 0), Error);
    EXPECT_THROW(itm->to_image(0, 4), Error);
}

// Two modelled members and two raw ones are mixed, one of them empty, in an order the read test
// expects back unchanged.
std::vector<uint8_t> sample_container_bytes() {
    DungeonBinPack pack;
    pack.set("traps.trp.img", sample_icons<ImgTrp>(4, 2));
    pack.set_raw("dungeon0.dpl", {1, 2, 3, 4, 5});
    pack.set("items.itm.img", sample_icons<ImgItm>(6, 3));
    pack.set_raw("readme", {});
    return FileType::DUNGEON_BIN.serialize(pack);
}

TEST(DungeonBin, RoundTripKeepsKnownAndUnknownMembersInOrder) {
    auto bytes = sample_container_bytes();
    auto pack = FileType::DUNGEON_BIN.deserialize(bytes);
    // Names come back in the order they were written, not sorted.
    EXPECT_EQ(pack->names(), (std::vector<std::string>{"traps.trp.img", "dungeon0.dpl", "items.itm.img", "readme"}));
    EXPECT_EQ(pack->get_raw("dungeon0.dpl"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(pack->get_raw("readme").empty());
    EXPECT_TRUE(*pack->get_as<ImgTrp>("traps.trp.img") == *sample_icons<ImgTrp>(4, 2));
    EXPECT_TRUE(*pack->get_as<ImgItm>("items.itm.img") == *sample_icons<ImgItm>(6, 3));
    // Reading members does not change what is written.
    EXPECT_EQ(FileType::DUNGEON_BIN.serialize(*pack), bytes);
    // Only the last extension is matched, so both ".trp.img" and ".itm.img" names are listed, in
    // container order.
    EXPECT_EQ(pack->get_files_with_ext("img"), (std::vector<std::string>{"traps.trp.img", "items.itm.img"}));
    EXPECT_EQ(pack->get_files_with_ext("dpl"), (std::vector<std::string>{"dungeon0.dpl"}));
}

TEST(DungeonBin, MembersAreReadOnceAndEditsInPlaceAreSaved) {
    auto pack = FileType::DUNGEON_BIN.deserialize(sample_container_bytes());
    auto items = pack->get_as<ImgItm>("items.itm.img");
    // The test compares shared pointers, so it checks identity: get and get_as hand out the same
    // object.
    EXPECT_EQ(pack->get("items.itm.img"), items) << "the container keeps the model it hands out";
    // 16*16 is the item icon size. The edits go through the shared model, so the next serialize
    // must include them.
    items->sprites[2] = std::vector<uint8_t>(16 * 16, 7);
    items->palettes[1][7] = {1, 2, 3, 255};

    auto saved = FileType::DUNGEON_BIN.deserialize(FileType::DUNGEON_BIN.serialize(*pack));
    auto reread = saved->get_as<ImgItm>("items.itm.img");
    EXPECT_EQ(reread->sprites[2], std::vector<uint8_t>(16 * 16, 7));
    EXPECT_EQ(reread->palettes[1][7], (Rgba{1, 2, 3, 255}));

    // A clone is independent of the original.
    auto copy = pack->clone();
    // The clone was taken before this change, so clearing the original's sprite must not reach the
    // clone.
    items->sprites[0].clear();
    // clone returns the base type; a reference dynamic_cast throws std::bad_cast if the clone is
    // not a DungeonBinPack.
    auto& cloned = dynamic_cast<DungeonBinPack&>(*copy);
    EXPECT_FALSE(cloned.get_as<ImgItm>("items.itm.img")->sprites[0].empty());
}

TEST(DungeonBin, SetReplacesOrAddsMembersOfTheRightKindOnly) {
    auto pack = FileType::DUNGEON_BIN.deserialize(sample_container_bytes());
    auto replacement = sample_icons<ImgTrp>(9, 1);
    pack->set("traps.trp.img", replacement);
    EXPECT_EQ(pack->get("traps.trp.img"), replacement);
    pack->set("extra.trp.img", sample_icons<ImgTrp>(1, 1));
    // Replacing traps.trp.img adds no member, so only extra.trp.img raises the count from 4 to 5.
    EXPECT_EQ(pack->size(), 5u);

    auto saved = FileType::DUNGEON_BIN.deserialize(FileType::DUNGEON_BIN.serialize(*pack));
    EXPECT_EQ(saved->get_as<ImgTrp>("traps.trp.img")->sprites.size(), 9u);
    EXPECT_TRUE(saved->contains("extra.trp.img"));

    EXPECT_THROW(pack->set("items.itm.img", sample_icons<ImgTrp>(1, 1)), Error) << "a trap model under an item name";
    EXPECT_THROW(pack->set("dungeon0.dpl", sample_icons<ImgTrp>(1, 1)), Error) << "a kind without a model";
    EXPECT_THROW(pack->set("a/b.trp.img", sample_icons<ImgTrp>(1, 1)), Error) << "a name with a slash";
    EXPECT_THROW(pack->get("missing.itm.img"), Error);
    // A raw member such as a .dpl has no model in this pack, so get refuses it.
    EXPECT_THROW(pack->get("dungeon0.dpl"), Error);
    // A trap model asked for as an item model is refused, not converted.
    EXPECT_THROW(pack->get_as<ImgItm>("traps.trp.img"), Error);
    // A member that does not decode fails as a damaged file when it is first used.
    pack->set_raw("items.itm.img", {1, 2, 3});
    // set_raw stores the three bytes without checking them. Decoding waits until get, and that is
    // where FormatError comes out.
    EXPECT_THROW(pack->get("items.itm.img"), lxbase::FormatError);
}

// Layout written here: "LXDB", a u16 1, a u16 0, the u32 entry count, then for each entry a u8
// name length, the name, a u32 offset and a u32 size, then data_size zero bytes. A count_override
// of 0 means "use the directory size", so a count of 0 cannot be forced.
std::vector<uint8_t> container_bytes(const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& directory,
                                     size_t data_size, uint32_t count_override = 0) {
    lxbase::ByteWriter w;
    w.bytes({reinterpret_cast<const uint8_t*>("LXDB"), 4});
    w.u16(1);
    w.u16(0);
    w.u32(count_override ? count_override : static_cast<uint32_t>(directory.size()));
    for (const auto& [name, offset, size] : directory) {
        w.u8(static_cast<uint8_t>(name.size()));
        w.fixed_string(name, name.size());
        w.u32(offset);
        w.u32(size);
    }
    w.zeros(data_size);
    return w.take();
}

TEST(DungeonBin, HostileContainersFailWithFormatError) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The header is 12 bytes and each entry is 9 bytes plus its name. One "a.bin" entry ends the
    // directory at 26, two at 40. So offset 12 falls inside the directory, 40..44 overlaps 42..46,
    // and 28+9 runs past a 30-byte file.
    const std::vector<Case> cases = {
        {"count larger than the file", container_bytes({}, 0, 0x7FFFFFFF)},
        {"repeated name", container_bytes({{"a.bin", 40, 1}, {"a.bin", 41, 1}}, 8)},
        {"name with a slash", container_bytes({{"a/b", 24, 1}}, 4)},
        {"empty name", container_bytes({{"", 24, 1}}, 4)},
        {"name with a NUL", container_bytes({{std::string("a\0b", 3), 24, 1}}, 4)},
        {"member inside the directory", container_bytes({{"a.bin", 12, 4}}, 4)},
        {"members overlapping", container_bytes({{"a.bin", 40, 4}, {"b.bin", 42, 4}}, 12)},
        {"member past the end", container_bytes({{"a.bin", 28, 9}}, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(FileType::DUNGEON_BIN.deserialize(c.bytes), lxbase::FormatError);
    }
}

TEST(DungeonBin, MutatedContainersNeverEscapeFormatError) {
    // The callback decodes every icon member and draws each icon with each palette, then writes
    // the pack again. Failures in lazy decoding, drawing and writing therefore count as well as
    // failures in reading the container.
    auto result = lxtest::mutation_sweep(
        sample_container_bytes(),
        [](std::vector<uint8_t> input) {
            auto pack = FileType::DUNGEON_BIN.deserialize(input);
            auto names = pack->get_files_with_ext("trp.img");
            for (const auto& name : pack->get_files_with_ext("itm.img")) names.push_back(name);
            for (const auto& name : names) {
                // ImgIcons is the shared base that the test casts both icon kinds to, so one loop
                // draws traps and items.
                auto icons = std::dynamic_pointer_cast<ImgIcons>(pack->get(name));
                for (size_t i = 0; i < icons->sprites.size(); ++i) {
                    for (size_t p = 0; p < icons->palettes.size(); ++p) icons->to_image(i, p);
                }
            }
            FileType::DUNGEON_BIN.serialize(*pack);
        },
        3000, 23);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Both counts must be nonzero: some mutations must be refused and some must still decode, so
    // the sweep has tested both paths.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);
}

TEST(IconContainers, MutatedContainersNeverEscapeFormatError) {
    // The same sweep runs on a lone item icon file; here only refusals are required to occur.
    auto result = lxtest::mutation_sweep(
        FileType::IMG_ITM.serialize(*sample_icons<ImgItm>(6, 3)),
        [](std::vector<uint8_t> input) {
            auto icons = FileType::IMG_ITM.deserialize(input);
            for (size_t i = 0; i < icons->sprites.size(); ++i) {
                for (size_t p = 0; p < icons->palettes.size(); ++p) icons->to_image(i, p);
            }
        },
        3000, 29);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

TEST(MappaTrapType, TwentyFiveNamedKindsAndNothingBeyond) {
    std::set<std::string> names;
    // Values 0 to 24 must each map to a kind whose integer value is that same number.
    for (int v = 0; v < 25; ++v) {
        auto kind = mappa_trap_type_from_value(v);
        ASSERT_TRUE(kind.has_value()) << v;
        EXPECT_EQ(static_cast<int>(*kind), v);
        names.insert(mappa_trap_type_name(*kind));
    }
    // A set is used so that a repeated name would shrink the count below 25.
    EXPECT_EQ(names.size(), 25u);
    EXPECT_STREQ(mappa_trap_type_name(MappaTrapType::WONDER_TILE), "WONDER_TILE");
    EXPECT_FALSE(mappa_trap_type_from_value(25).has_value()) << "25 stands for no trap";
    EXPECT_FALSE(mappa_trap_type_from_value(-1).has_value());
}

class DemoDungeonBin : public ::testing::Test {
protected:
    // The ROM is built once in a function-local static and shared by every test. Each call decodes
    // a new pack from it, so edits in one test do not reach another.
    static std::shared_ptr<DungeonBinPack> demo_pack() {
        static const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true, .expanded = false});
        return FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH));
    }
};

TEST_F(DemoDungeonBin, ItemIconPixelsOfColourZeroAreTransparent) {
    auto items = demo_pack()->get_as<ImgItm>("items.itm.img");
    ASSERT_GE(items->palettes.size(), 4u);
    for (size_t icon : {0u, 5u, 13u}) {
        for (size_t palette : {0u, 1u, 3u}) {
            SCOPED_TRACE("icon " + std::to_string(icon) + " palette " + std::to_string(palette));
            auto indexed = items->to_image(icon, palette);
            ASSERT_TRUE(indexed.has_value());
            auto rgba = indexed->to_rgba();
            size_t clear = 0, opaque = 0;
            for (int y = 0; y < indexed->height(); ++y) {
                for (int x = 0; x < indexed->width(); ++x) {
                    // to_image adds palette*16 to each index, so index%16 gives back the colour
                    // within the palette.
                    const bool zero = indexed->get_index(x, y) % 16 == 0;
                    EXPECT_EQ(rgba.get_rgba(x, y).a, zero ? 0 : 255);
                    (zero ? clear : opaque) += 1;
                }
            }
            EXPECT_GT(clear, 0u);
            EXPECT_GT(opaque, 0u);
        }
    }
}

TEST_F(DemoDungeonBin, EveryTrapWithAPaletteRendersAt24Pixels) {
    auto traps = demo_pack()->get_as<ImgTrp>("traps.trp.img");
    ASSERT_EQ(traps->palettes.size(), 2u);
    // The trap kinds and the numbers 27 to 33 are drawn; 25 and 26 exist but are never asked for.
    for (size_t trap = 0; trap <= 33; ++trap) {
        for (size_t palette : {0u, 1u}) {
            auto image = traps->to_image(trap, palette);
            ASSERT_TRUE(image.has_value()) << trap;
            EXPECT_EQ(image->width(), 24);
            EXPECT_EQ(image->height(), 24);
        }
    }
}

}  // namespace
}  // namespace lanternox_files
