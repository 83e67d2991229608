/*
 * Tests how character sprites are split into dungeon, ground and attack parts and merged back,
 * exported to sprite sheets with an AnimData.xml in a folder or zip and imported again, and how
 * broken input is refused. Demo sprites come from three ROM packs read once and merged per id the
 * way the editor does. Round trips are judged by rendering: every step of every used group must
 * show the same visible pixels relative to the origin, so renumbered frames or images still pass.
 * The failure tests edit an exported folder or corrupt zip bytes and expect a FormatError that
 * names the offending file.
 */
#include "lanternox_files/wan/wan_sheets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "base/read_file.h"
#include "demo_rom.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_handler.h"
#include "support/mutation_sweep.h"
#include "support/temp_dir.h"

namespace lanternox_files {
namespace {

namespace fs = std::filesystem;
using lximage::Rgba;

// The same sprite id indexes each of the three packs.
struct DemoPacks {
    std::shared_ptr<BinPack> dungeon, ground, attack;
};

const DemoPacks& demo_packs() {
    // A function-local static, so the ROM's three packs are deserialized once and shared by every
    // test that calls this.
    static const DemoPacks packs{FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(MONSTER_BIN)),
                                 FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(M_GROUND_BIN)),
                                 FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(M_ATTACK_BIN))};
    return packs;
}

std::shared_ptr<WanFile> demo_part(const BinPack& pack, size_t id, bool compressed) {
    const std::vector<uint8_t> stored = pack.get(id);
    // Entries of the dungeon and attack packs are passed with compressed set and are unwrapped as
    // a COMMON_AT container and decompressed before the WAN parse; ground entries are parsed as
    // stored.
    return FileType::WAN_CHARA.deserialize(compressed ? FileType::COMMON_AT.deserialize(stored)->decompress() : stored);
}

// The whole sprite of a demo sprite id, merged from its three parts as the editor does.
std::shared_ptr<WanFile> demo_whole(size_t id) {
    const DemoPacks& packs = demo_packs();
    return FileType::WAN_CHARA.merge_wan(*demo_part(*packs.dungeon, id, true), *demo_part(*packs.ground, id, false),
                                         *demo_part(*packs.attack, id, true));
}

// The visible pixels of a rendered frame, placed relative to the sprite's origin.
std::map<std::pair<int, int>, Rgba> visible(const WanRenderedFrame& frame) {
    // Transparent pixels are dropped and the rest keyed by offset from the origin, so frames that
    // differ only in canvas size or padding compare equal; e.g. origin (16, 24) puts pixel (20,
    // 30) at (4, 6).
    std::map<std::pair<int, int>, Rgba> out;
    for (int y = 0; y < frame.image.height(); ++y) {
        for (int x = 0; x < frame.image.width(); ++x) {
            const Rgba c = frame.image.get_rgba(x, y);
            if (c.a != 0) out[{x - frame.origin_x, y - frame.origin_y}] = c;
        }
    }
    return out;
}

// Returns one past the last group that has animations, not the number of such groups: for groups
// [filled, empty, filled, empty] it gives 3, ignoring trailing empty groups a split part may keep.
size_t used_groups(const Wan& wan) {
    size_t count = 0;
    for (size_t i = 0; i < wan.anim_groups.size(); ++i) {
        if (!wan.anim_groups[i].animations.empty()) count = i + 1;
    }
    return count;
}

