/*
 * Starts crash reporting by handing the settings to the sentry module.
 */
#include "lanternox/core/reports/sentry.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"

namespace lanternox {

void init_crash_reports(LanternoxSettingsStore& settings) {
    sentry::init(settings);
}

}  // namespace lanternox
