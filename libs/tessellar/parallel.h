#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tessellar {

// Runs fn(i) for every i below count on a few threads. Each call must only write what belongs to
// its own i, so results never depend on how the work was spread.
template <class Fn>
void parallel_for(size_t count, const Fn& fn, size_t min_per_thread = 1) {
    const size_t hardware = std::max<size_t>(1, std::thread::hardware_concurrency());
    const size_t threads = std::min({hardware, size_t{16}, count / std::max<size_t>(1, min_per_thread)});
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto work = [&] {
        try {
            for (size_t i = next++; i < count; i = next++) fn(i);
        } catch (...) {
            std::lock_guard lock(failure_lock);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (...) {
            break;  // no more threads to be had: the ones running share the work
        }
    }
    work();
    for (auto& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tessellar
