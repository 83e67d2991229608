/*
 * Mirrors the user's focus, open project, debugger script and main-window view into a
 * RichPresenceClient. Each event handler stores its part of the picture in a member and then calls
 * update(), which rebuilds the whole Activity from those members and hands it to the client. Focus
 * events choose between the main, debugger and idle forms; losing focus only arms a one-shot
 * timer, and the idle form appears when it fires. View texts come from describe_view, and the ROM
 * text set on project open doubles as the large image's tooltip and as the fallback state line.
 */
#include "lanternox/core/discord/discord_presence.h"

#include <chrono>
#include <exception>
#include <stdexcept>

#include <glibmm/main.h>
#include <spdlog/spdlog.h>

#include "lanternox/core/discord/discord_ipc_client.h"
#include "lanternox/core/discord/presence_texts.h"
#include "lanternox/core/discord/rich_presence_client.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox {

namespace {

std::shared_ptr<spdlog::logger> discord_presence_logger() {
    static auto log = get_logger("lanternox.core.discord.discord_presence");
    return log;
}

// duration_cast truncates, so this is whole seconds since the epoch, the unit Activity::start
// expects.
int64_t system_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Erases every occurrence of `part`; an empty part would match at every position and never end the
// loop, hence the early return. Searching resumes at the erase point, so "/p/x/p/y" with part "/p"
// becomes "/x/y".
void replace_all(std::string& text, const std::string& part) {
    if (part.empty()) return;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

// `start` reads `clock`, which works only because `clock` is declared before `start` and members
// are initialised in declaration order; an injected clock therefore also fixes the first start
// time.
DiscordPresence::DiscordPresence(Options options)
    : client(options.client ? std::move(options.client) : std::make_unique<DiscordIpcClient>(CLIENT_ID)),
      timer(options.timer ? std::move(options.timer) : main_loop_timeout),
      clock(options.clock ? std::move(options.clock) : system_seconds),
      start(clock()) {}

// The pending timeout's callback captures `this`, so it has to be disconnected before the object
// goes away.
DiscordPresence::~DiscordPresence() {
    if (idle_timer) idle_timer->disconnect();
}

void DiscordPresence::on_main_window_focus() {
    focus_gained(Current::MAIN);
}

void DiscordPresence::on_debugger_window_focus() {
    focus_gained(Current::DEBUGGER);
}

// The elapsed-time origin is reset only when returning from IDLE, so moving between the main
// window and the debugger keeps the running time.
void DiscordPresence::focus_gained(Current presence) {
    if (idle_timer) {
        idle_timer->disconnect();
        idle_timer.reset();
    }
    if (current_presence == Current::IDLE) start = clock();
    current_presence = presence;
    update();
}

// Further focus losses while the timer is pending do not restart the countdown. IDLE_TIMEOUT is in
// seconds and the timer takes milliseconds: 300 becomes 300000.
void DiscordPresence::on_focus_lost() {
    if (idle_timer) return;
    idle_timer = timer(IDLE_TIMEOUT * 1000, [this] {
        // Cleared first so that idle_timer_scheduled() reports false and the next focus loss can
        // arm a new timer.
        idle_timer.reset();
        current_presence = Current::IDLE;
        update();
    });
}

void DiscordPresence::on_project_open(const std::shared_ptr<RomProject>& opened) {
    project = opened;
    // With SHOW_ROM_NAME false this is always "Version " followed by version().
    rom_text = SHOW_ROM_NAME ? project->filename().filename().string() : "Version " + version();
    update();
}

void DiscordPresence::on_debugger_script_open(const std::string& script_name) {
    if (!project) throw std::logic_error("A script was opened in the debugger while no project is open.");
    // Scripts come with the path of the project's folder, which says nothing to others.
    std::string name = script_name;
    // The project folder is removed wherever it appears, leaving the script's path relative to it.
    replace_all(name, project->get_project_file_manager().dir().string());
    debugger_script = std::move(name);
    update();
}

void DiscordPresence::on_view_switch(AbstractModule& module, const OpenView& view,
                                     const std::vector<std::string>& breadcrumbs) {
    auto texts = describe_view({.module = module, .view = view, .breadcrumbs = breadcrumbs, .rom_text = rom_text});
    module_info = std::move(texts.details);
    module_state = std::move(texts.state);
    update();
}

// Each call sends a complete activity; IDLE sets no start, so the elapsed time disappears while
// idle. Exceptions are caught here, so no event handler ever throws because of the client.
void DiscordPresence::update() {
    try {
        Activity activity{.large_image = "lanternox",
                          .large_text = rom_text,
                          .buttons = {{.label = "Get Lanternox", .url = WEB_SITE}}};
        switch (current_presence) {
            case Current::MAIN:
                activity.details = module_info;
                activity.state = module_state;
                activity.start = start;
                break;
            case Current::DEBUGGER:
                // With no script, state becomes "", which is left out when sent.
                activity.details = debugger_script ? "Editing script" : "In the debugger";
                activity.state = debugger_script.value_or("");
                activity.start = start;
                activity.small_image = "bug";
                break;
            case Current::IDLE:
                activity.details = "Idle";
                break;
        }
        client->set_activity(activity);
    } catch (const std::exception& error) {
        // Once at error level; a presence that keeps failing must not fill the log.
        if (!update_failure_reported) {
            update_failure_reported = true;
            discord_presence_logger()->error("Updating the presence failed: {}", error.what());
        } else {
            discord_presence_logger()->debug("Updating the presence failed: {}", error.what());
        }
    }
}

}  // namespace lanternox
