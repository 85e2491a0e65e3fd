/*
 * Timeline rotation actions that move a node's rotation, or its X or Y skew rotation, linearly
 * from the value it has at start to a set angle. The three create functions differ only in the
 * class they make and the axis they pass to initWithAxis. current() and apply() read and write the
 * one property that axis picks, so startWithTarget and update never branch on the axis themselves.
 */
#include "editor-support/builder/CCBRotateTo.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kilnbuilder {

bool CCBRotateTo::initWithAxis(float duration, float angle, Axis axis) {
    if (!initWithDuration(duration)) {
        return false;
    }
    _dstAngle = angle;
    _axis = axis;
    return true;
}

CCBRotateTo* CCBRotateTo::create(float duration, float angle) {
    return kiln::createAutoreleased(new (std::nothrow) CCBRotateTo(), &CCBRotateTo::initWithAxis, duration, angle,
                                    Axis::Z);
}

CCBRotateXTo* CCBRotateXTo::create(float duration, float angle) {
    return kiln::createAutoreleased(new (std::nothrow) CCBRotateXTo(), &CCBRotateXTo::initWithAxis, duration, angle,
                                    Axis::X);
}

CCBRotateYTo* CCBRotateYTo::create(float duration, float angle) {
    return kiln::createAutoreleased(new (std::nothrow) CCBRotateYTo(), &CCBRotateYTo::initWithAxis, duration, angle,
                                    Axis::Y);
}

// Each clone goes through its own class's create, so the copy keeps its axis: an X form clones to
// an X form.
CCBRotateTo* CCBRotateTo::clone() const { return create(getDuration(), _dstAngle); }
CCBRotateXTo* CCBRotateXTo::clone() const { return create(getDuration(), _dstAngle); }
CCBRotateYTo* CCBRotateYTo::clone() const { return create(getDuration(), _dstAngle); }

float CCBRotateTo::current() const {
    switch (_axis) {
    case Axis::X:
        return _target->getRotationSkewX();
    case Axis::Y:
        return _target->getRotationSkewY();
    case Axis::Z:
        break;
    }
    return _target->getRotation();
}

void CCBRotateTo::apply(float angle) {
    switch (_axis) {
    case Axis::X:
        _target->setRotationSkewX(angle);
        return;
    case Axis::Y:
        _target->setRotationSkewY(angle);
        return;
    case Axis::Z:
        break;
    }
    _target->setRotation(angle);
}

void CCBRotateTo::startWithTarget(kiln::Node* target) {
    kiln::ActionInterval::startWithTarget(target);
    // Runs after the base call so that current() reads the node just taken as target.
    _startAngle = current();
    // No wrapping: from 350 to 10 the difference is -340, so the node turns back through 180
    // rather than forward by 20; at t = 0.5 update applies 350 + (-340 * 0.5) = 180.
    _diffAngle = _dstAngle - _startAngle;
}

void CCBRotateTo::update(float t) {
    if (_target != nullptr) {
        apply(_startAngle + _diffAngle * t);
    }
}

} // namespace kilnbuilder
