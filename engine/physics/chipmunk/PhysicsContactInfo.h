#pragma once

#include "core/math/Vec2.h"

struct cpArbiter;

namespace kiln {

class PhysicsContact;

// The glue of one contact, and what can be read or changed on the library's
// record of a touching pair.
class PhysicsContactInfo {
public:
    explicit PhysicsContactInfo(PhysicsContact* contact) : _contact(contact) {}
    PhysicsContact* getContact() const { return _contact; }

    static int getCount(const cpArbiter* arbiter);
    static Vec2 getPoint(const cpArbiter* arbiter, int index);
    static Vec2 getNormal(const cpArbiter* arbiter);
    static float getRestitution(const cpArbiter* arbiter);
    static void setRestitution(cpArbiter* arbiter, float restitution);
    static float getFriction(const cpArbiter* arbiter);
    static void setFriction(cpArbiter* arbiter, float friction);
    static Vec2 getSurfaceVelocity(cpArbiter* arbiter);
    static void setSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity);
    static void ignore(cpArbiter* arbiter);

private:
    PhysicsContact* _contact;
};

} // namespace kiln
