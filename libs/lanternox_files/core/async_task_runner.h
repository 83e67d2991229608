#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace lanternox_files {

// Runs tasks one after another on a worker thread of its own, for callers that must not block
// the thread they are on. One runner per process; its worker starts with the first task.
class AsyncTaskRunner {
public:
    static AsyncTaskRunner& instance();

    // Queues `task` on the worker. A failure escaping a task is dropped: tasks report their own
    // results and failures (usually by posting to the main loop).
    void run_task(std::function<void()> task);

    // Lets the worker finish the tasks queued so far, then stops it and waits for it. Does nothing
    // when no worker runs; a later run_task starts a new one. Called from inside a task it does not
    // wait (the worker cannot wait for itself) and the worker stops after that task's queue.
    static void end();

    ~AsyncTaskRunner();
    AsyncTaskRunner(const AsyncTaskRunner&) = delete;
    AsyncTaskRunner& operator=(const AsyncTaskRunner&) = delete;

private:
    struct Worker;
    AsyncTaskRunner() = default;
    void stop();

    std::mutex mutex;
    std::shared_ptr<Worker> worker;
};

}  // namespace lanternox_files
