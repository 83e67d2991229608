/*
 * Tests for the map background menu logic. They apply layer, collision layer and data layer
 * settings to a Bma and Bpc, and parse map sizes, whole numbers and BPA durations. They also
 * derive the GIF frame time from BPA slots, pick and name BPA frame files for a folder, and read
 * palette animation rows. Each test builds small inputs in place and checks the results.
 */
#include "lanternox/module/map_bg/controller/bg_menu_logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpa/bpa.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"

namespace lanternox::map_bg::menu_logic {
namespace {

using lanternox_files::Bma;
using lanternox_files::Bpa;
using lanternox_files::Bpc;

// The w and h passed to resize set how many entries each per-cell layer gets; for example, 5 x 4
// gives the 20 collision entries checked below.
Bma camera_map(int w, int h) {
    Bma bma;
    bma.resize(2, 2, w, h);
    return bma;
}

TEST(MapSettings, CollisionLayersComeAndGoInFourSteps) {
    Bma bma = camera_map(5, 4);
    Bpc bpc;
    auto change = apply_map_settings(bma, bpc, {.layers = 1, .collision_layers = 2, .data_layer = false});
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(bma.number_of_collision_layers, 2);
    ASSERT_TRUE(bma.collision && bma.collision2);
    // New collision layers start with every cell false.
    EXPECT_EQ(*bma.collision, std::vector<bool>(20, false));
    EXPECT_EQ(*bma.collision2, std::vector<bool>(20, false));

    (*bma.collision)[3] = true;
    // Going from two collision layers to one drops collision2 and keeps the marked cell of the
    // first layer.
    change = apply_map_settings(bma, bpc, {.layers = 1, .collision_layers = 1});
    EXPECT_EQ(bma.number_of_collision_layers, 1);
    EXPECT_FALSE(bma.collision2);
    EXPECT_TRUE((*bma.collision)[3]);  // the first layer stays as it was

    change = apply_map_settings(bma, bpc, {.layers = 1, .collision_layers = 0});
    EXPECT_EQ(bma.number_of_collision_layers, 0);
    EXPECT_FALSE(bma.collision);

    // Unchanged settings change nothing.
    const Bma before = bma;
    // Settings equal to the current state report changed as false and leave the Bma equal to its
    // copy.
    EXPECT_FALSE(apply_map_settings(bma, bpc, {.layers = 1, .collision_layers = 0}).changed);
    EXPECT_EQ(bma, before);
}

TEST(MapSettings, LayersAndTheDataLayer) {
    Bma bma = camera_map(6, 6);
    Bpc bpc;
    // The layer count changes in both the Bma and the Bpc. Turning the data layer on sets unk6 to
    // 1 and adds one zero byte per cell, 6 x 6 = 36.
    auto change = apply_map_settings(bma, bpc, {.layers = 2, .data_layer = true});
    EXPECT_TRUE(change.layer_added);
    EXPECT_EQ(bma.number_of_layers, 2);
    EXPECT_EQ(bpc.number_of_layers, 2);
    EXPECT_EQ(bma.unk6, 1);
    EXPECT_EQ(bma.unknown_data_block, std::vector<uint8_t>(36, 0));
    change = apply_map_settings(bma, bpc, {.layers = 1, .data_layer = false});
    EXPECT_TRUE(change.layer_removed);
    EXPECT_EQ(bma.number_of_layers, 1);
    EXPECT_EQ(bpc.number_of_layers, 1);
    EXPECT_EQ(bma.unk6, 0);
    EXPECT_FALSE(bma.unknown_data_block);
}

TEST(MapSize, OnlyWholeNumbersFromOneTo255) {
    // Surrounding spaces and a leading plus are accepted.
    EXPECT_EQ(parse_map_size({"20", " 10 ", "60", "+30"}), (std::array<int, 4>{20, 10, 60, 30}));
    // Each row breaks one field: a zero, 256, a negative number, trailing text, an empty string or
    // a fraction. The streamed values name the failing row.
    for (const auto& bad : std::vector<std::array<std::string, 4>>{
             {"0", "1", "1", "1"}, {"1", "256", "1", "1"}, {"1", "1", "-3", "1"}, {"1", "1", "1", "2x"}, {"", "1", "1", "1"},
             {"1.5", "1", "1", "1"}}) {
        EXPECT_EQ(parse_map_size(bad), std::nullopt) << bad[0] << " " << bad[1] << " " << bad[2] << " " << bad[3];
    }
    // For 25 the linked tile count is 75, and text that is not a whole number gives nullopt.
    EXPECT_EQ(linked_tiles_text("25"), "75");
    EXPECT_EQ(linked_tiles_text("25a"), std::nullopt);
    EXPECT_EQ(parse_whole_number("12abc"), std::nullopt);
    EXPECT_EQ(parse_whole_number(" -7 "), -7);
}

TEST(GifExport, FramesLastTheFirstBpasFirstFrame) {
    auto bpa = [](std::vector<uint16_t> durations) {
        auto made = std::make_shared<Bpa>();
        for (uint16_t d : durations) made->frame_info.push_back({d, 0});
        return made;
    };
    // With every slot empty, the duration falls back to 1000 ms.
    std::vector<std::shared_ptr<Bpa>> slots(8);
    EXPECT_EQ(gif_frame_duration_ms(slots), 1000);
    // Slot 2 comes before slot 5, so its first frame is the one used. Frame durations of 6 and 8
    // give 100 and 133 ms, which matches sixtieths of a second truncated to whole milliseconds.
    slots[5] = bpa({9});
    slots[2] = bpa({6, 30});
    EXPECT_EQ(gif_frame_duration_ms(slots), 100);
    slots[2] = bpa({8});
    EXPECT_EQ(gif_frame_duration_ms(slots), 133);
    // An empty first BPA gives the 1000 ms default rather than moving on to slot 5.
    slots[2] = bpa({});  // the first BPA has no frames
    EXPECT_EQ(gif_frame_duration_ms(slots), 1000);
}

TEST(BpaFolderImport, TakesTheSlotsFramesInNaturalOrder) {
    const std::vector<std::string> files = {"T01P01A_BPA1_10.png", "T01P01A_bpa2_0.png", "t01p01a_bpa1_2.png",
                                            "T01P01A_bpa1_.png",   "T01P01A_bpa1_3.png.bak", "T01P01A_bpa1_x.png",
                                            "T01P01AB_bpa1_1.png", "T01P01A_bpa12_1.png"};
    // Case is ignored in the name and in "bpa". A missing or non-numeric frame index, a wrong
    // extension, a longer name and slot 12 are all rejected. Frames sort by number, so 2 comes
    // before 10.
    EXPECT_EQ(bpa_folder_frames(files, "T01P01A", 1),
              (std::vector<std::string>{"t01p01a_bpa1_2.png", "T01P01A_BPA1_10.png"}));
    // The name is taken as it is, whatever characters it holds.
    const std::vector<std::string> odd = {"M.P_bpa1_0.png", "MXP_bpa1_0.png", "[a]*_bpa1_1.png", "a_bpa1_1.png"};
    // Dots, brackets and asterisks match only themselves, not as patterns.
    EXPECT_EQ(bpa_folder_frames(odd, "M.P", 1), (std::vector<std::string>{"M.P_bpa1_0.png"}));
    EXPECT_EQ(bpa_folder_frames(odd, "[a]*", 1), (std::vector<std::string>{"[a]*_bpa1_1.png"}));
    EXPECT_EQ(bpa_export_name("T01P01A", 3, 0), "T01P01A_bpa3_0.png");
}

TEST(BpaDurations, OnlyWhatTheBpaStores) {
    // Accepted values are the range of the uint16_t frame durations, so -1 and 70000 are rejected.
    EXPECT_EQ(parse_bpa_duration("12"), 12);
    EXPECT_EQ(parse_bpa_duration("ab"), std::nullopt);
    EXPECT_EQ(parse_bpa_duration("-1"), std::nullopt);
    EXPECT_EQ(parse_bpa_duration("70000"), std::nullopt);
}

TEST(PaletteAnimation, BadValuesBecomeZeroAndEveryRowStays) {
    std::array<std::string, 16> times, counts;
    times.fill("4");
    counts.fill("0");
    // Out-of-range or unreadable entries become 0 and set invalid_values, but all 16 rows are
    // kept.
    times[2] = "70000";
    times[3] = "x";
    counts[5] = "3";
    auto input = parse_palette_animation(times, counts);
    ASSERT_EQ(input.descriptions.size(), 16u);
    EXPECT_EQ(input.descriptions[2].duration_per_frame, 0);
    EXPECT_EQ(input.descriptions[3].duration_per_frame, 0);
    EXPECT_EQ(input.descriptions[5].number_of_frames, 3);
    EXPECT_EQ(input.descriptions[0].duration_per_frame, 4);
    EXPECT_TRUE(input.invalid_values);
    EXPECT_FALSE(input.all_frame_counts_zero);
    EXPECT_FALSE(input.all_frame_times_zero);

    counts[5] = "0";
    EXPECT_TRUE(parse_palette_animation(times, counts).all_frame_counts_zero);
    counts[5] = "2";
    // Zero times are valid input, so only all_frame_times_zero is set, not invalid_values.
    times.fill("0");
    input = parse_palette_animation(times, counts);
    EXPECT_TRUE(input.all_frame_times_zero);
    EXPECT_FALSE(input.invalid_values);
}

}  // namespace
}  // namespace lanternox::map_bg::menu_logic
