#pragma once

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <memory>
#include <stdexcept>

#include "bench_run_dir.h"
#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"

namespace lxbench {

// Where a page benchmark starts: GTK on the display, a run folder holding the demo ROM built
// with `options`, the modules loaded and the project opened. Built once per bench program; a
// bench's own state derives from it.
struct DemoProject {
    explicit DemoProject(const char* run_dir_template, const lanternox_demo::DemoOptions& options = {}) {
        if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display: run under xvfb-run");
        Gtk::Main::init_gtkmm_internals();
        start_run_dir(run_dir_template);
        const auto rom = run_dir() / "demo.nds";
        lanternox_demo::write_demo_rom(rom, options);
        settings = std::make_unique<lanternox::LanternoxSettingsStore>();
        lanternox::Modules::reset();
        lanternox::load_modules(*settings);
        project = std::make_shared<lanternox::RomProject>(rom, nullptr);
        project->load();
    }

    std::unique_ptr<lanternox::LanternoxSettingsStore> settings;
    std::shared_ptr<lanternox::RomProject> project;
};

}  // namespace lxbench
