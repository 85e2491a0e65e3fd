/*
 * Builds a look-at matrix from eye, centre and up each time one of them is set. It hands that
 * matrix to the target as its additional transform, wrapped in translations to and from the
 * target's anchor point.
 */
#include "actions/ActionCamera.h"

#include <cfloat>
#include <new>

#include "actions/ReverseTime.h"
#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace kiln {

// The eye starts a tiny distance along z from the centre, because an eye equal to the centre gives
// the look-at no view direction.
ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

ActionCamera* ActionCamera::clone() const {
    auto* action = new (std::nothrow) ActionCamera();
    if (action) {
        action->autorelease();
    }
    return action;
}

ActionInterval* ActionCamera::reverse() const {
    // Plays this action backwards through a ReverseTime.
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

void ActionCamera::updateTransform() {
    // Before a target is bound, the setters only store values, and startWithTarget does not apply
    // them; they take effect at the next setter call.
    if (!_target) {
        return;
    }
    Mat4 look;
    Mat4::createLookAt(_eye, _center, _up, &look);

    // Turn the content about its anchor point rather than its origin.
    Vec2 anchor = _target->getAnchorPointInPoints();
    // A zero anchor skips both translations, so the product is just the look matrix.
    bool shifted = !anchor.isZero();
    Mat4 m = Mat4::IDENTITY;
    if (shifted) {
        Mat4 to;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &to);
        // With anchor (50,20) the product is T(50,20)·look·T(-50,-20).
        m = m * to;
    }
    m = m * look;
    if (shifted) {
        Mat4 back;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &back);
        m = m * back;
    }
    _target->setAdditionalTransform(&m);
}

}  // namespace kiln
