/*
 * Tests the WAN sprite model end to end. Two hand-built sprites, tiny_sprite and wide_sprite, are
 * serialized and read back, then rendered by frame and by animation step and checked pixel by
 * pixel. Byte-level damage and random mutation of their serialized form must end in
 * lxbase::FormatError. Edited in-memory models that point past their lists must throw Error when
 * rendered, and most of them also when serialized. The last tests read real monster and object
 * sprites from the small demo ROM, unwrapping BIN_PACK and COMMON_AT containers before the WAN
 * reader sees them.
 */
#include "lanternox_files/wan/wan_handler.h"

#include <gtest/gtest.h>

#include <set>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

using lximage::Rgba;

constexpr Rgba RED{255, 0, 0, 255}, GREEN{0, 255, 0, 255}, BLUE{0, 0, 255, 255}, YELLOW{255, 255, 0, 255};
constexpr Rgba CLEAR{0, 0, 0, 0};

// Pads the given leading colours to a 16-entry palette so a 4-bit image can index any entry;
// filler entry i gets red 10*i, so with four given colours the first filler (i=4) is {40, 1, 2,
// 255}.
std::vector<Rgba> palette16(std::initializer_list<Rgba> first) {
    std::vector<Rgba> p(first);
    while (p.size() < 16) p.push_back({static_cast<uint8_t>(p.size() * 10), 1, 2, 255});
    return p;
}

// img0 is 3x2 [1 2 0 / 3 1 2], img1 is 1x1 [1]. Frames:
//   0: img0 (palette 0) at (-2,-3), then img1 (palette 1) at (0,0)
//   1: img0 at (5,-1), mirrored both ways
//   2: img1 with palette 1, then img1 with palette 0 on top, both at (0,0)
//   3: nothing
Wan tiny_sprite() {
    Wan wan;
    wan.sprite_type = WanSpriteType::CHARACTER;
    wan.bpp = 4;
    // Both palettes hold grey at index 0, which the rendering tests still expect to come out
    // transparent; index 1 is RED in palette 0 and YELLOW in palette 1.
    wan.palettes = {palette16({{9, 9, 9, 255}, RED, GREEN, BLUE}), palette16({{9, 9, 9, 255}, YELLOW})};
    wan.images = {{3, 2, {1, 2, 0, 3, 1, 2}}, {1, 1, {1}}};
    // Each meta-frame reads as image index, palette index, x and y offset, then the horizontal and
    // vertical mirror flags, as the edit cases and rendering results below bear out.
    wan.meta_frames = {
        {0, 0, -2, -3, false, false},
        {1, 1, 0, 0, false, false},
        {0, 0, 5, -1, true, true},
        {1, 0, 0, 0, false, false},
    };
    // A frame lists meta-frame indices drawn in order, so in frame 2 meta-frame 3 lands over
    // meta-frame 1; frame 3 is empty, exercising the one-pixel result.
    wan.frames = {{{0, 1}}, {{2}}, {{1, 3}}, {{}}};
    // Eight directions whose first steps show frames 0, 1, 2, 3, 0, 1, 2, 3.
    WanAnimationGroup group;
    for (uint16_t d = 0; d < 8; ++d) {
        // The second field of a step is the frame it shows (d % 4), and every animation has a
        // second step showing frame 2; the other fields differ per direction, so a round trip that
        // swapped or dropped them would not compare equal.
        group.animations.push_back({{{static_cast<uint8_t>(d + 1), static_cast<uint16_t>(d % 4),
                                      static_cast<int16_t>(d), -1, 2, static_cast<int16_t>(-d)},
                                     {7, 2, 0, 0, 0, 0}}});
    }
    // Group 1 has a single animation with one step showing frame 1, so only directions 0 and 1
    // reach anything in it.
    wan.anim_groups = {group, {{{{{3, 1, 0, 0, 0, 0}}}}}};
    return wan;
}

