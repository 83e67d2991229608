#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox/core/discord/rich_presence_client.h"

namespace lanternox {

// The socket protocol of the local Discord client. A frame is a little-endian 32-bit opcode, a
// little-endian 32-bit payload length and the payload, a JSON text:
//
//   offset  size  field
//   0       4     opcode (HANDSHAKE, FRAME, CLOSE, PING, PONG)
//   4       4     payload length in bytes, at most MAX_PAYLOAD
//   8       n     payload
namespace discord_ipc {

enum Opcode : uint32_t { HANDSHAKE = 0, FRAME = 1, CLOSE = 2, PING = 3, PONG = 4 };

inline constexpr size_t HEADER_SIZE = 8;
// The client's answers are small; anything longer is taken for a broken or hostile peer.
inline constexpr uint32_t MAX_PAYLOAD = 64 * 1024;
// The longest text Discord takes for a line of an activity, in characters.
inline constexpr size_t MAX_TEXT = 128;

struct FrameHeader {
    uint32_t opcode;
    uint32_t length;
};

std::string encode_frame(uint32_t opcode, std::string_view payload);
// Throws std::runtime_error for a payload length above MAX_PAYLOAD.
FrameHeader decode_header(std::span<const uint8_t, HEADER_SIZE> bytes);

// Where the client's sockets may lie, in the order they are tried: discord-ipc-0 to -9 in the
// first of $XDG_RUNTIME_DIR, $TMPDIR, $TMP, $TEMP that is set, else in /tmp.
std::vector<std::filesystem::path> socket_candidates();

std::string handshake_payload(const std::string& client_id);
// The SET_ACTIVITY command. Empty texts are left out and long ones cut to MAX_TEXT characters,
// since the client refuses the whole activity otherwise.
std::string set_activity_payload(const Activity& activity, int64_t pid, const std::string& nonce);

}  // namespace discord_ipc

// Talks to the local Discord client over its socket from a worker thread of its own: connecting,
// the handshake, sending activities, answering pings. When no client runs, or it goes away, it
// tries again quietly with a growing delay. Problems are logged at debug level, except the first
// refusal or failed update, which is logged once as a warning or error.
class DiscordIpcClient : public RichPresenceClient {
public:
    struct Options {
        std::chrono::milliseconds first_retry{std::chrono::seconds(5)};
        std::chrono::milliseconds max_retry{std::chrono::minutes(2)};
        // How long the other side may take to answer a handshake or a command.
        std::chrono::milliseconds reply_timeout{std::chrono::seconds(5)};
    };

    // Starts connecting at once; throws std::system_error when the worker cannot be started.
    explicit DiscordIpcClient(std::string client_id, Options options);
    explicit DiscordIpcClient(std::string client_id) : DiscordIpcClient(std::move(client_id), Options{}) {}
    ~DiscordIpcClient() override;
    DiscordIpcClient(const DiscordIpcClient&) = delete;
    DiscordIpcClient& operator=(const DiscordIpcClient&) = delete;

    void set_activity(const Activity& activity) override;
    bool is_connected() const override;
    // Waits until the other side has answered the latest activity (or none was given) and the
    // connection stands with nothing more to send; false when `timeout` passed first (no client
    // runs, say).
    bool flush(std::chrono::milliseconds timeout);

private:
    class Worker;
    std::unique_ptr<Worker> worker;
};

}  // namespace lanternox
