/*
 * Tests portrait storage: a round trip of a sample with portraits spread over entries and slots,
 * bounds on reading, storing and deleting, refusal of images of the wrong size or with more than
 * 16 colours without touching the model, FormatError on damaged fields, and export and import
 * through a SpriteBot sheet PNG. The portrait helper builds repeatable images whose colour count
 * is chosen to fit within or go past the 16-colour limit.
 */
#include "lanternox_files/kao/kao_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/kao/spritebot_sheet.h"
#include "support/mutation_sweep.h"
#include "support/temp_dir.h"

namespace lanternox_files {
namespace {

// A portrait of `colours` distinct colours in diagonal bands, told apart by `seed`.
lximage::Image portrait(int seed, int colours = 16, int size = KAO_IMG_DIM) {
    // The colour index runs along diagonals as (x + y + seed) mod colours, so every index appears
    // once the image is at least that many pixels wide; red steps by 15 per index and green
    // follows the seed, so different seeds give different images.
    auto image = lximage::Image::new_rgba(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int c = (x + y + seed) % colours;
            image.set_rgba(x, y, {static_cast<uint8_t>(c * 15), static_cast<uint8_t>(seed * 7), static_cast<uint8_t>(255 - c), 255});
        }
    }
    return image;
}

// Thirty entries with portraits in entry 0, three slots of entry 24 up to slot 39, and entry 29;
// the 5- and 2-colour portraits give palettes smaller than 16.
Kao sample_kao() {
    Kao kao(30);
    kao.set_from_img(0, 0, portrait(1));
    kao.set_from_img(24, 0, portrait(2));
    kao.set_from_img(24, 13, portrait(3, 5));
    kao.set_from_img(24, 39, portrait(4, 2));
    kao.set_from_img(29, 7, portrait(5));
    return kao;
}

TEST(KaoFile, RoundTripKeepsEveryPortraitAndTheEntryCount) {
    const Kao kao = sample_kao();
    const auto bytes = FileType::KAO.serialize(kao);
    const auto back = FileType::KAO.deserialize(bytes);
    EXPECT_EQ(*back, kao);
    // The entry count comes from the file, not from the highest filled entry, which is 29.
    EXPECT_EQ(back->n_entries(), 30u);
    EXPECT_EQ(FileType::KAO.serialize(*back), bytes);
    ASSERT_NE(back->get(24, 13), nullptr);
    EXPECT_EQ(back->get(24, 13)->get().to_rgba(), portrait(3, 5));
    EXPECT_EQ(FileType::KAO.serialize(Kao(600)).size(), 14u);  // empty slots take no space
}

TEST(KaoFile, GetIsEmptyOutsideTheModelAndNeverWraps) {
    const Kao kao = sample_kao();
    struct Case {
        int64_t index, slot;
        bool filled;
    };
    // Negative numbers are not counted from the end: with 30 entries -6 would be entry 24, which
    // is filled, yet get returns nothing; slot 1 of entry 24 is in range but empty.
    for (const Case& c : std::initializer_list<Case>{
             {0, 0, true}, {-1, 0, false}, {30, 0, false}, {-30, 0, false}, {-6, 0, false},  // -6 would wrap to 24
             {24, 40, false}, {24, -1, false}, {24, 1, false}, {29, 7, true}}) {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.slot));
        EXPECT_EQ(kao.get(c.index, c.slot) != nullptr, c.filled);
    }
}

TEST(KaoFile, StoringRefusesImagesThatDoNotFitAndLeavesTheModel) {
    Kao kao = sample_kao();
    const Kao before = kao;
    // A 17th colour in the corner pushes the 16-colour portrait over the limit.
    auto seventeen = portrait(9, 16);
    seventeen.set_rgba(0, 0, {1, 2, 3, 255});
    std::vector<lximage::Rgba> colours;
    for (uint8_t c = 0; c < 17; ++c) colours.push_back({c, c, c, 255});
    // An indexed image whose 17 palette colours are all used along the first row.
    auto big_palette = lximage::Image::new_indexed(KAO_IMG_DIM, KAO_IMG_DIM, colours);
    for (uint8_t c = 0; c < 17; ++c) big_palette.set_index(c, 0, c);
    // Wrong sizes, too many RGBA colours and a palette that is too large are each refused with
    // UserValueError, and the model compare shows nothing was stored before the refusal.
    for (const auto& image : {portrait(1, 16, 39), lximage::Image::new_rgba(40, 41), seventeen, big_palette}) {
        EXPECT_THROW(kao.set_from_img(24, 0, image), UserValueError);
        EXPECT_EQ(kao, before);
    }
    // An indexed image of at most 16 colours keeps its indices; alpha is dropped.
    auto indexed = lximage::Image::new_indexed(KAO_IMG_DIM, KAO_IMG_DIM, {{9, 9, 9, 0}, {200, 0, 0, 255}}, 1);
    indexed.set_index(3, 3, 0);
    kao.set_from_img(1, 2, indexed);
    // Pixel (3, 3) sits at row times width plus column and keeps index 0, while that transparent
    // palette colour comes back opaque.
    EXPECT_EQ(kao.get(1, 2)->pixels[3 * KAO_IMG_DIM + 3], 0);
    EXPECT_EQ(kao.get(1, 2)->palette[0], (lximage::Rgba{9, 9, 9, 255}));

    // Entry 30 of a 30-entry model and slot 40 are out of range.
    EXPECT_THROW(kao.set_from_img(30, 0, portrait(1)), Error);
    EXPECT_THROW(kao.set_from_img(0, 40, portrait(1)), Error);
    KaoImage bad;
    // Index 16 points past a 16-colour palette, so set refuses the image.
    bad.pixels[5] = 16;
    EXPECT_THROW(kao.set(0, 1, bad), Error);
    // Deleting an already empty slot is accepted, the other slots of entry 24 stay, and a negative
    // entry is an error.
    kao.delete_(24, 13);
    kao.delete_(24, 13);
    EXPECT_EQ(kao.get(24, 13), nullptr);
    EXPECT_NE(kao.get(24, 0), nullptr);
    EXPECT_THROW(kao.delete_(-1, 0), Error);
}