Wan wide_sprite() {
    Wan wan;
    wan.sprite_type = WanSpriteType::OBJECT;
    // At 8 bits the palette has 256 entries, entry i being {i, 255-i, 7, 255}, so a rendered
    // colour shows which pixel value produced it.
    wan.bpp = 8;
    std::vector<Rgba> palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 255};
    wan.palettes = {palette};
    WanImage image{5, 3, {}};
    // Pixel values run 0, 17, ..., 238 row by row across the 5x3 image, so the top-left pixel is
    // 0.
    for (uint8_t i = 0; i < 15; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 17));
    wan.images = {image};
    // Offsets of -511 and 511 are accepted, while 512 is refused in the byte test below; only the
    // vertical flag is set.
    wan.meta_frames = {{0, 0, -511, 511, false, true}};
    wan.frames = {{{0}}};
    // Step fields sit at the extremes of their types (255, -32768, 32767), so a round trip must
    // keep their full range.
    wan.anim_groups = {{{{{{255, 0, -32768, 32767, 1, 1}}}}}};
    return wan;
}

TEST(WanFile, RoundTripKeepsEveryField) {
    for (const Wan& wan : {tiny_sprite(), wide_sprite()}) {
        SCOPED_TRACE(wan.to_string());
        // Besides model equality, re-serializing what was read must give identical bytes, so
        // nothing the reader keeps is lost or reordered on the way back out.
        auto bytes = FileType::WAN.serialize(wan);
        auto read = FileType::WAN.deserialize(bytes);
        EXPECT_EQ(*read, wan);
        EXPECT_EQ(FileType::WAN.serialize(*read), bytes);
    }
}

// Dimensions are asserted first so the pixel loop never indexes outside rows; rows must hold at
// least one row.
void expect_pixels(const lximage::Image& image, const std::vector<std::vector<Rgba>>& rows) {
    ASSERT_EQ(image.height(), static_cast<int>(rows.size()));
    ASSERT_EQ(image.width(), static_cast<int>(rows[0].size()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            EXPECT_EQ(image.get_rgba(x, y), rows[static_cast<size_t>(y)][static_cast<size_t>(x)])
                << "at " << x << "," << y;
        }
    }
}

TEST(WanRendering, PiecesLieAtTheirOffsetsFromTheOrigin) {
    const Wan wan = tiny_sprite();
    auto frame = wan.render_frame(0);
    // The pieces span x -2..0 and y -3..0, so the frame is 3x4 and the sprite's (0,0) sits at
    // (2,3) inside it, where img1's YELLOW pixel appears.
    EXPECT_EQ(frame.origin_x, 2);
    EXPECT_EQ(frame.origin_y, 3);
    // Colour 0 is transparent even though the palette holds grey there.
    expect_pixels(frame.image,
                  {{RED, GREEN, CLEAR}, {BLUE, RED, GREEN}, {CLEAR, CLEAR, CLEAR}, {CLEAR, CLEAR, YELLOW}});
}

TEST(WanRendering, MirroredPiecesAndAnOriginOutsideTheImage) {
    auto frame = tiny_sprite().render_frame(1);
    // img0 alone covers x 5..7 and y -1..0, so the origin lies left of the image at (-5,1);
    // mirrored both ways, row [3 1 2] comes first reversed as GREEN RED BLUE.
    EXPECT_EQ(frame.origin_x, -5);
    EXPECT_EQ(frame.origin_y, 1);
    expect_pixels(frame.image, {{GREEN, RED, BLUE}, {CLEAR, GREEN, RED}});
}

TEST(WanRendering, LaterPiecesAreDrawnOnTop) {
    // Meta-frame 1 draws img1 in YELLOW, then meta-frame 3 redraws it with palette 0, where index
    // 1 is RED.
    expect_pixels(tiny_sprite().render_frame(2).image, {{RED}});
}

TEST(WanRendering, AFrameWithoutPiecesIsOneTransparentPixel) {
    // With no pieces there is no bounding box, so the result is a 1x1 clear image whose origin is
    // its top-left pixel.
    auto frame = tiny_sprite().render_frame(3);
    EXPECT_EQ(frame.origin_x, 0);
    EXPECT_EQ(frame.origin_y, 0);
    expect_pixels(frame.image, {{CLEAR}});
}

