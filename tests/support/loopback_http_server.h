#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lxtest {

// One request as the test server read it.
struct ServedRequest {
    std::string method;
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name, compared without case; empty when absent.
    std::string header(const std::string& name) const;
};

// What the server answers. `delay_ms` holds the answer back (for time-out tests).
struct ServedResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    int delay_ms = 0;
};

// A plain HTTP/1.1 server on 127.0.0.1 with a free port, answering each connection's one request
// on its own thread until destroyed. For tests of network clients only.
class LoopbackHttpServer {
public:
    using Handler = std::function<ServedResponse(const ServedRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t port() const { return bound_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "/") const;
    // Every request answered so far, in arrival order.
    std::vector<ServedRequest> requests() const;
    // Waits up to `timeout_ms` until at least `count` requests arrived.
    bool wait_for_requests(std::size_t count, int timeout_ms = 5000) const;

private:
    void serve();
    void answer(int connection);

    Handler handler;
    int listener = -1;
    uint16_t bound_port = 0;
    int wake_pipe[2] = {-1, -1};
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<ServedRequest> served;
};

}  // namespace lxtest
