#pragma once

#include <functional>
#include <list>
#include <vector>

#include "core/Geometry.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"

namespace kiln {

class PhysicsBody;
class PhysicsContact;
class PhysicsDebugDraw;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;
class PhysicsWorldInfo;
class Scene;

// What a ray-cast callback learns of one hit.
struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction = 0.0f;
    void* data = nullptr;
};

using PhysicsQueryRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// The physics simulation of one scene: its bodies and joints, stepping with
// the scene, contact events, queries and debug drawing. Changes asked for
// while the library is stepping wait in delay lists until the next update.
class PhysicsWorld {
public:
    static constexpr int DEBUGDRAW_NONE = 0;
    static constexpr int DEBUGDRAW_SHAPE = 1;
    static constexpr int DEBUGDRAW_JOINT = 2;
    static constexpr int DEBUGDRAW_CONTACT = 4;
    static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    static PhysicsWorld* construct(Scene& scene);
    virtual ~PhysicsWorld();

    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);

    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;
    const std::list<PhysicsJoint*>& getAllJoints() const { return _joints; }
    Scene& getScene() const { return *_scene; }

    void setGravity(const Vec2& gravity);
    Vec2 getGravity() const { return _gravity; }
    void setSpeed(float speed);
    float getSpeed() const { return _speed; }
    void setUpdateRate(int rate);
    int getUpdateRate() const { return _updateRate; }
    // At most kMaxSubsteps (more are clamped); below 1 ignored.
    static constexpr int kMaxSubsteps = 64;
    void setSubsteps(int steps);
    int getSubsteps() const { return _substeps; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    bool isAutoStep() const { return _autoStep; }
    void step(float delta);
    virtual void update(float delta, bool userCall = false);

    void setDebugDrawMask(int mask);
    int getDebugDrawMask() const { return _debugDrawMask; }
    virtual void debugDraw();

    void rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2, void* data);
    void queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data);
    void queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    // The library glue; internal to the physics area.
    PhysicsWorldInfo* getInfo() const { return _info; }

    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);

protected:
    PhysicsWorld() = default;
    bool init(Scene& scene);

    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doAddJoint(PhysicsJoint* joint);
    virtual void doRemoveJoint(PhysicsJoint* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void addJointOrDelay(PhysicsJoint* joint);
    virtual void removeJointOrDelay(PhysicsJoint* joint);
    virtual void updateBodies();
    virtual void updateJoints();

    // Library membership of a body or a shape made to agree with the engine's
    // view; run at once, or once the space unlocks when it is locked now.
    void syncBody(PhysicsBody* body);
    void syncShape(PhysicsShape* shape);
    bool wantsInSpace(const PhysicsBody* body) const;
    // Unlinks a joint that no world lists from its bodies and deletes it, or
    // marks it while a world's queued removal still names it.
    static void destroyJoint(PhysicsJoint* joint);
    // Runs a queued removal of the joint from the space.
    void finishJointRemoval(PhysicsJoint* joint);
    void dispatch(PhysicsContact& contact, int code);

    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _updateTime = 0.0f;
    int _substeps = 1;
    PhysicsWorldInfo* _info = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::list<PhysicsJoint*> _joints;
    Scene* _scene = nullptr;
    bool _delayDirty = false;
    bool _autoStep = true;
    PhysicsDebugDraw* _debugDraw = nullptr;
    int _debugDrawMask = DEBUGDRAW_NONE;
    Vector<PhysicsBody*> _delayAddBodies;
    Vector<PhysicsBody*> _delayRemoveBodies;
    std::vector<PhysicsJoint*> _delayAddJoints;
    std::vector<PhysicsJoint*> _delayRemoveJoints;
    // Set while the world is being destroyed: contacts that end then are not
    // reported to a scene that is going away.
    bool _destroying = false;

    friend class PhysicsBody;
    friend class PhysicsJoint;
    friend class PhysicsShape;
};

} // namespace kiln
