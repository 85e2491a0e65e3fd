#pragma once

namespace kiln {

class PhysicsBody;
class PhysicsJointInfo;
class PhysicsWorld;

// A link between two bodies through one or two library constraints. Not
// reference counted: a joint belongs to its world, or outside a world to its
// two bodies, and is deleted by them or by `destroy`. Whoever deletes it, the
// world that lists it removes it first.
class PhysicsJoint {
public:
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enable; }
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    void removeFormWorld();
    void setMaxForce(float force);
    float getMaxForce() const;

    static void destroy(PhysicsJoint* joint);

    // The glue of this joint (library constraints); internal to the physics area.
    PhysicsJointInfo* getInfo() const { return _info; }

protected:
    PhysicsJoint() = default;
    // Both bodies must be there, differ and have their library bodies.
    bool init(PhysicsBody* a, PhysicsBody* b);
    // The other body of the joint, seen from `body`.
    PhysicsBody* otherBody(const PhysicsBody* body) const { return body == _bodyA ? _bodyB : _bodyA; }

    template <typename T, typename Build>
    static T* make(PhysicsBody* a, PhysicsBody* b, Build&& build);

    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    PhysicsJointInfo* _info = nullptr;
    bool _enable = false;
    bool _collisionEnable = true;
    bool _destroyMark = false;
    // How many worlds' queued removals from their space still name the
    // joint: it is deleted only once the last has run.
    int _queuedRemovals = 0;
    int _tag = 0;

    friend class PhysicsBody;
    friend class PhysicsWorld;
};

} // namespace kiln
