/*
 * Holds process-wide state behind CoreServices's static calls: the current services object, the
 * factory get() uses to create one on first demand, and a mutex-guarded list of worker-stop
 * functions. The functions run in the order they were registered.
 */
#include "core/CoreServices.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kiln {

namespace {

CoreServices* s_current = nullptr;
CoreServices* (*s_factory)() = nullptr;

std::mutex s_workerStopsMutex;
std::vector<void (*)()> s_workerStops;

} // namespace

CoreServices* CoreServices::get() {
    if (!s_current && s_factory) {
        // The factory's return value is ignored and s_current is read afterwards, so the factory
        // must register its object through setCurrent, or get() still answers null.
        s_factory();
    }
    return s_current;
}

CoreServices* CoreServices::peek() { return s_current; }

void CoreServices::setCurrent(CoreServices* services) { s_current = services; }

void CoreServices::setFactory(CoreServices* (*factory)()) { s_factory = factory; }

void CoreServices::addWorkerStop(void (*stop)()) {
    std::lock_guard<std::mutex> lock(s_workerStopsMutex);
    // Null stops and repeats of one already listed are ignored.
    if (stop && std::find(s_workerStops.begin(), s_workerStops.end(), stop) == s_workerStops.end()) {
        s_workerStops.push_back(stop);
    }
}

void CoreServices::stopWorkers() {
    // One at a time and unlocked while it runs: a stop may register another.
    for (size_t i = 0;; ++i) {
        void (*stop)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_workerStopsMutex);
            // The size is read again on each pass, so stops added by an earlier stop also run.
            if (i >= s_workerStops.size()) {
                break;
            }
            stop = s_workerStops[i];
        }
        stop();
    }
}

} // namespace kiln
