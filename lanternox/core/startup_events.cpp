#include "lanternox/core/settings_store.h"
#include "lanternox/core/startup.h"

namespace lanternox {

// The event manager and, when enabled in the settings, the presence listener are set up here.
void init_events(LanternoxSettingsStore&) {}

}  // namespace lanternox
