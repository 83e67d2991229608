#include <exception>
#include <memory>

#include <spdlog/spdlog.h>

#include "lanternox/core/discord/discord_presence.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/logger.h"
#include "lanternox/core/settings_store.h"
#include "lanternox/core/startup.h"

namespace lanternox {

// The event manager and, when enabled in the settings, the presence listener are set up here. The
// presence is optional: whatever stops it from starting, the program runs without it.
void init_events(LanternoxSettingsStore& settings) {
    auto& manager = EventManager::instance();
    if (!settings.get_integration_discord_enabled()) return;
    try {
        manager.register_listener(std::make_shared<DiscordPresence>());
    } catch (const std::exception& error) {
        get_logger("lanternox.core.startup")->warn("Error setting up Discord integration: {}", error.what());
    }
}

}  // namespace lanternox
