#include "lanternox/module/tiled_img/animation_context.h"

#include <gtest/gtest.h>

#include <cairomm/surface.h>

namespace {

using lanternox::tiled_img::AnimationContext;
using lanternox::tiled_img::FRAME_COUNTER_MAX;
using Surface = AnimationContext::Surface;

Surface surface() {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1, 1);
}

// frames[p][t]: palette frame p, animated-tile frame t.
std::vector<std::vector<Surface>> frames(size_t pal_frames, size_t tile_frames) {
    std::vector<std::vector<Surface>> result(pal_frames);
    for (auto& pal : result) {
        for (size_t t = 0; t < tile_frames; ++t) pal.push_back(surface());
    }
    return result;
}

TEST(AnimationContext, CountersMoveOnTheFirstTickAndEveryHoldCountAfter) {
    struct Case {
        int bpa_durations, pal_ani_durations, ticks, frame_counter, bpa_counter, pal_counter;
    };
    const Case cases[] = {
        {4, 0, 1, 1, 1, 0},    // tick 1 moves the tile counter at once
        {4, 0, 4, 4, 1, 0},    // and it holds for four ticks
        {4, 0, 5, 5, 2, 0},    // tick 5
        {4, 0, 8, 8, 2, 0},    // held again
        {4, 0, 9, 9, 3, 0},    // tick 9
        {0, 3, 4, 4, 0, 2},    // the palette counter runs on its own hold count
        {0, 0, 50, 50, 0, 0},  // both off
        {-2, -1, 7, 7, 0, 0},  // negative counts mean off too
    };
    for (const Case& c : cases) {
        AnimationContext context({}, c.bpa_durations, c.pal_ani_durations);
        for (int i = 0; i < c.ticks; ++i) context.advance();
        SCOPED_TRACE(testing::Message() << "durations " << c.bpa_durations << "/" << c.pal_ani_durations << ", "
                                        << c.ticks << " ticks");
        EXPECT_EQ(context.get_frame_counter(), c.frame_counter);
        EXPECT_EQ(context.get_bpa_frame_counter(), c.bpa_counter);
        EXPECT_EQ(context.get_pal_frame_counter(), c.pal_counter);
    }
}

TEST(AnimationContext, CountersWrapPastTheMaximum) {
    AnimationContext context({}, 1, 1);
    for (int i = 0; i < FRAME_COUNTER_MAX; ++i) context.advance();
    EXPECT_EQ(context.get_frame_counter(), FRAME_COUNTER_MAX);
    EXPECT_EQ(context.get_bpa_frame_counter(), FRAME_COUNTER_MAX);
    EXPECT_EQ(context.get_pal_frame_counter(), FRAME_COUNTER_MAX);
    context.advance();
    EXPECT_EQ(context.get_frame_counter(), 0);
    EXPECT_EQ(context.get_bpa_frame_counter(), 0);
    EXPECT_EQ(context.get_pal_frame_counter(), 0);
    context.advance();
    EXPECT_EQ(context.get_frame_counter(), 1);
    EXPECT_EQ(context.get_bpa_frame_counter(), 1);
}

TEST(AnimationContext, CurrentPicksEachItemsFrameByItsOwnLengths) {
    // Two layers: an item of 3 palette frames of 2 tile frames, a still item, and a layer of one
    // item with 2 palette frames of 3 tile frames each.
    const auto animated = frames(3, 2);
    const auto still = frames(1, 1);
    const auto other = frames(2, 3);
    // Hold counts 2 (tiles) and 3 (palettes): after 10 ticks the tile counter is 5, the palette
    // counter 4.
    AnimationContext context({{animated, still}, {other}}, 2, 3);
    EXPECT_EQ(context.num_layers(), 2u);
    for (int i = 0; i < 10; ++i) context.advance();
    ASSERT_EQ(context.get_bpa_frame_counter(), 5);
    ASSERT_EQ(context.get_pal_frame_counter(), 4);

    const auto frame = context.current();
    ASSERT_EQ(frame->size(), 2u);
    ASSERT_EQ((*frame)[0].size(), 2u);
    ASSERT_EQ((*frame)[1].size(), 1u);
    EXPECT_EQ((*frame)[0][0], animated[1][1]);  // 4 mod 3, 5 mod 2
    EXPECT_EQ((*frame)[0][1], still[0][0]);
    EXPECT_EQ((*frame)[1][0], other[0][2]);  // 4 mod 2, 5 mod 3
}

TEST(AnimationContext, WithoutAnimationCurrentStaysOnTheFirstFrames) {
    const auto animated = frames(3, 2);
    AnimationContext context({{animated}}, 0, 0);
    for (int i = 0; i < 20; ++i) context.advance();
    EXPECT_EQ((*context.current())[0][0], animated[0][0]);
}

TEST(AnimationContext, CurrentIsOneObjectUntilACounterChanges) {
    AnimationContext context({{frames(1, 2)}}, 2, 0);
    const auto first = context.current();
    EXPECT_EQ(context.current().get(), first.get());

    context.advance();  // tick 0: the tile counter moves
    const auto second = context.current();
    EXPECT_NE(second.get(), first.get());
    EXPECT_NE((*second)[0][0], (*first)[0][0]);

    context.advance();  // tick 1: no counter moves
    EXPECT_EQ(context.current().get(), second.get());
}

TEST(AnimationContext, AnItemWithoutFramesGivesAnEmptySurface) {
    std::vector<std::vector<Surface>> no_tile_frames(1);
    AnimationContext context({{{}, no_tile_frames, frames(1, 1)}}, 1, 1);
    context.advance();
    const auto frame = context.current();
    EXPECT_FALSE((*frame)[0][0]);
    EXPECT_FALSE((*frame)[0][1]);
    EXPECT_TRUE((*frame)[0][2]);
}

}  // namespace
