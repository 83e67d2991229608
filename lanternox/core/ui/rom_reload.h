#pragma once

#include <functional>
#include <utility>

namespace lanternox {

// Saves the open ROM through the main window and opens it again once the save succeeded (the
// reopening replaces the project and every view). The main window installs it while it exists;
// with none installed nothing happens.
using RomSaveAndReload = std::function<void()>;

inline RomSaveAndReload& installed_rom_save_and_reload() {
    static RomSaveAndReload instance;
    return instance;
}

inline void set_rom_save_and_reload(RomSaveAndReload action) {
    installed_rom_save_and_reload() = std::move(action);
}

inline void save_and_reload_rom() {
    // A copy: the call may replace what is installed.
    if (RomSaveAndReload action = installed_rom_save_and_reload()) action();
}

}  // namespace lanternox
