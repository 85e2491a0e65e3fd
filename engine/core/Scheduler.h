#pragma once

#include <climits>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace kiln {

class SchedulerScriptHandlerEntry;
class Timer;

// A member function of a Ref that takes the elapsed time.
using SEL_SCHEDULE = void (Ref::*)(float);
#define KILN_SCHEDULE_SELECTOR(_SELECTOR) static_cast<kiln::SEL_SCHEDULE>(&_SELECTOR)

// A per-frame or interval callback that receives the (scaled) elapsed time.
using ccSchedulerFunc = std::function<void(float)>;

// Calls game code as time passes: per-frame callbacks ordered by priority,
// interval timers per target, script timers, and functions posted from other
// threads. Targets are identified by pointer and never retained.
class Scheduler : public Ref {
public:
    // The action manager's priority: runs before every other per-frame callback.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = INT_MIN + 1;
    // Repeat count meaning "for ever" (one less than the largest unsigned value).
    static constexpr unsigned int REPEAT_FOREVER = 4294967294u;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One frame; called by the director only.
    void update(float dt);

    // --- per-frame callbacks ---
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // --- interval timers ---
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    // Function-object timers identified by a text key per target.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target);

    // --- targets and global removal ---
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);

    // --- script timers ---
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int entryId);

    // --- cross-thread queue: the only operation safe from other threads ---
    void performFunctionInKilnThread(const std::function<void()>& function);
    // Runs what other threads queued (update does it too); main thread. The
    // director calls it while paused, when update does not run.
    void runFunctionsToPerform();

    // Introspection used by tests and the debug console.
    size_t getScriptEntryCount() const { return _scriptHandlerEntries.size(); }

private:
    struct UpdateEntry;
    struct UpdateHashEntry;
    struct TimerElement;
    // A doubly-linked list of per-frame entries; the tail makes appends constant time.
    struct UpdateList {
        UpdateEntry* head = nullptr;
        UpdateEntry* tail = nullptr;
    };

    void appendIn(UpdateList* list, const ccSchedulerFunc& callback, void* target, bool paused);
    void priorityIn(UpdateList* list, const ccSchedulerFunc& callback, void* target, int priority,
                    bool paused);
    void runUpdateList(UpdateList* list, float dt);
    void removeMarkedIn(UpdateList* list);
    void unscheduleUpdatesIn(UpdateList* list, int minPriority);
    void removeUpdateFromHash(UpdateEntry* entry);
    void removeHashElement(TimerElement* element);
    TimerElement* findTimerElement(void* target);
    TimerElement* findOrCreateTimerElement(void* target, bool paused);
    void removeTimerAt(TimerElement* element, size_t index);
    // Both the target's timers and its per-frame update.
    void setTargetPaused(void* target, bool paused);
    void runScriptHandlerEntries(float dt);

    float _timeScale = 1.0f;
    UpdateList _updatesNegList;
    UpdateList _updates0List;
    UpdateList _updatesPosList;
    std::unordered_map<void*, UpdateHashEntry*> _hashForUpdates;
    // Timer elements in insertion order, plus a lookup by target.
    std::list<TimerElement*> _timerOrder;
    std::unordered_map<void*, TimerElement*> _hashForTimers;
    TimerElement* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    std::vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;  // retained
    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
};

}  // namespace kiln
