/*
 * Exercises the portrait provider, which hands out Cairo surfaces for (index, slot) pairs of a
 * Kao. A first request returns a shared loader surface, and once the load has run on the GLib main
 * loop the requester's callback is called. After that the same request returns the portrait or a
 * shared error surface. Results stay cached until reset, along with whether they were fetched with
 * fallback to the first gender form, 600 entries below. Tests build a small Kao by hand and pump
 * the main loop until the callbacks run.
 */
#include "lanternox/module/portrait/portrait_provider.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <memory>

#include "lanternox/core/sprites/image_to_cairo.h"
#include "support/main_loop_marks.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox::portrait {
namespace {

using lanternox_files::KAO_IMG_DIM;
using lanternox_files::Kao;
using Surface = Cairo::RefPtr<Cairo::ImageSurface>;

lximage::Image face(uint8_t shade) {
    // Each shade gives a distinct solid colour (red = shade, green = 255 − shade), so a result's
    // pixels tell which slot it came from.
    return lximage::Image::new_rgba(KAO_IMG_DIM, KAO_IMG_DIM, {shade, static_cast<uint8_t>(255 - shade), 40, 255});
}

// A model of two gender forms: index 24 (md index 25) has slots 0 and 1; its second form
// (624) has slot 0 of its own, nothing in slot 1.
class PortraitProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second forms used here rely on 600 entries: index 624 is the second form of 24 (24 +
        // 600).
        num_entities = lanternox_files::FileType::MD.properties().num_entities;
        ASSERT_EQ(num_entities, 600u);
        // The Kao is created with 1154 entries; the case list treats index 1154 as past its end.
        kao = std::make_shared<Kao>(1154);
        kao->set_from_img(24, 0, face(10));
        kao->set_from_img(24, 1, face(20));
        kao->set_from_img(624, 0, face(30));
        provider = std::make_unique<PortraitProvider>(kao);
        provider->init_loader();
    }
    // Draining lets loads still queued on the main loop run while the provider and Kao exist.
    void TearDown() override { lxtest::drain_main_loop(); }

    // Requests, lets the load run, then asks again.
    Surface loaded(int64_t index, int64_t slot, bool allow_fallback) {
        bool called = false;
        const Surface first = provider->get(index, slot, [&] { called = true; }, allow_fallback);
        // A surface other than the loader means the result was already cached or refused at once,
        // so there is nothing to wait for.
        if (first != provider->get_loader()) return first;
        EXPECT_TRUE(lxtest::iterate_until([&] { return called; }, 10));
        // The second request, with no callback, reads the result that the finished load cached.
        return provider->get(index, slot, {}, allow_fallback);
    }
    static lximage::Image pixels(const Surface& surface) { return cairo_surface_to_image(surface); }

    size_t num_entities = 0;
    std::shared_ptr<Kao> kao;
    std::unique_ptr<PortraitProvider> provider;
};

TEST_F(PortraitProviderTest, LoaderAndErrorSurfacesArePortraitSized) {
    for (const Surface& surface : {provider->get_loader(), provider->get_error()}) {
        EXPECT_EQ(surface->get_width(), KAO_IMG_DIM);
        EXPECT_EQ(surface->get_height(), KAO_IMG_DIM);
    }
    // The two must differ so a pending slot can be told from a failed one.
    EXPECT_NE(pixels(provider->get_loader()), pixels(provider->get_error()));
}

TEST_F(PortraitProviderTest, WhatEachRequestShows) {
    struct Case {
        const char* what;
        int64_t index, slot;
        bool fallback;
        int expected;  // a shade of face(), or -1 for the error surface
    };
    // With 600 entries, 24 - 600 = -576 would land on index 24 if it were wrapped, yet it must
    // give the error surface just like -1 and 1154.
    const Case cases[] = {
        {"own portrait", 24, 1, false, 20},
        {"own portrait of a second form", 624, 0, true, 30},
        {"second form without its own, with fallback: the first form's", 624, 1, true, 20},
        {"second form without its own, without fallback", 624, 1, false, -1},
        {"empty slot", 24, 2, true, -1},
        {"negative index", -1, 0, true, -1},
        {"negative index that would wrap onto a filled one", 24 - 600, 0, true, -1},
        {"past the end", 1154, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset clears the cache between cases, so each case's result comes from its own first
        // request and fallback flag.
        provider->reset();
        const Surface surface = loaded(c.index, c.slot, c.fallback);
        if (c.expected < 0) {
            EXPECT_EQ(surface, provider->get_error());
        } else {
            EXPECT_EQ(pixels(surface), face(static_cast<uint8_t>(c.expected)));
        }
    }
}

TEST_F(PortraitProviderTest, FallbackMarksStickUntilReset) {
    // Cached as a fallback: a later request without fallback is refused the first form's face.
    EXPECT_EQ(pixels(loaded(624, 1, true)), face(20));
    // This answers at once with the error surface, not the loader: the cached result is marked as
    // a fallback and this request allows none.
    EXPECT_EQ(provider->get(624, 1, {}, false), provider->get_error());
    EXPECT_EQ(pixels(provider->get(624, 1, {}, true)), face(20));

    // Loaded without fallback and empty: error also with fallback, until reset.
    EXPECT_EQ(loaded(624, 3, false), provider->get_error());
    kao->set_from_img(24, 3, face(50));
    // The cached empty result is not looked up again, so the face added to the first form stays
    // hidden until reset.
    EXPECT_EQ(provider->get(624, 3, {}, true), provider->get_error());
    provider->reset();
    EXPECT_EQ(pixels(loaded(624, 3, true)), face(50));
}

TEST_F(PortraitProviderTest, EveryRequesterOfAPendingKeyIsCalledOnce) {
    int first = 0;
    int second = 0;
    EXPECT_EQ(provider->get(24, 0, [&] { ++first; }, false), provider->get_loader());
    EXPECT_EQ(provider->get(24, 0, [&] { ++second; }, true), provider->get_loader());
    // Both requests of the pending key share one load.
    EXPECT_EQ(provider->loads_started(), 1u);
    ASSERT_TRUE(lxtest::iterate_until([&] { return first > 0 && second > 0; }, 10));
    // Draining afterwards shows that neither callback runs a second time.
    lxtest::drain_main_loop();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(pixels(provider->get(24, 0)), face(10));
    EXPECT_EQ(provider->loads_started(), 1u);

    // A reset while a load is under way: its callers still hear of it, and the key loads anew.
    int during_reset = 0;
    provider->get(24, 1, [&] { ++during_reset; });
    provider->reset();
    ASSERT_TRUE(lxtest::iterate_until([&] { return during_reset > 0; }, 10));
    EXPECT_EQ(during_reset, 1);
}

}  // namespace
}  // namespace lanternox::portrait