// Every step of every animation shows the same picture at the same place, for as long and with
// the same offsets.
void expect_renders_alike(const Wan& expected, const Wan& actual) {
    // Asserting here keeps the group indexing below in range for both sprites.
    ASSERT_EQ(used_groups(actual), used_groups(expected));
    for (size_t g = 0; g < used_groups(expected); ++g) {
        const auto& want = expected.anim_groups[g].animations;
        const auto& got = actual.anim_groups[g].animations;
        ASSERT_EQ(got.size(), want.size()) << "group " << g;
        for (size_t a = 0; a < want.size(); ++a) {
            ASSERT_EQ(got[a].frames.size(), want[a].frames.size()) << "group " << g << " animation " << a;
            for (size_t s = 0; s < want[a].frames.size(); ++s) {
                SCOPED_TRACE("group " + std::to_string(g) + " animation " + std::to_string(a) + " step " +
                             std::to_string(s));
                const auto& w = want[a].frames[s];
                const auto& h = got[a].frames[s];
                EXPECT_EQ(h.duration, w.duration);
                EXPECT_EQ(std::tie(h.offset_x, h.offset_y, h.shadow_offset_x, h.shadow_offset_y),
                          std::tie(w.offset_x, w.offset_y, w.shadow_offset_x, w.shadow_offset_y));
                // Frames are compared through each step's frame_id rather than by id, so frames
                // may be renumbered or shared differently.
                EXPECT_EQ(visible(actual.render_frame(h.frame_id)), visible(expected.render_frame(w.frame_id)));
            }
        }
    }
}

std::vector<Rgba> palette(size_t size, uint8_t hue) {
    std::vector<Rgba> colours;
    // The first channel is the hue and the third wraps past i = 85; a different hue per sprite
    // makes the source of a merged picture show in its colour.
    for (size_t i = 0; i < size; ++i) colours.push_back({hue, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 255});
    return colours;
}

// One group at `index` showing one frame of one 2x2 image.
WanFile one_group_sprite(size_t index, uint8_t bpp, uint8_t hue, uint8_t colour) {
    WanFile wan;
    wan.bpp = bpp;
    // 16 entries for a 4-bit sprite, 256 for an 8-bit one.
    wan.palettes = {palette(bpp == 4 ? 16 : 256, hue)};
    // A 2 x 2 image with one pixel of index 0 and three of `colour`.
    wan.images = {{2, 2, {colour, 0, colour, colour}}};
    wan.meta_frames = {{0, 0, -1, -2, false, false}};
    wan.frames = {{{0}}};
    // Resizing leaves groups below `index` empty, so the single animation sits exactly at `index`.
    wan.anim_groups.resize(index + 1);
    wan.anim_groups[index].animations = {{{{5, 0, 1, 2, 3, 4}}}};
    return wan;
}

TEST(WanSplit, EachPartKeepsItsGroupsAtTheirIndices) {
    // Expected owner per group index: 0, 9 and 12 dungeon; 1 and 8 attack; 13 and 40 ground.
    const std::vector<std::pair<size_t, WanPart>> cases = {
        {0, WanPart::DUNGEON}, {1, WanPart::ATTACK},  {8, WanPart::ATTACK},  {9, WanPart::DUNGEON},
        {12, WanPart::DUNGEON}, {13, WanPart::GROUND}, {40, WanPart::GROUND},
    };
    for (const auto& [index, part] : cases) {
        SCOPED_TRACE("group " + std::to_string(index));
        EXPECT_EQ(part_of_animation_group(index), part);
        const WanParts parts = FileType::WAN_CHARA.split_wan(one_group_sprite(index, 4, 10, 3));
        const WanFile& keeper = part == WanPart::DUNGEON ? *parts.dungeon
                                : part == WanPart::GROUND ? *parts.ground
                                                          : *parts.attack;
        // The owning part keeps the leading empty groups, so the group keeps its index.
        EXPECT_EQ(keeper.anim_groups.size(), index + 1);
        EXPECT_EQ(keeper.frames.size(), 1u);
        for (const WanFile* other : {parts.dungeon.get(), parts.ground.get(), parts.attack.get()}) {
            if (other == &keeper) continue;
            // Nothing of the group, and nothing it uses.
            EXPECT_TRUE(other->anim_groups.empty());
            EXPECT_TRUE(other->images.empty());
            EXPECT_TRUE(other->palettes.empty());
        }
    }
}

