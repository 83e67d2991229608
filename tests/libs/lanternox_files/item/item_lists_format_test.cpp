/*
 * Checks the item list file from several sides: where each list lives, that written bytes read
 * back to the same model and the same bytes, and that damaged bytes end either in a FormatError
 * naming the fault or in a model that writes itself back unchanged. It also checks how spawn
 * weights are stored as running totals up to 10000 and turned back into relative weights, and
 * which lists the demo ROM holds. The offsets in the damage cases follow the layout the size check
 * pins down: an 8-byte header, a 2-byte category count, 4 bytes per category, a 2-byte item count,
 * then 4 bytes per item.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"
#include "lanternox_files/item/item_list.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

// Three categories and four items give 8 + 2 + 12 + 2 + 16 = 40 bytes, the size checked in the
// round-trip test; the 0 weight and the 0xFFFF id and weight reach the ends of the 16-bit range.
ItemList item_lists_sample() {
    // Ids past the item data and a guaranteed weight are kept as they are.
    return ItemList(MappaItemList{.categories = {{0, 5000}, {6, 0}, {10, 10000}},
                                  .items = {{1, 3333}, {183, 10000}, {1400, 0xFFFF}, {0xFFFF, 7}}});
}

TEST(ItemListFile, PathsHaveTwoDigitsInTheTableFolder) {
    EXPECT_EQ(item_list_path(0), "TABLEDAT/list_00.bin");
    EXPECT_EQ(item_list_path(3), "TABLEDAT/list_03.bin");
    EXPECT_EQ(item_list_path(25), "TABLEDAT/list_25.bin");
    // Two digits is a minimum width, not a limit: list 100 is written with three.
    EXPECT_EQ(item_list_path(100), "TABLEDAT/list_100.bin");
    // A negative list number is refused with std::out_of_range instead of being formatted.
    EXPECT_THROW(item_list_path(-1), std::out_of_range);
}

TEST(ItemListFile, ReadsBackWhatItWroteByteForByte) {
    // The default list has no pairs, so this also checks that two zero counts read back.
    for (const ItemList& list : {item_lists_sample(), ItemList()}) {
        const auto bytes = FileType::ITEM_LIST.serialize(list);
        const auto read = FileType::ITEM_LIST.deserialize(bytes);
        EXPECT_EQ(read->categories, list.categories);
        EXPECT_EQ(read->items, list.items);
        // Equal models are not enough; writing the read model again must give the very same bytes.
        EXPECT_EQ(FileType::ITEM_LIST.serialize(*read), bytes);
    }
    // Header, two counts and four bytes per pair.
    EXPECT_EQ(FileType::ITEM_LIST.serialize(item_lists_sample()).size(), 8u + 2 + 3 * 4 + 2 + 4 * 4);
    // 0x10000 pairs is one more than a 2-byte count can hold, so writing must throw instead of
    // storing a wrapped count.
    ItemList too_long;
    too_long.items.assign(0x10000, {1, 1});
    EXPECT_THROW(FileType::ITEM_LIST.serialize(too_long), Error);
}

TEST(ItemListFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto bytes = FileType::ITEM_LIST.serialize(item_lists_sample());
    const auto result = lxtest::mutation_sweep(
        bytes,
        [](std::vector<uint8_t> input) {
            // Any input the reader accepts must write back byte for byte; a mismatch is raised as
            // a runtime_error so it cannot pass as a format rejection.
            if (FileType::ITEM_LIST.serialize(*FileType::ITEM_LIST.deserialize(input)) != input) {
                throw std::runtime_error("not written back as read");
            }
        },
        3000, 7);
    // The streamed message, and so front(), is only evaluated when the check fails, that is when
    // the list is not empty.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Both counts above zero show the sweep reached damaged inputs that are refused and others
    // that still read.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);

    auto with = [&](size_t at, uint8_t value) {
        auto changed = bytes;
        changed[at] = value;
        return changed;
    };
    auto extra = bytes;
    extra.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Offsets in the sample's bytes: 3 is inside the magic, 4 the version, 7 a reserved byte, 9
    // inside the category count, and 8 + 2 + 12 = 22 the item count after three categories.
    // Dropping the last byte leaves the fourth item short, which is reported against the item
    // count.
    const std::vector<Case> cases = {
        {"another magic", with(3, 'M'), "magic"},
        {"another version", with(4, 2), "unsupported"},
        {"reserved bytes set", with(7, 1), "reserved"},
        {"a category count past the end", with(9, 0x40), "category count"},
        {"an item count past the end", with(8 + 2 + 12, 9), "item count"},
        {"a cut-off item", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "item count"},
        {"a byte after the last item", extra, "extra data"},
        {"nothing at all", {}, "magic"},
    };
    // Each case must throw a FormatError whose text holds the expected word; a normal return adds
    // a failure, and any other exception escapes and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FileType::ITEM_LIST.deserialize(c.bytes);
            ADD_FAILURE() << "read without error";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The page writes through the floors' item list writer (no guaranteed rows) and reads through the
// shared reading of spawn weights.
TEST(ItemListFile, WeightsEncodeAndReadBackThroughTheSharedFunctions) {
    struct Case {
        const char* name;
        std::vector<int64_t> weights;
        std::vector<uint16_t> stored;
        std::vector<int64_t> read_back;
    };
    // Stored values are running totals scaled to 10000, the last one 10000 whenever some weight is
    // nonzero: 1, 1, 1 give 3333, 6666, 10000, and 57, 43 give 5699, one below the exact 5700, so
    // the product is truncated. Read-back values are differences from the previous nonzero total
    // over their common factor: 5000, 0, 10000 give 5000, 0, 5000, then 1, 0, 1.
    const std::vector<Case> cases = {
        {"three equal weights, the last forced", {1, 1, 1}, {3333, 6666, 10000}, {3333, 3333, 3334}},
        {"the product truncated", {57, 43}, {5699, 10000}, {5699, 4301}},
        {"all weights 0 force nothing", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"a weight 0 in between", {1, 0, 1}, {5000, 0, 10000}, {1, 0, 1}},
    };
    const std::map<uint16_t, Pmd2DungeonItemCategory> no_categories;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ItemSpawnRow> rows;
        for (size_t i = 0; i < c.weights.size(); ++i) rows.push_back({.id = static_cast<uint16_t>(10 + i), .weight = c.weights[i]});
        const auto written = write_item_spawn_list({}, {rows}, no_categories);
        std::vector<uint16_t> stored;
        // calculate_relative_weights takes 64-bit values, so the same stored weights are also kept
        // in a wider vector.
        std::vector<int64_t> stored_wide;
        for (const auto& [id, weight] : written.items) {
            stored.push_back(weight);
            stored_wide.push_back(weight);
        }
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(calculate_relative_weights(stored_wide), c.read_back);
    }
    // Differences 0, 2500, 0, 7500 share the factor 2500 and give 0, 1, 0, 3; a repeated total
    // reads as weight 0.
    const std::vector<int64_t> stored = {0, 2500, 2500, 10000};
    EXPECT_EQ(calculate_relative_weights(stored), (std::vector<int64_t>{0, 1, 0, 3}));
}

TEST(ItemListFile, TheDemoHasEveryListAndTheOptionLeavesOutTheFirst) {
    const auto rom = lanternox_demo::build_demo_rom({.small = true});
    // Every list must exist and its last category must store 10000, the running-total end seen in
    // the weights test.
    for (int n = 0; n < ITEM_LIST_COUNT; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(rom.file_exists(item_list_path(n)));
        const auto list = FileType::ITEM_LIST.deserialize(rom.file_view(item_list_path(n)));
        EXPECT_FALSE(list->categories.empty());
        EXPECT_EQ(list->categories.back().second, 10000);
    }
    auto list = [&](int n) { return FileType::ITEM_LIST.deserialize(rom.file_view(item_list_path(n))); };
    // Returns the weight of the first pair with that id, or -1 when none has it; a uint16_t weight
    // widened to int is never -1.
    auto stored = [](const Pairs& pairs, uint16_t id) {
        for (const auto& [key, weight] : pairs) {
            if (key == id) return static_cast<int>(weight);
        }
        return -1;
    };
    // Money and link box: their items store 10000.
    EXPECT_EQ(stored(list(0)->items, 183), 10000);
    EXPECT_EQ(stored(list(0)->items, 362), 10000);
    // List 0 has categories 6 and 10 and list 20 has no category 6, while list 1 stores items 1 to
    // 3 as the three equal weights traced in the weights test.
    EXPECT_NE(stored(list(0)->categories, 6), -1);
    EXPECT_NE(stored(list(0)->categories, 10), -1);
    EXPECT_EQ(stored(list(20)->categories, 6), -1);
    EXPECT_EQ(stored(list(1)->items, 1), 3333);
    EXPECT_EQ(stored(list(1)->items, 2), 6666);
    EXPECT_EQ(stored(list(1)->items, 3), 10000);
    EXPECT_NE(stored(list(3)->categories, 7), -1);
    EXPECT_EQ(stored(list(3)->items, 184), 10000);

    // The option removes list 0 alone; list 1 is still written.
    const auto without = lanternox_demo::build_demo_rom({.small = true, .no_item_list_0 = true});
    EXPECT_FALSE(without.file_exists(item_list_path(0)));
    EXPECT_TRUE(without.file_exists(item_list_path(1)));
}

}  // namespace
}  // namespace lanternox_files
