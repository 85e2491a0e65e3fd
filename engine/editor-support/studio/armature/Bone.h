#pragma once

#include <vector>

#include <string>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace kilnstudio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

// One bone of an armature. It is a child node of its armature but is never
// visited: the armature draws the bone's current display. Child bones live
// in the bone's own children list while their scene parent stays the armature.
class Bone : public kiln::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // Display delegation to the display manager.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(kiln::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    void addChildBone(Bone* child);
    void setParentBone(Bone* parent);
    Bone* getParentBone();
    // Detaches this bone from its parent bone (with `recursion`, its own
    // child bones from it as well).
    using kiln::Node::removeFromParent;
    void removeFromParent(bool recursion);
    void removeChildBone(Bone* bone, bool recursion);

    void update(float delta) override;
    void updateDisplayedColor(const kiln::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    Tween* getTween();

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return _boneTransformDirty; }

    virtual kiln::Mat4 getNodeToArmatureTransform() const;
    kiln::Mat4 getNodeToWorldTransform() const override;

    kiln::Node* getDisplayRenderNode();
    int getDisplayRenderNodeType();

    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const;
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const;
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const;
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    // The display the manager shows is drawn below the armature through this
    // bone: the bone holds it (kiln::Node::holdBelow), so that a loop closed
    // through it later is refused like one through a child.
    bool holdDisplay(kiln::Node*& slot, kiln::Node* display, const char* who) { return holdBelow(slot, display, who); }
    void dropDisplay(kiln::Node*& slot) { dropHeld(slot); }
    // Every display manager made for this bone (its own, and any a script
    // made with DisplayManager::create) is told when the bone goes.
    void addManager(DisplayManager* manager) { _managers.push_back(manager); }
    void removeManager(DisplayManager* manager);

    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }

    virtual void setBlendFunc(const kiln::BlendFunc& blendFunc);
    virtual const kiln::BlendFunc& getBlendFunc() { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() { return _blendDirty; }

    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

protected:
    bool isSelfOrParentBone(const Bone* bone) const;
    void applyParentTransform(Bone* parent);

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    std::vector<DisplayManager*> _managers;  // not retained
    bool _ignoreMovementBoneData = false;
    kiln::BlendFunc _blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    bool _boneTransformDirty = true;
    kiln::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0;
};

} // namespace kilnstudio
