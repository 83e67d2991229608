/*
 * Builds the contexts a crash report carries. Each collector reads one source and returns a JSON
 * object: uname, /proc/meminfo and the GDK monitors for the device, uname for the system, compiler
 * macros for the runtime, the start time and version for the app, the main window's report state,
 * and every settings section. context_collectors pairs each collector with its context name in a
 * fixed list. A collector can throw (a failing uname, no report-state provider); only the
 * view-state part catches its own errors and turns them into a value.
 */
#include "lanternox/core/reports/sentry_contexts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <gdk/gdk.h>

#include "lanternox/core/reports/report_state.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/settings/version.h"
#include "lanternox_files/core/model.h"

namespace lanternox::sentry {

namespace {

// Taken while static objects are made, which is as close to the start of the process as we get.
const std::chrono::system_clock::time_point APP_START_TIME = std::chrono::system_clock::now();

utsname system_names() {
    utsname names{};
    // Throws rather than returning zeroed names, so a collector that needs them fails as a whole
    // instead of reporting empty strings.
    if (::uname(&names) != 0) throw std::runtime_error("uname failed");
    return names;
}

// A value of /proc/meminfo in bytes.
std::optional<uint64_t> meminfo(const std::string& field) {
    // Scans for a line starting with the field name and a colon; e.g. "MemTotal:  16307524 kB"
    // gives 16307524 * 1024 bytes, the unit being taken as kB without being read. An unreadable
    // file, a missing field or a number that does not parse all give nothing.
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(field.size() + 1));
        uint64_t kilobytes = 0;
        if (fields >> kilobytes) return kilobytes * 1024;
    }
    return std::nullopt;
}

