/*
 * Runs game callbacks as time passes, through three kinds of storage. Per-frame entries sit in
 * three linked lists chosen by the sign of their priority, with a hash from target to entry.
 * Interval timers are grouped per target in elements kept in first-scheduled order, with a hash
 * for lookup. Script entries sit in a vector. `update` runs the three lists (negative, zero,
 * positive), then each target's timers, then purges marked entries, then script entries and
 * finally functions queued from other threads. While it runs, `_updateHashLocked` and the salvage
 * flags turn removals into marks or extra retains, so nothing being walked or stepped is freed
 * under the loop.
 */
#include "core/Scheduler.h"

#include <new>

#include "core/SchedulerScriptHandlerEntry.h"
#include "core/Timer.h"
#include "core/TimerScriptHandler.h"
#include "core/TimerTargetCallback.h"
#include "core/TimerTargetSelector.h"

namespace kiln {

// A node of an UpdateList. `markedForDeletion` is set when removal is asked for during `update`;
// `removeMarkedIn` unlinks and deletes the node afterwards.
struct Scheduler::UpdateEntry {
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    ccSchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// Finds a target's one per-frame entry and the list holding it, so removal needs no list search.
// `_hashForUpdates` is keyed by target, so a target has at most one such entry.
struct Scheduler::UpdateHashEntry {
    UpdateList* list = nullptr;
    UpdateEntry* entry = nullptr;
    void* target = nullptr;
};

// `timerIndex` and `currentTimer` record where `update` is in this target's timers.
// `currentTimerSalvaged` means an extra retain was taken so the running timer outlives its
// removal. `position` lets `removeHashElement` erase from `_timerOrder` in constant time.
struct Scheduler::TimerElement {
    std::vector<Timer*> timers;  // retained
    void* target = nullptr;
    int timerIndex = 0;
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;
    bool paused = false;
    std::list<TimerElement*>::iterator position;
};

namespace {

// Where the timer of one kind that `matches` stands in a target's list, or -1:
// a target holds at most one timer per selector and one per key.
template <class TimerKind, class Match>
int indexOfTimer(const std::vector<Timer*>& timers, Match matches) {
    // The dynamic_cast skips timers of the other kind, so a selector timer and a keyed timer never
    // match each other.
    for (size_t i = 0; i < timers.size(); ++i) {
        auto* timer = dynamic_cast<TimerKind*>(timers[i]);
        if (timer && matches(*timer)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int selectorTimerIndex(const std::vector<Timer*>& timers, SEL_SCHEDULE selector) {
    return indexOfTimer<TimerTargetSelector>(
        timers, [selector](const TimerTargetSelector& timer) { return timer.getSelector() == selector; });
}

int keyedTimerIndex(const std::vector<Timer*>& timers, const std::string& key) {
    return indexOfTimer<TimerTargetCallback>(
        timers, [&key](const TimerTargetCallback& timer) { return timer.getKey() == key; });
}

// Scheduling a timer the target already holds only changes its interval;
// otherwise the timer `make` builds (null when memory runs out) joins the
// list, which holds the only reference.
template <class Make>
void scheduleTimer(std::vector<Timer*>& timers, int existing, float interval, Make make) {
    // An already scheduled timer keeps its callback, repeat count, delay and paused state; the new
    // call only changes its interval.
    if (existing >= 0) {
        timers[static_cast<size_t>(existing)]->setInterval(interval);
        return;
    }
    // A failed allocation adds nothing to the list.
    if (Timer* timer = make()) {
        timers.push_back(timer);
    }
}

// Works for any node with prev/next and any list with head/tail; the entry must not already be
// linked.
template <class E, class L>
void listAppend(L* list, E* entry) {
    entry->next = nullptr;
    entry->prev = list->tail;
    if (list->tail) {
        list->tail->next = entry;
    } else {
        list->head = entry;
    }
    list->tail = entry;
}

// `before` must already be in `list`; inserting before the head makes the entry the new head.
template <class E, class L>
void listInsertBefore(L* list, E* before, E* entry) {
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev) {
        before->prev->next = entry;
    } else {
        list->head = entry;
    }
    before->prev = entry;
}

// The entry must be in `list`. Its links are cleared, but the caller still owns and deletes it.
template <class E, class L>
void listRemove(L* list, E* entry) {
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        list->head = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        list->tail = entry->prev;
    }
    entry->prev = entry->next = nullptr;
}

}  // namespace

// `unscheduleAllWithMinPriority` and `runFunctionsToPerform` reserve the same sizes again after
// swapping these vectors out.
Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
}

// Releases every timer and script entry. Targets are never retained, so none are released.
Scheduler::~Scheduler() { unscheduleAll(); }

// ---------------------------------------------------------------------------
// Per-frame callbacks

void Scheduler::appendIn(UpdateList* list, const ccSchedulerFunc& callback, void* target,
                         bool paused) {
    // Priority-0 entries keep call order. The hash slot is overwritten, so any previous entry for
    // this target must already be gone (`schedulePerFrame` removes it first).
    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = 0;
    entry->paused = paused;
    listAppend(list, entry);

    auto* hashEntry = new UpdateHashEntry();
    hashEntry->list = list;
    hashEntry->entry = entry;
    hashEntry->target = target;
    _hashForUpdates[target] = hashEntry;
}

void Scheduler::priorityIn(UpdateList* list, const ccSchedulerFunc& callback, void* target,
                           int priority, bool paused) {
    auto* entry = new UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Skips every entry whose priority is less than or equal to the new one, so equal priorities
    // keep scheduling order. For example, with 1, 3, 3, 5 and a new 3, the walk stops at 5 and
    // inserts before it.
    UpdateEntry* before = list->head;
    while (before && before->priority <= priority) {
        before = before->next;
    }
    if (before) {
        listInsertBefore(list, before, entry);
    } else {
        listAppend(list, entry);
    }

    auto* hashEntry = new UpdateHashEntry();
    hashEntry->list = list;
    hashEntry->entry = entry;
    hashEntry->target = target;
    _hashForUpdates[target] = hashEntry;
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority,
                                 bool paused) {
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        UpdateHashEntry* hashEntry = found->second;
        UpdateEntry* head = hashEntry->list->head;
        // While an update walks the lists an entry must not be relinked, so the
        // existing one is kept and only revived.
        if ((head && head->priority == priority) || _updateHashLocked) {
            hashEntry->entry->markedForDeletion = false;
            hashEntry->entry->paused = paused;
            return;
        }
        // Outside an update the old entry is unlinked and deleted, so the new one goes into
        // whichever list its priority selects.
        unscheduleUpdate(target);
    }

