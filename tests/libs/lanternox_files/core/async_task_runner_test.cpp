#include "lanternox_files/core/async_task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lanternox_files {
namespace {

using namespace std::chrono_literals;

// Queues a task that fulfils the returned future, so a test can wait for everything queued
// before it without hanging forever when the runner is broken.
std::future<void> checkpoint() {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    AsyncTaskRunner::instance().run_task([done] { done->set_value(); });
    return future;
}

TEST(AsyncTaskRunnerTest, RunsTasksInOrderOffTheCallingThread) {
    auto& runner = AsyncTaskRunner::instance();
    std::latch release(1);
    std::vector<int> order;  // only touched by the worker until the checkpoint
    std::atomic<bool> off_thread{true};
    const auto caller = std::this_thread::get_id();

    // The first task blocks the worker, so the others queue up behind it.
    runner.run_task([&] {
        release.wait();
        order.push_back(0);
    });
    for (int i = 1; i <= 20; ++i) {
        runner.run_task([&, i] {
            if (std::this_thread::get_id() == caller) off_thread = false;
            order.push_back(i);
        });
    }
    auto done = checkpoint();
    EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
    release.count_down();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready);

    std::vector<int> expected;
    for (int i = 0; i <= 20; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(off_thread);
}

TEST(AsyncTaskRunnerTest, FailingTasksDoNotStopTheWorker) {
    auto& runner = AsyncTaskRunner::instance();
    std::atomic<int> count{0};
    runner.run_task([] { throw std::runtime_error("task failed"); });
    runner.run_task([] { throw 7; });
    runner.run_task([&] { ++count; });
    ASSERT_EQ(checkpoint().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(count, 1);
}

TEST(AsyncTaskRunnerTest, EndFinishesQueuedWorkAndCanBeRepeated) {
    auto& runner = AsyncTaskRunner::instance();
    std::atomic<int> count{0};
    for (int i = 0; i < 200; ++i) {
        runner.run_task([&] {
            std::this_thread::yield();
            ++count;
        });
    }
    AsyncTaskRunner::end();
    EXPECT_EQ(count, 200);
    AsyncTaskRunner::end();
    AsyncTaskRunner::end();

    // A task after end() starts a new worker.
    runner.run_task([&] { ++count; });
    ASSERT_EQ(checkpoint().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(count, 201);
    AsyncTaskRunner::end();
}

TEST(AsyncTaskRunnerTest, EndFromInsideATaskDoesNotDeadlock) {
    auto& runner = AsyncTaskRunner::instance();
    std::promise<void> ran_after;
    runner.run_task([] { AsyncTaskRunner::end(); });
    runner.run_task([&] { ran_after.set_value(); });  // queued on the worker that is stopping or its successor
    ASSERT_EQ(ran_after.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_EQ(checkpoint().wait_for(10s), std::future_status::ready);
    AsyncTaskRunner::end();
}

}  // namespace
}  // namespace lanternox_files
