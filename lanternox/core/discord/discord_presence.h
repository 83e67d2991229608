#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "lanternox/core/discord/rich_presence_client.h"
#include "lanternox/core/events/abstract_listener.h"
#include "lanternox/core/events/event_manager.h"

namespace lanternox {

// Shows in the local Discord client what the user is editing: the module and entry of the main
// window, the script open in the debugger, or "Idle" once the program was without focus for a while.
// Main thread only; the client sends from its own thread.
class DiscordPresence : public AbstractListener {
public:
    // The Discord application the presence belongs to; its assets "lanternox" and "bug" are
    // uploaded there.
    static constexpr const char* CLIENT_ID = "100000000000000000";
    // The web site the presence's button leads to.
    static constexpr const char* WEB_SITE = "https://lanternox.example.org";
    // Seconds without focus before the presence shows "Idle".
    static constexpr unsigned int IDLE_TIMEOUT = 300;
    // Whether the ROM's file name is shown; otherwise the program's version is.
    static constexpr bool SHOW_ROM_NAME = false;

    enum class Current { MAIN, DEBUGGER, IDLE };

    struct Options {
        // Without a client, one that talks to the local Discord client's socket.
        std::unique_ptr<RichPresenceClient> client{};
        // Without a timer, the idle timer is a main-loop timeout.
        EventManager::OneShotTimer timer{};
        // Seconds since the epoch; the system clock without one.
        std::function<int64_t()> clock{};
    };

    // Starts connecting at once; failures to start the connection's worker throw.
    explicit DiscordPresence(Options options);
    DiscordPresence() : DiscordPresence(Options{}) {}
    ~DiscordPresence() override;

    void on_main_window_focus() override;
    void on_debugger_window_focus() override;
    void on_focus_lost() override;
    void on_project_open(const std::shared_ptr<RomProject>& project) override;
    void on_view_switch(AbstractModule& module, const OpenView& view,
                        const std::vector<std::string>& breadcrumbs) override;
    // Without an open project this throws, and the event manager logs it.
    void on_debugger_script_open(const std::string& script_name) override;

    Current current() const { return current_presence; }
    bool idle_timer_scheduled() const { return idle_timer.has_value(); }

private:
    void focus_gained(Current presence);
    void update();

    std::unique_ptr<RichPresenceClient> client;
    EventManager::OneShotTimer timer;
    std::function<int64_t()> clock;

    std::optional<sigc::connection> idle_timer;
    int64_t start;
    Current current_presence = Current::MAIN;
    std::string module_info;
    std::string module_state;
    std::string rom_text;
    std::optional<std::string> debugger_script;
    std::shared_ptr<RomProject> project;
    bool update_failure_reported = false;
};

}  // namespace lanternox
