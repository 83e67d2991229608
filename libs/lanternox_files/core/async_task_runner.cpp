#include "lanternox_files/core/async_task_runner.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace lanternox_files {

// Each worker keeps its own queue and stop flag, so a worker that is still draining after end()
// never picks up tasks meant for the one started after it.
struct AsyncTaskRunner::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread thread;

    static void run(const std::shared_ptr<Worker>& self) {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->stopping || !self->queue.empty(); });
                if (self->queue.empty()) return;
                task = std::move(self->queue.front());
                self->queue.pop_front();
            }
            try {
                task();
            } catch (...) {
                // Tasks handle their own failures; nothing here could report them.
            }
        }
    }
};

AsyncTaskRunner& AsyncTaskRunner::instance() {
    static AsyncTaskRunner runner;
    return runner;
}

AsyncTaskRunner::~AsyncTaskRunner() {
    stop();
}

void AsyncTaskRunner::run_task(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (!worker) {
        worker = std::make_shared<Worker>();
        worker->thread = std::thread(&Worker::run, worker);
    }
    {
        std::lock_guard worker_lock(worker->mutex);
        worker->queue.push_back(std::move(task));
    }
    worker->wake.notify_one();
}

void AsyncTaskRunner::end() {
    instance().stop();
}

void AsyncTaskRunner::stop() {
    std::shared_ptr<Worker> stopping;
    {
        std::lock_guard lock(mutex);
        stopping = std::move(worker);
        worker.reset();
    }
    if (!stopping) return;
    {
        std::lock_guard worker_lock(stopping->mutex);
        stopping->stopping = true;
    }
    stopping->wake.notify_all();
    if (stopping->thread.get_id() == std::this_thread::get_id()) {
        // The worker's own shared pointer keeps its state alive until it returns.
        stopping->thread.detach();
    } else {
        stopping->thread.join();
    }
}

}  // namespace lanternox_files