TEST(WanSplit, MergingTheDemoPartsAndSplittingAgainRendersAlike) {
    // Every sprite id of the demo dungeon pack, which the other two packs are read at as well.
    for (size_t id = 0; id < demo_packs().dungeon->size(); ++id) {
        SCOPED_TRACE("sprite " + std::to_string(id));
        const auto whole = demo_whole(id);
        // The demo follows the rule: the walk in the dungeon part, the lunge in the attack part,
        // the idling in the ground part.
        ASSERT_EQ(whole->anim_groups.size(), 26u);
        EXPECT_EQ(whole->anim_groups[0].animations.size(), 8u);
        EXPECT_EQ(whole->anim_groups[1].animations.size(), 8u);
        EXPECT_EQ(whole->anim_groups[25].animations.size(), 8u);
        // The parts share the creature's images: the merged sprite stores them once.
        EXPECT_EQ(whole->images.size(), demo_part(*demo_packs().ground, id, false)->images.size());
        const WanParts parts = FileType::WAN_CHARA.split_wan(*whole);
        // After splitting, the dungeon part's last used group is 0, the attack part's 1 and the
        // ground part's 25.
        EXPECT_EQ(used_groups(*parts.dungeon), 1u);
        EXPECT_EQ(used_groups(*parts.attack), 2u);
        EXPECT_EQ(used_groups(*parts.ground), 26u);
        const auto again = FileType::WAN_CHARA.merge_wan(*parts.dungeon, *parts.ground, *parts.attack);
        expect_renders_alike(*whole, *again);
    }
}

TEST(WanSplit, MergeTakesStrayGroupsAndMixedDepths) {
    // A 4-bit dungeon part holding a group that belongs to the ground part, which lacks it, and
    // an 8-bit attack part.
    const WanFile dungeon = one_group_sprite(13, 4, 10, 3);
    const WanFile ground;
    const WanFile attack = one_group_sprite(2, 8, 20, 200);
    const auto whole = FileType::WAN_CHARA.merge_wan(dungeon, ground, attack);
    // Mixing a 4-bit and an 8-bit part gives an 8-bit sprite.
    EXPECT_EQ(whole->bpp, 8);
    // Groups 0 to 13, the highest index present in any part.
    ASSERT_EQ(whole->anim_groups.size(), 14u);
    EXPECT_EQ(visible(whole->render_animation_frame(13, 0, 0)), visible(dungeon.render_animation_frame(13, 0, 0)));
    EXPECT_EQ(visible(whole->render_animation_frame(2, 0, 0)), visible(attack.render_animation_frame(2, 0, 0)));
    // It writes and reads back as it is.
    EXPECT_EQ(*FileType::WAN_CHARA.deserialize(FileType::WAN_CHARA.serialize(*whole)), *whole);
    // The part that keeps a group wins over a stray copy elsewhere.
    const WanFile owner = one_group_sprite(13, 4, 99, 7);
    const auto preferred = FileType::WAN_CHARA.merge_wan(dungeon, owner, attack);
    EXPECT_EQ(visible(preferred->render_animation_frame(13, 0, 0)), visible(owner.render_animation_frame(13, 0, 0)));
}

TEST(WanChara, ObjectSpritesAndGarbageAreNotCharacterSprites) {
    Wan object = one_group_sprite(0, 4, 1, 1);
    object.sprite_type = WanSpriteType::OBJECT;
    // Both the serialized object sprite and empty input must fail as a format, not a value, error.
    EXPECT_THROW(FileType::WAN_CHARA.deserialize(FileType::WAN.serialize(object)), FormatError);
    EXPECT_THROW(FileType::WAN_CHARA.deserialize(std::vector<uint8_t>{}), FormatError);
}

Pmd2Sprite names_of(std::initializer_list<std::pair<uint16_t, std::vector<std::string>>> entries) {
    Pmd2Sprite sprite;
    // Each index maps to a Pmd2Index holding that index and its names.
    for (const auto& [index, names] : entries) sprite.indices[index] = {index, names};
    return sprite;
}

