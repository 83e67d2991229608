/*
 * Hooks the optional Discord presence into an event manager at start-up. The one-argument form
 * uses the process-wide manager and the real presence. The full form takes a manager and a
 * factory, so callers can avoid the real presence.
 */
#include <exception>
#include <memory>

#include <spdlog/spdlog.h>

#include "lanternox/core/discord/discord_presence.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"

namespace lanternox {

void init_events(LanternoxSettingsStore& settings) {
    // The presence returned here is not kept by this overload.
    init_events(settings, EventManager::instance());
}

// The presence is optional: whatever stops it from starting, the program runs without it.
std::shared_ptr<AbstractListener> init_events(const LanternoxSettingsStore& settings, EventManager& manager,
                                              const std::function<std::shared_ptr<AbstractListener>()>& make_presence) {
    if (!settings.get_integration_discord_enabled()) return nullptr;
    try {
        // An empty factory means the real DiscordPresence. A std::exception thrown by construction
        // or by registration lands in the catch below; other exception types are not caught.
        auto presence = make_presence ? make_presence() : std::make_shared<DiscordPresence>();
        manager.register_listener(presence);
        return presence;
    } catch (const std::exception& error) {
        get_logger("lanternox.core.startup")->warn("Error setting up Discord integration: {}", error.what());
        return nullptr;
    }
}

}  // namespace lanternox
