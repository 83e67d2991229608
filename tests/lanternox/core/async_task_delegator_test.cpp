#include "lanternox/core/async_task_delegator.h"

#include <glib.h>
#include <glibmm/exceptionhandler.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "lanternox/core/main_loop.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Iterates the default main context until `done` holds; false when it did not within `limit`.
bool iterate_until(const std::function<bool()>& done, milliseconds limit = milliseconds(3000)) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// What a modal dialog inside a task does: keep the main loop going for a while.
void nested_loop_for(milliseconds duration) {
    auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(milliseconds(1));
    }
}

class AsyncTaskDelegatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Glib::init();
        // Tests of the configuration file use their own folder; this one only needs to exist.
        temp_config.emplace();
        config_dir = temp_config->path();
        // Drain what earlier tests left on the loop.
        nested_loop_for(milliseconds(5));
    }
    void TearDown() override {
        temp_config.reset();
    }
    std::filesystem::path config_dir;
    std::optional<lxtest::TempConfigDir> temp_config;
};

TEST_F(AsyncTaskDelegatorTest, TasksStartInOrderEachRunningToItsEnd) {
    std::vector<std::string> log;
    auto task = [&log](std::string name) {
        return [&log, name] {
            log.push_back(name + " begins");
            // Give the main loop a chance to start the next task inside this one.
            nested_loop_for(milliseconds(20));
            log.push_back(name + " ends");
        };
    };
    AsyncTaskDelegator::run_task(task("first"));
    AsyncTaskDelegator::run_task(task("second"), false);
    AsyncTaskDelegator::run_task(task("third"));
    EXPECT_TRUE(log.empty()) << "tasks start only once the caller returned to the main loop";
    ASSERT_TRUE(iterate_until([&] { return log.size() == 6; }));
    EXPECT_EQ(log, (std::vector<std::string>{"first begins", "first ends", "second begins", "second ends",
                                             "third begins", "third ends"}));
}

TEST_F(AsyncTaskDelegatorTest, TaskStartedInsideARunningTaskWaitsForItInStepsOf100Ms) {
    Clock::time_point outer_end{}, inner_begin{};
    bool inner_ran_inside_outer = false;
    bool outer_running = false;
    AsyncTaskDelegator::run_task([&] {
        outer_running = true;
        AsyncTaskDelegator::run_task([&] {
            inner_ran_inside_outer = outer_running;
            inner_begin = Clock::now();
        });
        // The inner task's idle callback and at least two of its retries fire in here.
        nested_loop_for(milliseconds(250));
        outer_running = false;
        outer_end = Clock::now();
    });
    ASSERT_TRUE(iterate_until([&] { return inner_begin != Clock::time_point{}; }));
    EXPECT_FALSE(inner_ran_inside_outer);
    auto wait = std::chrono::duration_cast<milliseconds>(inner_begin - outer_end);
    EXPECT_GE(wait.count(), 0);
    EXPECT_LE(wait.count(), 100 + 60) << "the next retry comes at most 100 ms after the running task ended";
}

TEST_F(AsyncTaskDelegatorTest, EscapingFailuresLeaveNoTrace) {
    std::vector<std::string> log;
    AsyncTaskDelegator::run_task([&] {
        log.push_back("fails");
        throw std::runtime_error("lost");
    });
    AsyncTaskDelegator::run_task([&] {
        log.push_back("throws a number");
        throw 3;
    });
    AsyncTaskDelegator::run_task([&] { log.push_back("runs"); });
    ASSERT_TRUE(iterate_until([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"fails", "throws a number", "runs"}));
    // The runner is free again: a failed task must not leave it marked as busy.
    bool later = false;
    AsyncTaskDelegator::run_task([&] { later = true; });
    EXPECT_TRUE(iterate_until([&] { return later; }, milliseconds(50)));
}

TEST_F(AsyncTaskDelegatorTest, PostToMainLoopRunsOnTheMainThread) {
    auto main_thread = std::this_thread::get_id();
    std::thread::id ran_on;
    bool done = false;
    std::thread worker([&] { post_to_main_loop([&] { ran_on = std::this_thread::get_id(), done = true; }); });
    worker.join();
    ASSERT_TRUE(iterate_until([&] { return done; }));
    EXPECT_EQ(ran_on, main_thread);
}

TEST_F(AsyncTaskDelegatorTest, PostedFailureReachesTheExceptionHandlers) {
    std::string caught;
    auto connection = Glib::add_exception_handler([&caught] {
        try {
            throw;
        } catch (const std::exception& error) {
            caught = error.what();
        }
    });
    std::thread worker([] { post_to_main_loop([] { throw std::runtime_error("from the worker's result"); }); });
    worker.join();
    bool handled = iterate_until([&] { return !caught.empty(); });
    connection.disconnect();
    ASSERT_TRUE(handled);
    EXPECT_EQ(caught, "from the worker's result");
}

}  // namespace
}  // namespace lanternox