TEST(WanSheets, FolderAndZipRoundTripsRenderEveryDemoSpriteAlike) {
    lxtest::TempDir temp;
    const Pmd2Sprite names = names_of({{0, {"Walk"}}, {1, {"Attack"}}, {25, {"Idle"}}});
    for (size_t id = 0; id < demo_packs().dungeon->size(); ++id) {
        SCOPED_TRACE("sprite " + std::to_string(id));
        auto whole = demo_whole(id);
        // Shadow sizes 0, 1 and 2 rotate across ids so each value goes through the round trip.
        whole->sdwSize = static_cast<int>(id % 3);
        const fs::path folder = temp.path() / ("sheets" + std::to_string(id));
        FileType::WAN_CHARA.export_sheets(folder, *whole, names);
        const auto from_folder = FileType::WAN_CHARA.import_sheets(folder);
        expect_renders_alike(*whole, *from_folder);
        EXPECT_EQ(from_folder->sdwSize, whole->sdwSize);

        const fs::path zip = temp.path() / ("sheets" + std::to_string(id) + ".zip");
        FileType::WAN_CHARA.export_sheets_as_zip(zip, *whole, names);
        const auto from_zip = FileType::WAN_CHARA.import_sheets_from_zip(zip);
        expect_renders_alike(*whole, *from_zip);
        EXPECT_EQ(from_zip->sdwSize, whole->sdwSize);
        // The imported sprite is a valid WAN that splits into storable parts.
        const WanParts parts = FileType::WAN_CHARA.split_wan(*from_zip);
        for (const auto& part : {parts.dungeon, parts.ground, parts.attack}) {
            EXPECT_NO_THROW(FileType::WAN_CHARA.deserialize(FileType::WAN_CHARA.serialize(*part)));
        }
    }
}

TEST(WanSheets, TheWrittenAnimDataReadsBackWithItsNames) {
    lxtest::TempDir temp;
    auto whole = demo_whole(3);
    whole->sdwSize = 2;
    // A second name is written as a copy; a name that cannot name a file, or one taken already,
    // is replaced by the index.
    const Pmd2Sprite names = names_of({{0, {"Walk", "Stroll"}}, {1, {"../Attack"}}, {25, {"Walk"}}, {7, {"Unused"}}});
    FileType::WAN_CHARA.export_sheets(temp.path(), *whole, names);
    for (const char* file : {"AnimData.xml", "Walk-Anim.png", "Anim1-Anim.png", "Anim25-Anim.png"}) {
        EXPECT_TRUE(fs::exists(temp.path() / file)) << file;
    }
    const AnimData data = read_anim_data_of_folder(temp.path());
    EXPECT_EQ(data.shadow_size, 2);
    const std::map<uint16_t, Pmd2Index> expected = {
        {0, {0, {"Walk"}}}, {1, {1, {"Anim1"}}}, {25, {25, {"Anim25"}}}};
    EXPECT_EQ(data.indices, expected);
    const fs::path zip = temp.path() / "s.zip";
    FileType::WAN_CHARA.export_sheets_as_zip(zip, *whole, names);
    EXPECT_EQ(read_anim_data_of_zip(zip).indices, expected);
}

// A plain write: the atomic one flushes to the disk, which thousands of sweep inputs would wait for.
void write_bytes(const fs::path& file, std::span<const uint8_t> bytes) {
    // Truncates any existing file so a shorter input does not keep trailing bytes from a longer
    // one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(WanSheets, AnimDataNamesTable) {
    struct Case {
        const char* what;
        const char* xml;
        std::map<uint16_t, Pmd2Index> indices;
        int shadow_size;
    };
    // The elements under Anims are read by their Name and Index children only, ShadowSize
    // tolerates surrounding spaces, and an Index seen twice keeps the later name.
    const Case cases[] = {
        {"animations without Index give an empty map",
         "<AnimData><ShadowSize>1</ShadowSize><Anims><Anim><Name>Walk</Name></Anim><Anim><Name>Idle</Name></Anim>"
         "</Anims></AnimData>",
         {},
         1},
        {"a later equal Index wins; names of the elements are not examined",
         "<R><ShadowSize> 2 </ShadowSize><Anims><A><Name>Walk</Name><Index>4</Index></A>"
         "<B><Name>Run</Name><Index>4</Index></B><C><Name>Sit</Name><Index>0</Index></C></Anims></R>",
         {{0, {0, {"Sit"}}}, {4, {4, {"Run"}}}},
         2},
        {"no Anims at all", "<AnimData><ShadowSize>0</ShadowSize></AnimData>", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnimData data = read_anim_data(bytes_of(c.xml));
        EXPECT_EQ(data.indices, c.indices);
        EXPECT_EQ(data.shadow_size, c.shadow_size);
    }
    // Refused: no ShadowSize, a ShadowSize that is not an integer or is empty, an Anim without
    // Name, an Index that is not a number or is 256, cut-off XML, and empty input; each must fail
    // as a FormatError of kind "AnimData.xml".
    const char* refused[] = {
        "<AnimData><Anims><Anim><Name>Walk</Name><Index>0</Index></Anim></Anims></AnimData>",
        "<AnimData><ShadowSize>big</ShadowSize></AnimData>",
        "<AnimData><ShadowSize>1.5</ShadowSize></AnimData>",
        "<AnimData><ShadowSize></ShadowSize></AnimData>",
        "<AnimData><ShadowSize>1</ShadowSize><Anims><Anim><Index>0</Index></Anim></Anims></AnimData>",
        "<AnimData><ShadowSize>1</ShadowSize><Anims><Anim><Name>W</Name><Index>x</Index></Anim></Anims></AnimData>",
        "<AnimData><ShadowSize>1</ShadowSize><Anims><Anim><Name>W</Name><Index>256</Index></Anim></Anims></AnimData>",
        "<AnimData><ShadowSize>1",
        "",
    };
    for (const char* xml : refused) {
        SCOPED_TRACE(xml);
        try {
            read_anim_data(bytes_of(xml));
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.kind(), "AnimData.xml");
        }
    }
}

