/*
 * Declares the owner of one engine joint's library constraints. create makes an empty info, and
 * the add methods append constraints. get/set and getPoint/setPoint act on the first constraint
 * only, while outline describes any one of them for drawing.
 */
#pragma once

#include <cstddef>
#include <vector>

#include "core/math/Vec2.h"

struct cpConstraint;

namespace kiln {

class PhysicsBodyInfo;
class PhysicsJoint;

// The library constraints of one engine joint, and the parameters of each
// kind, read from and written to the first constraint.
class PhysicsJointInfo {
public:
    // Each value belongs to one constraint kind; used on another kind, get reads 0 and set changes
    // nothing.
    enum class Param {
        SLIDE_MIN, SLIDE_MAX, PIN_DISTANCE,
        SPRING_REST_LENGTH, SPRING_STIFFNESS, SPRING_DAMPING,
        ROTARY_SPRING_REST_ANGLE, ROTARY_SPRING_STIFFNESS, ROTARY_SPRING_DAMPING,
        ROTARY_LIMIT_MIN, ROTARY_LIMIT_MAX,
        RATCHET_ANGLE, RATCHET_PHASE, RATCHET_RATCHET,
        GEAR_PHASE, GEAR_RATIO, MOTOR_RATE,
    };
    // The groove ends belong to body A and the groove anchor to body B; slide and spring anchors
    // belong to A and B in turn.
    enum class PointParam { SLIDE_ANCHOR_A, SLIDE_ANCHOR_B, SPRING_ANCHOR_A, SPRING_ANCHOR_B,
                            GROOVE_A, GROOVE_B, GROOVE_ANCHOR_B };

    // How one constraint is drawn, in world coordinates.
    struct Outline {
        // c is set only for GROOVE; NONE marks a constraint that outline does not draw.
        enum class Kind { NONE, LINE, PIVOT, GROOVE } kind = Kind::NONE;
        Vec2 a;
        Vec2 b;
        Vec2 c;
    };

    // The only way to build an info; it returns null when allocation fails.
    static PhysicsJointInfo* create(PhysicsJoint* joint);
    ~PhysicsJointInfo();

    PhysicsJoint* getJoint() const { return _joint; }
    // The constraints are kept in the order they were added, and outline takes an index into this
    // list.
    const std::vector<cpConstraint*>& getConstraints() const { return _constraints; }

    bool addPivot(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& pivot);
    bool addGear(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float phase, float ratio);
    bool addSlide(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2, float min,
                  float max);
    bool addPin(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2);
    bool addSpring(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& anchr1, const Vec2& anchr2, float restLength,
                   float stiffness, float damping);
    bool addGroove(PhysicsBodyInfo& a, PhysicsBodyInfo& b, const Vec2& grooveA, const Vec2& grooveB,
                   const Vec2& anchr2);
    bool addRotarySpring(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float restAngle, float stiffness, float damping);
    bool addRotaryLimit(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float min, float max);
    bool addRatchet(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float phase, float ratchet);
    bool addMotor(PhysicsBodyInfo& a, PhysicsBodyInfo& b, float rate);

    float get(Param param) const;
    void set(Param param, float value);
    Vec2 getPoint(PointParam param) const;
    void setPoint(PointParam param, const Vec2& value);

    void setMaxForce(float force);
    float getMaxForce() const;

    void outline(size_t index, Outline& out) const;

private:
    PhysicsJointInfo() = default;
    bool add(cpConstraint* constraint);

    std::vector<cpConstraint*> _constraints;
    // A back pointer to the engine joint, which the destructor does not free.
    PhysicsJoint* _joint = nullptr;
};

} // namespace kiln
