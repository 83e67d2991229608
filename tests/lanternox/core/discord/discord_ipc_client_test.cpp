/*
 * Tests the Discord IPC client: its frame encoding and header checks, the socket paths it tries,
 * the SET_ACTIVITY command it builds, and its handshake, reconnection, retries and logging against
 * a fake peer listening in a temporary runtime folder. The fake peer records every frame, activity
 * and connection. The tests wait on those records rather than on fixed delays. A flush, or leaving
 * the client's scope, is what makes the record complete before it is read. Each client test
 * captures the Discord loggers and expects nothing above debug unless a case says otherwise.
 */
#include "lanternox/core/discord/discord_ipc_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/support/discord_test_support.h"
#include "support/fake_discord_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

using lxtest::FakeDiscordPeer;
using lxtest::ScopedEnv;
using lxtest::TempDir;
using nlohmann::json;
using namespace std::chrono_literals;

// Builds a raw header by hand so decode_header can be fed lengths that encode_frame would not
// write. The opcode goes into bytes 0 to 3 and the length into bytes 4 to 7, lowest byte first, so
// opcode 0x01020304 becomes 04 03 02 01.
std::array<uint8_t, discord_ipc::HEADER_SIZE> header_bytes(uint32_t opcode, uint32_t length) {
    std::array<uint8_t, discord_ipc::HEADER_SIZE> bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(opcode >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return bytes;
}

TEST(DiscordIpcFrames, HeaderIsLittleEndianOpcodeAndLengthWithTheLengthCapped) {
    // PING encodes as opcode 3 here, and the two-byte payload {} gives the length 02 00 00 00
    // ahead of it, ten bytes in all.
    EXPECT_EQ(discord_ipc::encode_frame(discord_ipc::PING, "{}"), std::string("\x03\0\0\0\x02\0\0\0{}", 10));
    // A payload of 0x0102 bytes shows the byte order of the length as well: 02 01 00 00.
    EXPECT_EQ(discord_ipc::encode_frame(0x01020304, std::string(0x0102, 'x')).substr(0, 8),
              std::string("\x04\x03\x02\x01\x02\x01\0\0", 8));

    struct Case {
        uint32_t opcode;
        uint32_t length;
        bool accepted;
    };
    // MAX_PAYLOAD is the largest length decode_header accepts; one more, or the largest 32-bit
    // value, must throw std::runtime_error.
    const Case cases[] = {
        {discord_ipc::HANDSHAKE, 0, true},
        {discord_ipc::PONG, discord_ipc::MAX_PAYLOAD, true},
        {discord_ipc::FRAME, discord_ipc::MAX_PAYLOAD + 1, false},
        {discord_ipc::FRAME, 0xffffffff, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const auto bytes = header_bytes(c.opcode, c.length);
        if (c.accepted) {
            auto header = discord_ipc::decode_header(bytes);
            EXPECT_EQ(header.opcode, c.opcode);
            EXPECT_EQ(header.length, c.length);
        } else {
            EXPECT_THROW(discord_ipc::decode_header(bytes), std::runtime_error);
        }
    }
}

TEST(DiscordIpcFrames, SocketsLieInTheFirstTemporaryFolderThatIsSet) {
    struct Case {
        const char* xdg;
        const char* tmpdir;
        const char* tmp;
        const char* temp;
        const char* expected;
    };
    // The first variable with a value wins, in the order XDG_RUNTIME_DIR, TMPDIR, TMP, TEMP. The
    // third case shows that an empty value is passed over like an unset one, and with none set the
    // folder is /tmp.
    const Case cases[] = {
        {"/run/user/7", "/t1", "/t2", "/t3", "/run/user/7"},
        {nullptr, "/t1", "/t2", "/t3", "/t1"},
        {"", "", "/t2", "/t3", "/t2"},
        {nullptr, nullptr, nullptr, "/t3", "/t3"},
        {nullptr, nullptr, nullptr, nullptr, "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_RUNTIME_DIR", c.xdg), tmpdir("TMPDIR", c.tmpdir), tmp("TMP", c.tmp), temp("TEMP", c.temp);
        const auto paths = discord_ipc::socket_candidates();
        // Ten candidates, discord-ipc-0 to discord-ipc-9, all in the same folder.
        ASSERT_EQ(paths.size(), 10u);
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i], std::filesystem::path(c.expected) / ("discord-ipc-" + std::to_string(i)));
        }
    }
}