TEST(WanRendering, EightBitSpritesUseTheirWholePalette) {
    auto frame = wide_sprite().render_frame(0);
    // The single 5x3 piece sits at (-511,511), so the origin is (511,-511), far outside the image.
    EXPECT_EQ(frame.origin_x, 511);
    EXPECT_EQ(frame.origin_y, -511);
    // Flipped vertically: the last row of the image comes first. Pixel value 17 * (10 + x).
    for (int x = 0; x < 5; ++x) {
        // Row 0 shows original row 2, whose pixel x holds 17*(10+x), e.g. 170 at x=0, mapped
        // through palette entry v to {v, 255-v, 7, 255}.
        auto v = static_cast<uint8_t>(17 * (10 + x));
        EXPECT_EQ(frame.image.get_rgba(x, 0), (Rgba{v, static_cast<uint8_t>(255 - v), 7, 255}));
    }
    // After the flip, (0,2) holds the original first pixel, value 0.
    EXPECT_EQ(frame.image.get_rgba(0, 2).a, 0) << "value 0 is transparent at 8 bits too";
}

TEST(WanRendering, DirectionsMapToAnimationsAsTheProviderExpects) {
    const Wan wan = tiny_sprite();
    struct Case {
        int direction;
        size_t animation;
    };
    // Direction 0 and direction 1 both pick animation 0, and any direction d from 1 to 8 picks
    // animation d-1; rendering by direction must match step 0 of that animation in group 0.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{5, 4}, Case{8, 7}}) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        EXPECT_EQ(Wan::animation_for_direction(c.direction), c.animation);
        auto by_direction = wan.render_direction(c.direction);
        auto by_step = wan.render_animation_frame(0, c.animation, 0);
        EXPECT_EQ(by_direction.image, by_step.image);
        EXPECT_EQ(by_direction.origin_x, by_step.origin_x);
        EXPECT_EQ(by_direction.origin_y, by_step.origin_y);
    }
    // Step 1 of any animation shows frame 2; the second group has one animation.
    EXPECT_EQ(wan.render_animation_frame(0, 6, 1).image, wan.render_frame(2).image);
    // Direction 0 in group 1 lands on its single animation, whose only step shows frame 1.
    EXPECT_EQ(wan.render_direction(0, 1).image, wan.render_frame(1).image);
    // Only directions 0 to 8 are accepted; group 1 has no animation 1, there is no group 2, and
    // animations in group 0 have only steps 0 and 1.
    EXPECT_THROW(wan.render_direction(9), Error);
    EXPECT_THROW(wan.render_direction(-1), Error);
    EXPECT_THROW(wan.render_direction(2, 1), Error);
    EXPECT_THROW(wan.render_animation_frame(2, 0, 0), Error);
    EXPECT_THROW(wan.render_animation_frame(0, 0, 2), Error);
}

