#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace lxtest {

// Counts the threads that called watch_current_thread() and have ended since. A thread's local
// objects go only after its function returned, so a counted thread has done everything it was
// going to do (results it handed to another thread included). For threads the code under test
// starts and runs test code on (a source, a callback), where it offers no other sign of its end.
class ThreadEnds {
public:
    // Counts the calling thread once, when it ends. Calling it again on that thread changes nothing.
    void watch_current_thread() const {
        thread_local Watcher watcher;
        watcher.add(state);
    }

    std::size_t count() const {
        std::lock_guard lock(state->mutex);
        return state->ended;
    }

    // Waits until `expected` watched threads have ended; false when `bound` passed first.
    bool wait_for(std::size_t expected, std::chrono::milliseconds bound = std::chrono::seconds(10)) const {
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, bound, [&] { return state->ended >= expected; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t ended = 0;
    };

    struct Watcher {
        std::vector<std::shared_ptr<State>> counters;
        void add(const std::shared_ptr<State>& counter) {
            if (std::find(counters.begin(), counters.end(), counter) == counters.end()) counters.push_back(counter);
        }
        ~Watcher() {
            for (auto& counter : counters) {
                {
                    std::lock_guard lock(counter->mutex);
                    ++counter->ended;
                }
                counter->changed.notify_all();
            }
        }
    };

    std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace lxtest
