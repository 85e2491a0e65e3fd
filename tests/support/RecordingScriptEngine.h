#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/ScriptEngineManager.h"

namespace kiln::test {

// A script engine that records what the engine core asks of it.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    struct NodeEvent {
        void* node;
        int action;
    };

    int scriptType = kScriptTypeLua;
    std::vector<Ref*> removedObjects;
    std::vector<int> removedHandlers;
    std::vector<int> eventKinds;
    std::vector<NodeEvent> nodeEvents;
    std::vector<ScheduleScriptData> scheduleEvents;
    bool calledFromScript = false;
    int sendEventResult = 0;
    int* destroyedCounter = nullptr;
    // Every call the engine core makes on this engine, and, where set, those
    // that came from a thread other than the one that made it (kept outside,
    // so that the count outlives the engine).
    std::atomic<int> calls{0};
    std::atomic<int>* offThreadCalls = nullptr;
    // Runs on each event after it is recorded, as a script's handler would.
    std::function<void(ScriptEvent* event)> onEvent;

    ~RecordingScriptEngine() override {
        if (destroyedCounter) {
            ++*destroyedCounter;
        }
    }

    int getScriptType() override {
        noteCall();
        return scriptType;
    }
    void removeScriptObjectByObject(Ref* obj) override {
        noteCall();
        removedObjects.push_back(obj);
    }
    void objectDying(Ref*) override { noteCall(); }
    void removeScriptHandler(int handler) override {
        noteCall();
        removedHandlers.push_back(handler);
    }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override;
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool v) override { calledFromScript = v; }
    bool isCalledFromScript() override { return calledFromScript; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    void noteCall() {
        ++calls;
        if (offThreadCalls && std::this_thread::get_id() != _maker) {
            ++*offThreadCalls;
        }
    }

    const std::thread::id _maker = std::this_thread::get_id();
};

} // namespace kiln::test
