#pragma once

#include <stdexcept>
#include <string>

#include "lanternox/app/controller/web_notices.h"
#include "lanternox/core/settings/settings_store.h"

namespace lxbench {

// What a bench's main window needs to start without asking or fetching anything: the crash-report
// question and the first-run assistant answered in `settings`, and no network, so the release
// notice and the event banner have nothing to say.
inline void quiet_editor_start(lanternox::LanternoxSettingsStore& settings) {
    settings.set_allow_sentry(false);
    settings.set_assistant_shown(true);
    lanternox::set_web_notice_sources(lanternox::WebNoticeSources{
        .newest_release = []() -> std::string { throw std::runtime_error("offline"); },
        .event_banner = []() -> lanternox_files::EventBanner { throw std::runtime_error("offline"); },
        .running_version = [] { return std::string("dev"); }});
}

}  // namespace lxbench
