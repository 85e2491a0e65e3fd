#pragma once

#include <string>

#include "core/Map.h"
#include "core/Types.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"

namespace kilnstudio {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;
class Bone;

// The scene node of one skeletal animation: bones built from the records
// registered under its name, an animation that plays their movements, and
// the bones' displays drawn in bone order.
class Armature : public kiln::Node, public kiln::BlendProtocol {
public:
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    // False, with a log line, when no armature of that name is loaded.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const kiln::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // The topmost bone (in child order) whose display holds the world point.
    Bone* getBoneAtPoint(float x, float y);

    void setBlendFunc(const kiln::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const kiln::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Fits the content size to the bones' box and the anchor to its origin.
    virtual void updateOffsetPoint();
    virtual const kiln::Vec2& getOffsetPoints() const { return _offsetPoint; }

    void setAnchorPoint(const kiln::Vec2& point) override;
    const kiln::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }

    // The armature holds a reference to its animation (it releases it on init and at its end).
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }

    void update(float dt) override;
    void draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) override;
    using kiln::Node::draw;
    void visit(kiln::Renderer* renderer, const kiln::Mat4& parentTransform,
               uint32_t parentFlags) override;
    using kiln::Node::visit;
    void onEnter() override;
    void onExit() override;
    kiln::Rect getBoundingBox() const override;
    const kiln::Mat4& getNodeToParentTransform() const override;

    // A debugging aid: outlines the collision contours of every bone.
    virtual void drawContour();

    // Retained: the registry may drop the record while the armature lives.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    // Deepest nesting of armatures shown as bone displays.
    static constexpr int kMaxNestingDepth = 16;

protected:
    Bone* createBone(const std::string& boneName, int depth = 0);
    bool isAncestorOrSelf(Bone* candidate, Bone* bone) const;

    ArmatureData* _armatureData = nullptr;
    BatchNode* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0;
    mutable bool _armatureTransformDirty = true;
    kiln::Map<std::string, Bone*> _boneDic;
    kiln::Vector<Bone*> _topBoneList;
    kiln::BlendFunc _blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    kiln::Vec2 _offsetPoint;
    kiln::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

} // namespace kilnstudio