TEST(DiscordIpcFrames, ActivityCommandLeavesOutEmptyTextsAndCutsLongOnes) {
    std::string long_state;
    // Each é is two bytes in UTF-8, so the state is 400 bytes. The expected cut keeps the first 2
    // * MAX_TEXT bytes, that is MAX_TEXT whole characters.
    for (int i = 0; i < 200; ++i) long_state += "é";
    const Activity activity{.state = long_state,
                            .start = 1700000000,
                            .large_image = "lanternox",
                            .large_text = "Version dev",
                            .buttons = {{.label = "Get Lanternox", .url = "https://example.org"}}};
    const auto command = json::parse(discord_ipc::set_activity_payload(activity, 4321, "7"));
    EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(command["nonce"], "7");
    EXPECT_EQ(command["args"]["pid"], 4321);
    const auto& shown = command["args"]["activity"];
    // details was never set, so the key is left out rather than sent empty.
    EXPECT_FALSE(shown.contains("details")) << shown;
    EXPECT_EQ(shown["state"].get<std::string>(), long_state.substr(0, 2 * discord_ipc::MAX_TEXT));
    EXPECT_EQ(shown["timestamps"], json({{"start", 1700000000}}));
    EXPECT_EQ(shown["assets"], json({{"large_image", "lanternox"}, {"large_text", "Version dev"}}));
    EXPECT_EQ(shown["buttons"], json::parse(R"([{"label":"Get Lanternox","url":"https://example.org"}])"));

    // Nothing to show but "Idle": no empty objects either. Bytes that are no UTF-8 do not stop it.
    const auto idle = json::parse(discord_ipc::set_activity_payload({.details = "Idle\xff"}, 1, "8"));
    // A single key, and details is checked next, so state, timestamps, assets and buttons are all
    // absent.
    EXPECT_EQ(idle["args"]["activity"].size(), 1u) << idle;
    // Only the first four characters are compared, leaving open what becomes of the byte 0xff.
    EXPECT_EQ(idle["args"]["activity"]["details"].get<std::string>().substr(0, 4), "Idle");
}

class DiscordIpcClientTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialized in declaration order, so dir exists before its path is exported. The
    // client finds its sockets through this variable, and each FakeDiscordPeer is given the same
    // folder.
    ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", dir.path().c_str()};
    test::CapturedLog log{test::discord_loggers()};
};

TEST_F(DiscordIpcClientTest, HandshakesAndSendsOnlyWhatItIsGiven) {
    FakeDiscordPeer peer(dir.path());
    DiscordIpcClient client("1234", test::fast_retries());
    ASSERT_TRUE(FakeDiscordPeer::wait_until([&] { return client.is_connected(); }));
    // Settled with nothing to send: anything it sent on its own has reached the peer by now.
    ASSERT_TRUE(client.flush(5s));
    auto frames = peer.frames();
    // Only the handshake: the client must not send an activity of its own before set_activity is
    // called.
    ASSERT_EQ(frames.size(), 1u) << "nothing is sent before the first activity";
    EXPECT_EQ(frames[0].opcode, discord_ipc::HANDSHAKE);
    EXPECT_EQ(frames[0].payload, json({{"v", 1}, {"client_id", "1234"}}));

    client.set_activity({.details = "Editing the ROM"});
    ASSERT_TRUE(peer.wait_for_activities(1));
    client.set_activity({.details = "Editing scenes", .state = "D01P11A / Enter"});
    ASSERT_TRUE(peer.wait_for_activities(2));
    frames = peer.frames();
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(frames[i].opcode, discord_ipc::FRAME);
        EXPECT_EQ(frames[i].payload["args"]["pid"], ::getpid());
        EXPECT_TRUE(frames[i].payload["nonce"].is_string());
    }
    // Each command carries a nonce of its own.
    EXPECT_NE(frames[1].payload["nonce"], frames[2].payload["nonce"]);
    EXPECT_EQ(peer.activities()[1], json({{"details", "Editing scenes"}, {"state", "D01P11A / Enter"}}));
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_TRUE(log.above_debug().empty());
}

TEST_F(DiscordIpcClientTest, FindsTheClientOnALaterSocketNumber) {
    // With the peer at socket index 3, the client has to go on past discord-ipc-0 through the
    // later candidates.
    FakeDiscordPeer peer(dir.path(), {.index = 3});
    DiscordIpcClient client("1234", test::fast_retries());
    client.set_activity({.details = "Editing sprites"});
    ASSERT_TRUE(peer.wait_for_activities(1));
    EXPECT_EQ(peer.activities()[0]["details"], "Editing sprites");
}

