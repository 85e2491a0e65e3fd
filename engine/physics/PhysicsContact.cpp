/*
 * Builds the event handed to physics contact listeners for one pair of shapes, and the per-step
 * views a pre-solve or post-solve listener uses to reach the library arbiter. `construct`
 * allocates the contact and `init` checks both shapes and makes the info helper; if either step
 * fails, the half-built contact is deleted. `generateContactData` keeps two snapshots: the current
 * one becomes the previous one before a new one is filled from the arbiter stored in
 * `_contactInfo`. The pre-solve and post-solve classes pass each read or write straight to their
 * arbiter through static `PhysicsContactInfo` calls.
 */
#include "physics/PhysicsContact.h"

#include <new>

#include "physics/chipmunk/PhysicsContactInfo.h"

namespace kiln {

const char* PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

PhysicsContact::PhysicsContact() : EventCustom(PHYSICSCONTACT_EVENT_NAME) {}

// The contact owns its info helper and both snapshots, so each is freed here.
PhysicsContact::~PhysicsContact() {
    delete _info;
    delete _contactData;
    delete _preContactData;
}

PhysicsContact* PhysicsContact::construct(PhysicsShape* a, PhysicsShape* b) {
    auto* contact = new (std::nothrow) PhysicsContact();
    if (contact && contact->init(a, b)) {
        return contact;
    }
    // Reached when allocation or `init` failed; deleting a null pointer does nothing, so both
    // cases share this path.
    delete contact;
    return nullptr;
}

bool PhysicsContact::init(PhysicsShape* a, PhysicsShape* b) {
    if (!a || !b) {
        return false;
    }
    // The info is made before the shapes are stored, so a failed `init` leaves both shape pointers
    // null.
    _info = new (std::nothrow) PhysicsContactInfo(this);
    if (!_info) {
        return false;
    }
    _shapeA = a;
    _shapeB = b;
    return true;
}

void PhysicsContact::generateContactData() {
    // Without an arbiter both snapshots stay as they were.
    if (!_contactInfo) {
        return;
    }
    // The older snapshot is freed and the current one becomes the previous one, so
    // `getPreContactData` shows the last step's points.
    delete _preContactData;
    _preContactData = _contactData;
    _contactData = new (std::nothrow) PhysicsContactData();
    if (!_contactData) {
        return;
    }
    _contactData->count = PhysicsContactInfo::getCount(_contactInfo);
    // A count of 2 copies points 0 and 1; a count of 6 copies only the first `POINT_MAX` (4)
    // points, while `count` still reads 6.
    for (int i = 0; i < _contactData->count && i < PhysicsContactData::POINT_MAX; ++i) {
        _contactData->points[i] = PhysicsContactInfo::getPoint(_contactInfo, i);
    }
    // With no points there is no normal to read, so it is set to zero.
    _contactData->normal = _contactData->count > 0 ? PhysicsContactInfo::getNormal(_contactInfo) : Vec2::ZERO;
}

float PhysicsContactPreSolve::getRestitution() const { return PhysicsContactInfo::getRestitution(_contactInfo); }
float PhysicsContactPreSolve::getFriction() const { return PhysicsContactInfo::getFriction(_contactInfo); }
Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const { return PhysicsContactInfo::getSurfaceVelocity(_contactInfo); }
void PhysicsContactPreSolve::setRestitution(float restitution) {
    PhysicsContactInfo::setRestitution(_contactInfo, restitution);
}
void PhysicsContactPreSolve::setFriction(float friction) { PhysicsContactInfo::setFriction(_contactInfo, friction); }
void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    PhysicsContactInfo::setSurfaceVelocity(_contactInfo, velocity);
}
void PhysicsContactPreSolve::ignore() { PhysicsContactInfo::ignore(_contactInfo); }

float PhysicsContactPostSolve::getRestitution() const { return PhysicsContactInfo::getRestitution(_contactInfo); }
float PhysicsContactPostSolve::getFriction() const { return PhysicsContactInfo::getFriction(_contactInfo); }
Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const {
    return PhysicsContactInfo::getSurfaceVelocity(_contactInfo);
}

} // namespace kiln
