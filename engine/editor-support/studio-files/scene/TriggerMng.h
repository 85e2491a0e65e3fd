#pragma once

#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Vector.h"
#include "editor-support/studio-files/scene/TriggerObj.h"

namespace kiln {
class EventDispatcher;
class EventListener;
} // namespace kiln

namespace kilnstudio {

class Armature;
class CsbLoader;
struct stExpCsbNode;

// A binding of an armature's movement events to trigger callbacks; nothing
// adds one yet, the manager only owns and frees them.
class ArmatureMovementDispatcher {
public:
    virtual ~ArmatureMovementDispatcher();
};

// Receives the triggers of every loaded scene: hands them to the script
// engine as JSON text when one is installed, else builds native triggers.
class TriggerMng {
public:
    static TriggerMng* getInstance();
    static void destroyInstance();
    // The manager when it exists; never makes one.
    static TriggerMng* peekInstance();

    virtual ~TriggerMng();
    TriggerMng(const TriggerMng&) = delete;
    TriggerMng& operator=(const TriggerMng&) = delete;

    // The JSON scene root (its "Triggers").
    void parse(const rapidjson::Value& root);
    // A binary scene's root children (the triggers are child 13).
    void parse(CsbLoader* loader, stExpCsbNode* rootChildren, int count);
    // The binary triggers (root child 13) in their JSON form.
    void buildJson(rapidjson::Document& doc, CsbLoader* loader, stExpCsbNode* rootChildren, int count);

    void removeAll();
    TriggerObj* getTriggerObj(unsigned int id) const;
    size_t getTriggerCount() const { return _triggerObjs.size(); }

    void addEventListenerWithFixedPriority(kiln::EventListener* listener, int fixedPriority);
    void removeEventListener(kiln::EventListener* listener);
    kiln::EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    void removeArmatureAllMovementCallBack(Armature* armature);
    void removeAllArmatureMovementCallBack();

protected:
    TriggerMng();

private:
    void keep(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> _triggerObjs;
    // Later triggers whose id was taken: not found by id, still listening.
    kiln::Vector<TriggerObj*> _shadowedTriggers;
    std::unordered_map<Armature*, ArmatureMovementDispatcher*>* _movementDispatches = nullptr;
    kiln::EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace kilnstudio