Json collect_device_context(const LanternoxSettingsStore&) {
    Json device;
    device["arch"] = system_names().machine;
    // Falls back to the physical page count times the page size when /proc/meminfo has no such
    // field.
    uint64_t total = meminfo("MemTotal")
                         .value_or(static_cast<uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                   static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
    uint64_t available = meminfo("MemAvailable")
                             .value_or(static_cast<uint64_t>(::sysconf(_SC_AVPHYS_PAGES)) *
                                       static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
    // Low memory means more than 90% in use; std::min keeps the subtraction from wrapping when
    // available exceeds total. Example: total 16 GiB, available 1 GiB gives 15 GiB used, above
    // 14.4 GiB, so true. A total of zero gives false.
    device["low_memory"] = total > 0 && static_cast<double>(total - std::min(total, available)) > 0.9 * total;
    device["memory_size"] = total;
    device["free_memory"] = available;
    // With no default display open the screen fields are left out entirely.
    if (GdkDisplay* display = gdk_display_get_default()) {
        int monitors = gdk_display_get_n_monitors(display);
        if (monitors > 0) {
            GdkRectangle box{};
            // The resolution is the bounding box of all monitors, e.g. two 1920x1080 monitors side
            // by side give 3840x1080; the first monitor seeds the box instead of a zeroed
            // rectangle.
            for (int index = 0; index < monitors; ++index) {
                GdkRectangle geometry{};
                gdk_monitor_get_geometry(gdk_display_get_monitor(display, index), &geometry);
                if (index == 0) {
                    box = geometry;
                } else {
                    gdk_rectangle_union(&box, &geometry, &box);
                }
            }
            device["screen_resolution"] = fmt::format("{}x{}", box.width, box.height);
            device["screen_height_pixels"] = box.height;
            device["screen_width_pixels"] = box.width;
        }
    }
    return device;
}

Json collect_os_context(const LanternoxSettingsStore&) {
    utsname names = system_names();
    Json os;
    os["name"] = names.sysname;
    os["version"] = names.release;
    os["kernel_version"] =
        fmt::format("{} {} {} {} {}", names.sysname, names.nodename, names.release, names.version, names.machine);
    return os;
}

Json collect_runtime_context(const LanternoxSettingsStore&) {
    Json runtime;
    runtime["name"] = "C++";
    // __cplusplus is the language standard compiled for, such as 201703 or 202002, sent as text.
    runtime["version"] = std::to_string(__cplusplus);
#if defined(__clang__)
    runtime["raw_description"] = "Compiler: Clang " __clang_version__;
#elif defined(__GNUC__)
    runtime["raw_description"] = "Compiler: GCC " __VERSION__;
#else
    runtime["raw_description"] = "Compiler: unknown";
#endif
    return runtime;
}

Json collect_app_context(const LanternoxSettingsStore&) {
    Json app;
    app["app_start_time"] = iso_time(APP_START_TIME, false);
    app["app_version"] = version();
    return app;
}

// Absent values become JSON null rather than a missing key, so the field still shows in the
// report.
Json optional_int(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json window_size(const ReportWindowSize& size) {
    return Json{{"width", optional_int(size.width)}, {"height", optional_int(size.height)}};
}

Json view_state(const ReportState& state) {
    // No callback, or a callback returning nothing, gives null. Errors thrown while the view
    // collects its state are kept as an error_collecting entry instead of failing the whole
    // context.
    if (!state.collect_debugging_info) return nullptr;
    try {
        auto info = state.collect_debugging_info();
        if (!info) return nullptr;
        Json result;
        if (info->models) {
            Json models = Json::object();
            for (const auto& [name, model] : *info->models) {
                // Each model goes through captured_form, so it appears as its text form and a null
                // model as null.
                models[name] = captured_form(Capturable(model));
            }
            result["models"] = models;
        } else {
            result["models"] = nullptr;
        }
        result["additional"] = optional_text(info->additional);
        return result;
    } catch (const std::exception& error) {
        return Json{{"error_collecting", error.what()}};
    } catch (...) {
        return Json{{"error_collecting", "unknown error"}};
    }
}

Json collect_state_context(const LanternoxSettingsStore&) {
    const auto& provider = report_state_provider();
    // Throwing here fails the whole lanternox_state context when no provider has been set.
    if (!provider) throw std::runtime_error("The main window is not there.");
    ReportState state = provider();

    Json lanternox;
    lanternox["window"] = window_size(state.window);
    lanternox["rom"] =
        Json{{"filename", optional_text(state.rom_filename)}, {"edition", optional_text(state.rom_edition)}};
    lanternox["module"] = state.module;
    lanternox["view"] = state.view;
    lanternox["view_state"] = view_state(state);

    Json debugger;
    debugger["window"] = window_size(state.ssb_debugger.window);
    // Null means the debugger gave no list of open scripts, which differs from an empty list.
    debugger["open_scripts"] = state.ssb_debugger.open_scripts ? Json(*state.ssb_debugger.open_scripts) : Json(nullptr);
    if (const auto& focused = state.ssb_debugger.focused_script) {
        debugger["focused_script"] = Json{{"name", focused->name}, {"content", focused->content}};
    } else {
        debugger["focused_script"] = nullptr;
    }
    return Json{{"lanternox", lanternox}, {"ssb_debugger", debugger}};
}

Json collect_config_context(const LanternoxSettingsStore& settings) {
    Json config = Json::object();
    // Each section becomes an object of its key/value pairs in the order all_sections yields them;
    // an empty store gives {}.
    for (const auto& [section, entries] : settings.all_sections()) {
        Json values = Json::object();
        for (const auto& [key, value] : entries) values[key] = value;
        config[section] = values;
    }
    return config;
}

}  // namespace

const std::vector<ContextCollector>& context_collectors() {
    static const std::vector<ContextCollector> collectors{
        {"collect_device_context", "device", collect_device_context},
        {"collect_os_context", "os", collect_os_context},
        {"collect_runtime_context", "runtime", collect_runtime_context},
        {"collect_app_context", "app", collect_app_context},
        {"collect_state_context", "lanternox_state", collect_state_context},
        {"collect_config_context", "config", collect_config_context},
    };
    return collectors;
}

Json captured_form(const Capturable& value) {
    return std::visit(
        [](const auto& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            // Models are sent as their to_string text; every other alternative of the variant is
            // converted by Json directly.
            if constexpr (std::is_same_v<T, std::shared_ptr<const lanternox_files::Model>>) {
                return held ? Json(held->to_string()) : Json(nullptr);
            } else {
                return Json(held);
            }
        },
        value);
}

std::string iso_time(std::chrono::system_clock::time_point time, bool with_zone) {
    auto seconds = std::chrono::system_clock::to_time_t(time);
    // The sub-second part in microseconds, e.g. 123456789 ns past the second gives 123456; the
    // date and time are formatted in UTC, so the local zone never matters.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() % 1000000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:06d}{}", text, micros, with_zone ? "Z" : "");
}

std::chrono::system_clock::time_point app_start_time() {
    return APP_START_TIME;
}

}  // namespace lanternox::sentry
