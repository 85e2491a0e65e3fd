/*
 * Threads started in the constructor each run threadFunc, which waits on _wake until a task is
 * queued or _running is cleared, then runs the front task outside the lock. addTask queues under
 * _mutex and wakes one thread. destroy clears _running and the queue, wakes every thread and joins
 * them.
 */
#include "audio/openal/AudioEngineThreadPool.h"

namespace kiln::experimental {

AudioEngineThreadPool::AudioEngineThreadPool(int threads) {
    for (int i = 0; i < threads; ++i) {
        _threads.emplace_back([this] { threadFunc(); });
    }
}

AudioEngineThreadPool::~AudioEngineThreadPool() { destroy(); }

void AudioEngineThreadPool::addTask(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // After destroy, tasks are dropped, so a play after shutdown starts no decode.
        if (!_running) {
            return;
        }
        _tasks.push_back(std::move(task));
    }
    _wake.notify_one();
}

void AudioEngineThreadPool::destroy() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
        // Clearing destroys the pending tasks and whatever they capture.
        _tasks.clear();
    }
    _wake.notify_all();
    for (std::thread& thread : _threads) {
        // The joinable check lets the destructor call destroy a second time harmlessly.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

size_t AudioEngineThreadPool::pendingTaskCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _tasks.size();
}

void AudioEngineThreadPool::threadFunc() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // Checking for work and starting to wait are one step under the lock.
        _wake.wait(lock, [this] { return !_running || !_tasks.empty(); });
        // Returns even with tasks queued; destroy clears the queue in the same locked step.
        if (!_running) {
            return;
        }
        std::function<void()> task = std::move(_tasks.front());
        _tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // what the task holds goes before the lock is taken again
        lock.lock();
    }
}

} // namespace kiln::experimental