    // For example, -5 goes to the negative list, 0 to the zero list and 7 to the positive list.
    // PRIORITY_SYSTEM, the smallest int, goes to the head of the negative list and so runs first.
    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::removeUpdateFromHash(UpdateEntry* entry) {
    // Looks the target up again and removes whatever entry the hash holds for it; an unknown
    // target is a no-op.
    auto found = _hashForUpdates.find(entry->target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    UpdateHashEntry* hashEntry = found->second;
    listRemove(hashEntry->list, hashEntry->entry);
    delete hashEntry->entry;
    _hashForUpdates.erase(found);
    delete hashEntry;
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) {
        return;
    }
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) {
        return;
    }
    // During an update, a mark defers the unlink to `removeMarkedIn`; `runUpdateList` already
    // skips marked entries.
    if (_updateHashLocked) {
        found->second->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(found->second->entry);
    }
}

// ---------------------------------------------------------------------------
// Interval timers

Scheduler::TimerElement* Scheduler::findTimerElement(void* target) {
    auto found = _hashForTimers.find(target);
    return found == _hashForTimers.end() ? nullptr : found->second;
}

Scheduler::TimerElement* Scheduler::findOrCreateTimerElement(void* target, bool paused) {
    TimerElement* element = findTimerElement(target);
    // `paused` applies only to a newly created element; an existing one keeps its state. Appending
    // to `_timerOrder` fixes the order in which `update` steps targets.
    if (!element) {
        element = new TimerElement();
        element->target = target;
        element->paused = paused;
        element->timers.reserve(10);
        element->position = _timerOrder.insert(_timerOrder.end(), element);
        _hashForTimers[target] = element;
    }
    return element;
}

// Releases every timer and deletes the element. The caller must not still be stepping it, which
// `_currentTargetSalvaged` guards against.
void Scheduler::removeHashElement(TimerElement* element) {
    for (Timer* timer : element->timers) {
        timer->release();
    }
    element->timers.clear();
    _timerOrder.erase(element->position);
    _hashForTimers.erase(element->target);
    delete element;
}

void Scheduler::removeTimerAt(TimerElement* element, size_t index) {
    Timer* timer = element->timers[index];
    // Without this retain, the release below could free the timer whose `update` is still on the
    // stack; `update` drops the extra reference after the step.
    if (timer == element->currentTimer && !element->currentTimerSalvaged) {
        // It is running: keep it alive until its step ends.
        timer->retain();
        element->currentTimerSalvaged = true;
    }
    element->timers.erase(element->timers.begin() + static_cast<std::ptrdiff_t>(index));
    timer->release();

    // Removing at or before the running index shifts later timers down one, so the loop's
    // increment lands on the next unstepped timer. For example, while stepping index 2, removing
    // index 1 or 2 sets timerIndex to 1, and the increment reaches the timer formerly at 3.
    if (element->timerIndex >= static_cast<int>(index)) {
        element->timerIndex -= 1;
    }

    // An empty element is deleted at once unless `update` is stepping it; then deletion waits for
    // the check after its step.
    if (element->timers.empty()) {
        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused) {
    if (!selector || !target) {
        return;
    }
    TimerElement* element = findOrCreateTimerElement(target, paused);
    // The lambda captures by reference and is safe because `scheduleTimer` calls it before
    // returning.
    scheduleTimer(element->timers, selectorTimerIndex(element->timers, selector), interval, [&]() {
        auto* timer = new (std::nothrow) TimerTargetSelector();
        if (timer) {
            timer->initWithSelector(this, selector, target, interval, repeat, delay);
        }
        return timer;
    });
}

// Repeats for ever with no delay.
void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval,
                         unsigned int repeat, float delay, bool paused, const std::string& key) {
    // A key only has to be unique within one target; different targets may reuse it.
    if (!callback || !target) {
        return;
    }
    TimerElement* element = findOrCreateTimerElement(target, paused);
    scheduleTimer(element->timers, keyedTimerIndex(element->timers, key), interval, [&]() {
        auto* timer = new (std::nothrow) TimerTargetCallback();
        if (timer) {
            timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
        }
        return timer;
    });
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (!selector || !target) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    // With no element or no match the index is -1 and nothing changes.
    const int index = element ? selectorTimerIndex(element->timers, selector) : -1;
    if (index >= 0) {
        removeTimerAt(element, static_cast<size_t>(index));
    }
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (key.empty() || !target) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    const int index = element ? keyedTimerIndex(element->timers, key) : -1;
    if (index >= 0) {
        removeTimerAt(element, static_cast<size_t>(index));
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) {
    TimerElement* element = target ? findTimerElement(target) : nullptr;
    return element && keyedTimerIndex(element->timers, key) >= 0;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) {
    // A null selector or target answers false without a lookup.
    TimerElement* element = (selector && target) ? findTimerElement(target) : nullptr;
    return element && selectorTimerIndex(element->timers, selector) >= 0;
}

// ---------------------------------------------------------------------------
// Targets and global removal

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) {
        return;
    }
    TimerElement* element = findTimerElement(target);
    if (element) {
        // Checks whether the running timer belongs to this target, then salvages it as
        // `removeTimerAt` does before every timer is released.
        bool ownsRunning = false;
        for (Timer* timer : element->timers) {
            if (timer == element->currentTimer) {
                ownsRunning = true;
                break;
            }
        }
        if (ownsRunning && !element->currentTimerSalvaged) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        for (Timer* timer : element->timers) {
            timer->release();
        }
        element->timers.clear();

        if (_currentTarget == element) {
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    // The target's per-frame entry goes too, but script entries are not touched.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleUpdatesIn(UpdateList* list, int minPriority) {
    for (UpdateEntry* entry = list->head; entry;) {
        // The successor is read first: outside an update, `unscheduleUpdate` deletes the entry.
        UpdateEntry* next = entry->next;
        if (entry->priority >= minPriority) {
            unscheduleUpdate(entry->target);
        }
        entry = next;
    }
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Targets are copied first because `unscheduleAllForTarget` erases elements from
    // `_timerOrder`. Every target loses its timers whatever `minPriority` is; only per-frame
    // entries are filtered.
    std::vector<void*> targets;
    targets.reserve(_timerOrder.size());
    for (TimerElement* element : _timerOrder) {
        targets.push_back(element->target);
    }
    for (void* target : targets) {
        unscheduleAllForTarget(target);
    }

    // For example, a `minPriority` of 1 leaves the negative and zero lists alone and removes
    // positive entries of priority 1 or more.
    if (minPriority < 0) {
        unscheduleUpdatesIn(&_updatesNegList, minPriority);
    }
    if (minPriority <= 0) {
        unscheduleUpdatesIn(&_updates0List, minPriority);
    }
    unscheduleUpdatesIn(&_updatesPosList, minPriority);

    // All script entries are released whatever the priority. The member vector is emptied before
    // any release runs, which is what the size check in `runScriptHandlerEntries` relies on.
    std::vector<SchedulerScriptHandlerEntry*> entries;
    entries.swap(_scriptHandlerEntries);
    _scriptHandlerEntries.reserve(20);
    for (SchedulerScriptHandlerEntry* entry : entries) {
        entry->release();
    }
}

// Since PRIORITY_SYSTEM is the smallest int, every per-frame entry qualifies.
void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::pauseTarget(void* target) { setTargetPaused(target, true); }

void Scheduler::resumeTarget(void* target) { setTargetPaused(target, false); }

// Creates nothing for an unknown target; script entries are unaffected.
void Scheduler::setTargetPaused(void* target, bool paused) {
    if (TimerElement* element = findTimerElement(target)) {
        element->paused = paused;
    }
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        found->second->entry->paused = paused;
    }
}

bool Scheduler::isTargetPaused(void* target) {
    // When both exist, the timer element's state is the answer.
    if (TimerElement* element = findTimerElement(target)) {
        return element->paused;
    }
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        return found->second->entry->paused;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Script timers

unsigned int Scheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    SchedulerScriptHandlerEntry* entry =
        SchedulerScriptHandlerEntry::create(static_cast<int>(handler), interval, paused);
    // 0 means the entry could not be created. Otherwise the scheduler holds one reference until
    // the entry is purged or everything is unscheduled.
    if (!entry) {
        return 0;
    }
    entry->retain();
    _scriptHandlerEntries.push_back(entry);
    return static_cast<unsigned int>(entry->getEntryId());
}

void Scheduler::unscheduleScriptEntry(unsigned int entryId) {
    // Searches from the newest entry and only marks it. The erase and release happen on the next
    // `runScriptHandlerEntries`, and an unknown id is ignored.
    for (auto it = _scriptHandlerEntries.rbegin(); it != _scriptHandlerEntries.rend(); ++it) {
        if (static_cast<unsigned int>((*it)->getEntryId()) == entryId) {
            (*it)->markedForDeletion();
            return;
        }
    }
}

void Scheduler::runScriptHandlerEntries(float dt) {
    // Walking backwards lets the erase at i leave unvisited entries in place. Entries added during
    // the walk land beyond i and first run next frame.
    for (int i = static_cast<int>(_scriptHandlerEntries.size()) - 1; i >= 0; --i) {
        // A callback may have removed every entry (unscheduleAll): stop the walk.
        if (i >= static_cast<int>(_scriptHandlerEntries.size())) {
            break;
        }
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries[static_cast<size_t>(i)];
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(_scriptHandlerEntries.begin() + i);
            entry->release();
        } else if (!entry->isPaused()) {
            // Kept alive across the call: the script may unschedule everything.
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
    }
}

// ---------------------------------------------------------------------------
// Cross-thread queue

void Scheduler::performFunctionInKilnThread(const std::function<void()>& function) {
    // Only queues the function; it runs on the thread that calls `update` or
    // `runFunctionsToPerform`.
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

// ---------------------------------------------------------------------------
// Frame

void Scheduler::runUpdateList(UpdateList* list, float dt) {
    // The successor is read first: removals during the walk only mark entries.
    for (UpdateEntry* entry = list->head; entry;) {
        UpdateEntry* next = entry->next;
        if (!entry->paused && !entry->markedForDeletion) {
            entry->callback(dt);
        }
        entry = next;
    }
}

void Scheduler::removeMarkedIn(UpdateList* list) {
    for (UpdateEntry* entry = list->head; entry;) {
        UpdateEntry* next = entry->next;
        if (entry->markedForDeletion) {
            removeUpdateFromHash(entry);
        }
        entry = next;
    }
}

void Scheduler::update(float dt) {
    // While set, `unscheduleUpdate` only marks entries and `schedulePerFrame` revives existing
    // ones instead of relinking them.
    _updateHashLocked = true;

    // The scaled time reaches per-frame callbacks, timers and script entries; for example, a scale
    // of 0.5 turns 0.016 into 0.008.
    if (_timeScale != 1.0f) {
        dt *= _timeScale;
    }

    // Lists run from negative to positive, so smaller priority values run earlier.
    runUpdateList(&_updatesNegList, dt);
    runUpdateList(&_updates0List, dt);
    runUpdateList(&_updatesPosList, dt);

    // Elements appended during the walk are reached and stepped this same frame.
    for (auto it = _timerOrder.begin(); it != _timerOrder.end();) {
        TimerElement* element = *it;
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The size is read again each step, so timers added during a step run, and
            // `removeTimerAt` keeps the index correct across removals.
            for (element->timerIndex = 0;
                 element->timerIndex < static_cast<int>(element->timers.size());
                 ++element->timerIndex) {
                element->currentTimer = element->timers[static_cast<size_t>(element->timerIndex)];
                element->currentTimerSalvaged = false;

                element->currentTimer->update(dt);

                // Drops the extra reference taken by `removeTimerAt` or `unscheduleAllForTarget`,
                // which may delete the timer here.
                if (element->currentTimerSalvaged) {
                    element->currentTimer->release();
                }
                element->currentTimer = nullptr;
            }
        }

        // The iterator moves on before `removeHashElement`, which erases the current element from
        // `_timerOrder` and would otherwise leave the iterator dangling.
        ++it;
        // A target whose timers were all removed during its step, but which got a new timer in the
        // same frame, stays.
        if (_currentTargetSalvaged && _currentTarget->timers.empty()) {
            removeHashElement(_currentTarget);
        }
    }

    // Marked entries are purged only after all three lists have run.
    removeMarkedIn(&_updatesNegList);
    removeMarkedIn(&_updates0List);
    removeMarkedIn(&_updatesPosList);

    // Script entries and queued functions run after the unlock, so their calls to
    // `unscheduleUpdate` take effect at once.
    _updateHashLocked = false;
    _currentTarget = nullptr;

    runScriptHandlerEntries(dt);
    runFunctionsToPerform();
}

void Scheduler::runFunctionsToPerform() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Swapping under the lock and calling outside it lets a function queue more work without
        // blocking on the mutex; that work runs on the next call.
        if (!_functionsToPerform.empty()) {
            functions.swap(_functionsToPerform);
            _functionsToPerform.reserve(30);
        }
    }
    for (const auto& function : functions) {
        function();
    }
}

}  // namespace kiln
