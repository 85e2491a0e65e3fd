#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kiln::experimental {

// The audio engine's decoding workers: a fixed number of threads taking
// tasks in the order they were added. More tasks than threads wait their
// turn; the pool never grows. `destroy` drops tasks not yet started, lets
// running ones finish and joins every thread.
class AudioEngineThreadPool {
public:
    explicit AudioEngineThreadPool(int threads = 6);
    ~AudioEngineThreadPool();
    AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
    AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

    void addTask(std::function<void()> task);
    void destroy();

    int threadCount() const { return static_cast<int>(_threads.size()); }
    size_t pendingTaskCount() const;

private:
    void threadFunc();

    bool _running = true;
    std::vector<std::thread> _threads;
    std::deque<std::function<void()>> _tasks;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
};

} // namespace kiln::experimental
