#include "editor-support/dragonbones/core/Object.h"

#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"

namespace dragonBones {

Object::~Object() {
    objectGone(this);
    // Not virtual here: the subclasses have released what is theirs.
    _armature = nullptr;
    _parent = nullptr;
}

void Object::setArmature(Armature* armature) {
    if (_armature) {
        _armature->removeObject(this);
    }
    _armature = armature;
    if (_armature) {
        _armature->addObject(this);
    }
}

void Object::dispose() {
    _armature = nullptr;
    _parent = nullptr;
}

} // namespace dragonBones
