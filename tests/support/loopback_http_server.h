#pragma once

#include <condition_variable>
#include <cstddef>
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

// What the server answers. A `held` answer is only sent once the test calls release_held() (or
// the server goes), so a client that gives up first is seen to have given up without it: for
// time-out tests and for callers that must not wait for the network.
struct ServedResponse {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    bool held = false;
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
    // Every request read so far (held answers included), in arrival order.
    std::vector<ServedRequest> requests() const;
    // Waits up to `timeout_ms` until at least `count` requests arrived.
    bool wait_for_requests(std::size_t count, int timeout_ms = 5000) const;
    // Sends the held answers, those waiting now and any later ones.
    void release_held();
    // How many answers went out (a held one counts once sent).
    std::size_t answers_sent() const;

private:
    void serve();
    void answer(int connection);

    Handler handler;
    int listener = -1;
    uint16_t bound_port = 0;
    int wake_pipe[2] = {-1, -1};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<ServedRequest> served;
    bool released = false;
    std::size_t sent = 0;
};

}  // namespace lxtest