TEST(WanRendering, EditedModelsThatNoLongerFitFailCleanly) {
    struct Case {
        const char* name;
        size_t frame;
        void (*edit)(Wan&);
        bool still_writable;
    };
    // Each edit leaves the model pointing past one of its lists or holding a value out of range;
    // only the request for missing frame 9 leaves the model itself untouched and so still
    // writable.
    const Case cases[] = {
        {"missing frame", 9, [](Wan&) {}, true},
        {"meta-frame past the list", 0, [](Wan& w) { w.frames[0].meta_frames.push_back(40); }, false},
        {"image past the list", 0, [](Wan& w) { w.meta_frames[0].image_index = 9; }, false},
        {"palette past the list", 0, [](Wan& w) { w.meta_frames[0].palette_index = 2; }, false},
        {"short palette", 0, [](Wan& w) { w.palettes[0].resize(3); }, false},
        {"pixels missing", 0, [](Wan& w) { w.images[0].pixels.pop_back(); }, false},
        {"colour past the palette", 0, [](Wan& w) { w.images[0].pixels[0] = 16; }, false},
        {"offset out of range", 0, [](Wan& w) { w.meta_frames[0].x_offset = 4000; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wan wan = tiny_sprite();
        c.edit(wan);
        EXPECT_THROW(wan.render_frame(c.frame), Error);
        if (!c.still_writable) {
            EXPECT_THROW(FileType::WAN.serialize(wan), Error);
        }
    }
}

// Offsets of the sections of a serialized sprite, measured by writing the sprite cut short.
size_t section_offset(Wan wan, int section) {
    // The sprite is taken by value, so clearing never touches the caller's model; the written size
    // with a section and all later ones emptied is where that section starts, and section 4 keeps
    // meta-frames and frames to give the start of the animation groups.
    if (section <= 2) wan.meta_frames.clear();
    if (section <= 3) wan.frames.clear();
    wan.anim_groups.clear();
    return FileType::WAN.serialize(wan).size();
}

TEST(WanFile, BrokenFieldsAndReferencesFailWithFormatError) {
    const Wan wan = tiny_sprite();
    const auto valid = FileType::WAN.serialize(wan);
    const size_t metas = section_offset(wan, 2), frames = section_offset(wan, 3), groups = section_offset(wan, 4);
    // The images section follows a 20-byte header and two 16-colour palettes written at 3 bytes
    // per colour: 20 + 96 = 116.
    const size_t images = 20 + 2 * 16 * 3;
    struct Case {
        const char* name;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // Two-byte values are little-endian: {2, 0} is 2, one past the two images or palettes; {4, 0}
    // is 4, one past four meta-frames or frames; {0x00, 0x02} is 512, beyond the ±511 that
    // wide_sprite uses.
    const std::vector<Case> cases = {
        {"wrong magic", 3, {'Z'}},
        {"future version", 4, {2, 0}},
        {"sprite type", 6, {2}},
        {"bits per pixel", 7, {5}},
        {"image count past the file", 10, {0xFF, 0xFF}},
        {"image width 0", images, {0, 0}},
        {"image width 257", images, {1, 1}},
        {"meta-frame image past the list", metas, {2, 0}},
        {"meta-frame palette past the list", metas + 2, {2, 0}},
        {"meta-frame offset out of range", metas + 4, {0x00, 0x02}},
        {"meta-frame unknown flag", metas + 8, {4}},
        {"frame piece past the list", frames + 2, {4, 0}},
        {"nine animations in a group", groups, {9}},
        {"step frame past the list", groups + 1 + 2 + 2, {4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = valid;
        // Each case starts from a fresh copy of the valid bytes so damages never combine.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_THROW(FileType::WAN.deserialize(bytes), lxbase::FormatError);
    }
    // A single byte after the last section is also rejected, so the reader must consume the input
    // exactly.
    auto stray = valid;
    stray.push_back(0);
    EXPECT_THROW(FileType::WAN.deserialize(stray), lxbase::FormatError);
}

// What a reader of a sprite does with it: every frame and every animation step renders.
void render_everything(const Wan& wan) {
    // Touching every frame and every step makes any index the reader let through that points
    // nowhere surface as an exception.
    for (size_t f = 0; f < wan.frames.size(); ++f) wan.render_frame(f);
    for (size_t g = 0; g < wan.anim_groups.size(); ++g) {
        for (size_t a = 0; a < wan.anim_groups[g].animations.size(); ++a) {
            for (size_t s = 0; s < wan.anim_groups[g].animations[a].frames.size(); ++s)
                wan.render_animation_frame(g, a, s);
        }
    }
}

TEST(WanFile, MutatedSpritesNeverEscapeFormatError) {
    for (const Wan& wan : {tiny_sprite(), wide_sprite()}) {
        SCOPED_TRACE(wan.to_string());
        // The serialized bytes are mutated repeatedly, and each input is read and fully rendered;
        // unexpected collects failures other than the expected rejection, and rejected and
        // accepted both above zero show the sweep reached both outcomes.
        auto result = lxtest::mutation_sweep(
            FileType::WAN.serialize(wan),
            [](std::vector<uint8_t> input) { render_everything(*FileType::WAN.deserialize(input)); }, 3000, 17);
        EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
        EXPECT_GT(result.rejected, 0u);
        EXPECT_GT(result.accepted, 0u);
    }
}

std::shared_ptr<Wan> demo_monster_sprite(size_t sprite_id) {
    auto pack = FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(MONSTER_BIN));
    // Each MONSTER_BIN entry is a COMMON_AT container that must be decompressed before the WAN
    // reader can use it.
    return FileType::WAN.deserialize(FileType::COMMON_AT.deserialize(pack->get(sprite_id))->decompress());
}

TEST(DemoSprites, DirectionZeroAndOneShowTheSameFirstAnimation) {
    for (size_t id : {0u, 1u, 7u}) {
        SCOPED_TRACE("sprite " + std::to_string(id));
        auto wan = demo_monster_sprite(id);
        auto zero = wan->render_direction(0), one = wan->render_direction(1);
        EXPECT_EQ(zero.image, one.image);
        EXPECT_EQ(zero.origin_x, one.origin_x);
        EXPECT_EQ(zero.origin_y, one.origin_y);
        // The eight directions of group 0 each stand on their own origin.
        std::set<std::pair<int, int>> origins;
        // Directions 1 to 8 cover the eight animations of group 0; eight distinct origins means
        // each direction reached a different first frame.
        for (int direction = 1; direction <= 8; ++direction) {
            auto frame = wan->render_direction(direction);
            origins.insert({frame.origin_x, frame.origin_y});
        }
        EXPECT_EQ(origins.size(), 8u);
        EXPECT_NE(wan->render_direction(2).image, one.image);
    }
}

TEST(DemoSprites, EveryMonsterSpriteOfTheThreePacksReadsAndRenders) {
    auto dungeon = FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(MONSTER_BIN));
    auto ground = FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(M_GROUND_BIN));
    auto attack = FileType::BIN_PACK.deserialize(lxtest::small_demo_rom().get_file(M_ATTACK_BIN));
    ASSERT_GT(dungeon->size(), 8u);
    // The three packs hold one entry per monster, so the same index is looked up in each.
    EXPECT_EQ(ground->size(), dungeon->size());
    EXPECT_EQ(attack->size(), dungeon->size());
    for (size_t id = 0; id < dungeon->size(); ++id) {
        SCOPED_TRACE("sprite " + std::to_string(id));
        auto wan = FileType::WAN.deserialize(FileType::COMMON_AT.deserialize(dungeon->get(id))->decompress());
        ASSERT_EQ(wan->anim_groups.at(0).animations.size(), 8u);
        render_everything(*wan);
        // Ground sprites are stored as plain WAN data, while dungeon and attack entries are
        // wrapped in COMMON_AT.
        render_everything(*FileType::WAN.deserialize(ground->get(id)));
        render_everything(*FileType::WAN.deserialize(FileType::COMMON_AT.deserialize(attack->get(id))->decompress()));
    }
}

TEST(DemoSprites, ObjectSpritesRenderExceptTheBrokenOne) {
    auto names = lxtest::small_demo_rom().files_in_folder_with_extension("GROUND", "wan");
    ASSERT_GE(names.size(), 3u);
    // Exactly one GROUND .wan file must fail reading; every other one must be an object sprite
    // whose origin is bottom centre, e.g. width 25 and height 30 give origin (12, 30).
    size_t broken = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        try {
            auto wan = FileType::WAN.deserialize(lxtest::small_demo_rom().get_file("GROUND/" + name));
            EXPECT_EQ(wan->sprite_type, WanSpriteType::OBJECT);
            auto frame = wan->render_animation_frame(0, 0, 0);
            // Objects stand on their position: the origin is the bottom centre.
            EXPECT_EQ(frame.origin_y, frame.image.height());
            EXPECT_EQ(frame.origin_x, frame.image.width() / 2);
        } catch (const lxbase::FormatError&) {
            ++broken;
        }
    }
    EXPECT_EQ(broken, 1u);
}

}  // namespace
}  // namespace lanternox_files
