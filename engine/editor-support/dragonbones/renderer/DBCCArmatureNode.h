#pragma once

#include <string>

#include "core/Geometry.h"
#include "editor-support/dragonbones/animation/IAnimatable.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "scene/Node.h"

namespace kiln {
class EventDispatcher;
}

namespace dragonBones {

class Animation;
class DBCCSlot;
class WorldClock;

// The scene node of an armature: it carries the armature's container node
// and advances the armature each frame, by its own update or through a
// world clock. It owns the armature.
class DBCCArmatureNode : public kiln::Node, public IAnimatable {
public:
    static DBCCArmatureNode* create(DBCCArmature* armature);
    // With the shared clock when `clock` is null.
    static DBCCArmatureNode* createWithWorldClock(DBCCArmature* armature, WorldClock* clock);

    DBCCArmatureNode() = default;
    ~DBCCArmatureNode() override;

    kiln::Rect getBoundingBox() const override;
    void update(float dt) override;

    virtual DBCCSlot* getCCSlot(const std::string& slotName) const;
    virtual kiln::Node* getCCDisplay() const;
    virtual kiln::EventDispatcher* getCCEventDispatcher() const;
    virtual kiln::Rect getInnerBoundingBox() const;
    virtual void registerFrameEventHandler(int handler);
    virtual void registerAnimationEventHandler(int handler);
    virtual void unregisterFrameEventHandler();
    virtual void unregisterAnimationEventHandler();
    // False for a null armature, for an armature another node shows and
    // for a node that already shows one.
    virtual bool initWithDBCCArmature(DBCCArmature* armature, WorldClock* clock);
    void advanceTime(float passedTime) override;

    DBCCArmature* getArmature() const { return _armature; }
    Animation* getAnimation() const { return _armature ? _armature->getAnimation() : nullptr; }

protected:
    DBCCArmature* _armature = nullptr;  // owned
    WorldClock* _clock = nullptr;       // held
};

} // namespace dragonBones