TEST_F(DiscordIpcClientTest, WithoutAClientItKeepsTryingQuietlyAndShowsTheLatestActivityOnceOneRuns) {
    {
        DiscordIpcClient client("1234", test::fast_retries());
        client.set_activity({.details = "Editing lists"});
        client.set_activity({.details = "Editing graphics"});
        // At least three failed attempts show that the client keeps retrying, and the check below
        // shows that none of them was logged above debug.
        ASSERT_TRUE(FakeDiscordPeer::wait_until([&] { return log.count_containing("No Discord client") >= 3; }));
        EXPECT_FALSE(client.is_connected());
        EXPECT_TRUE(log.above_debug().empty());

        // The peer appears only now, and a later retry of the running client finds it.
        FakeDiscordPeer peer(dir.path());
        ASSERT_TRUE(peer.wait_for_activities(1));
        ASSERT_TRUE(client.flush(5s));
        ASSERT_EQ(peer.activities().size(), 1u) << "an activity replaced before it was sent is not sent";
        EXPECT_EQ(peer.activities()[0]["details"], "Editing graphics");
    }
    // Stopping wakes a worker that waits for its next attempt instead of letting it sleep on: with
    // an hour between attempts, the client only goes at all when it does.
    const size_t tries_before = log.count_containing("No Discord client");
    // Both the first and the longest retry are an hour, so a second attempt would come long after
    // the 20-second limit below.
    auto client = std::make_unique<DiscordIpcClient>(
        "1234", DiscordIpcClient::Options{.first_retry = std::chrono::hours(1), .max_retry = std::chrono::hours(1)});
    ASSERT_TRUE(FakeDiscordPeer::wait_until([&] { return log.count_containing("No Discord client") > tries_before; }));
    // Destroying the client inside std::async lets wait_for bound how long the destructor takes.
    auto stopped = std::async(std::launch::async, [&] { client.reset(); });
    // Generous: a worker left to its own wait would only look again after a minute.
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready) << "stopping waited for the next attempt";
    EXPECT_TRUE(log.above_debug().empty());
}

TEST_F(DiscordIpcClientTest, ReconnectsWhenTheClientWentAwayAndShowsTheActivityAgain) {
    FakeDiscordPeer peer(dir.path());
    DiscordIpcClient client("1234", test::fast_retries());
    client.set_activity({.details = "Editing patches"});
    ASSERT_TRUE(peer.wait_for_activities(1));

    // The client has to notice the lost connection, connect anew and send the last activity again
    // without a new set_activity.
    peer.drop_connection();
    ASSERT_TRUE(peer.wait_for_activities(2));
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_EQ(peer.activities()[1]["details"], "Editing patches");
    client.set_activity({.details = "Editing Items"});
    ASSERT_TRUE(peer.wait_for_activities(3));
    EXPECT_EQ(peer.activities()[2]["details"], "Editing Items");
    EXPECT_TRUE(log.above_debug().empty());
}

TEST_F(DiscordIpcClientTest, RefusalsAndBrokenAnswersAreLoggedAboveDebugAtMostOnce) {
    struct Case {
        const char* name;
        FakeDiscordPeer::Options peer;
        std::optional<spdlog::level::level_enum> logged;  // the one message above debug, if any
        const char* text;
    };
    const Case cases[] = {
        {"refused handshake", {.handshake = FakeDiscordPeer::Handshake::REFUSE}, spdlog::level::warn,
         "The Discord client refused the connection: Invalid Client ID"},
        {"refused updates", {.refuse_updates = true}, spdlog::level::err,
         "Updating the presence failed: child \"activity\" fails"},
        {"oversized answer", {.handshake = FakeDiscordPeer::Handshake::OVERSIZED_ANSWER}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CapturedLog case_log(test::discord_loggers());
        FakeDiscordPeer peer(dir.path(), c.peer);
        {
            DiscordIpcClient client("1234", test::fast_retries());
            // New activities keep coming until several refusals or failed updates have happened.
            int changes = 0;
            ASSERT_TRUE(FakeDiscordPeer::wait_until([&] {
                // Each poll sets a fresh activity, so the peer sees repeated connections or
                // repeated updates. Reaching three of either shows the same failure happened more
                // than once, while the log must still hold it only once.
                client.set_activity({.details = "Editing entry " + std::to_string(++changes)});
                return peer.connections() >= 3 || peer.activities().size() >= 3;
            }));
        }
        // The client's worker has ended: everything it was going to log is in the log.
        const auto loud = case_log.above_debug();
        // A refusal is logged once at the case's level with the peer's reason; an oversized answer
        // leaves nothing above debug.
        if (c.logged) {
            ASSERT_EQ(loud.size(), 1u);
            EXPECT_EQ(loud[0].level, *c.logged);
            EXPECT_EQ(loud[0].text, c.text);
        } else {
            EXPECT_TRUE(loud.empty());
        }
    }
}

}  // namespace
}  // namespace lanternox
