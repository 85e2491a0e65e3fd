#pragma once

#include <cstddef>
#include <functional>

namespace kiln::network {

// The worker threads of the network classes. Each is started from the main
// thread, tracked, and stopped and joined when the director is purged (or
// when stopAll is called), so no transfer outlives the engine. Results reach
// the main thread through one queue drained by the director's scheduler in
// posting order; tasks still queued when the workers stop are destroyed on
// the main thread without running.
class WorkerThreads {
public:
    // A long-lived worker that owns its thread (a WebSocket connection).
    class Stoppable {
    public:
        virtual ~Stoppable() = default;
        // Asks the worker to end soon; any thread may call it.
        virtual void requestStop() = 0;
        // Waits for the worker to end; main thread.
        virtual void joinWorker() = 0;
    };

    // Sends later hand-offs to the director in use and stops the workers
    // when it is purged. Main thread; start and add do it themselves.
    static void attach();
    // Runs `body` on a new tracked thread. Main thread.
    static void start(std::function<void()> body);
    // Queues `task` for the main thread. Any thread; the task is moved in, so
    // whatever it captures is destroyed on the main thread.
    static void post(std::function<void()> task);
    // True while stopAll runs: transfers abort and waits end early.
    static bool stopping();
    // Sleeps up to `milliseconds`; false when stopping cut the wait short.
    static bool sleepFor(int milliseconds);

    static void add(Stoppable* worker);
    static void remove(Stoppable* worker);

    // Stops and joins every worker and drops the undelivered tasks. Main thread.
    static void stopAll();
    // Threads started and not yet joined, finished ones included.
    static size_t threadCount();
    // Runs the queued tasks now (the scheduler's hand-off does the same). Main thread.
    static void runPostedTasks();
};

} // namespace kiln::network
