/*
 * Checks how init_events attaches the Discord presence to an EventManager. Each case writes a
 * config file, builds a fresh LanternoxSettingsStore and calls init_events, which returns the
 * listener or null. A fake peer listens in a temporary runtime directory and records handshake
 * frames and activity payloads, so the tests can count connections and read what the presence
 * sent. The second test gives init_events a factory that throws. It then expects a null result, a
 * single warning, and a manager that still takes events.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/support/discord_test_support.h"
#include "lanternox/core/discord/discord_presence.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "support/fake_discord_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

using lxtest::FakeDiscordPeer;
using lxtest::ScopedEnv;
using lxtest::TempDir;
using namespace std::chrono_literals;

// Members are built in declaration order. Each TempDir therefore exists before the ScopedEnv that
// points an environment variable at it, and the fake peer starts in the runtime directory only
// after XDG_RUNTIME_DIR names that directory.
class DiscordStartupTest : public ::testing::Test {
protected:
    TempDir config;
    ScopedEnv config_env{"LANTERNOX_CONFIG_DIR", config.path().c_str()};
    TempDir runtime;
    ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    FakeDiscordPeer peer{runtime.path()};
    // Frames with opcode 0 are the handshakes. Their payloads are collected in arrival order, so
    // back() is the handshake of the newest connection.
    std::vector<nlohmann::json> handshakes() const {
        std::vector<nlohmann::json> found;
        for (const auto& frame : peer.frames()) {
            if (frame.opcode == 0) found.push_back(frame.payload);
        }
        return found;
    }

    // The scheduler given to the manager ignores the delay and the callback and returns an empty
    // connection, so nothing is ever queued on a main loop.
    EventManager manager{[](unsigned int, std::function<void()>) { return sigc::connection(); }};
};

TEST_F(DiscordStartupTest, ThePresenceIsRegisteredWhenTheSettingsEnableIt) {
    struct Case {
        const char* config_text;
        bool registered;
    };
    const Case cases[] = {
        {"", true},  // on by default
        {"[Discord]\nenabled = 1\n", true},
        {"[Discord]\nenabled = 0\n", false},
    };
    // The peer lives across all cases, so each enabled case expects exactly one more handshake and
    // one more activity than the cases before it.
    int connections = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config_text);
        // The file is truncated and rewritten each case; the first case leaves it empty, which the
        // test expects to count as enabled.
        std::ofstream(config.path() / LanternoxSettingsStore::CONFIG_FILE_NAME) << c.config_text;
        LanternoxSettingsStore settings;
        if (!c.registered) {
            // Disabled, no presence is made at all, so none can connect either.
            int made = 0;
            // The counting factory shows that init_events does not even call the factory when the
            // setting is off.
            auto presence = init_events(settings, manager, [&]() -> std::shared_ptr<AbstractListener> {
                ++made;
                return std::make_shared<DiscordPresence>();
            });
            EXPECT_EQ(presence, nullptr);
            EXPECT_EQ(made, 0);
            EXPECT_EQ(peer.connections(), connections);
            continue;
        }
        auto presence = init_events(settings, manager);
        ASSERT_NE(presence, nullptr);
        ++connections;
        // The handshake can reach the peer after init_events returns, so the test waits until the
        // count matches the enabled cases so far.
        ASSERT_TRUE(FakeDiscordPeer::wait_until([&] { return handshakes().size() == size_t(connections); }));
        EXPECT_EQ(handshakes().back()["client_id"], DiscordPresence::CLIENT_ID);
        // Giving the main window focus is what the test expects to make the presence send an
        // activity.
        manager.main_window_has_focus();
        ASSERT_TRUE(peer.wait_for_activities(static_cast<size_t>(connections)));
        EXPECT_EQ(peer.activities().back()["assets"]["large_image"], "lanternox");
        // The presence is unregistered before focus is lost, so it sends nothing that would spoil
        // the counts of the next case.
        manager.unregister_listener(presence);
        manager.main_window_lost_focus();
    }
}

TEST_F(DiscordStartupTest, APresenceThatCannotStartLeavesTheProgramRunningWithoutIt) {
    // Collects the startup logger's records; above_debug keeps only those louder than debug.
    test::CapturedLog log({"lanternox.core.startup"});
    LanternoxSettingsStore settings;
    auto presence = init_events(settings, manager, []() -> std::shared_ptr<AbstractListener> {
        throw std::runtime_error("no threads left");
    });
    EXPECT_EQ(presence, nullptr);
    const auto loud = log.above_debug();
    ASSERT_EQ(loud.size(), 1u);
    EXPECT_EQ(loud[0].level, spdlog::level::warn);
    EXPECT_EQ(loud[0].text, "Error setting up Discord integration: no threads left");
    // The failed set-up must not leave the manager holding a broken listener.
    EXPECT_NO_THROW(manager.main_window_has_focus());
}

}  // namespace
}  // namespace lanternox
