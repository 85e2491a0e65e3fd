/*
 * Declares the rigid body a node carries and the library body behind it. Factories return
 * autoreleased bodies; shapes supply area, mass and moment, while the world, node and joint links
 * are kept as plain pointers. Mass, moment and the switches are cached here and pushed into _info
 * only when the body's state lets the library use them, so the getters report the cached values.
 */
#pragma once

#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"
#include "physics/PhysicsMaterial.h"

namespace kiln {

class Node;
class PhysicsBodyInfo;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// The rigid body a node carries: shapes for mass, moment and collision,
// joints to other bodies, and the two-way coupling with its node.
class PhysicsBody : public Ref {
public:
    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);

    ~PhysicsBody() override;

    // --- shapes ---
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // --- forces and motion ---
    virtual void applyForce(const Vec2& force);
    virtual void applyForce(const Vec2& force, const Vec2& offset);
    // Also restores the counter-gravity of a gravity-off dynamic body.
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse);
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset);
    virtual void applyTorque(float torque);
    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();
    // The force and torque gathered for the next step.
    Vec2 getForce() const;
    float getTorque() const;

    // --- placement ---
    virtual void setPosition(const Vec2& position);
    Vec2 getPosition() const;
    virtual void setRotation(float rotation);
    float getRotation() const;
    void setPositionOffset(const Vec2& offset);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);

    // --- mass ---
    void setMass(float mass);
    // Cached value; while the body is static the library is not told of mass changes, so the two
    // can differ.
    float getMass() const { return _mass; }
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const { return _moment; }
    void addMoment(float moment);

    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }

    // --- switches ---
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setGravityEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    // Const, yet it sleeps or wakes the library body; it acts only when the state differs.
    void setResting(bool rest) const;
    bool isResting() const;

    // --- collision filter, kept by the shapes ---
    void setCategoryBitmask(int bitmask);
    int getCategoryBitmask() const;
    void setContactTestBitmask(int bitmask);
    int getContactTestBitmask() const;
    void setCollisionBitmask(int bitmask);
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    // --- world and node ---
    PhysicsWorld* getWorld() const { return _world; }
    void removeFromWorld();
    Node* getNode() const { return _node; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    void removeJoint(PhysicsJoint* joint);
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    // Moves the node to the body after a step.
    virtual void update(float delta);

    // The glue of this body (library body); internal to the physics area.
    PhysicsBodyInfo* getInfo() const { return _info; }
    // True only while update moves the node to the body; Node::physicsFollowsPosition and
    // physicsFollowsRotation read these.
    bool isPositionResetting() const { return _positionResetTag; }
    bool isRotationResetting() const { return _rotationResetTag; }

protected:
    PhysicsBody();
    bool init();
    void setNode(Node* node) { _node = node; }
    void updateMass(float oldMass, float newMass);
    // Gravity compensation of a body whose gravity is off, moved by `factor`
    // times gravity times mass.
    void applyGravityForce(float mass, float factor);
    // Builds an autoreleased body around one shape and makes it static; the edge factories use it.
    static PhysicsBody* createStatic(PhysicsShape* shape);

    Node* _node = nullptr;
    // Raw joint pointers; the destructor destroys every joint still listed.
    std::vector<PhysicsJoint*> _joints;
    // Order matters: the filter getters read the first shape.
    Vector<PhysicsShape*> _shapes;
    // Null while the body is in no world; gravity compensation and shape mirroring depend on it.
    PhysicsWorld* _world = nullptr;
    // Created by init and deleted by the destructor.
    PhysicsBodyInfo* _info = nullptr;
    bool _dynamic = true;
    bool _enabled = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    // True while _mass is only the placeholder 1, so the first added mass replaces it instead of
    // adding.
    bool _massDefault = true;
    // The same rule for _moment and its placeholder 200.
    bool _momentDefault = true;
    float _mass = 1.0f;
    // Sum of added shape areas, the divisor for _density.
    float _area = 0.0f;
    // Mass per area; infinite with infinite mass and 0 while _area is 0.
    float _density = 0.0f;
    float _moment = 200.0f;
    // True when either damping is nonzero; update then scales the library velocities.
    bool _isDamping = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
    int _tag = 0;
    bool _positionResetTag = false;
    bool _rotationResetTag = false;
    // Added to the position sent to the library and subtracted from the one read back, so callers
    // see positions without it.
    Vec2 _positionOffset;
    // In degrees, handled the same way around the library angle.
    float _rotationOffset = 0.0f;

    friend class PhysicsSceneHooks;
    friend class PhysicsJoint;
    friend class PhysicsShape;
    friend class PhysicsWorld;
};

} // namespace kiln
