/*
 * Runs added operations one at a time on the worker thread the constructor starts. Finished
 * operations are parked in a list and released only by a call to
 * waitUntilAllOperationsAreFinished. The destructor makes that call before it stops and joins the
 * worker.
 */
#include "audio/platform/OperationQueue.h"

#include <atomic>

namespace KilnAudio::platform {

namespace {
std::atomic<bool> s_newQueuesSuspended{false};
}

void OperationQueue::setNewQueuesSuspended(bool suspended) { s_newQueuesSuspended = suspended; }

// The test hook's flag is read once, here, so changing it later leaves existing queues as they
// are.
OperationQueue::OperationQueue() : _suspended(s_newQueuesSuspended.load()) {
    _thread = std::thread([this] { run(); });
}

OperationQueue::~OperationQueue() {
    // Every added operation still runs: callers rely on their work being done.
    setSuspended(false);
    // The resume just above lets a suspended queue drain; without it this wait would never return
    // while work is pending.
    waitUntilAllOperationsAreFinished();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void OperationQueue::addOperation(Operation* operation) {
    if (!operation) {
        return;
    }
    operation->retain();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(operation);
    }
    _wake.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::vector<Operation*> done;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Returns at once when nothing was added or everything has already run.
        _idle.wait(lock, [this] { return _pending.empty() && !_running; });
        done.swap(_finished);
    }
    for (Operation* operation : done) {
        operation->release();
    }
}

void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _suspended = suspended;
    }
    _wake.notify_all();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _suspended;
}

size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _pending.size() + (_running ? 1 : 0);
}

void OperationQueue::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // Once stopping, the worker still drains pending operations while unsuspended. It leaves
        // only when the list is empty or the queue is suspended.
        _wake.wait(lock, [this] { return _stopping || (!_suspended && !_pending.empty()); });
        if (_pending.empty() || _suspended) {
            return;  // stopping
        }
        Operation* operation = _pending.front();
        _pending.pop_front();
        _running = true;
        // The lock is dropped while main runs, so an operation may add to this queue. Waiting on
        // the queue from inside main would block for ever, since _running stays true.
        lock.unlock();
        operation->main();
        lock.lock();
        _running = false;
        _finished.push_back(operation);
        if (_pending.empty()) {
            _idle.notify_all();
        }
    }
}

} // namespace KilnAudio::platform
