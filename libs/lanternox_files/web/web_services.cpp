/*
 * Asks the web service for the newest release's version and for the event banner. Each request
 * goes through fetch, which uses the fetcher of WebOptions when it has one and an HTTP request
 * otherwise, and accepts only status 200 with a body within a byte limit. JSON answers must then
 * be objects, and their text members are read through optional_text. Addresses taken from an
 * answer are checked with is_web_address before use.
 */
#include "lanternox_files/web/web_services.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "http/http.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Limits on an answer: 64 KiB for JSON, 4 MiB for the banner image, 64 characters for a version
// and 2048 for an address.
constexpr std::size_t MAX_JSON_BYTES = 64 * 1024;
constexpr std::size_t MAX_IMAGE_BYTES = 4 * 1024 * 1024;
constexpr std::size_t MAX_VERSION_LENGTH = 64;
constexpr std::size_t MAX_URL_LENGTH = 2048;

WebResponse http_fetch(const std::string& url, std::chrono::milliseconds timeout, std::size_t max_bytes) {
    lxhttp::Request request;
    request.url = url;
    request.connect_timeout = timeout;
    // One timeout serves both for connecting and for the whole request.
    request.total_timeout = timeout;
    request.max_response_bytes = max_bytes;
    const auto response = lxhttp::perform(request);
    return {response.status, response.body};
}

std::string base_of(const WebOptions& options) {
    std::string base = options.base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

WebResponse fetch(const WebOptions& options, const std::string& url, std::size_t max_bytes) {
    WebResponse response =
        options.fetcher ? options.fetcher(url, options.timeout, max_bytes) : http_fetch(url, options.timeout, max_bytes);
    if (response.status != 200) {
        throw Error("The web service answered " + std::to_string(response.status) + " for " + url);
    }
    // The size is checked here as well, so an injected fetcher that returns more than the limit
    // still fails.
    if (response.body.size() > max_bytes) throw Error("The web service's answer is too large: " + url);
    return response;
}

nlohmann::json parse_object(const WebResponse& response, const std::string& what) {
    // Parsing without exceptions gives a discarded value for broken JSON, which fails with the
    // same message as a non-object answer.
    auto json = nlohmann::json::parse(response.body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw Error("The " + what + " answer is no JSON object.");
    return json;
}

bool is_web_address(const std::string& text) {
    if (text.size() > MAX_URL_LENGTH) return false;
    if (text.rfind("https://", 0) != 0 && text.rfind("http://", 0) != 0) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) || c == ' '; });
}

// The member as text, or nothing when it is absent or null; another type is an error.
std::optional<std::string> optional_text(const nlohmann::json& object, const char* key, const std::string& what) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw Error("The " + what + " answer's \"" + key + "\" is no text.");
    return it->get<std::string>();
}

const char* release_name(ReleaseType type) {
    switch (type) {
        case ReleaseType::LANTERNOX:
            return "lanternox";
    }
    return "lanternox";
}

}  // namespace

std::string check_newest_release(ReleaseType type, const WebOptions& options) {
    const auto response =
        fetch(options, base_of(options) + "/releases/" + release_name(type) + "/latest", MAX_JSON_BYTES);
    const auto version = optional_text(parse_object(response, "release"), "version", "release");
    // The version is only checked for length and characters, not parsed as a VersionNumber; an
    // absent, null or empty one fails.
    if (!version || version->empty() || version->size() > MAX_VERSION_LENGTH ||
        !std::all_of(version->begin(), version->end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == '_';
        })) {
        throw Error("The release answer holds no valid version.");
    }
    return *version;
}

EventBanner get_event_banner(const WebOptions& options) {
    const auto json = parse_object(fetch(options, base_of(options) + "/event-banner", MAX_JSON_BYTES), "banner");
    EventBanner banner;
    const auto image_url = optional_text(json, "image", "banner");
    // Without an image address the banner stays empty and its link is not read. A bad image
    // address fails, while a bad link is only dropped.
    if (!image_url || image_url->empty()) return banner;
    if (!is_web_address(*image_url)) throw Error("The banner's image address is no web address.");
    if (auto link = optional_text(json, "link", "banner"); link && is_web_address(*link)) banner.link = std::move(link);
    auto image = fetch(options, *image_url, MAX_IMAGE_BYTES);
    if (image.body.empty()) throw Error("The banner image is empty.");
    banner.image = std::vector<uint8_t>(image.body.begin(), image.body.end());
    return banner;
}

}  // namespace lanternox_files
