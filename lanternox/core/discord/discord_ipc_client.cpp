/*
 * Keeps the user's presence in a running Discord client up to date over its local socket. The
 * public client passes each activity to a Worker that owns a background thread. The caller's
 * thread only stores the latest activity under a mutex and writes a byte to a wake-up pipe; the
 * thread connects, handshakes, sends the newest activity and answers pings. Frames are a
 * little-endian opcode and length followed by a JSON payload, built and checked by the discord_ipc
 * functions. Failed connections back off by doubling from first_retry up to max_retry, and flush
 * waits on a condition variable until the newest activity has been answered.
 */
#include "lanternox/core/discord/discord_ipc_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"

namespace lanternox {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::shared_ptr<spdlog::logger> logger() {
    static auto log = get_logger("lanternox.core.discord.discord_ipc_client");
    return log;
}

// Writes the least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
void put_u32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Reads the same order back, so the caller must pass at least four bytes.
uint32_t get_u32(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// At most `limit` UTF-8 characters; a cut never splits a character.
std::string cut_text(const std::string& text, size_t limit) {
    // Only lead bytes are counted. For "héllo" with a limit of 2, 'h' and the lead byte of 'é' are
    // counted, its continuation byte is skipped, and the cut comes before 'l', giving "hé".
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xc0) == 0x80) continue;  // continuation byte
        if (characters == limit) return text.substr(0, i);
        ++characters;
    }
    return text;
}

void put_text(json& object, const char* key, const std::string& text) {
    // An empty text leaves its key out of the object instead of sending an empty string.
    if (!text.empty()) object[key] = cut_text(text, discord_ipc::MAX_TEXT);
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The clamp makes a past deadline poll without waiting and keeps the timeout within poll's
    // int. A wait longer than a minute returns early, and the callers check the time again.
    return static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
}

// Whether the socket's other end runs as our own user: a socket in a shared temporary folder
// could be anyone's.
bool peer_is_own_user(int fd) {
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    // If the peer's credentials can't be read, the peer is treated as another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(fd, &uid, &gid) != 0) return false;
    return uid == getuid();
#endif
}

#ifdef MSG_NOSIGNAL
// With MSG_NOSIGNAL, a send to a closed socket fails with an error instead of raising SIGPIPE in
// the process.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
#else
constexpr int SEND_FLAGS = 0;
#endif

// Why a connection ended: the other side closed it or broke the protocol, or we are shutting down.
struct ConnectionLost : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown from deep inside a wait so that run() can leave its loop at once.
struct Stopping {};

}  // namespace

namespace discord_ipc {

std::string encode_frame(uint32_t opcode, std::string_view payload) {
    std::string frame;
    frame.reserve(HEADER_SIZE + payload.size());
    put_u32(frame, opcode);
    // The header is these two 32-bit values, 8 bytes in all, before the payload.
    put_u32(frame, static_cast<uint32_t>(payload.size()));
    frame.append(payload);
    return frame;
}

FrameHeader decode_header(std::span<const uint8_t, HEADER_SIZE> bytes) {
    FrameHeader header{get_u32(bytes.subspan(0, 4)), get_u32(bytes.subspan(4, 4))};
    // The length is rejected before any buffer is made for it, so a bad header cannot make
    // read_frame allocate a huge string.
    if (header.length > MAX_PAYLOAD) {
        throw std::runtime_error("Discord frame of " + std::to_string(header.length) + " bytes is longer than " +
                                 std::to_string(MAX_PAYLOAD));
    }
    return header;
}

std::vector<std::filesystem::path> socket_candidates() {
    // The first of these variables that is set and non-empty picks the folder; otherwise /tmp is
    // used. Ten names, discord-ipc-0 to discord-ipc-9, are then tried in that order.
    std::filesystem::path dir = "/tmp";
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            dir = value;
            break;
        }
    }
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 10; ++i) paths.push_back(dir / ("discord-ipc-" + std::to_string(i)));
    return paths;
}

