#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Ref.h"

namespace KilnAudio::platform {

// One unit of work for an operation queue; subclasses override `main`.
class Operation : public kiln::Ref {
public:
    virtual void main() {}
};

// The platform's operation queue, as the audio classes use it: operations run
// one after another, in the order added, on the queue's own thread. The queue
// retains its operations and gives them back on the thread that waits for it
// or destroys it (so reference counts are only touched there); destruction
// waits for every added operation.
class OperationQueue {
public:
    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(Operation* operation);
    // Blocks until every added operation has run, then releases them.
    void waitUntilAllOperationsAreFinished();
    // A suspended queue starts no further operation until resumed.
    void setSuspended(bool suspended);
    bool isSuspended() const;
    // Operations added and not yet finished.
    size_t operationCount() const;

    // Test hook: queues created afterwards start suspended.
    static void setNewQueuesSuspended(bool suspended);

private:
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Operation*> _pending;
    std::vector<Operation*> _finished;
    bool _running = false;  // an operation is in `main`
    bool _suspended = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace KilnAudio::platform
