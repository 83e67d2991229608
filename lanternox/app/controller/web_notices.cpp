/*
 * Checks for a newer release and an event banner on two background threads, each posting to the
 * main loop only when there is something to show. A shared alive flag is cleared by the destructor
 * before it joins both threads, so callbacks that run after the fetcher is gone do nothing. By
 * default the sources are web queries with a short timeout. set_web_notice_sources can replace
 * them process-wide under a lock.
 */
#include "lanternox/app/controller/web_notices.h"

#include <chrono>
#include <mutex>

#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/web/version_number.h"

namespace lanternox {

namespace {

// Short enough that a window closed right after start does not wait long for its workers.
constexpr std::chrono::milliseconds WEB_TIMEOUT{2500};

// Function-local statics give the lock and the override one instance each, created on first use.
std::mutex& sources_lock() {
    static std::mutex lock;
    return lock;
}
std::optional<WebNoticeSources>& set_sources() {
    static std::optional<WebNoticeSources> sources;
    return sources;
}

}  // namespace

WebNoticeSources default_web_notice_sources() {
    lanternox_files::WebOptions options;
    options.timeout = WEB_TIMEOUT;
    return {
        .newest_release = [options] {
            return lanternox_files::check_newest_release(lanternox_files::ReleaseType::LANTERNOX, options);
        },
        .event_banner = [options] { return lanternox_files::get_event_banner(options); },
        .running_version = [] { return version(); },
    };
}

void set_web_notice_sources(std::optional<WebNoticeSources> sources) {
    std::lock_guard guard(sources_lock());
    set_sources() = std::move(sources);
}

WebNoticeSources current_web_notice_sources() {
    std::lock_guard guard(sources_lock());
    // Copied under the lock, so a later override does not change a fetcher already started.
    return set_sources() ? *set_sources() : default_web_notice_sources();
}

std::optional<std::string> release_notice_version(const std::string& running, const std::string& newest) {
    // A notice only when running is older than newest; equal or newer running versions give
    // nothing.
    if (lanternox_files::is_older_version(running, newest)) return newest;
    return std::nullopt;
}

WebNoticeFetcher::WebNoticeFetcher(WebNoticeSources sources, ReleaseCallback on_release, BannerCallback on_banner)
    : alive(std::make_shared<bool>(true)) {
    release_worker = std::thread([alive = alive, sources, on_release = std::move(on_release)] {
        std::optional<std::string> newer;
        try {
            // Missing sources skip the check without a notice.
            if (sources.newest_release && sources.running_version) {
                newer = release_notice_version(sources.running_version(), sources.newest_release());
            }
        } catch (...) {
            // No notice: the check is best effort and says nothing when it fails.
        }
        if (!newer) return;
        post_to_main_loop([alive, on_release, version = *newer] {
            if (*alive) on_release(version);
        });
    });
    banner_worker = std::thread([alive = alive, sources, on_banner = std::move(on_banner)] {
        std::optional<lanternox_files::EventBanner> banner;
        try {
            if (sources.event_banner) banner = sources.event_banner();
        } catch (...) {
            // No banner.
        }
        // A banner without an image is not shown.
        if (!banner || !banner->image) return;
        post_to_main_loop([alive, on_banner, banner = std::move(*banner)] {
            if (*alive) on_banner(banner);
        });
    });
}

WebNoticeFetcher::~WebNoticeFetcher() {
    *alive = false;
    if (release_worker.joinable()) release_worker.join();
    if (banner_worker.joinable()) banner_worker.join();
}

}  // namespace lanternox