// Writes the demo sprite's sheets to a folder, lets `edit` change them, and imports them.
std::string import_failure(const std::function<void(const fs::path&)>& edit) {
    // A fresh folder per call, so every case starts from the same unedited export of sprite 3 with
    // group 0 named "Walk".
    lxtest::TempDir temp;
    FileType::WAN_CHARA.export_sheets(temp.path(), *demo_whole(3), names_of({{0, {"Walk"}}}));
    edit(temp.path());
    try {
        FileType::WAN_CHARA.import_sheets(temp.path());
    } catch (const FormatError& error) {
        // Only FormatError is caught; any other exception escapes and fails the test, and a
        // successful import is reported as "imported".
        return error.what();
    }
    return "imported";
}

void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = lxbase::read_text_file(file);
    // Only the first occurrence is replaced; the ASSERT ends just this helper, so a case whose
    // text is absent also fails its message check.
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    lxbase::write_file_atomically(file, text);
}

TEST(WanSheets, BadSheetsAreRefusedNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> edit;
        const char* message_start;
    };
    const Case cases[] = {
        {"missing sheet", [](const fs::path& dir) { fs::remove(dir / "Walk-Anim.png"); }, "Walk-Anim.png: "},
        {"missing AnimData.xml", [](const fs::path& dir) { fs::remove(dir / "AnimData.xml"); }, "AnimData.xml: "},
        {"no shadow size",
         [](const fs::path& dir) { replace_in(dir / "AnimData.xml", "<ShadowSize>0</ShadowSize>", ""); },
         "AnimData.xml: "},
        {"sheet of another size",
         [](const fs::path& dir) {
             lxbase::write_file_atomically(dir / "Walk-Anim.png", lximage::Image::new_rgba(3, 3).to_png());
         },
         "Walk-Anim.png: "},
        {"not a PNG", [](const fs::path& dir) { lxbase::write_file_atomically(dir / "Walk-Anim.png", "GIF89a"); },
         "Walk-Anim.png: "},
        {"name leaving the folder",
         [](const fs::path& dir) { replace_in(dir / "AnimData.xml", "<Name>Walk</Name>", "<Name>../Walk</Name>"); },
         "AnimData.xml: "},
        {"frame too large",
         [](const fs::path& dir) { replace_in(dir / "AnimData.xml", "<FrameWidth>", "<FrameWidth>9999"); },
         "AnimData.xml: "},
        {"duration past a byte",
         [](const fs::path& dir) { replace_in(dir / "AnimData.xml", "Duration=\"8\"", "Duration=\"300\""); },
         "AnimData.xml: "},
        {"nothing indexed",
         [](const fs::path& dir) {
             std::string text = lxbase::read_text_file(dir / "AnimData.xml");
             // Each pass searches from the start again because the erase removed the previous
             // match; the + 8 is the length of "</Index>", so both tags and the value go.
             for (size_t at; (at = text.find("<Index>")) != std::string::npos;) {
                 text.erase(at, text.find("</Index>", at) + 8 - at);
             }
             lxbase::write_file_atomically(dir / "AnimData.xml", text);
         },
         "AnimData.xml: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rfind with position 0 only matches at the start, so this checks the message begins with
        // the file name; the second call only builds the failure text.
        EXPECT_EQ(import_failure(c.edit).rfind(c.message_start, 0), 0u) << import_failure(c.edit);
    }
}

