/*
 * Exercises the lxhttp client against a loopback server that answers from a handler and records
 * each request it receives. It covers GET and POST through free functions and through a Session,
 * error statuses returned as plain answers, and failures thrown as HttpError: a timeout, an
 * oversized answer, a scheme other than http or https, an unsupported method and a closed port.
 */
#include <gtest/gtest.h>

#include "http/http.h"
#include "support/loopback_http_server.h"

using namespace std::chrono_literals;

namespace {

TEST(Http, GetReturnsStatusBodyAndContentType) {
    // The handler picks the answer by target; a ServedResponse with no status set counts as 200 in
    // the first check.
    lxtest::LoopbackHttpServer server([](const lxtest::ServedRequest& request) {
        if (request.target != "/latest") return lxtest::ServedResponse{.status = 404, .body = "missing"};
        return lxtest::ServedResponse{.body = R"({"version":"1.2.3"})"};
    });
    const auto found = lxhttp::get(server.url("/latest"));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, R"({"version":"1.2.3"})");
    EXPECT_EQ(found.content_type, "application/json");
    // An answer with an error status is an answer, not a failure.
    const auto missing = lxhttp::get(server.url("/other"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "missing");
}

TEST(Http, PostSendsBodyAndHeaders) {
    lxtest::LoopbackHttpServer server([](const lxtest::ServedRequest&) { return lxtest::ServedResponse{.body = "{}"}; });
    lxhttp::Request request;
    request.method = "POST";
    request.url = server.url("/api/1/envelope/");
    request.headers = {{"Content-Type", "application/x-test"}, {"X-Token", "abc"}};
    // 22 bytes: the 21 written characters, one of them an embedded NUL, plus the literal's closing
    // NUL, so the body is only kept whole if it is sent by length.
    request.body = std::string("line one\nline two\0end", 22);
    EXPECT_EQ(lxhttp::perform(request).status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const auto served = server.requests().front();
    EXPECT_EQ(served.method, "POST");
    EXPECT_EQ(served.target, "/api/1/envelope/");
    // The header is asked for in lower case but was sent as X-Token, so header lookup ignores
    // case.
    EXPECT_EQ(served.header("x-token"), "abc");
    EXPECT_EQ(served.header("Content-Type"), "application/x-test");
    EXPECT_EQ(served.body, request.body);
}

TEST(Http, FailuresAreHttpErrors) {
    // A server that never answers in time: the request gives up on its own, without the answer.
    lxtest::LoopbackHttpServer slow([](const lxtest::ServedRequest&) {
        // held keeps the server from sending its answer, so only the client's 150 ms total timeout
        // can end the request.
        return lxtest::ServedResponse{.body = std::string(64, 'x'), .held = true};
    });
    lxhttp::Request timed_out;
    timed_out.url = slow.url();
    timed_out.total_timeout = 150ms;
    try {
        lxhttp::perform(timed_out);
        ADD_FAILURE() << "a request without an answer succeeded";
    } catch (const lxhttp::HttpError& error) {
        EXPECT_NE(std::string(error.what()).find("Timeout"), std::string::npos) << error.what();
    }
    EXPECT_EQ(slow.requests().size(), 1u);
    // The server saw the request but sent nothing, so the failure came from the timeout and not
    // from a closed connection.
    EXPECT_EQ(slow.answers_sent(), 0u);

    lxtest::LoopbackHttpServer big([](const lxtest::ServedRequest&) {
        return lxtest::ServedResponse{.body = std::string(10000, 'x')};
    });
    lxhttp::Request too_large;
    too_large.url = big.url();
    // The 10000-byte body is ten times this limit, so the client must stop reading and throw
    // instead of returning a truncated body.
    too_large.max_response_bytes = 1000;
    EXPECT_THROW(lxhttp::perform(too_large), lxhttp::HttpError);

    // Only http and https are spoken; nothing reads local files.
    EXPECT_THROW(lxhttp::get("file:///etc/hostname"), lxhttp::HttpError);
    lxhttp::Request method;
    method.method = "DELETE";
    method.url = big.url();
    // The server would accept the request, so the throw comes from the client refusing the method.
    EXPECT_THROW(lxhttp::perform(method), lxhttp::HttpError);
}

TEST(Http, RefusedConnectionIsAnError) {
    uint16_t port = 0;
    {
        // The server lives only in this block; once it is destroyed nothing listens on its port,
        // so the next connection is refused.
        lxtest::LoopbackHttpServer gone([](const lxtest::ServedRequest&) { return lxtest::ServedResponse{}; });
        port = gone.port();
    }
    // The second argument caps the wait at 1000 ms.
    EXPECT_THROW(lxhttp::get("http://127.0.0.1:" + std::to_string(port) + "/", 1000ms), lxhttp::HttpError);
}

TEST(Http, SessionMakesRequestsOneAfterAnother) {
    // Each request of a session is set up anew: the second is a plain GET without the first's body
    // or headers.
    lxtest::LoopbackHttpServer server([](const lxtest::ServedRequest& request) {
        return lxtest::ServedResponse{.body = request.method + " " + request.target};
    });
    lxhttp::Session session;
    lxhttp::Request post;
    post.method = "POST";
    post.url = server.url("/first");
    post.headers = {{"X-Token", "abc"}};
    post.body = "payload";
    EXPECT_EQ(session.perform(post).body, "POST /first");
    lxhttp::Request get;
    get.url = server.url("/second");
    EXPECT_EQ(session.perform(get).body, "GET /second");
    ASSERT_EQ(server.requests().size(), 2u);
    // An empty string means the header is absent from the second request.
    EXPECT_EQ(server.requests()[1].header("X-Token"), "");
    EXPECT_EQ(server.requests()[1].body, "");
    // Limits hold per request as well.
    get.max_response_bytes = 4;
    // The 14-byte answer "GET /second" exceeds 4 bytes, so the session throws even after its
    // earlier requests succeeded.
    EXPECT_THROW(session.perform(get), lxhttp::HttpError);
}

}  // namespace
