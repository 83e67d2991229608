#pragma once

#include <mutex>

namespace lanternox {

// Held while the debugger's loads of scripts run: one load at a time.
std::mutex& file_load_lock();
// Held while a script is saved. A save loads its script inside it, so file_load_lock is always
// taken after save_lock, never the other way round. Neither lock is re-entrant.
std::mutex& save_lock();

}  // namespace lanternox