TEST(KaoFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto bytes = FileType::KAO.serialize(sample_kao());
    // This sweep needs no byte equality: whatever reads must keep within KAO_MAX_ENTRIES and write
    // again without throwing.
    const auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> data) {
        auto kao = FileType::KAO.deserialize(data);
        EXPECT_LE(kao->n_entries(), KAO_MAX_ENTRIES);
        FileType::KAO.serialize(*kao);
    });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);

    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> value;
    };
    // Each case overwrites a field of the sample with a value the reader refuses: the entry count
    // at 6, the portrait count at 10, the first record's index at 14 with 30, one past the last
    // entry, its slot at 18 with 40, and a later record's index at 14 + 851 with 0, refused
    // although entry 0 exists.
    for (const Case& c : std::initializer_list<Case>{{"n_entries", 6, {0x01, 0x00, 0x01, 0x00}},
                                                     {"portrait count", 10, {0xff, 0xff, 0xff, 0x0f}},
                                                     {"portrait index", 14, {30, 0, 0, 0}},
                                                     {"slot", 18, {40}},
                                                     {"portrait index", 14 + 851, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.what);
        auto damaged = bytes;
        // The case bytes replace as many bytes of the sample as the value holds, starting at the
        // offset.
        std::copy(c.value.begin(), c.value.end(), damaged.begin() + static_cast<std::ptrdiff_t>(c.offset));
        try {
            FileType::KAO.deserialize(damaged);
            ADD_FAILURE() << "accepted";
        } catch (const lxbase::FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

TEST(SpriteBotSheet, CreateThenLoadRestoresEverySlot) {
    Kao kao(30);
    // Every third slot, 14 slots from 0 to 39, gets a portrait of 2 to 16 colours.
    for (int slot = 0; slot < KAO_SUBENTRIES; slot += 3) kao.set_from_img(24, slot, portrait(slot, 2 + slot % 15));
    lxtest::TempDir dir;
    const auto file = dir.path() / "sheet.png";
    SpriteBotSheet::create(kao, 24).save_png(file);
    // The sheet goes through a real PNG file and comes back as slot and image pairs; the lambda
    // turns a slot number into a string.
    const auto pairs = SpriteBotSheet::load(file, [](int slot) { return std::to_string(slot); });

    Kao restored(30);
    for (const auto& [slot, image] : pairs) restored.set_from_img(24, slot, image);
    ASSERT_EQ(pairs.size(), 14u);
    for (int slot = 0; slot < KAO_SUBENTRIES; ++slot) {
        SCOPED_TRACE(slot);
        // Filled and empty slots must match, and filled ones must give the same RGBA pixels.
        ASSERT_EQ(restored.get(24, slot) != nullptr, kao.get(24, slot) != nullptr);
        if (kao.get(24, slot)) {
            EXPECT_EQ(restored.get(24, slot)->get().to_rgba(), kao.get(24, slot)->get().to_rgba());
        }
    }
    // A sheet made from entry 3, which has no portraits, loads as no images.
    EXPECT_TRUE(SpriteBotSheet::load_image(SpriteBotSheet::create(kao, 3), {}).empty());
}

TEST(SpriteBotSheet, LoadRefusesSheetsOfTheWrongSizeAndFilesThatAreNoPng) {
    // Sheets one pixel off in width or height, and a small square, are format errors.
    for (auto [w, h] : std::initializer_list<std::pair<int, int>>{{319, 200}, {320, 201}, {40, 40}}) {
        EXPECT_THROW(SpriteBotSheet::load_image(lximage::Image::new_rgba(w, h, {1, 1, 1, 255}), {}),
                     lxbase::FormatError);
    }
    lxtest::TempDir dir;
    // A missing file surfaces as std::filesystem::filesystem_error, not as a format error.
    EXPECT_THROW(SpriteBotSheet::load(dir.path() / "missing.png", {}), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace lanternox_files
