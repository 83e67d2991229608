/*
 * Runs check_newest_release and get_event_banner against a LoopbackHttpServer whose handler
 * answers by request target. This tests the client's HTTP handling, JSON checks and timeout
 * without a real network. Each test builds its own server and points WebOptions at its /api/ path,
 * and every failure is expected as Error.
 */
#include "lanternox_files/web/web_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lanternox_files/core/errors.h"
#include "support/loopback_http_server.h"

namespace lanternox_files {
namespace {

using lxtest::LoopbackHttpServer;
using lxtest::ServedRequest;
using lxtest::ServedResponse;

WebOptions options_for(const LoopbackHttpServer& server) {
    WebOptions options;
    // base_url ends in a slash, so request paths are appended under /api/, as the first test's
    // target shows.
    options.base_url = server.url("/api/");
    options.timeout = std::chrono::milliseconds(2000);
    return options;
}

TEST(WebServices, NewestReleaseOverHttp) {
    LoopbackHttpServer server([](const ServedRequest& request) {
        // Only this exact target answers; any other path gets 404, so a request built on the wrong
        // path fails the test.
        if (request.target == "/api/releases/lanternox/latest") return ServedResponse{.body = R"({"version": "1.7.2"})"};
        return ServedResponse{.status = 404, .body = ""};
    });
    EXPECT_EQ(check_newest_release(ReleaseType::LANTERNOX, options_for(server)), "1.7.2");
}

TEST(WebServices, BadReleaseAnswersAreErrors) {
    // A non-200 status, a body that is not a JSON object, a missing or non-string version, an
    // empty one, one with characters outside a version and a 65-character one must all throw.
    const ServedResponse answers[] = {
        {.status = 500, .body = R"({"version": "1.7.2"})"},
        {.body = "not json"},
        {.body = R"(["1.7.2"])"},
        {.body = R"({})"},
        {.body = R"({"version": 172})"},
        {.body = R"({"version": ""})"},
        {.body = R"({"version": "1.7<script>"})"},
        {.body = R"({"version": ")" + std::string(65, '1') + R"("})"},
    };
    for (const auto& answer : answers) {
        LoopbackHttpServer server([&](const ServedRequest&) { return answer; });
        EXPECT_THROW(check_newest_release(ReleaseType::LANTERNOX, options_for(server)), Error) << answer.body;
    }
}

TEST(WebServices, SlowServerEndsInTimeLimit) {
    // The server holds its answer back: the request must end on its own limit, without it.
    LoopbackHttpServer server([](const ServedRequest&) { return ServedResponse{.body = "{}", .held = true}; });
    auto options = options_for(server);
    // The limit is cut to 300 ms so the held answer outlasts it; the error text must name the
    // timeout, and the server must have seen one request and sent nothing.
    options.timeout = std::chrono::milliseconds(300);
    try {
        check_newest_release(ReleaseType::LANTERNOX, options);
        ADD_FAILURE() << "a release check without an answer succeeded";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Timeout"), std::string::npos) << error.what();
    }
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.answers_sent(), 0u) << "the check waited for the held answer";
}

TEST(WebServices, EventBannerFetchesItsImage) {
    // The handler needs the server's own URL to name the image, so it reads it through a pointer
    // set right after construction, before any request is made.
    LoopbackHttpServer* self = nullptr;
    LoopbackHttpServer server([&](const ServedRequest& request) {
        if (request.target == "/api/event-banner") {
            return ServedResponse{.body = R"({"image": ")" + self->url("/banner.png") +
                                          R"(", "link": "https://example.org/event"})"};
        }
        if (request.target == "/banner.png") return ServedResponse{.body = "PNGDATA", .content_type = "image/png"};
        return ServedResponse{.status = 404, .body = ""};
    });
    self = &server;
    // The banner JSON names an absolute image address, which is fetched in a second request; its
    // bytes come back unchanged.
    const auto banner = get_event_banner(options_for(server));
    ASSERT_TRUE(banner.image);
    EXPECT_EQ(std::string(banner.image->begin(), banner.image->end()), "PNGDATA");
    EXPECT_EQ(banner.link, "https://example.org/event");
}

TEST(WebServices, EventBannerWithoutImageOrWithUnsafeAddresses) {
    LoopbackHttpServer* self = nullptr;
    std::string banner_json;
    LoopbackHttpServer server([&](const ServedRequest& request) {
        if (request.target == "/api/event-banner") return ServedResponse{.body = banner_json};
        return ServedResponse{.body = "IMG", .content_type = "image/png"};
    });
    self = &server;

    // Without an image the whole banner is empty, link included, even when a link is given.
    for (const char* body : {"{}", R"({"image": null, "link": "https://example.org"})", R"({"image": ""})"}) {
        banner_json = body;
        const auto banner = get_event_banner(options_for(server));
        EXPECT_FALSE(banner.image) << body;
        EXPECT_FALSE(banner.link) << body;
    }

    // A link that is no web address is dropped; the banner still shows.
    banner_json = R"({"image": ")" + self->url("/i.png") + R"(", "link": "file:///etc/passwd"})";
    // A file: link is dropped while the image, served over http, is still fetched.
    const auto banner = get_event_banner(options_for(server));
    EXPECT_TRUE(banner.image);
    EXPECT_FALSE(banner.link);

    // The image is only fetched from web addresses.
    for (const char* image : {"file:///etc/passwd", "ftp://example.org/x.png", "javascript:alert(1)"}) {
        // Non-web image schemes, and an image value that is not a string, throw rather than giving
        // an empty banner.
        banner_json = std::string(R"({"image": ")") + image + R"("})";
        EXPECT_THROW(get_event_banner(options_for(server)), Error) << image;
    }
    banner_json = R"({"image": 5})";
    EXPECT_THROW(get_event_banner(options_for(server)), Error);
}

TEST(WebServices, NoServerIsAnError) {
    WebOptions options;
    // Port 1 on loopback serves as an address with no server listening; both calls must throw.
    options.base_url = "http://127.0.0.1:1";
    options.timeout = std::chrono::milliseconds(500);
    EXPECT_THROW(check_newest_release(ReleaseType::LANTERNOX, options), Error);
    EXPECT_THROW(get_event_banner(options), Error);
}

}  // namespace
}  // namespace lanternox_files