std::string handshake_payload(const std::string& client_id) {
    return json{{"v", 1}, {"client_id", client_id}}.dump();
}

std::string set_activity_payload(const Activity& activity, int64_t pid, const std::string& nonce) {
    json shown = json::object();
    put_text(shown, "details", activity.details);
    put_text(shown, "state", activity.state);
    // The timestamps object is only sent when a start time is set.
    if (activity.start) shown["timestamps"] = {{"start", *activity.start}};
    json assets = json::object();
    put_text(assets, "large_image", activity.large_image);
    put_text(assets, "large_text", activity.large_text);
    put_text(assets, "small_image", activity.small_image);
    put_text(assets, "small_text", activity.small_text);
    // The assets object is left out when all four of its texts are empty.
    if (!assets.empty()) shown["assets"] = std::move(assets);
    if (!activity.buttons.empty()) {
        json buttons = json::array();
        for (const auto& button : activity.buttons) buttons.push_back({{"label", button.label}, {"url", button.url}});
        shown["buttons"] = std::move(buttons);
    }
    // The nonce lets handle_frame tell which reply answers this command.
    json command = {{"cmd", "SET_ACTIVITY"}, {"args", {{"pid", pid}, {"activity", std::move(shown)}}}, {"nonce", nonce}};
    // Game texts may hold bytes that are no UTF-8; they must not cost the whole update.
    return command.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace discord_ipc

class DiscordIpcClient::Worker {
public:
    Worker(std::string client_id_, Options options_) : client_id(std::move(client_id_)), options(options_) {
        // The pipe lets the thread sleep in one poll over both the socket and new requests.
        int fds[2];
        if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "Discord client wake-up pipe");
        wake_read = fds[0];
        wake_write = fds[1];
        // Both ends are non-blocking: wake never blocks the caller, and drain_wake stops once the
        // pipe is empty. Close-on-exec keeps them out of child processes.
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        // A constructor that throws runs no destructor, so the pipe is closed here before the
        // exception passes on.
        try {
            thread = std::thread([this] { run(); });
        } catch (...) {
            ::close(wake_read);
            ::close(wake_write);
            throw;
        }
    }

    // The flag is set under the mutex before the wake-up, so the thread sees it on its next check.
    // The pipe is closed only after the join, because the thread polls it until then.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
        thread.join();
        ::close(wake_read);
        ::close(wake_write);
    }

    void set_activity(const Activity& activity) {
        {
            std::lock_guard lock(mutex);
            // Only the latest activity is kept, so several calls made before the thread runs lead
            // to a single send. The new generation and a cleared settled flag make flush wait for
            // this activity.
            pending = activity;
            ++generation;
            settled = false;
        }
        wake();
    }

    bool is_connected() const { return connected.load(); }

    // Returns false on timeout. It returns true once the worker, while connected, has found
    // nothing left to send.
    bool flush(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return settled_changed.wait_for(lock, timeout, [this] { return settled; });
    }

