/*
 * Crash reporting is set up by handing the settings to Sentry.
 */
#include "lanternox/core/sentry.h"
#include "lanternox/core/settings_store.h"
#include "lanternox/core/startup.h"

namespace lanternox {

void init_crash_reports(LanternoxSettingsStore& settings) {
    sentry::init(settings);
}

}  // namespace lanternox
