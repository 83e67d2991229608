#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

// A small blocking HTTP client over libcurl, for worker threads only: every request has a connect
// and a total time limit, follows at most a few redirects, and only speaks http and https.
namespace lxhttp {

// The request could not be made or did not complete (no connection, time-out, bad address).
// Answers with any status code are not errors: look at Response::status.
class HttpError : public lxbase::Error {
public:
    using lxbase::Error::Error;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    std::chrono::milliseconds connect_timeout{3000};
    std::chrono::milliseconds total_timeout{10000};
    // Bodies longer than this end the transfer with HttpError; keeps a hostile server from
    // filling memory.
    std::size_t max_response_bytes = 16 * 1024 * 1024;
};

struct Response {
    long status = 0;
    std::string body;
    std::string content_type;
};

Response perform(const Request& request);

// Requests one after another over one libcurl handle of its own, which keeps the connections to a
// server open between them. A session belongs to one thread at a time; each thread that talks to a
// server makes its own.
class Session {
public:
    Session();
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // As lxhttp::perform, over this session's handle.
    Response perform(const Request& request);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};

// GET with the given limits.
Response get(const std::string& url, std::chrono::milliseconds total_timeout = std::chrono::milliseconds(5000));

}  // namespace lxhttp
