#pragma once

#include <string>

#include "core/Geometry.h"
#include "editor-support/dragonbones/core/Armature.h"

namespace kiln {
class EventDispatcher;
class Node;
} // namespace kiln

namespace dragonBones {

class DBCCArmatureNode;
class DBCCSlot;
class EventData;

// An armature whose slots show engine nodes in one container node, and
// whose frame and completion events can reach script handlers.
class DBCCArmature : public Armature {
public:
    DBCCArmature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher,
                 kiln::Node* display);
    ~DBCCArmature() override;

    Rectangle getBoundingBox() override;
    void dispose() override;
    // Sorts by z-order and gives the shown nodes growing local z-orders.
    void sortSlotsByZOrder() override;

    virtual kiln::Node* getCCDisplay() const { return static_cast<kiln::Node*>(_display); }
    virtual kiln::EventDispatcher* getCCEventDispatcher() const;
    // The united boxes of the visible slots, in the armature node's space.
    virtual kiln::Rect getCCBoundingBox();
    virtual DBCCSlot* getCCSlot(const std::string& slotName) const;
    virtual DBCCArmatureNode* getArmatureNode() const { return _armatureNode; }
    virtual void setArmatureNode(DBCCArmatureNode* armatureNode) { _armatureNode = armatureNode; }
    // Script handlers (ids of the script host) for frame events
    // ("animationFrameEvent", "boneFrameEvent") and for completions
    // ("complete", "loopComplete"); registering replaces the previous one.
    virtual void registerFrameEventHandler(int handler);
    virtual void registerAnimationEventHandler(int handler);
    virtual void unregisterFrameEventHandler();
    virtual void unregisterAnimationEventHandler();

    // How a registered handler hears an event: the script host sets it when
    // it registers the "db" module; without one, handlers are not called.
    using ScriptHandlerCall = void (*)(int handler, EventData* eventData, DBCCArmatureNode* armatureNode);
    static void setScriptHandlerCall(ScriptHandlerCall call);

    DBCCArmatureNode* _armatureNode = nullptr;
    int _frameEventHandler = 0;
    int _animationEventHandler = 0;

private:
    void addScriptListeners(const std::string& first, const std::string& second, const int* handler);
    void removeScriptListeners(const std::string& first, const std::string& second, int* handler);
};

} // namespace dragonBones
