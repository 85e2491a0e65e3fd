#pragma once

// The eleven joint kinds. Each is a thin view over its library constraint:
// its parameters are read from and written to the first constraint.

#include "core/math/Vec2.h"
#include "physics/PhysicsJoint.h"

namespace kiln {

// Pins both bodies together at an anchor and keeps their relative angle.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);
};

// Both bodies turn about one pivot.
class PhysicsJointPin : public PhysicsJoint {
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
};

// Keeps two anchors between a minimum and a maximum distance.
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
};

// Keeps two anchors at their distance of construction.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);
    float getDistance() const;
    void setDistance(float distance);
};

// A damped spring between two anchors, resting at their present distance.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
};

// An anchor of body B sliding along a groove of body A.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                         const Vec2& anchr2);
    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& groove);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& groove);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
};

// A damped spring on the relative angle, resting at the present one.
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);
};

// Keeps the relative angle between a minimum and a maximum.
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);
};

// Lets the relative angle grow in steps, like a socket wrench.
class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);
};

// Keeps the angular velocities of the two bodies in a ratio.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);
};

// Keeps the relative angular velocity at a rate.
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);
    float getRate() const;
    void setRate(float rate);
};

} // namespace kiln
