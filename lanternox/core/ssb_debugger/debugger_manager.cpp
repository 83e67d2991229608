#include "lanternox/core/ssb_debugger/debugger_manager.h"

namespace lanternox {

// The debugger window itself joins here; until then it is never open.
DebuggerManager::DebuggerManager() = default;
DebuggerManager::~DebuggerManager() = default;
void DebuggerManager::open(Gtk::Window&) {}
bool DebuggerManager::close() { return true; }
bool DebuggerManager::check_save() { return true; }
void DebuggerManager::destroy() {}
bool DebuggerManager::is_opened() { return false; }
void DebuggerManager::handle_project_change() {}
void DebuggerManager::open_ssb(const std::string&, Gtk::Window&) {}
void DebuggerManager::on_script_added(const std::string&, const std::string&, const std::string&, const std::string&) {}
void DebuggerManager::on_script_removed(const std::string&) {}
void DebuggerManager::on_close() {}

}  // namespace lanternox
