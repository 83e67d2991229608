#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lanternox_files/web/web_services.h"

namespace lanternox {

// Where the main window's release notice and event banner come from. Each source may block (it
// runs on a worker thread) and throws when it has nothing to say.
struct WebNoticeSources {
    std::function<std::string()> newest_release;
    std::function<lanternox_files::EventBanner()> event_banner;
    std::function<std::string()> running_version;
};

// The project's web service through the game-file library, with short time limits, and version().
WebNoticeSources default_web_notice_sources();
// The sources the next main window uses: those set here (tests), else the default ones.
void set_web_notice_sources(std::optional<WebNoticeSources> sources);
WebNoticeSources current_web_notice_sources();

// The version text to announce: the newest release when the running version and the release are
// both version numbers and the running one is older; nothing otherwise ("dev", "unknown" ...).
std::optional<std::string> release_notice_version(const std::string& running, const std::string& newest);

// Asks the sources on worker threads, so a slow or absent network never holds up the window, and
// hands each result to the main loop. A failed source reports nothing. Once this object is gone
// no callback runs any more; the destructor waits for the workers, which end within their time limits.
class WebNoticeFetcher {
public:
    // The newer release's version text, when there is one to announce.
    using ReleaseCallback = std::function<void(const std::string& newer_version)>;
    using BannerCallback = std::function<void(const lanternox_files::EventBanner& banner)>;

    WebNoticeFetcher(WebNoticeSources sources, ReleaseCallback on_release, BannerCallback on_banner);
    ~WebNoticeFetcher();
    WebNoticeFetcher(const WebNoticeFetcher&) = delete;
    WebNoticeFetcher& operator=(const WebNoticeFetcher&) = delete;

private:
    // Read and cleared on the main thread only.
    std::shared_ptr<bool> alive;
    std::thread release_worker;
    std::thread banner_worker;
};

}  // namespace lanternox
