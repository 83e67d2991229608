/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests. The constructor binds a
 * kernel-chosen port and starts serve() on a background thread. serve() polls the listener
 * together with a wake pipe and starts one worker per accepted connection. Each worker, in
 * answer(), reads one request, calls the handler, records the request in `served` and, for a held
 * answer, waits on `changed` until release_held() sets `released`. The mutex and condition
 * variable are shared between the workers and the test-facing queries. The destructor releases
 * held answers first, then wakes serve() through the pipe and joins it, and only then closes the
 * descriptors.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace lxtest {
namespace {

// Longest time a held answer waits for release_held() before it is sent anyway.
constexpr std::chrono::seconds HELD_LIMIT{60};

// Lowercases a copy byte by byte; the unsigned char parameter keeps std::tolower defined for bytes
// above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Only three statuses get their own phrase; any other gets a generic word, so 400 goes out as "400
// Status".
const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

// Linear scan that lowercases both sides, so "content-length" finds "Content-Length"; the first
// match wins.
std::string ServedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler_) : handler(std::move(handler_)) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("test server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        ::close(listener);
        throw std::runtime_error("test server: cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    bound_port = ntohs(address.sin_port);
    if (::pipe(wake_pipe) != 0) throw std::runtime_error("test server: no pipe");
    // Started last because serve() reads both the listener and the wake pipe.
    thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Releasing first lets held workers finish; otherwise each of them would keep the joins below
    // waiting up to HELD_LIMIT.
    release_held();
    const char byte = 0;
    // The byte's value is irrelevant; the pipe only has to become readable so that serve()'s poll
    // returns.
    [[maybe_unused]] auto written = ::write(wake_pipe[1], &byte, 1);
    thread.join();
    ::close(listener);
    ::close(wake_pipe[0]);
    ::close(wake_pipe[1]);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(bound_port) + path;
}

std::vector<ServedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex);
    return served;
}

bool LoopbackHttpServer::wait_for_requests(std::size_t count, int timeout_ms) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return served.size() >= count; });
}

void LoopbackHttpServer::release_held() {
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
}

std::size_t LoopbackHttpServer::answers_sent() const {
    std::lock_guard lock(mutex);
    return sent;
}

void LoopbackHttpServer::serve() {
    std::vector<std::thread> workers;
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // The wake pipe is checked before accept, so once it is readable no further connection is
        // taken, even if one is pending.
        if (fds[1].revents != 0) break;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        workers.emplace_back([this, connection] { answer(connection); });
    }
    // Joins every worker so that none of them outlives the object whose members it uses.
    for (auto& worker : workers) worker.join();
}

void LoopbackHttpServer::answer(int connection) {
    std::string data;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t content_length = 0;
    ServedRequest request;
    for (;;) {
        pollfd fd{connection, POLLIN, 0};
        // Five seconds of silence or a closed peer ends the read; if the blank line never arrived,
        // the request is dropped without calling the handler.
        if (::poll(&fd, 1, 5000) <= 0) break;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (header_end == std::string::npos) {
            // The headers are parsed only once, when the blank line that ends them first appears.
            header_end = data.find("\r\n\r\n");
            if (header_end == std::string::npos) continue;
            std::size_t line_end = data.find("\r\n");
            const std::string request_line = data.substr(0, line_end);
            const auto first_space = request_line.find(' ');
            const auto second_space = request_line.find(' ', first_space + 1);
            request.method = request_line.substr(0, first_space);
            request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
            // Starts just past the request line's CRLF and consumes one header line per pass until
            // header_end.
            std::size_t position = line_end + 2;
            while (position < header_end) {
                const std::size_t end = data.find("\r\n", position);
                const std::string line = data.substr(position, end - position);
                const auto colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string value = line.substr(colon + 1);
                    // Strips only the spaces that lead the value, not the trailing ones.
                    value.erase(0, value.find_first_not_of(' '));
                    request.headers.emplace_back(line.substr(0, colon), value);
                }
                position = end + 2;
            }
            const std::string length = request.header("Content-Length");
            content_length = length.empty() ? 0 : std::stoul(length);
            // Answers at once, so a client that waits for permission before sending its body goes
            // on to send it.
            if (lower(request.header("Expect")) == "100-continue") {
                const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
                ::send(connection, go_on.data(), go_on.size(), MSG_NOSIGNAL);
            }
        }
        // Needs the header block, its four-byte terminator and the body: with header_end 100 and
        // Content-Length 10, reading stops at 114 bytes.
        if (data.size() >= header_end + 4 + content_length) break;
    }
    if (header_end != std::string::npos) {
        // Cut to the declared length; if the read stopped early, the body is shorter than
        // declared.
        request.body = data.substr(header_end + 4, content_length);
        // Called without the lock, so concurrent connections can run the handler on several
        // threads at once.
        ServedResponse response = handler(request);
        {
            std::unique_lock lock(mutex);
            served.push_back(request);
            // Wakes wait_for_requests as soon as the request is recorded, even while its answer is
            // still held.
            changed.notify_all();
            // The bound only keeps a client without any time limit from hanging the test for good;
            // such a client then gets its answer late, and the test sees that it was sent.
            if (response.held) changed.wait_for(lock, HELD_LIMIT, [this] { return released; });
            // Counted before it leaves: a client that has the answer always finds it counted.
            ++sent;
        }
        // Connection: close, because each connection carries exactly one request and is closed
        // right after the reply.
        const std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                                  "\r\nContent-Type: " + response.content_type +
                                  "\r\nContent-Length: " + std::to_string(response.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + response.body;
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::close(connection);
}

}  // namespace lxtest
