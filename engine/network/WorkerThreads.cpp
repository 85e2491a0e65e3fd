/*
 * Tracks the engine's worker threads and long-lived Stoppable workers in one function-local State,
 * and carries results from workers to the main thread. start spawns a thread whose lambda sets a
 * shared done flag once the body returns, and reapFinished later joins those threads on the main
 * thread. post appends to a queue under queueMutex and asks the retained scheduler to call
 * runPostedTasks on the main thread, which drains the queue first in, first out. stopAll,
 * registered with CoreServices by attachToDirector, raises stopping, wakes sleepers and transfers,
 * joins every worker, drops queued tasks, releases the scheduler and lowers stopping again.
 */
#include "network/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/CoreServices.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "network/CurlSupport.h"

namespace kiln::network {

namespace {

// Pairs a tracked thread with the flag its lambda sets after the body returns; the flag is shared
// so reapFinished can tell finished threads from running ones without blocking.
struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

struct State {
    std::mutex mutex;  // threads, stoppables, scheduler
    std::vector<Worker> threads;
    std::vector<WorkerThreads::Stoppable*> stoppables;
    Scheduler* scheduler = nullptr;  // retained; where the hand-offs go

    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;

    // Read by worker loops through stopping() and sleepFor; stopAll sets it under sleepMutex so a
    // waiter can't miss the notify between checking the predicate and blocking.
    std::atomic<bool> stopping{false};
    std::mutex sleepMutex;
    std::condition_variable sleepWake;

    // At process exit without a purged director: no thread may be left
    // joinable, or the program would abort.
    ~State() {
        // Without this, a body that polls stopping() or sleeps in sleepFor would never return and
        // the join below would wait forever.
        stopping = true;
        sleepWake.notify_all();
        for (Worker& w : threads) {
            if (w.thread.joinable()) {
                w.thread.join();
            }
        }
    }
};

// A function-local static is built on first use and destroyed at exit, where ~State joins any
// threads still left.
State& state() {
    static State s;
    return s;
}

// Main thread: the director's purge stops the workers, and their results go
// to the scheduler of the director in use.
void attachToDirector(State& s) {
    CoreServices::addWorkerStop(&WorkerThreads::stopAll);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The scheduler is swapped only when the director's has changed; the new one is retained
    // before the old is released.
    if (scheduler != s.scheduler) {
        KILN_SAFE_RETAIN(scheduler);
        KILN_SAFE_RELEASE(s.scheduler);
        s.scheduler = scheduler;
    }
}

// Joins the threads whose body has returned. Main thread.
void reapFinished(State& s) {
    std::vector<Worker> finished;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Moves running workers (done false) before split and finished ones after it; order within
        // each side isn't kept, which is harmless because threads has no order.
        auto split = std::partition(s.threads.begin(), s.threads.end(),
                                    [](const Worker& w) { return !w.done->load(); });
        std::move(split, s.threads.end(), std::back_inserter(finished));
        s.threads.erase(split, s.threads.end());
    }
    // Joined outside the lock: these bodies have already returned, so join comes back promptly and
    // post or start aren't held up on s.mutex.
    for (Worker& w : finished) {
        w.thread.join();
    }
}

} // namespace

void WorkerThreads::attach() {
    attachToDirector(state());
}

void WorkerThreads::start(std::function<void()> body) {
    State& s = state();
    attachToDirector(s);
    // Reaping on each start keeps the list to running threads plus those finished since the last
    // reap.
    reapFinished(s);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done]() mutable {
        body();
        // Destroys the body's captures on the worker thread before done is set, so a thread found
        // done holds nothing of them.
        body = nullptr;
        done->store(true);
    });
    std::lock_guard<std::mutex> lock(s.mutex);
    s.threads.push_back(Worker{std::move(thread), std::move(done)});
}

void WorkerThreads::post(std::function<void()> task) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        s.queue.push_back(std::move(task));
    }
    // Each post schedules one drain, and a drain empties the whole queue, so later drains may find
    // nothing; with no scheduler the task waits for the next runPostedTasks.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.scheduler) {
        s.scheduler->performFunctionInKilnThread(&WorkerThreads::runPostedTasks);
    }
}

void WorkerThreads::runPostedTasks() {
    State& s = state();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(s.queueMutex);
            if (s.queue.empty()) {
                break;
            }
            // The task is popped under the lock and run outside it, so it may post again without
            // deadlocking; such a task runs in this same drain.
            task = std::move(s.queue.front());
            s.queue.pop_front();
        }
        task();
    }
    reapFinished(s);
}

bool WorkerThreads::stopping() {
    return state().stopping.load();
}

bool WorkerThreads::sleepFor(int milliseconds) {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.sleepMutex);
    // wait_for with a predicate returns the predicate's value, true when stopping was seen, so it
    // is negated; a plain timeout returns true.
    return !s.sleepWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&s] { return s.stopping.load(); });
}

void WorkerThreads::add(Stoppable* worker) {
    State& s = state();
    attachToDirector(s);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stoppables.push_back(worker);
}

void WorkerThreads::remove(Stoppable* worker) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stoppables.erase(std::remove(s.stoppables.begin(), s.stoppables.end(), worker), s.stoppables.end());
}

void WorkerThreads::stopAll() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.sleepMutex);
        s.stopping = true;
    }
    s.sleepWake.notify_all();
    wakeTransfers();

    std::vector<Worker> threads;
    std::vector<Stoppable*> stoppables;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        threads.swap(s.threads);
        // Stoppables are copied, not swapped: they stay registered until they call remove.
        stoppables = s.stoppables;
    }
    // All stops are requested before any join so the workers wind down in parallel.
    for (Stoppable* w : stoppables) {
        w->requestStop();
    }
    for (Worker& w : threads) {
        w.thread.join();
    }
    for (Stoppable* w : stoppables) {
        w->joinWorker();
    }

    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(s.queueMutex);
        // Swapped out and cleared outside queueMutex, so a capture whose destructor posts doesn't
        // deadlock.
        dropped.swap(s.queue);
    }
    dropped.clear();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        KILN_SAFE_RELEASE_NULL(s.scheduler);
    }
    // Lowered last, so workers started afterwards don't see a stale stop.
    s.stopping = false;
}

size_t WorkerThreads::threadCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.threads.size();
}

} // namespace kiln::network
