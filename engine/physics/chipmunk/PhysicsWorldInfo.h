#pragma once

#include <functional>
#include <vector>

#include "core/Geometry.h"
#include "core/math/Vec2.h"

struct cpSpace;
struct cpConstraint;

namespace kiln {

class PhysicsBodyInfo;
class PhysicsJointInfo;
class PhysicsShape;
class PhysicsShapeInfo;
class PhysicsWorld;

// The library space of one world. Every add and remove tests membership
// first (the library ends the process on a double add or a stray remove),
// and the space's collision handler calls the world's contact callbacks.
class PhysicsWorldInfo {
public:
    using ShapeFunc = std::function<void(PhysicsShape&)>;
    using RayFunc = std::function<void(PhysicsShape&, const Vec2& normal, float fraction)>;

    static PhysicsWorldInfo* create(PhysicsWorld* world);
    ~PhysicsWorldInfo();

    cpSpace* getSpace() const { return _space; }
    void setGravity(const Vec2& gravity);

    void addBody(PhysicsBodyInfo& body);
    void removeBody(PhysicsBodyInfo& body);
    bool containsBody(const PhysicsBodyInfo& body) const;
    void addShape(PhysicsShapeInfo& shape);
    void removeShape(PhysicsShapeInfo& shape);
    void addJoint(PhysicsJointInfo& joint);
    void removeJoint(PhysicsJointInfo& joint);

    // True inside a step or a query, while the library runs callbacks.
    bool isLocked() const;
    void step(float delta);
    // Runs `fn` as soon as the space unlocks (at once when it is not
    // locked); a second request with the same key before then is dropped.
    void runUnlocked(const void* key, std::function<void()> fn);

    void rayCast(const Vec2& start, const Vec2& end, const RayFunc& func);
    void queryRect(const Rect& rect, const ShapeFunc& func);
    void queryPoint(const Vec2& point, const ShapeFunc& func);
    PhysicsShape* nearestAt(const Vec2& point);

    // Called for a body whose state the library can no longer simulate (not
    // finite, or a step would make it so), stopped and about to be taken out
    // of the space; its world disables it.
    void setLostBodyFunc(std::function<void(PhysicsBodyInfo&)> fn) { _lost = std::move(fn); }

    // Whether the constraint waits out of the space (see holdReason).
    bool isHeld(const cpConstraint* constraint) const;

private:
    enum class Hold { NONE, APART, STILL, FAR };

    PhysicsWorldInfo() = default;
    Hold holdReason(const cpConstraint* constraint, double dt) const;
    // Whether the library would find the constraint's mass tensor singular
    // at the step of `dt` in `space` (null: where its bodies are now).
    static bool singular(const cpConstraint* constraint, const cpSpace* space, double dt);
    // Puts the constraint into the space, guarded (see the definition).
    void admit(cpConstraint* constraint);
    void disarm(cpConstraint* constraint);
    void rearm(cpConstraint* constraint);
    // One line saying why the constraint waits (none while neither body can
    // respond: fixed bodies are an ordinary state).
    static void tell(const cpConstraint* constraint, Hold reason);
    // Before each step of `dt`: takes out of the space the constraints that
    // the library could not solve in it (it ends the process on them), and
    // puts back those it can solve again.
    void holdUnsolvable(double dt);
    // Takes out of the space the bodies that cannot take a step of `dt`
    // (0: as they are now), with a log line.
    void takeOutLost(double dt);
    // Has the other worlds hold out their joints that reach this space's
    // bodies; false when one of them is stepping and cannot.
    bool letGoOfOtherSpaces();
    // Holds the constraint out of this space when it cannot stay in it.
    void holdOut(cpConstraint* constraint);

    cpSpace* _space = nullptr;
    // Constraints of joints in this world kept out of the space for now;
    // `told` once their wait has been logged.
    struct Held {
        cpConstraint* constraint;
        bool told;
    };
    std::vector<Held> _held;
    // Constraints disarmed for the present step, with what they had.
    struct Disarmed;
    std::vector<Disarmed> _disarmed;
    std::function<void(PhysicsBodyInfo&)> _lost;
};

} // namespace kiln
