/*
 * Test double for the Discord IPC endpoint. It listens on a Unix socket named discord-ipc-<index>,
 * and a background thread accepts one connection at a time. Each frame has an 8-byte little-endian
 * header of opcode and length, followed by a JSON body. Each frame is recorded under a mutex,
 * waiters on the condition variable are woken, and handshake and command frames are answered as
 * Options select. Tests read the record through frames, activities and connections, and can block
 * in wait_for_activities. The destructor stops the thread, closes the listener and removes the
 * socket file.
 */
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace lxtest {

// Stands in for the local Discord client: serves discord-ipc-<index> in a folder, takes one
// connection at a time, writes down every frame it receives and answers like the client does.
class FakeDiscordPeer {
public:
    // READY answers the handshake with a DISPATCH READY event. REFUSE answers with opcode 2 and
    // ends the connection. OVERSIZED_ANSWER sends only a header announcing 0x7fffffff bytes, with
    // no body.
    enum class Handshake { READY, REFUSE, OVERSIZED_ANSWER };

    struct Options {
        int index = 0;
        Handshake handshake = Handshake::READY;
        bool refuse_updates = false;  // answer SET_ACTIVITY with an ERROR event
    };

    struct Frame {
        uint32_t opcode;
        nlohmann::json payload;
    };

    // The socket is bound and listening before the thread starts, so a client connecting right
    // after construction is queued rather than refused. A bind failure, such as a socket file left
    // at the path, throws.
    FakeDiscordPeer(const std::filesystem::path& dir, Options options_) : options(options_) {
        path = dir / ("discord-ipc-" + std::to_string(options.index));
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 4) != 0) {
            throw std::runtime_error("cannot serve " + path.string());
        }
        // The thread is started last so that serve only ever sees a listening socket.
        thread = std::thread([this] { serve(); });
    }
    explicit FakeDiscordPeer(const std::filesystem::path& dir) : FakeDiscordPeer(dir, Options{}) {}

    // serve notices stopping within one 20 ms poll. It is joined before the listener is closed, so
    // it never polls a closed descriptor. Removing the file lets a later peer bind the same index.
    ~FakeDiscordPeer() {
        stopping = true;
        thread.join();
        ::close(listener);
        std::filesystem::remove(path);
    }

    FakeDiscordPeer(const FakeDiscordPeer&) = delete;
    FakeDiscordPeer& operator=(const FakeDiscordPeer&) = delete;

    std::vector<Frame> frames() const {
        std::lock_guard lock(mutex);
        // Returns a copy, so callers can read it while the server thread keeps appending.
        return received;
    }
    int connections() const {
        std::lock_guard lock(mutex);
        return accepted;
    }
    // The activities of the SET_ACTIVITY commands received, oldest first.
    std::vector<nlohmann::json> activities() const {
        std::vector<nlohmann::json> shown;
        for (const auto& frame : frames()) {
            if (is_activity(frame)) shown.push_back(frame.payload["args"]["activity"]);
        }
        return shown;
    }

    // Waits until `done` holds, for at most `timeout`; answers whether it held. For conditions the
    // peer is not told about (the client's own state, its log).
    static bool wait_until(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits until `count` activities arrived, for at most `timeout`; answers whether they did.
    bool wait_for_activities(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, timeout, [&] { return activity_count(received) >= count; });
    }

    // Ends the current connection, as a client that quits does.
    void drop_connection() { drop = true; }

