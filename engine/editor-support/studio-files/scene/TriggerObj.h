#pragma once

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio-files/scene/TriggerBase.h"

namespace kiln {
class EventDispatcher;
class EventListenerCustom;
} // namespace kiln

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;

// One trigger of a scene: when one of its events is sent and any of its
// conditions holds (or it has none), it runs its actions. Its events are
// custom events named by their ids in decimal.
class TriggerObj : public kiln::Ref {
public:
    static TriggerObj* create();

    // Unregisters the listeners still held: a destroyed trigger hears nothing.
    ~TriggerObj() override;

    virtual bool init();
    virtual bool detect();
    virtual void done();
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& entry);
    // `entry` is the trigger's node in a binary scene (its children are read).
    virtual void serialize(CsbLoader* loader, stExpCsbNode* entry);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    ssize_t getListenerCount() const { return _listeners.size(); }

protected:
    TriggerObj();

private:
    void listenTo(int eventId);

    kiln::Vector<BaseTriggerCondition*> _conditions;
    kiln::Vector<BaseTriggerAction*> _actions;
    unsigned int _id = static_cast<unsigned int>(-1);
    bool _enabled = true;
    kiln::Vector<kiln::EventListenerCustom*> _listeners;
    // Where the listeners were registered (the manager's dispatcher then).
    kiln::EventDispatcher* _dispatcher = nullptr;
};

} // namespace kilnstudio