std::vector<uint8_t> demo_zip() {
    lxtest::TempDir temp;
    FileType::WAN_CHARA.export_sheets_as_zip(temp.path() / "s.zip", *demo_whole(5), names_of({{0, {"Walk"}}}));
    return lxbase::read_file(temp.path() / "s.zip");
}

TEST(WanSheets, TruncatedAndMutatedArchivesEndInFormatError) {
    const std::vector<uint8_t> valid = demo_zip();
    lxtest::TempDir temp;
    const fs::path file = temp.path() / "x.zip";
    // Serializing after import requires any archive that imports to also yield a storable sprite.
    auto parse = [&](std::vector<uint8_t> bytes) {
        write_bytes(file, bytes);
        auto sprite = FileType::WAN_CHARA.import_sheets_from_zip(file);
        FileType::WAN_CHARA.serialize(*sprite);
    };
    // Steps of about a three-hundredth of the archive, at least 1 byte, from empty up to one byte
    // short of whole.
    for (size_t length = 0; length < valid.size(); length += std::max<size_t>(1, valid.size() / 300)) {
        SCOPED_TRACE("truncated to " + std::to_string(length));
        EXPECT_THROW(parse({valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)}), FormatError);
    }
    // Every mutated input must either import or fail with FormatError; anything else is collected
    // in unexpected.
    const lxtest::SweepResult result = lxtest::mutation_sweep(valid, parse, 1000, 7, 256);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // At least one mutation must be refused, so the sweep did reach the parser.
    EXPECT_GT(result.rejected, 0u);
}

TEST(WanSheets, AMemberClaimingAHugeSizeIsRefusedBeforeReading) {
    std::vector<uint8_t> zip = demo_zip();
    const std::string name = "AnimData.xml";
    // Both the local header (size at 22) and the central directory entry (size at 24) claim 4 GiB.
    size_t patched = 0;
    // Tries every offset; the bound keeps the deeper central-directory name compare inside the
    // buffer.
    for (size_t at = 0; at + 46 + name.size() <= zip.size(); ++at) {
        // Local file headers start with PK\3\4 and carry the name at offset 30; central directory
        // entries start with PK\1\2 and carry it at 46.
        const bool local = std::memcmp(&zip[at], "PK\x03\x04", 4) == 0 && std::memcmp(&zip[at + 30], name.data(), name.size()) == 0;
        const bool central =
            std::memcmp(&zip[at], "PK\x01\x02", 4) == 0 && std::memcmp(&zip[at + 46], name.data(), name.size()) == 0;
        if (!local && !central) continue;
        // The uncompressed size sits at offset 22 in a local header and at 24 in a central
        // directory entry.
        const size_t field = at + (local ? 22 : 24);
        // 0xf0f0f0f0 is 4042322160 bytes.
        std::fill(zip.begin() + static_cast<ptrdiff_t>(field), zip.begin() + static_cast<ptrdiff_t>(field) + 4, 0xf0);
        ++patched;
    }
    // Exactly the one local header and the one directory entry of AnimData.xml must have been
    // patched.
    ASSERT_EQ(patched, 2u);
    lxtest::TempDir temp;
    lxbase::write_file_atomically(temp.path() / "huge.zip", zip);
    try {
        FileType::WAN_CHARA.import_sheets_from_zip(temp.path() / "huge.zip");
        FAIL() << "accepted";
    } catch (const FormatError& error) {
        // The refusal must say the member claims that size, showing it was rejected from the
        // header values.
        EXPECT_NE(std::string(error.what()).find("claims"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace lanternox_files
