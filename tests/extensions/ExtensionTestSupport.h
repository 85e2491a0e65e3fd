#pragma once

#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "core/ScriptEngineManager.h"
#include "extensions/Control.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
class Sprite;
}

namespace kiln::test {

// Records every control event a control sends to its target-action pairs.
class EventRecorder : public Ref {
public:
    static EventRecorder* create() {
        auto* recorder = new EventRecorder();
        recorder->autorelease();
        return recorder;
    }
    void onEvent(Ref* sender, extension::Control::EventType event) {
        events.push_back(static_cast<int>(event));
        senders.push_back(sender);
        if (hook) {
            hook(static_cast<int>(event));
        }
    }
    void listen(extension::Control* control, extension::Control::EventType mask) {
        control->addTargetWithActionForControlEvents(this, KILN_CONTROL_SELECTOR(EventRecorder::onEvent), mask);
    }
    int count(extension::Control::EventType event) const {
        int n = 0;
        for (int e : events) {
            n += e == static_cast<int>(event) ? 1 : 0;
        }
        return n;
    }

    std::vector<int> events;
    std::vector<Ref*> senders;
    std::function<void(int)> hook;
};

// A script engine that keeps the control masks and the common events sent.
class ScriptEventLog : public RecordingScriptEngine {
public:
    int sendEvent(ScriptEvent* evt) override;

    std::vector<int> controlMasks;
    std::vector<std::string> commonEvents;
};

// Installs a ScriptEventLog for the life of the object.
class ScopedScriptLog {
public:
    ScopedScriptLog();
    ~ScopedScriptLog();
    ScriptEventLog* log;
};

// A fixture with a temp folder for generated images and the engine's own
// resources (the colour picker sheet) on the search path.
class ExtensionFixture : public UiFixture {
public:
    ExtensionFixture();
    ~ExtensionFixture() override;

    // A sprite from a generated solid PNG of the given size.
    Sprite* solidSprite(int width, int height, const Color4B& colour = Color4B(255, 255, 255, 255));

    TempFolder folder;

private:
    std::vector<std::string> _searchPaths;
    int _serial = 0;
};

} // namespace kiln::test
