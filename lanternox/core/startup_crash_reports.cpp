#include "lanternox/core/settings_store.h"
#include "lanternox/core/startup.h"

namespace lanternox {

// The crash-report client's set-up goes here; until then the null client stays installed.
void init_crash_reports(LanternoxSettingsStore&) {}

}  // namespace lanternox