private:
    // While talk runs, further clients wait in the listen backlog of 4 and are served only after
    // the current connection ends.
    void serve() {
        while (!stopping) {
            pollfd fd{listener, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            {
                std::lock_guard lock(mutex);
                ++accepted;
            }
            talk(connection);
            ::close(connection);
            // Clearing drop after the close keeps the next connection from being dropped at once.
            drop = false;
        }
    }

    void talk(int connection) {
        while (!stopping && !drop) {
            pollfd fd{connection, POLLIN, 0};
            // The 20 ms timeout lets the loop recheck stopping and drop.
            if (::poll(&fd, 1, 20) <= 0) continue;
            uint8_t header[8];
            // A short read, such as the client closing, ends the conversation.
            if (!read_exact(connection, header, 8)) return;
            const uint32_t opcode = word(header);
            const uint32_t length = word(header + 4);
            std::string payload(length, '\0');
            if (!read_exact(connection, reinterpret_cast<uint8_t*>(payload.data()), length)) return;
            {
                std::lock_guard lock(mutex);
                // With exceptions turned off, malformed JSON is stored as a discarded value
                // instead of throwing, so is_activity rejects it.
                received.push_back({opcode, nlohmann::json::parse(payload, nullptr, false)});
            }
            arrived.notify_all();
            // Re-reads the frame just appended by this same thread, under the lock.
            const auto message = received_last();
            if (opcode == 0) {
                switch (options.handshake) {
                    case Handshake::READY:
                        send(connection, 1, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})");
                        break;
                    case Handshake::REFUSE:
                        send(connection, 2, R"({"code":4000,"message":"Invalid Client ID"})");
                        return;
                    case Handshake::OVERSIZED_ANSWER:
                        send_header(connection, 1, 0x7fffffff);
                        break;
                }
            } else if (opcode == 1) {
                // The cmd and nonce are echoed back so the client can match the answer to its
                // request. Frames with other opcodes are recorded but never answered.
                nlohmann::json answer = {{"cmd", message.value("cmd", "")}, {"nonce", message.value("nonce", "")}};
                if (options.refuse_updates) {
                    answer["evt"] = "ERROR";
                    answer["data"] = {{"code", 4000}, {"message", "child \"activity\" fails"}};
                } else {
                    answer["evt"] = nullptr;
                    answer["data"] = message["args"]["activity"];
                }
                send(connection, 1, answer.dump());
            }
        }
    }

    static bool is_activity(const Frame& frame) {
        return frame.opcode == 1 && frame.payload.is_object() && frame.payload.value("cmd", "") == "SET_ACTIVITY";
    }
    static size_t activity_count(const std::vector<Frame>& frames) {
        size_t count = 0;
        for (const auto& frame : frames) count += is_activity(frame) ? 1 : 0;
        return count;
    }

    nlohmann::json received_last() const {
        std::lock_guard lock(mutex);
        return received.back().payload;
    }

    // Byte 3 is widened before the 24-bit shift because uint8_t promotes to int, where a high bit
    // would overflow. The bytes 01 00 00 00 give 1.
    static uint32_t word(const uint8_t* bytes) {
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }

    // Loops over short reads. End of file or an error returns false.
    static bool read_exact(int fd, uint8_t* out, size_t size) {
        size_t done = 0;
        while (done < size) {
            const auto got = ::read(fd, out + done, size - done);
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

    static void send_header(int fd, uint32_t opcode, uint32_t length) {
        uint8_t header[8];
        for (int i = 0; i < 4; ++i) {
            header[i] = static_cast<uint8_t>(opcode >> (8 * i));
            header[4 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        // MSG_NOSIGNAL makes writing to a closed client fail with an error instead of raising
        // SIGPIPE in the test process.
        [[maybe_unused]] auto written = ::send(fd, header, 8, MSG_NOSIGNAL);
    }

    static void send(int fd, uint32_t opcode, const std::string& payload) {
        send_header(fd, opcode, static_cast<uint32_t>(payload.size()));
        [[maybe_unused]] auto written = ::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
    }

    Options options;
    std::filesystem::path path;
    int listener = -1;
    // Both flags are set by the test thread and read by the server thread.
    std::atomic<bool> stopping{false};
    std::atomic<bool> drop{false};
    // Guards received and accepted. It is mutable so that const readers can lock it.
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Frame> received;
    // Counts every accepted connection, including ones that were dropped or refused.
    int accepted = 0;
    std::thread thread;
};

}  // namespace lxtest
