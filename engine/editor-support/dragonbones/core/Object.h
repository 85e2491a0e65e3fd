#pragma once

#include <string>

#include "editor-support/dragonbones/core/GeometryTypes.h"

namespace dragonBones {

class Armature;
class Bone;

// What bones and slots share: a place in the bone tree and a transform made
// of the setup pose, a user offset and the world result.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual bool getVisible() const { return _visible; }
    virtual void setVisible(bool visible) { _visible = visible; }
    virtual Armature* getArmature() const { return _armature; }
    virtual Bone* getParent() const { return _parent; }
    // Leaves the current armature's lists and joins the new one's.
    virtual void setArmature(Armature* armature);
    virtual void setParent(Bone* bone) { _parent = bone; }
    virtual ~Object();
    virtual void dispose();

    bool inheritRotation = true;
    bool inheritScale = true;
    std::string name;
    // World transform in armature space (computed).
    Transform global;
    // Setup transform relative to the parent bone.
    Transform origin;
    // Extra transform set by users.
    Transform offset;
    Matrix globalTransformMatrix;

    // Runtime state shared with the armature and animation classes.
    bool _visible = true;
    Armature* _armature = nullptr;
    Bone* _parent = nullptr;
};

} // namespace dragonBones
