/*
 * Each lock is a function-local static, created on first use and shared by all callers.
 */
#include "lanternox/core/ssb_debugger/debugger_locks.h"

namespace lanternox {

std::mutex& file_load_lock() {
    static std::mutex lock;
    return lock;
}

std::mutex& save_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace lanternox
