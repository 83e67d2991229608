#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanternox_files {

// The programs whose releases can be asked for.
enum class ReleaseType { LANTERNOX };

// The web service of the project's site: the newest release and the current event banner.
inline constexpr const char* DEFAULT_WEB_API_URL = "https://lanternox.example.org/api";

// An answer of the service: the HTTP status and the body.
struct WebResponse {
    long status = 0;
    std::string body;
};
// Fetches a URL (GET) within the time limit; throws when no answer came.
using WebFetcher =
    std::function<WebResponse(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes)>;

struct WebOptions {
    std::string base_url = DEFAULT_WEB_API_URL;
    // For each request (the banner makes two).
    std::chrono::milliseconds timeout{3000};
    // Nothing: the HTTP client.
    WebFetcher fetcher{};
};

// The version text of the newest published release of the program, as the service names it:
// GET <base>/releases/<program>/latest answers {"version": "<text>"}. A failed request, an answer
// other than 200, or a body that is no such object (or a version text that is empty, longer than
// 64 characters or holds other characters than letters, digits and ".+-_") throws lanternox_files::Error.
std::string check_newest_release(ReleaseType type, const WebOptions& options = {});

struct EventBanner {
    std::optional<std::vector<uint8_t>> image;  // encoded image (PNG ...), undecoded
    std::optional<std::string> link;            // an http or https address
};

// The current event banner: GET <base>/event-banner answers {"image": "<url>", "link": "<url>"},
// either of them null or absent; the image is then fetched (at most 4 MiB). Without an image
// there is no banner. Addresses other than http(s) are not followed: an image address of another
// kind is an error, and such a link is dropped. Failures throw lanternox_files::Error.
EventBanner get_event_banner(const WebOptions& options = {});

}  // namespace lanternox_files
