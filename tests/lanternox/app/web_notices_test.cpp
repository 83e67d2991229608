/*
 * Tests the web notice fetcher, which asks three injected sources for the newest release, an event
 * banner and the running version, then reports a newer release or a banner through two callbacks.
 * The callbacks must run on the test's own main-loop thread. They must stay silent when a source
 * throws, the running version is not a plain version, or the banner has no image. They must also
 * be dropped once the fetcher is destroyed, even if a worker posted its result earlier.
 */
#include "lanternox/app/controller/web_notices.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/main_loop_marks.h"
#include "support/thread_ends.h"

namespace lanternox {
namespace {

using namespace std::chrono_literals;

using lxtest::iterate_until;

TEST(WebNotices, ReleaseNoticeOnlyForAnOlderVersionNumber) {
    EXPECT_EQ(release_notice_version("1.2.3", "1.3.0"), "1.3.0");
    // A development build of 1.6.0 counts as older than the release 1.6.0, so it still gets the
    // notice.
    EXPECT_EQ(release_notice_version("1.6.0.dev0+abc1234", "1.6.0"), "1.6.0");
    // Non-version running strings, equal or newer running versions and an unreadable newest
    // version all yield no notice.
    for (const auto& [running, newest] : {std::pair{"dev", "9.9.9"}, std::pair{"unknown", "9.9.9"},
                                          std::pair{"1.3.0", "1.3.0"}, std::pair{"2.0", "1.3.0"},
                                          std::pair{"1.0", "not a version"}}) {
        EXPECT_EQ(release_notice_version(running, newest), std::nullopt) << running << " / " << newest;
    }
}

TEST(WebNotices, ResultsArriveOnTheMainLoop) {
    std::optional<std::string> announced;
    std::optional<std::string> banner_link;
    const auto main_thread = std::this_thread::get_id();
    bool on_main_thread = true;
    WebNoticeFetcher fetcher(
        {.newest_release = [] { return std::string("2.0.0"); },
         .event_banner = [] { return lanternox_files::EventBanner{.image = std::vector<uint8_t>{1, 2}, .link = "https://x.org"}; },
         .running_version = [] { return std::string("1.0.0"); }},
        [&](const std::string& version) {
            // The flag is folded with && so that a single call off the main thread keeps it false.
            on_main_thread = on_main_thread && std::this_thread::get_id() == main_thread;
            announced = version;
        },
        [&](const lanternox_files::EventBanner& banner) {
            on_main_thread = on_main_thread && std::this_thread::get_id() == main_thread;
            banner_link = banner.link;
        });
    // The callbacks only run once the main loop processes what the workers posted, so the test
    // iterates it until both results are in.
    ASSERT_TRUE(iterate_until([&] { return announced && banner_link; }));
    EXPECT_EQ(announced, "2.0.0");
    EXPECT_EQ(banner_link, "https://x.org");
    EXPECT_TRUE(on_main_thread);
}

// The sources with each worker that asks them counted when it ends.
WebNoticeSources watched(const WebNoticeSources& sources, const lxtest::ThreadEnds& ends) {
    // Each wrapper records its thread before calling the real source, so a source that throws is
    // still counted when its thread ends.
    return {.newest_release =
                [=] {
                    ends.watch_current_thread();
                    return sources.newest_release();
                },
            .event_banner =
                [=] {
                    ends.watch_current_thread();
                    return sources.event_banner();
                },
            .running_version =
                [=] {
                    ends.watch_current_thread();
                    return sources.running_version();
                }};
}

TEST(WebNotices, FailuresDevVersionsAndEmptyBannersReportNothing) {
    // The first case makes both sources throw. The second has a newer release, but the running
    // version is dev and the banner has no image, so neither callback may fire.
    const WebNoticeSources cases[] = {
        {.newest_release = []() -> std::string { throw std::runtime_error("offline"); },
         .event_banner = []() -> lanternox_files::EventBanner { throw std::runtime_error("offline"); },
         .running_version = [] { return std::string("1.0.0"); }},
        {.newest_release = [] { return std::string("2.0.0"); },
         .event_banner = [] { return lanternox_files::EventBanner{.image = std::nullopt, .link = "https://x.org"}; },
         .running_version = [] { return std::string("dev"); }},
    };
    for (const auto& sources : cases) {
        int calls = 0;
        lxtest::ThreadEnds ends;
        WebNoticeFetcher fetcher(
            watched(sources, ends), [&](const std::string&) { ++calls; },
            [&](const lanternox_files::EventBanner&) { ++calls; });
        // Both workers are done and the fetcher still lives: what they posted runs now.
        ASSERT_TRUE(ends.wait_for(2));
        lxtest::drain_main_loop();
        EXPECT_EQ(calls, 0);
    }
}

TEST(WebNotices, NoCallbackAfterTheFetcherIsGone) {
    int calls = 0;
    lxtest::ThreadEnds ends;
    {
        WebNoticeFetcher fetcher(
            {.newest_release =
                 [&] {
                     ends.watch_current_thread();
                     return std::string("2.0.0");
                 },
             .event_banner = {},
             .running_version = [] { return std::string("1.0.0"); }},
            [&](const std::string&) { ++calls; }, [&](const lanternox_files::EventBanner&) { ++calls; });
        // Waiting for the worker to end while the fetcher still exists makes the result post
        // before destruction, which is the case under test.
        ASSERT_TRUE(ends.wait_for(1));
    }
    // The result was posted before the fetcher went; it must not reach the gone window.
    lxtest::drain_main_loop();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace lanternox
