#include "lanternox/core/tasks/async_task_delegator.h"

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

#include "lanternox/core/tasks/main_loop.h"
#include "support/main_loop_marks.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

using std::chrono::milliseconds;

// How often a refused task is offered again, as the delegator promises.
constexpr milliseconds RETRY_INTERVAL(100);

// Iterates the default main context until `done` holds; false when it did not within `limit`.
using lxtest::iterate_until;

class AsyncTaskDelegatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Glib::init();
        // Keeps anything the run writes out of the user's configuration folder.
        temp_config.emplace();
        config_dir = temp_config->path();
        // Drain what earlier tests left on the loop.
        lxtest::drain_main_loop();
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
            // As a modal dialog would: the main loop runs all it has ready, the offers of the next
            // tasks included, inside this one.
            lxtest::drain_main_loop();
            log.push_back(name + " ends");
        };
    };
    AsyncTaskDelegator::run_task(task("first"));
    AsyncTaskDelegator::run_task(task("second"));
    AsyncTaskDelegator::run_task(task("third"));
    EXPECT_TRUE(log.empty()) << "tasks start only once the caller returned to the main loop";
    ASSERT_TRUE(iterate_until([&] { return log.size() == 6; }));
    EXPECT_EQ(log, (std::vector<std::string>{"first begins", "first ends", "second begins", "second ends",
                                             "third begins", "third ends"}));
}

TEST_F(AsyncTaskDelegatorTest, TaskStartedInsideARunningTaskWaitsForItInStepsOf100Ms) {
    bool inner_ran = false;
    bool inner_ran_inside_outer = false;
    bool outer_running = false;
    std::optional<lxtest::TimeoutMark> retry_after_outer;
    AsyncTaskDelegator::run_task([&] {
        outer_running = true;
        AsyncTaskDelegator::run_task([&] {
            inner_ran_inside_outer = outer_running;
            inner_ran = true;
        });
        // As a modal dialog would: the main loop runs inside this task, through the inner task's
        // first offer and two of its retries, each refused.
        lxtest::drain_main_loop();
        lxtest::run_past_timeouts(RETRY_INTERVAL);
        lxtest::run_past_timeouts(RETRY_INTERVAL);
        EXPECT_FALSE(inner_ran);
        outer_running = false;
        // The retry pending now was started before this mark: it comes first.
        retry_after_outer.emplace(RETRY_INTERVAL, [&] {
            EXPECT_TRUE(inner_ran) << "the next retry comes at most 100 ms after the running task ended";
        });
    });
    ASSERT_TRUE(iterate_until([&] { return retry_after_outer && retry_after_outer->fired(); }));
    EXPECT_TRUE(inner_ran);
    EXPECT_FALSE(inner_ran_inside_outer);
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
    lxtest::drain_main_loop();
    EXPECT_TRUE(later);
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
