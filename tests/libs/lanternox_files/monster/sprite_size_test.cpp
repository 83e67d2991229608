/*
 * Builds small character sprites of known size, packs them as the dungeon and attack sprite packs,
 * and checks measuring and correcting a monster's sprite size values. sprite() makes a Wan with
 * one image per piece, and packed() compresses and wraps it. The shared Packs holds two monsters.
 * Forms gives a monster two gender entries at md_index 5 and 5 + num_entities plus a ten-row
 * table. Its check() corrects either the entry's own unk17, unk18 and body_size, or the shared row
 * and body_size.
 */
#include "lanternox_files/monster/sprite_size.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_files {
namespace {

// A character sprite with one frame per list of piece sizes (width, height).
Wan sprite(uint8_t bpp, std::initializer_list<std::vector<std::pair<uint16_t, uint16_t>>> frames) {
    Wan wan;
    wan.sprite_type = WanSpriteType::CHARACTER;
    wan.bpp = bpp;
    // A single palette filled with one colour, since only the sizes of the images matter here.
    wan.palettes = {std::vector<lximage::Rgba>(wan.colors_per_palette(), lximage::Rgba{1, 2, 3, 255})};
    WanAnimation animation;
    for (const auto& pieces : frames) {
        WanFrame frame;
        for (auto [w, h] : pieces) {
            // Each piece gets its own image of w * h pixels, all set to 1, so image size follows
            // directly from the piece size.
            wan.images.push_back({w, h, std::vector<uint8_t>(size_t{w} * h, 1)});
            // The frame refers to the meta-frame about to be appended, whose index is the current
            // count.
            frame.meta_frames.push_back(static_cast<uint16_t>(wan.meta_frames.size()));
            wan.meta_frames.push_back({.image_index = static_cast<uint16_t>(wan.images.size() - 1)});
        }
        // Frames are referenced by index, and all of them go into one animation in one group.
        animation.frames.push_back({.frame_id = static_cast<uint16_t>(wan.frames.size())});
        wan.frames.push_back(std::move(frame));
    }
    wan.anim_groups = {{{animation}}};
    return wan;
}

std::vector<uint8_t> packed(const Wan& wan) {
    // Wraps the serialized sprite in LZ-compressed COMMON_AT, the form each item of the packs
    // takes.
    return FileType::COMMON_AT.serialize(FileType::COMMON_AT.compress(FileType::WAN.serialize(wan), CommonAtType::LZ));
}

int64_t blocks_of(const Wan& wan) {
    // Rounds the uncompressed sprite size up to whole SPRITE_FILE_BLOCK blocks, so a single byte
    // past a block boundary counts a full block.
    return (static_cast<int64_t>(FileType::WAN.serialize(wan).size()) + SPRITE_FILE_BLOCK - 1) / SPRITE_FILE_BLOCK;
}

// Sprite 0: its largest frame is in the attack sprite, two 64 x 64 pieces and one of 8 x 8 at 4
// bits (2 * 64 + 1 tiles of 32 bytes = 4128 bytes: 9 units), a body size of at least 2. Sprite 1:
// 4 tiles of 32 bytes in the dungeon sprite, 4 tiles of 64 bytes (10 x 9 pixels) in the attack
// sprite: 1 unit.
struct Packs {
    Wan dungeon0 = sprite(4, {{{32, 32}}, {{32, 32}, {16, 8}}});
    Wan attack0 = sprite(4, {{{64, 64}, {64, 64}, {8, 8}}, {{8, 8}}});
    Wan dungeon1 = sprite(4, {{{16, 16}}});
    Wan attack1 = sprite(8, {{{10, 9}}});
    // The item index is the sprite index: item 0 is sprite 0 and item 1 is sprite 1.
    BinPack monster_bin{{packed(dungeon0), packed(dungeon1)}};
    BinPack attack_bin{{packed(attack0), packed(attack1)}};
};

const Packs& packs() {
    // Built once on first use and shared by every test.
    static const Packs p;
    return p;
}

TEST(MonsterSpriteSize, MeasuresTheLargestFrameOfBothPartsAndTheDungeonFile) {
    EXPECT_EQ(measure_monster_sprite(packs().monster_bin, packs().attack_bin, 0),
              (MonsterSpriteSize{9, blocks_of(packs().dungeon0)}));
    EXPECT_EQ(measure_monster_sprite(packs().monster_bin, packs().attack_bin, 1),
              (MonsterSpriteSize{1, blocks_of(packs().dungeon1)}));
    // The pairs follow vram units divided by 6, rounded up: 13 gives 3 and 36 gives 6. Sprite 0's
    // 9 units therefore give 2.
    const std::pair<int64_t, int64_t> bodies[] = {{0, 0}, {1, 1}, {6, 1}, {7, 2}, {12, 2}, {13, 3}, {36, 6}};
    for (auto [vram, body] : bodies) EXPECT_EQ(ideal_body_size(vram), body) << vram;
}

struct Forms {
    MdEntry form1, form2;
    std::vector<MonsterSpriteDataEntry> rows = std::vector<MonsterSpriteDataEntry>(10);
    Forms(int16_t sprite1, int16_t sprite2) {
        form1.md_index = 5;
        // The second form's index lies num_entities past the first, and both are expected to use
        // row 5 of the table.
        form2.md_index = 5 + FileType::MD.properties().num_entities;
        form1.sprite_index = sprite1;
        form2.sprite_index = sprite2;
    }
    std::vector<SpriteSizeChange> check(MdEntry& entry, bool in_monster_data) {
        return check_and_correct_monster_sprite_size(entry, form1, &form2, packs().monster_bin, packs().attack_bin,
                                                     rows, in_monster_data);
    }
};

TEST(MonsterSpriteSize, CorrectsTheValuesWhereTheyLiveAndThenFindsThemConsistent) {
    const int64_t blocks0 = blocks_of(packs().dungeon0);
    const int64_t blocks1 = blocks_of(packs().dungeon1);
    struct Case {
        const char* name;
        bool in_monster_data;
        bool check_second_form;
        uint8_t body_size;
        std::vector<SpriteSizeChange> expected;
    };
    // In entry mode, the first form's sprite 1 needs 1 unit and an ideal body of 1, so its body of
    // 1 stays. The second form's sprite 0 needs 9 units, so its body rises from 1 to 2. In table
    // mode both sprites count, giving 9 units, the larger block count and body 2. Bodies of 2 and
    // 5 are left alone.
    const Case cases[] = {
        // The values in the entry: only the entry's own sprite counts.
        {"entry values, first form", true, false, 1, {{"unk17", 0, 1}, {"unk18", 0, blocks1}}},
        {"entry values, second form", true, true, 1, {{"unk17", 0, 9}, {"unk18", 0, blocks0}, {"body_size", 1, 2}}},
        // The table row is shared: the larger sprite of the two forms counts for either.
        {"table, first form", false, false, 0,
         {{"sprite_tile_slots", 0, 9}, {"sprite_file_blocks", 0, std::max(blocks0, blocks1)}, {"body_size", 0, 2}}},
        {"table, body size equal to the ideal", false, true, 2,
         {{"sprite_tile_slots", 0, 9}, {"sprite_file_blocks", 0, std::max(blocks0, blocks1)}}},
        {"table, body size above the ideal", false, false, 5,
         {{"sprite_tile_slots", 0, 9}, {"sprite_file_blocks", 0, std::max(blocks0, blocks1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first form uses sprite 1 and the second uses sprite 0.
        Forms forms(1, 0);
        MdEntry& entry = c.check_second_form ? forms.form2 : forms.form1;
        entry.body_size = c.body_size;
        const MdEntry other_before = c.check_second_form ? forms.form1 : forms.form2;
        // The first call reports each change as name, old value, new value. The second call finds
        // nothing left, so the correction is idempotent.
        EXPECT_EQ(forms.check(entry, c.in_monster_data), c.expected);
        EXPECT_EQ(forms.check(entry, c.in_monster_data), std::vector<SpriteSizeChange>{});
        // The other form is never changed, and a larger body size stays.
        EXPECT_EQ(c.check_second_form ? forms.form1 : forms.form2, other_before);
        EXPECT_GE(entry.body_size, c.body_size);
        // Only the chosen storage is written. Entry mode leaves every row at its default, and
        // table mode leaves unk17 and unk18 at 0.
        if (c.in_monster_data) {
            EXPECT_EQ(forms.rows, std::vector<MonsterSpriteDataEntry>(10));
        } else {
            EXPECT_EQ(entry.unk17, 0);
            EXPECT_EQ(entry.unk18, 0);
        }
    }
}

TEST(MonsterSpriteSize, AnUnmeasurableSpriteOrAMissingRowChangesNothing) {
    struct Case {
        const char* name;
        int16_t own_sprite, other_sprite;
        size_t rows;
        bool in_monster_data;
    };
    // The other form's sprite counts only in table mode, so the third case needs false there. Five
    // rows stop short of row 5.
    const Case cases[] = {
        {"negative sprite index", -1, 0, 10, true},
        {"sprite past the packs", 2, 0, 10, true},
        {"the other form's sprite past the packs", 0, 7, 10, false},
        {"no row for the monster", 0, 1, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forms forms(c.own_sprite, c.other_sprite);
        forms.rows.resize(c.rows);
        const auto rows_before = forms.rows;
        const MdEntry before = forms.form1;
        // Each failure throws before anything is written, so the entry and the rows compare equal
        // afterwards.
        EXPECT_THROW(forms.check(forms.form1, c.in_monster_data), Error);
        EXPECT_EQ(forms.form1, before);
        EXPECT_EQ(forms.rows, rows_before);
    }
    // Bytes that are no compressed sprite.
    BinPack broken{{{1, 2, 3}}};
    EXPECT_THROW(measure_monster_sprite(broken, packs().attack_bin, 0), Error);
}

}  // namespace
}  // namespace lanternox_files
