#pragma once

#include "core/math/Vec2.h"

struct cpBody;
struct cpSpace;

namespace kiln {

// The library body of one engine body. The library ends the process on
// values it does not accept (infinite mass on a moving body, a negative
// moment, mass on a static body, sleeping outside a space, changes while its
// space is locked), so every value is checked here before it reaches it:
// a static body is static by type, an infinite mass makes the body kinematic,
// a non-positive moment keeps the last accepted one, and a type change asked
// for while the space is locked is applied once the space unlocks.
class PhysicsBodyInfo {
public:
    static PhysicsBodyInfo* create(float mass, float moment);
    ~PhysicsBodyInfo();

    cpBody* getBody() const { return _body; }

    void setStatic(bool isStatic);
    bool isStatic() const { return _static; }
    // The values the engine wants the library to simulate with; infinity allowed.
    void setMass(float mass);
    void setMoment(float moment);
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    // What the library holds now (infinite for static and kinematic bodies).
    double getLibraryMass() const;
    double getLibraryMoment() const;

    Vec2 getPosition() const;
    void setPosition(const Vec2& position);
    double getAngle() const;
    void setAngle(double radians);
    Vec2 getVelocity() const;
    void setVelocity(const Vec2& velocity);
    float getAngularVelocity() const;
    void setAngularVelocity(float velocity);
    Vec2 getForce() const;
    float getTorque() const;
    void setTorque(float torque);
    // The offset is taken from the centre of gravity, in world orientation.
    void applyForce(const Vec2& force, const Vec2& offset);
    void applyImpulse(const Vec2& impulse, const Vec2& offset);
    void resetForces();
    void scaleVelocities(float linear, float angular);

    void setVelocityLimit(float limit);
    float getVelocityLimit() const { return _velocityLimit; }
    void setAngularVelocityLimit(float limit);
    float getAngularVelocityLimit() const { return _angularVelocityLimit; }

    Vec2 local2World(const Vec2& point) const;
    Vec2 world2Local(const Vec2& point) const;
    Vec2 getVelocityAtLocalPoint(const Vec2& point) const;
    Vec2 getVelocityAtWorldPoint(const Vec2& point) const;

    void activate();
    bool isSleeping() const;
    // False when the library cannot put the body to rest now (not moving
    // freely, outside a space, or the space is locked).
    bool sleep();

    bool isInSpace() const;

    // Whether the library accepts the body's state as it is: every position,
    // velocity, force and angle value finite (it ends the process on any
    // other); and whether the body can take a step of `dt`: position, angle
    // and their speeds within what the engine's single-precision values
    // hold, before and after the step's move.
    bool isSane() const;
    bool canStep(double dt) const;
    // Stops the body, clearing every value the library would refuse, and
    // marks it lost: the simulation could not hold it, and its world takes
    // it out before its next step.
    void settle();
    bool isLost() const { return _lost; }
    void clearLost() { _lost = false; }

private:
    PhysicsBodyInfo() = default;
    void applyType();
    void reindexIfStatic();
    cpSpace* spaceOfShapes() const;
    // Settles the body before a library call that checks its whole state.
    void keepSane();

    cpBody* _body = nullptr;
    bool _static = false;
    float _mass = 1.0f;
    float _moment = 200.0f;
    float _velocityLimit;
    float _angularVelocityLimit;
    bool _lost = false;
    char _typeKey = 0;     // post-step keys: one pending type change,
    char _reindexKey = 0;  // one pending reindex
};

} // namespace kiln
