#pragma once

// The main-loop helpers of the tests: run what is ready, iterate until a condition holds within a
// bound, and fixed points among the timeouts of the code under test.

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace lxtest {

// Runs what the default main context has ready now, without waiting for timers.
inline void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A one-shot timeout of the default main context that a test starts as a fixed point among the
// timeouts of the code under test. GLib runs the timeouts of one priority in the order they fall
// due, and those due together in the order they were started. So when a mark of `delay` fires,
// every default-priority timeout of at most `delay` that was started before the mark has run, and
// none of at least `delay` that was started after it has. `at_fire` runs right then.
class TimeoutMark {
public:
    explicit TimeoutMark(std::chrono::milliseconds delay, std::function<void()> at_fire = {})
        : state(std::make_unique<State>()) {
        state->at_fire = std::move(at_fire);
        state->id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &TimeoutMark::fire,
                                       state.get(), nullptr);
    }
    ~TimeoutMark() {
        if (!state->fired) g_source_remove(state->id);
    }
    TimeoutMark(const TimeoutMark&) = delete;
    TimeoutMark& operator=(const TimeoutMark&) = delete;

    bool fired() const { return state->fired; }

    // Iterates the default main context until the mark fired. Each iteration may block: the mark
    // itself is due at the latest, so this always ends.
    void run_until_fired() {
        while (!state->fired) g_main_context_iteration(nullptr, TRUE);
    }

private:
    struct State {
        bool fired = false;
        guint id = 0;
        std::function<void()> at_fire;
    };

    static gboolean fire(gpointer data) {
        auto* mark = static_cast<State*>(data);
        mark->fired = true;
        if (mark->at_fire) mark->at_fire();
        return G_SOURCE_REMOVE;
    }

    std::unique_ptr<State> state;
};

// Runs the main loop until every timeout of at most `delay` that was started so far has run.
inline void run_past_timeouts(std::chrono::milliseconds delay) {
    TimeoutMark(delay).run_until_fired();
}

// Iterates the default main context until `done` holds or `seconds` passed; whether `done` holds.
// Each iteration may block: what the test waits for arrives through the main loop (an idle, a
// timeout, a reply from a worker, an event of the X server), and the bound is a source of its own.
inline bool iterate_until(const std::function<bool()>& done, double seconds = 5.0) {
    TimeoutMark bound(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    while (!done() && !bound.fired()) g_main_context_iteration(nullptr, TRUE);
    return done();
}

}  // namespace lxtest