private:
    void wake() {
        const char byte = 1;
        // A full pipe already wakes the worker.
        [[maybe_unused]] auto written = ::write(wake_write, &byte, 1);
    }

    void drain_wake() {
        char buffer[64];
        // Reads until the pipe is empty, so one wake-up takes up every byte written since.
        while (::read(wake_read, buffer, sizeof(buffer)) > 0) {
        }
    }

    bool stop_requested() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // The first problem worth telling the user about is logged at `level`; every later one only
    // at debug level, so an absent or broken client cannot fill the log.
    void note(spdlog::level::level_enum level, const std::string& message) {
        if (!reported) {
            reported = true;
            log->log(level, message);
        } else {
            log->debug(message);
        }
    }

    void run() {
        // With a first_retry of 1 s and a max_retry of 30 s, failed attempts wait 1, 2, 4, 8, 16,
        // 30, 30… seconds; a success resets the delay.
        auto retry_delay = options.first_retry;
        auto next_attempt = Clock::now();
        while (!stop_requested()) {
            try {
                if (sock < 0) {
                    if (Clock::now() < next_attempt) {
                        wait_for_wake(next_attempt);
                        continue;
                    }
                    if (connect_and_handshake()) {
                        retry_delay = options.first_retry;
                        std::lock_guard lock(mutex);
                        // After a reconnect, sent_generation is 0 while any stored activity has
                        // generation 1 or more, so that activity is sent again.
                        sent_generation = 0;  // a new connection shows nothing yet
                    } else {
                        next_attempt = Clock::now() + retry_delay;
                        retry_delay = std::min(retry_delay * 2, options.max_retry);
                    }
                    continue;
                }
                // The activity is copied under the lock and sent without it, so set_activity never
                // waits on the socket.
                if (auto unsent = take_unsent()) {
                    send_activity(unsent->first);
                    std::lock_guard lock(mutex);
                    // The generation sent is recorded, not the current one: if set_activity ran
                    // during the send, the next pass finds a newer generation and sends again.
                    sent_generation = unsent->second;
                    continue;
                }
                // Reached only when connected with nothing unsent.
                wait_connected();
            } catch (const Stopping&) {
                break;
            } catch (const ConnectionLost& error) {
                log->debug("Discord connection lost: {}", error.what());
                // The connection is dropped and the next attempt is put off by the growing delay.
                // The stored activity is sent again after reconnecting.
                disconnect();
                next_attempt = Clock::now() + retry_delay;
                retry_delay = std::min(retry_delay * 2, options.max_retry);
            }
        }
        disconnect();
    }

    // Nothing unsent means the worker is about to wait with everything shown: flush() may end.
    std::optional<std::pair<Activity, uint64_t>> take_unsent() {
        std::lock_guard lock(mutex);
        // Settled also becomes true when no activity was ever asked for, so flush can succeed as
        // soon as a connection exists.
        if (!pending || generation == sent_generation) {
            settled = true;
            settled_changed.notify_all();
            return std::nullopt;
        }
        return std::make_pair(*pending, generation);
    }

    void disconnect() {
        if (sock >= 0) ::close(sock);
        sock = -1;
        // Clearing settled makes flush wait again until the activity is shown over a new
        // connection.
        connected = false;
        std::lock_guard lock(mutex);
        settled = false;
    }

    void wait_for_wake(Clock::time_point until) {
        pollfd fd{wake_read, POLLIN, 0};
        ::poll(&fd, 1, remaining_ms(until));
        drain_wake();
    }

    // Connected with nothing to send: wait for a new activity, a shutdown or the other side.
    void wait_connected() {
        pollfd fds[2] = {{wake_read, POLLIN, 0}, {sock, POLLIN, 0}};
        // There is no timeout here; a failing poll just returns to run()'s loop.
        if (::poll(fds, 2, -1) < 0) return;
        if (fds[0].revents != 0) drain_wake();
        // An unasked-for frame is read with a fresh deadline. The empty nonce means it is never
        // taken as an answer, but pings are still answered and a close frame still ends the
        // connection.
        if (fds[1].revents != 0) handle_frame(read_frame(Clock::now() + options.reply_timeout), "");
    }

    bool connect_and_handshake() {
        // The first path that connects and belongs to the same user is used. If its handshake
        // fails, later paths are not tried in this attempt.
        for (const auto& path : discord_ipc::socket_candidates()) {
            if (stop_requested()) throw Stopping{};
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = path.string();
            // A path too long for sun_path is skipped; the copy includes the terminating null.
            if (name.size() >= sizeof(address.sun_path)) continue;
            std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // If no socket can be created, the whole attempt fails.
            if (fd < 0) return false;
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
                ::close(fd);
                continue;
            }
            if (!peer_is_own_user(fd)) {
                log->debug("Ignoring {}: it belongs to another user.", name);
                ::close(fd);
                continue;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            sock = fd;
            log->debug("Connected to the Discord client at {}.", name);
            try {
                if (handshake()) {
                    connected = true;
                    return true;
                }
            } catch (const ConnectionLost& error) {
                log->debug("Discord handshake failed: {}", error.what());
            }
            disconnect();
            return false;
        }
        log->debug("No Discord client is running.");
        return false;
    }

    bool handshake() {
        // A single deadline covers the whole handshake, pongs included.
        const auto deadline = Clock::now() + options.reply_timeout;
        write_frame(discord_ipc::HANDSHAKE, discord_ipc::handshake_payload(client_id), deadline);
        while (true) {
            auto [opcode, payload] = read_frame(deadline);
            if (opcode == discord_ipc::PING) {
                write_frame(discord_ipc::PONG, payload, deadline);
                continue;
            }
            const auto message = json::parse(payload, nullptr, false);
            // A close frame counts as a refusal rather than a lost connection: it is noted, and
            // the retry delay applies.
            if (opcode == discord_ipc::CLOSE) {
                note(spdlog::level::warn, "The Discord client refused the connection: " + error_text(message));
                return false;
            }
            if (opcode != discord_ipc::FRAME || message.is_discarded() || !message.is_object()) {
                throw ConnectionLost("unexpected answer to the handshake");
            }
            // Other JSON objects are skipped until READY arrives or the deadline passes.
            if (message.value("evt", json()) == "READY") return true;
        }
    }

    void send_activity(const Activity& activity) {
        const auto deadline = Clock::now() + options.reply_timeout;
        // Each send gets a new nonce, so a late answer to an earlier command is not taken for this
        // one.
        const std::string nonce = std::to_string(++nonce_counter);
        write_frame(discord_ipc::FRAME, discord_ipc::set_activity_payload(activity, ::getpid(), nonce), deadline);
        // Other frames are handled while waiting for the answer, all under the same deadline.
        while (!handle_frame(read_frame(deadline), nonce)) {
        }
    }

    // Answers pings and notes failed commands. True when the frame answered the command `nonce`.
    bool handle_frame(const std::pair<uint32_t, std::string>& frame, const std::string& nonce) {
        const auto& [opcode, payload] = frame;
        switch (opcode) {
            case discord_ipc::PING:
                write_frame(discord_ipc::PONG, payload, Clock::now() + options.reply_timeout);
                return false;
            case discord_ipc::PONG:
                return false;
            case discord_ipc::CLOSE:
                throw ConnectionLost("closed by the Discord client: " + error_text(json::parse(payload, nullptr, false)));
            case discord_ipc::FRAME:
                break;
            default:
                throw ConnectionLost("unknown opcode " + std::to_string(opcode));
        }
        const auto message = json::parse(payload, nullptr, false);
        if (message.is_discarded() || !message.is_object()) throw ConnectionLost("a frame that is no JSON object");
        // A frame with no nonce or a different nonce is handled but does not end the wait.
        if (nonce.empty() || message.value("nonce", json()) != nonce) return false;
        // An ERROR answer still ends the wait: the activity counts as sent and is not sent again.
        if (message.value("evt", json()) == "ERROR") {
            note(spdlog::level::err, "Updating the presence failed: " + error_text(message.value("data", json())));
        }
        return true;
    }

    static std::string error_text(const json& message) {
        // The message's text is used when it is a string; otherwise the whole object is dumped.
        if (!message.is_object()) return "no reason given";
        const auto text = message.value("message", json());
        return text.is_string() ? text.get<std::string>() : message.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    void write_frame(uint32_t opcode, std::string_view payload, Clock::time_point deadline) {
        const std::string frame = discord_ipc::encode_frame(opcode, payload);
        size_t done = 0;
        while (done < frame.size()) {
            // Partial writes loop until the whole frame is out, and temporary errors are retried
            // after another wait.
            wait_socket(POLLOUT, deadline);
            const auto written = ::send(sock, frame.data() + done, frame.size() - done, SEND_FLAGS);
            if (written < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                throw ConnectionLost(std::strerror(errno));
            }
            done += static_cast<size_t>(written);
        }
    }

    std::pair<uint32_t, std::string> read_frame(Clock::time_point deadline) {
        uint8_t header_bytes[discord_ipc::HEADER_SIZE];
        read_exact(header_bytes, sizeof(header_bytes), deadline);
        discord_ipc::FrameHeader header{};
        try {
            header = discord_ipc::decode_header(std::span<const uint8_t, discord_ipc::HEADER_SIZE>(header_bytes));
        } catch (const std::runtime_error& error) {
            throw ConnectionLost(error.what());
        }
        // The size comes from the header, already limited by decode_header.
        std::string payload(header.length, '\0');
        read_exact(reinterpret_cast<uint8_t*>(payload.data()), payload.size(), deadline);
        return {header.opcode, std::move(payload)};
    }

    void read_exact(uint8_t* out, size_t size, Clock::time_point deadline) {
        size_t done = 0;
        while (done < size) {
            wait_socket(POLLIN, deadline);
            const auto got = ::recv(sock, out + done, size - done, 0);
            // recv returning 0 means the other side closed the socket.
            if (got == 0) throw ConnectionLost("the Discord client closed the connection");
            if (got < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                throw ConnectionLost(std::strerror(errno));
            }
            done += static_cast<size_t>(got);
        }
    }

    // Waits until the socket is ready for `events`; a shutdown or the deadline end the wait.
    void wait_socket(short events, Clock::time_point deadline) {
        while (true) {
            if (stop_requested()) throw Stopping{};
            if (Clock::now() >= deadline) throw ConnectionLost("no answer from the Discord client in time");
            // The pipe is watched too, so a shutdown cuts the wait short. Draining it keeps poll
            // from returning at once on the same bytes.
            pollfd fds[2] = {{sock, events, 0}, {wake_read, POLLIN, 0}};
            if (::poll(fds, 2, remaining_ms(deadline)) < 0 && errno != EINTR) throw ConnectionLost(std::strerror(errno));
            if (fds[1].revents != 0) drain_wake();  // new activities wait for the next turn
            if (fds[0].revents != 0) return;
        }
    }

    const std::string client_id;
    const Options options;
    // Held here: the worker may still log while the program's statics go away at exit.
    const std::shared_ptr<spdlog::logger> log = logger();

    std::mutex mutex;
    std::optional<Activity> pending;  // the latest activity asked for
    uint64_t generation = 0;          // counts set_activity calls
    uint64_t sent_generation = 0;     // the generation the other side shows
    // The fields from the mutex down to settled_changed are shared with callers and guarded by the
    // mutex.
    bool stopping = false;
    // Connected, the latest activity answered, nothing left to send.
    bool settled = false;
    std::condition_variable settled_changed;

    // The worker thread's own.
    int sock = -1;
    uint64_t nonce_counter = 0;
    bool reported = false;

    // Atomic so that is_connected can read it from any thread without taking the mutex.
    std::atomic<bool> connected{false};
    int wake_read = -1;
    int wake_write = -1;
    std::thread thread;
};

// The worker thread starts here, and a failure to create its pipe or thread throws out of the
// constructor.
DiscordIpcClient::DiscordIpcClient(std::string client_id, Options options)
    : worker(std::make_unique<Worker>(std::move(client_id), options)) {}

// Destroying the worker stops its thread and waits for it to end.
DiscordIpcClient::~DiscordIpcClient() = default;

void DiscordIpcClient::set_activity(const Activity& activity) {
    worker->set_activity(activity);
}

bool DiscordIpcClient::is_connected() const {
    return worker->is_connected();
}

bool DiscordIpcClient::flush(std::chrono::milliseconds timeout) {
    return worker->flush(timeout);
}

}  // namespace lanternox
